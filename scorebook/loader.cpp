#include "loader.h"

#include <algorithm>
#include <filesystem>

namespace scorebook {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> keptAsideBeside(fs::path const& database)
{
    std::vector<std::string> names;
    std::string const prefix = database.filename().string() + ".damaged-";
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(database.parent_path(), error)) {
        std::string const name = entry.path().filename().string();
        if (name.starts_with(prefix) && !name.ends_with("-wal") && !name.ends_with("-shm"))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

Snapshot readSnapshot(LoaderState& state, record::ReportRange const& range, bool onlyIfChanged)
{
    Snapshot snapshot;
    snapshot.state.settingOn = record::recordingEnabled(state.places.settings);
    snapshot.state.offNote = record::readOffNote(state.places.offNote);
    try {
        if (!state.store) {
            state.store.emplace(record::Store::open(state.places.database));
            state.lastVersion.reset();
        }
        record::Store& store = *state.store;
        std::int64_t const version = store.dataVersion();
        if (!onlyIfChanged || version != state.lastVersion) {
            // One read transaction, so that every figure comes from the same moment.
            store.connection().exec("BEGIN");
            try {
                for (shell::DrillDescription const* drill : practice::drills())
                    snapshot.reports.push_back(record::reportOf(store, *drill, range));
                store.connection().exec("COMMIT");
            } catch (...) {
                store.connection().exec("ROLLBACK");
                throw;
            }
            snapshot.read = true;
            state.lastVersion = version;
        }
        snapshot.state.attempts = store.count();
    } catch (record::StoreError const& error) {
        state.store.reset();
        snapshot.state.openError = error.what();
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
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.setObjectName("scorebook loader");
    thread_.start();
}

Loader::~Loader()
{
    thread_.quit();
    thread_.wait();
}

void Loader::post(std::function<void(LoaderState&)> job)
{
    QMetaObject::invokeMethod(
        worker_, [this, job = std::move(job)] { job(state_); }, Qt::QueuedConnection);
}

} // namespace scorebook
