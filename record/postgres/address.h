#pragma once

// Where a record kept in PostgreSQL is: postgresql://USER@HOST:PORT/DATABASE, as an
// operator writes it on a command line or in a configuration. An address never holds
// the password, since a command line and a configuration are read by others: the
// password comes from a file of its own, from the service's credentials, or from
// the file that PGPASSFILE names, and is kept only in memory.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace record::postgres {

struct Address {
    // libpq's keywords and values as the address gives them.
    std::vector<std::pair<std::string, std::string>> keywords;
    // The address as lines name it, made of its parts: postgresql://drillhost@db:5432/practice.
    std::string text;
};

// Whether `text` is meant as a database's address rather than a file.
bool isAddress(std::string_view text);

// Reads an address; nothing, with `error` saying why, for one that is malformed or
// holds a password. Neither the address nor `error` ever holds a password.
std::optional<Address> parseAddress(std::string_view url, std::string& error);

// The name of the service's credential that holds the password, in
// $CREDENTIALS_DIRECTORY (systemd's LoadCredential=).
inline constexpr char kPasswordCredential[] = "record-password";

// The password to give the database: the first line of `file` when one is named,
// else the service's credential when there is one and PGPASSFILE does not name a
// file (libpq reads that itself), else none. Nothing, with `error` saying why, when
// the file named cannot be read.
struct Password {
    std::optional<std::string> value;
};
std::optional<Password> passwordFor(std::filesystem::path const& file, std::string& error);

} // namespace record::postgres
