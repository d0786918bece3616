/*
 * Holds a password in a buffer that is zeroed before it is emptied or replaced, and reads one from
 * the environment.
 */
#include "secret.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace irc {

namespace {

// Through a volatile pointer, so that the stores are not left out as dead ones.
void wipeBytes(char* data, std::size_t size)
{
    volatile char* bytes = data;
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

} // namespace

Secret::Secret(std::string&& value) : bytes_(value.begin(), value.end())
{
    wipeBytes(value.data(), value.size());
    value.clear();
}

Secret& Secret::operator=(Secret&& other) noexcept
{
    if (this != &other) {
        // Wiped first, since the vector's move assignment gives up the old buffer with its bytes
        // still in it.
        wipe();
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

void Secret::wipe()
{
    wipeBytes(bytes_.data(), bytes_.size());
    bytes_.clear();
}

SecretRead readSecretEnvironment(char const* name)
{
    char const* value = std::getenv(name);
    // A variable that is set but empty counts as no password.
    if (!value || !*value)
        return {std::nullopt, std::string("the environment variable ") + name + " holds no password"};
    return {Secret(std::string(value)), {}};
}

} // namespace irc
