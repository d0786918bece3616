// Any bytes from the network through the parser, the line reader and the text
// functions: nothing may crash, and what they promise must hold.

#include "irc_text.h"
#include "line_reader.h"
#include "message.h"
#include "url.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Traps instead of using assert, so a broken promise also stops builds that define NDEBUG.
void require(bool holds)
{
    if (!holds)
        __builtin_trap();
}

void checkLine(std::string const& line)
{
    require(line.size() <= irc::kMaxLineBytes && line.ends_with("\r\n"));
    // The length 3 is needed: without it the view would end at the NUL and never search for it.
    // Dropping the last two bytes relies on the ending checked just above.
    require(line.substr(0, line.size() - 2).find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const bytes(reinterpret_cast<char const*>(data), size);

    irc::LineReader reader;
    reader.feed(bytes, [&](std::string_view line) {
        require(line.size() <= irc::LineReader::kLimit);
        if (std::optional<irc::Message> const message = irc::parse(line)) {
            require(!message->command.empty());
            std::string const text = irc::decodeText(message->param(1));
            require(irc::isUtf8(text));
            std::string const plain = irc::stripFormatting(text);
            require(irc::isUtf8(plain));
            (void)irc::ctcpOf(text);
            std::vector<std::string_view> params(message->params.begin(), message->params.end());
            checkLine(irc::formatLine(message->command, params));
            // Decoding Latin-1 can double the text's size, so this line can be far longer than the
            // one received.
            checkLine(irc::formatLine("PRIVMSG", {message->source, text}));
        }
        return true;
    });
    require(reader.pendingBytes() <= irc::LineReader::kLimit);

    std::string const text = irc::decodeText(bytes);
    require(irc::isUtf8(text));
    // Half the input size can fall inside a sequence: for the bytes C3 A9 the limit is 1, and the
    // prefix backs up to empty.
    require(irc::isUtf8(irc::utf8Prefix(text, size / 2)));
    irc::ParsedAddress const address = irc::parseChannelUrl(bytes);
    // Comparing the two flags demands exactly one of them: an address without an error, or an
    // error without an address.
    require(address.address.has_value() != !address.error.empty());
    return 0;
}
