/*
 * Gathers what the window shows on a thread of its own and hands it back as one Snapshot. A job
 * given to post() is queued to a worker object that lives on that thread, so jobs run one after
 * another and share LoaderState without a lock. readSnapshot() opens the store if none is held,
 * reads the reports in one transaction, then adds the state of recording. A StoreError or
 * sqlite::Error becomes openError in the snapshot, and the store is dropped so that the next
 * reading opens it anew.
 */
#include "loader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace scorebook {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> keptAsideBeside(fs::path const& database)
{
    std::vector<std::string> names;
    std::string const prefix = database.filename().string() + ".damaged-";
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields no entries instead of an
    // exception, and the list stays empty.
    for (auto const& entry : fs::directory_iterator(database.parent_path(), error)) {
        std::string const name = entry.path().filename().string();
        // A kept record's WAL and index go along with it, and are part of it.
        if (name.starts_with(prefix) && !name.ends_with("-wal") && !name.ends_with("-shm") &&
            !name.ends_with("-journal"))
            names.push_back(name);
    }
    // A directory is listed in no particular order; sorting keeps the names steady from one
    // reading to the next.
    std::sort(names.begin(), names.end());
    return names;
}

std::string quoted(fs::path const& path)
{
    return "\"" + path.string() + "\"";
}

std::optional<std::string> whyNotWritable(LoaderState const& state, record::Store const& store)
{
    if (store.readOnlyWhy())
        return store.readOnlyWhy();
    fs::path const folder = state.places.database.parent_path();
    // Creating a file in a folder takes both the right to write it and the right to search it.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "the folder " + quoted(folder) + " cannot be written (" + std::strerror(errno) + ")";
    if (state.diskFull && state.diskFull(state.places.database))
        return "the disk that holds " + quoted(state.places.database) + " is full";
    return std::nullopt;
}

} // namespace

Snapshot readSnapshot(
    LoaderState& state, record::ReportRange const& range, bool onlyIfChanged, record::Choice const& choice)
{
    Snapshot snapshot;
    snapshot.asked = choice;
    snapshot.state.settingOn = record::recordingEnabled(state.places.settings);
    snapshot.state.offNote = record::readOffNote(state.places.offNote);
    try {
        if (!state.store) {
            state.store.emplace(record::Store::openToRead(state.places.database));
            // With no last version the comparison below cannot match, so the first reading through
            // a new connection is a full one even under onlyIfChanged.
            state.lastVersion.reset();
            if (std::optional<fs::path> const& aside = state.store->keptAside()) {
                std::string const line = "the practice record " + quoted(state.places.database) +
                    " was damaged; it is kept as " + quoted(*aside) + " and a new record begins";
                if (state.say)
                    state.say(line);
                else
                    std::fprintf(stderr, "scorebook: %s\n", line.c_str());
            }
        }
        record::Store& store = *state.store;
        // Taken before the transaction begins: a commit that slips in between costs one reading
        // too many later, rather than being missed.
        std::int64_t const version = store.dataVersion();
        if (!onlyIfChanged || version != state.lastVersion) {
            // One read transaction, so that every figure comes from the same moment.
            store.connection().exec("BEGIN");
            try {
                snapshot.choices = record::choicesOf(store, choice);
                for (shell::DrillDescription const* drill : practice::drills())
                    snapshot.reports.push_back(record::reportOf(store, *drill, range, snapshot.choices.choice));
                store.connection().exec("COMMIT");
            } catch (...) {
                // The connection outlives this reading, so it must not be left inside an open
                // transaction.
                store.connection().exec("ROLLBACK");
                throw;
            }
            snapshot.read = true;
            state.lastVersion = version;
        }
        snapshot.state.attempts = store.count();
        snapshot.state.cannotWrite = whyNotWritable(state, store);
        // A record read only for reading is opened afresh next time, in case it can
        // be written by then.
        if (store.readOnlyWhy())
            state.store.reset();
    } catch (record::StoreError const& error) {
        state.store.reset();
        snapshot.state.openError = error.what();
        // Marked as read although it failed, so that the window replaces the old figures with
        // empty reports.
        snapshot.read = true;
        snapshot.reports.clear();
    } catch (record::sqlite::Error const& error) {
        state.store.reset();
        snapshot.state.openError = record::faultOf(error, state.places.database).what();
        snapshot.read = true;
        snapshot.reports.clear();
    }
    snapshot.state.keptAside = keptAsideBeside(state.places.database);
    return snapshot;
}

Loader::Loader(record::Places places) : worker_(new QObject)
{
    state_.places = std::move(places);
    // Only an object without a parent can be moved to another thread; the finished signal deletes
    // it instead.
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.setObjectName("scorebook loader");
    thread_.start();
}

Loader::~Loader()
{
    // Waiting lets a running job finish before the state it works on is destroyed.
    thread_.quit();
    thread_.wait();
}

void Loader::post(std::function<void(LoaderState&)> job)
{
    QMetaObject::invokeMethod(
        worker_, [this, job = std::move(job)] { job(state_); }, Qt::QueuedConnection);
}

} // namespace scorebook
