#pragma once

// scorebook --csv: the record as CSV on a stream, for scripts, read without
// writing to it where that is not possible.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace scorebook {

// Writes the record at `database`, or the attempts of `program`, to `out` and
// returns the exit status: 0, or 1 when the record cannot be read, was found damaged
// and kept aside, or the CSV was not written in full. `complain` says why, in one
// line that names the file.
int printCsv(std::filesystem::path const& database, std::optional<std::string> const& program, std::ostream& out,
    std::function<void(std::string const&)> const& complain);

} // namespace scorebook
