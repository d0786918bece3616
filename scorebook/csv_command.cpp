/*
 * Turns a database path into CSV on a stream and an exit status. Each failure it handles goes
 * through the callback and ends in 1, so the stream carries nothing but CSV.
 */
#include "csv_command.h"

#include "csv.h"

#include <ostream>

namespace scorebook {

int printCsv(std::filesystem::path const& database, std::optional<std::string> const& program, std::ostream& out,
    std::function<void(std::string const&)> const& complain)
{
    try {
        // No record yet is a record of no attempts; --csv never makes one.
        if (!std::filesystem::exists(database)) {
            record::writeCsvHeader(out);
        } else {
            record::Store const store = record::Store::openToRead(database);
            // A damaged record ends the run before any CSV is written, so a script does not
            // mistake the new, empty record for the real one.
            if (store.keptAside()) {
                complain("the practice record \"" + database.string() + "\" was damaged; it is kept as \"" +
                    store.keptAside()->string() + "\" and a new record begins");
                return 1;
            }
            record::exportCsv(store, program, out);
        }
    } catch (record::StoreError const& error) {
        complain(std::string("the record cannot be read: ") + error.what());
        return 1;
    }
    // Buffered output may fail only when it is flushed, so the stream is checked after this.
    out.flush();
    if (!out) {
        complain("the CSV of \"" + database.string() + "\" could not be written in full");
        return 1;
    }
    return 0;
}

} // namespace scorebook
