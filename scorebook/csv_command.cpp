/*
 * Exports the attempts of a record as CSV and turns the outcome into an exit status. The
 * printCsv() that takes a path wraps it in places and hands over to the other, which calls
 * writeCsvOf(); that one reads a file when the places give no address, and a backend otherwise. A
 * record::StoreError passes through writeCsvOf() and becomes a complaint and status 1 in
 * printCsv().
 */
#include "csv_command.h"

#include "csv.h"
#include "drill_list.h"
#include "opening.h"
#include "store.h"

#include <ostream>

namespace scorebook {

Exported writeCsvOf(
    std::filesystem::path const& database, std::optional<std::string> const& program, std::ostream& out, Shown shown)
{
    std::optional<record::Store> store;
    try {
        store.emplace(record::Store::view(database, practice::drills()));
    } catch (record::StoreError const& error) {
        // Only an error that isNoRecordYet() accepts ends as an empty CSV; the rest go to the
        // caller.
        if (!isNoRecordYet(error, shown))
            throw;
        record::writeCsvHeader(out);
        return {};
    }
    // Braced values are worked out in order, so incomplete() is asked after the export has read
    // the record.
    Exported exported{.attempts = record::exportCsv(*store, program, out), .lacking = store->incomplete()};
    // A record that no program had open is read as a file that nothing changes: a
    // drill that began to write it meanwhile may have changed what was read.
    if (!store->current())
        exported.lacking = "\"" + database.string() + "\" changed while it was read; read it again";
    return exported;
}

Exported writeCsvOf(
    record::Places const& places, std::optional<std::string> const& program, std::ostream& out, Shown shown)
{
    if (places.address.empty())
        return writeCsvOf(places.database, program, out, shown);
    std::unique_ptr<record::Backend> const store = openShown(places);
    return {.attempts = record::exportCsv(*store, program, out)};
}

int printCsv(std::filesystem::path const& database, std::optional<std::string> const& program, std::ostream& out,
    std::function<void(std::string const&)> const& complain, Shown shown)
{
    return printCsv(record::Places::beside(database), program, out, complain, shown);
}

int printCsv(record::Places const& places, std::optional<std::string> const& program, std::ostream& out,
    std::function<void(std::string const&)> const& complain, Shown shown)
{
    Exported exported;
    try {
        exported = writeCsvOf(places, program, out, shown);
    } catch (record::StoreError const& error) {
        complain(unshownText(error, shown));
        return 1;
    }
    // Buffered text may fail only when it is flushed, so the stream is tested after this.
    out.flush();
    if (!out) {
        std::string const name = places.address.empty() ? "\"" + places.database.string() + "\"" : places.address;
        complain("the CSV of " + name + " could not be written in full");
        return 1;
    }
    // The rows are out by now; status 1 tells a script not to take them as complete.
    if (exported.lacking) {
        complain(*exported.lacking);
        return 1;
    }
    return 0;
}

} // namespace scorebook
