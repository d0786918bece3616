#pragma once

// A password in memory, kept out of every log, message and caption.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irc {

// Holds a password. It has no way to be printed or streamed, and it wipes its bytes
// when it goes; `reveal` is the one way to them, for the login itself.
class Secret {
public:
    Secret() = default;
    // Takes the bytes of `value` and wipes them there.
    explicit Secret(std::string&& value);
    ~Secret() { wipe(); }
    // A move hands the buffer itself over, so no copy is left behind.
    Secret(Secret&& other) noexcept = default;
    Secret& operator=(Secret&& other) noexcept;
    Secret(Secret const&) = delete;
    Secret& operator=(Secret const&) = delete;

    bool empty() const { return bytes_.empty(); }
    std::string_view reveal() const { return {bytes_.data(), bytes_.size()}; }

private:
    void wipe();

    std::vector<char> bytes_;
};

struct SecretRead {
    std::optional<Secret> secret;
    // Why there is none, in words for the user; it never holds the password.
    std::string error;
};

// The value of the environment variable `name`.
SecretRead readSecretEnvironment(char const* name);

} // namespace irc
