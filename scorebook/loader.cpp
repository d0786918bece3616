#include "loader.h"
#include "drill_list.h"

#include "opening.h"
#include "store.h"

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

std::optional<std::string> whyNotWritable(LoaderState const& state)
{
    fs::path const& database = state.places.database;
    // A drill makes the folders it needs: what counts is the nearest one there.
    fs::path folder = database.parent_path();
    std::error_code error;
    while (!fs::exists(folder, error) && folder.has_relative_path())
        folder = folder.parent_path();
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "the folder " + quoted(folder) + " cannot be written (" + std::strerror(errno) + ")";
    if (fs::exists(database, error) && access(database.c_str(), W_OK) != 0)
        return quoted(database) + " cannot be written (" + std::strerror(errno) + ")";
    if (state.diskFull && state.diskFull(database))
        return "the disk that holds " + quoted(database) + " is full";
    return std::nullopt;
}

void readReports(
    record::Backend const& store, Snapshot& snapshot, record::ReportRange const& range, record::Choice const& choice)
{
    // One read transaction, so that every figure comes from the same moment.
    {
        record::ReadTransaction const reading(store);
        snapshot.choices = record::choicesOf(store, choice);
        snapshot.reports.clear();
        for (shell::DrillDescription const* drill : practice::drills())
            snapshot.reports.push_back(record::reportOf(store, *drill, range, snapshot.choices.choice));
        snapshot.advice.clear();
        std::optional<std::string> const coached = coachedTrainee(snapshot.choices);
        snapshot.coached = coached.value_or(std::string());
        if (coached) {
            record::Choice const theirs{.place = snapshot.choices.choice.place, .trainee = *coached};
            for (shell::DrillDescription const* drill : practice::drills())
                snapshot.advice.push_back(coach::adviceOf(
                    *drill, record::recentAttempts(store, coach::coachedKind(*drill), theirs, coach::kRecentAttempts)));
        }
    }
    snapshot.read = true;
}

} // namespace

std::optional<std::string> coachedTrainee(record::Choices const& choices)
{
    if (choices.choice.trainee)
        return choices.choice.trainee;
    if (choices.trainees.size() == 1)
        return choices.trainees.front();
    return std::nullopt;
}

Snapshot readSnapshot(
    LoaderState& state, record::ReportRange const& range, bool onlyIfChanged, record::Choice const& choice)
{
    Snapshot snapshot;
    snapshot.asked = choice;
    snapshot.state.shown = state.shown;
    snapshot.state.settingOn = state.shown == Shown::Named || record::recordingEnabled(state.places.settings);
    snapshot.state.offNote = record::readOffNote(state.places.offNote);
    try {
        // A record read as the drills write it is opened for each reading and closed
        // after, so that scorebook is never the last to close it: the last folds the
        // WAL back into the file, which a reader cannot do. A record that no program
        // has open stays open as long as it does not change.
        for (int round = 0;; ++round) {
            if (state.store && (!state.store->current() || !state.store->reusable()))
                state.store.reset();
            bool const fresh = !state.store;
            if (fresh)
                state.store = openShown(state.places);
            record::Backend& store = *state.store;
            // A database that many hosts write is read again once its newest attempt
            // or its count has changed.
            bool moved = false;
            if (!state.places.address.empty()) {
                std::pair<std::int64_t, std::int64_t> const now{store.lastId(), store.count()};
                moved = state.seen != now;
                state.seen = now;
            }
            if (fresh || !onlyIfChanged || moved)
                readReports(store, snapshot, range, choice);
            snapshot.state.attempts = store.count();
            snapshot.state.incomplete = store.incomplete();
            // A drill that opened the record meanwhile may have changed what was read.
            bool const changed = !store.current();
            if ((!store.isSnapshot() && state.places.address.empty()) || changed)
                state.store.reset();
            if (!changed || round == 2)
                break;
        }
    } catch (record::StoreError const& error) {
        state.store.reset();
        state.seen.reset();
        snapshot.read = true;
        snapshot.reports.clear();
        if (!isNoRecordYet(error, state.shown)) {
            snapshot.state.openError = unshownText(error, state.shown);
            snapshot.state.openFault = error.fault();
        }
    } catch (record::sqlite::Error const& error) {
        state.store.reset();
        snapshot.state.openError = record::faultOf(error, state.places.database).what();
        snapshot.state.openFault = record::Fault::Failed;
        snapshot.read = true;
        snapshot.reports.clear();
    }
    // A database's writers say for themselves whether they can write it.
    if (!state.places.address.empty())
        return snapshot;
    if (!snapshot.state.openError)
        snapshot.state.cannotWrite = whyNotWritable(state);
    snapshot.state.keptAside = keptAsideBeside(state.places.database);
    return snapshot;
}

Loader::Loader(record::Places places, Shown shown) : worker_(new QObject)
{
    state_.places = std::move(places);
    state_.shown = shown;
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
