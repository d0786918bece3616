// Any line a member can type is read as chat, a command or one short refusal; a
// command's argument holds no control character and is never long.

#include "command.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const line(reinterpret_cast<char const*>(data), size);
    std::optional<host::Reading> const reading = host::readCommand(line);
    if (!reading)
        return 0;
    if (reading->command) {
        for (char const c : reading->command->argument)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                std::abort();
        bool const lowered = reading->command->verb == host::Verb::Time;
        if (reading->command->argument.size() > 32 ||
            (!lowered && line.find(reading->command->argument) == std::string_view::npos))
            std::abort();
    } else if (reading->error.empty() || reading->error.size() > 120) {
        std::abort();
    }
    return 0;
}
