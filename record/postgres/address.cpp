/*
 * Tells a database's address from a file's path, splits the address into libpq's keywords and
 * values, and finds the password by a separate way. parseAddress() looks for a password twice: in
 * the text before libpq parses it, then among the parsed keywords. passwordFor() does not depend
 * on an address. Both report failure as an empty optional with `error` filled in.
 */
#include "address.h"

#include <libpq-fe.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace record::postgres {

namespace {

// Keywords whose values are secrets, which an address may not hold.
bool isSecret(std::string_view keyword)
{
    // A keyword not listed here is kept in Address::keywords like any other.
    return keyword == "password" || keyword == "sslpassword";
}

std::string valueOf(std::vector<std::pair<std::string, std::string>> const& keywords, std::string_view name)
{
    for (auto const& [keyword, value] : keywords)
        if (keyword == name)
            return value;
    return {};
}

} // namespace

bool isAddress(std::string_view text)
{
    return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

std::optional<Address> parseAddress(std::string_view url, std::string& error)
{
    if (!isAddress(url)) {
        error = "a database's address begins with postgresql://";
        return std::nullopt;
    }
    // A password between the user and the host is refused before anything else reads
    // the address, so that no message can repeat it.
    std::string_view const rest = url.substr(url.find("://") + 3);
    std::string_view const authority = rest.substr(0, rest.find_first_of("/?"));
    // The last @ ends the user's part, so the colon of a port does not count: drillhost@db:5432
    // passes, ann:pw@db:5432 is refused.
    if (std::size_t const at = authority.rfind('@');
        at != std::string_view::npos && authority.substr(0, at).find(':') != std::string_view::npos) {
        error = "the address holds a password, which anyone who reads a command line or a configuration would see; "
                "give it in a file instead (record_password_file, the service's credential " +
            std::string(kPasswordCredential) + ", or the file PGPASSFILE names)";
        return std::nullopt;
    }
    char* message = nullptr;
    PQconninfoOption* const options = PQconninfoParse(std::string(url).c_str(), &message);
    if (!options) {
        // libpq leaves the message null when memory runs out.
        std::string why = message ? message : "it cannot be read";
        PQfreemem(message);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        error = "the address of the database is malformed: " + why;
        return std::nullopt;
    }
    Address address;
    bool secret = false;
    for (PQconninfoOption const* option = options; option->keyword; ++option) {
        // libpq lists every keyword it knows, with a null value for those the address does not
        // give.
        if (!option->val)
            continue;
        if (isSecret(option->keyword))
            secret = true;
        else
            address.keywords.emplace_back(option->keyword, option->val);
    }
    PQconninfoFree(options);
    if (secret) {
        error = "the address holds a password, which anyone who reads a command line or a configuration would see; "
                "give it in a file instead (record_password_file, the service's credential " +
            std::string(kPasswordCredential) + ", or the file PGPASSFILE names)";
        return std::nullopt;
    }
    std::string const user = valueOf(address.keywords, "user");
    std::string const host = valueOf(address.keywords, "host");
    std::string const port = valueOf(address.keywords, "port");
    std::string const database = valueOf(address.keywords, "dbname");
    address.text =
        "postgresql://" + (user.empty() ? "" : user + "@") + host + (port.empty() ? "" : ":" + port) + "/" + database;
    return address;
}

std::optional<Password> passwordFor(std::filesystem::path const& file, std::string& error)
{
    std::filesystem::path from = file;
    if (from.empty()) {
        char const* const passFile = std::getenv("PGPASSFILE");
        char const* const credentials = std::getenv("CREDENTIALS_DIRECTORY");
        // A Password without a value means that none was found here, which is no failure.
        if ((passFile && *passFile) || !credentials || !*credentials)
            return Password{};
        from = std::filesystem::path(credentials) / kPasswordCredential;
        std::error_code missing;
        if (!std::filesystem::exists(from, missing))
            return Password{};
    }
    std::ifstream in(from);
    std::string line;
    // An empty file sets eof, so it gives an empty password rather than an error.
    if (!in || (!std::getline(in, line) && !in.eof())) {
        error = "'" + from.string() + "' cannot be read (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return Password{std::move(line)};
}

} // namespace record::postgres
