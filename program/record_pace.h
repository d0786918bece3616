#pragma once

// The auto delay of a desktop drill's window: the coach's pace over the trainee's
// attempts in the user's record, read on a thread of its own so that the window never
// waits for the disk, and handed to the window on its own thread.

#include "auto_pace.h"
#include "places.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace program {

class RecordPace {
public:
    // `post` runs a function on the window's thread; it is called from the reader's.
    RecordPace(shell::DrillDescription const& drill, record::Places places, shell::DrillList drills,
        std::function<void(std::function<void()>)> post);
    // Waits for the reading under way, and drops those still waiting.
    ~RecordPace();
    RecordPace(RecordPace const&) = delete;
    RecordPace& operator=(RecordPace const&) = delete;

    coach::AutoPace& pace() { return pace_; }

    // `trainee`'s latest attempts of the kind the coach reads at `drill` in the record
    // at `database`, oldest first; none when there is no record yet or it cannot be
    // read, as for a trainee who has not trained.
    static std::vector<shell::Attempt> attemptsOf(std::filesystem::path const& database, shell::DrillList drills,
        shell::DrillDescription const& drill, std::string const& trainee);

private:
    void read(std::string const& trainee, coach::AutoPace::Done done);
    void work();

    shell::DrillDescription const& drill_;
    record::Places places_;
    shell::DrillList drills_;
    std::function<void(std::function<void()>)> post_;
    // Expires with the pace, so that attempts read after it are dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::string, coach::AutoPace::Done>> queue_;
    bool stopping_ = false;
    coach::AutoPace pace_;
    std::thread worker_;
};

} // namespace program
