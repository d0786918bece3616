#pragma once

// A password for a server or its SASL login comes from the first line of a file of its
// own, never from a command line, and never stands in a log.

#include <optional>
#include <string>
#include <string_view>

namespace host {

// Reads the password from the first line of `path`, or says why not in words that
// follow the file's name. A file every user of the machine may read or change holds
// no secret, as ssh says of a key, and gives none.
std::optional<std::string> readPasswordFile(std::string const& path, std::string& error);

// Whether `password` can be sent: not empty, and no line end or NUL in it.
bool isPasswordText(std::string_view password);

} // namespace host
