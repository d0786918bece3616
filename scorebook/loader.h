#pragma once

// Reads the record off the user-interface thread, so that a large record never
// freezes the window: one thread with its own connection, which runs the jobs it is
// given in order.

#include "advice.h"
#include "places.h"
#include "report.h"
#include "wording.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace scorebook {

// What the window shows, as the loader read it.
struct Snapshot {
    RecordState state;
    // Whether the reports were read; they are not when a record that nothing writes
    // has not changed since the last reading.
    bool read = false;
    std::vector<record::DrillReport> reports;
    // What the record offers to choose from, read with the reports, with the choice
    // they show; and the choice asked for.
    record::Choices choices;
    record::Choice asked;
    // Whom the coach advises: the trainee chosen, or the record's only one; empty
    // when the choice holds several, or none. Then the advice at each drill, in the
    // order of the reports.
    std::string coached;
    std::vector<coach::Advice> advice;
};

// Whom the coach advises in what `choices` shows: its trainee, or the only trainee
// it holds; nothing when it holds several, or none.
std::optional<std::string> coachedTrainee(record::Choices const& choices);

// The loader thread's own state.
struct LoaderState {
    record::Places places;
    Shown shown = Shown::Own;
    // A record that no program has open, kept open while it stays as it was read; a
    // database, kept open while its connection lasts.
    std::unique_ptr<record::Backend> store;
    // The newest attempt and the count of a database when it was last read.
    std::optional<std::pair<std::int64_t, std::int64_t>> seen;
    // Whether the disk that holds a file has next to no room left.
    std::function<bool(std::filesystem::path const&)> diskFull = record::diskFull;
};

// Reads what the window shows: the state of recording always, the reports of every
// drill of the attempts of `choice` unless `onlyIfChanged` and the record is one
// that nothing has changed since the last reading. The record is only ever read. Whether it can be
// written is asked of the record itself, each time: a drill's note of a pause may
// never have reached a full disk.
Snapshot readSnapshot(
    LoaderState& state, record::ReportRange const& range, bool onlyIfChanged, record::Choice const& choice = {});

class Loader {
public:
    Loader(record::Places places, Shown shown);
    ~Loader();
    Loader(Loader const&) = delete;
    Loader& operator=(Loader const&) = delete;

    // Runs `job` on the loader thread, after the jobs posted before it.
    void post(std::function<void(LoaderState&)> job);

private:
    QThread thread_;
    QObject* worker_;
    LoaderState state_;
};

} // namespace scorebook
