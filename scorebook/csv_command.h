#pragma once

// scorebook --csv: the record as CSV on a stream, for scripts, read without ever
// writing to it.

#include "places.h"
#include "wording.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace scorebook {

struct Exported {
    std::int64_t attempts = 0;
    // Why the CSV may lack attempts of the record, when it may.
    std::optional<std::string> lacking;
};

// Writes the record at `database`, or the attempts of `program`, to `out`; the
// user's own record, not made yet, as the header alone. Throws record::StoreError.
Exported writeCsvOf(
    std::filesystem::path const& database, std::optional<std::string> const& program, std::ostream& out, Shown shown);

// The same of the record that `places` names, a file or a database.
Exported writeCsvOf(
    record::Places const& places, std::optional<std::string> const& program, std::ostream& out, Shown shown);

// Writes the record as writeCsvOf() does and returns the exit status: 0, or 1 when
// the record cannot be read, is no practice record, or the CSV was not written in
// full. `complain` says why, in one line that names the file.
int printCsv(std::filesystem::path const& database, std::optional<std::string> const& program, std::ostream& out,
    std::function<void(std::string const&)> const& complain, Shown shown = Shown::Own);
int printCsv(record::Places const& places, std::optional<std::string> const& program, std::ostream& out,
    std::function<void(std::string const&)> const& complain, Shown shown = Shown::Own);

} // namespace scorebook
