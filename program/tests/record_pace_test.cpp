// A desktop window's auto delay: the trainee's attempts read from the user's record on
// the pace's own thread, and the pace handed back on the window's.

#include "catch_description.h"
#include "drill_list.h"
#include "record_pace.h"
#include "store.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// What the pace posts to the window's thread, run by the test as it waits for it.
class Posted {
public:
    void post(std::function<void()> job)
    {
        std::lock_guard const lock(mutex_);
        jobs_.push_back(std::move(job));
        wake_.notify_one();
    }
    // Runs the next job posted, waiting for it with a generous bound.
    bool runNext()
    {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_for(lock, std::chrono::seconds(30), [this] { return !jobs_.empty(); }))
                return false;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
};

TEST(RecordPace, TheTraineesPaceComesFromTheirOwnAttemptsInTheRecord)
{
    record::testing::TempFolder folder;
    record::Places const places = record::Places::inside(folder.path());
    {
        record::Store store = record::Store::open(places.database, practice::drills());
        std::vector<shell::Attempt> attempts;
        for (int i = 0; i < 20; ++i) {
            shell::Attempt follow = record::testing::follow(1'766'400'000'000 + i, 400);
            follow.periodMs = 1000;
            attempts.push_back(follow);
            // Another trainee, who keeps up with nothing, is no part of it.
            follow.nickname = "Mira";
            follow.outcome = catchdrill::outcomes::kMissed;
            attempts.push_back(follow);
        }
        store.appendAll(store.beginSession("orbhunt", 1'766'400'000'000), attempts);
    }
    Posted posted;
    program::RecordPace pace(catchdrill::description(), places, practice::drills(),
        [&posted](std::function<void()> job) { posted.post(std::move(job)); });
    std::vector<int> told;
    pace.pace().onPace = [&told](int periodMs) { told.push_back(periodMs); };

    // The window goes on at once, and learns the pace when the record has been read.
    EXPECT_EQ(pace.pace().begin("nickname", 2000), 2000);
    ASSERT_TRUE(posted.runNext());
    EXPECT_THAT(told, ::testing::ElementsAre(1000));
    pace.pace().begin("Mira", 1000);
    ASSERT_TRUE(posted.runNext());
    EXPECT_THAT(told, ::testing::ElementsAre(1000, 1500));
}

TEST(RecordPace, NoRecordYetIsATraineeWhoHasNotTrainedAndStaysUnmade)
{
    record::testing::TempFolder folder;
    record::Places const places = record::Places::inside(folder.path());
    EXPECT_THAT(
        program::RecordPace::attemptsOf(places.database, practice::drills(), catchdrill::description(), "NickName"),
        ::testing::IsEmpty());
    // A pace that ends with a reading asked for waits for it and drops it.
    Posted posted;
    {
        program::RecordPace pace(catchdrill::description(), places, practice::drills(),
            [&posted](std::function<void()> job) { posted.post(std::move(job)); });
        pace.pace().begin("NickName", 2000);
    }
    EXPECT_FALSE(std::filesystem::exists(places.database));
}

} // namespace
