#include "address.h"
#include "catch_description.h"
#include "leases.h"
#include "pg_schema.h"
#include "pg_store.h"
#include "recorder.h"
#include "tests/backends.h"
#include "waiting.h"

#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>
#include <set>

namespace record {
namespace {

using postgres::Address;
using postgres::PgStore;
using shell::Attempt;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(PostgresAddressTest, AnAddressIsReadAndOneThatHoldsAPasswordIsRefusedWithoutRepeatingIt)
{
    struct Case {
        char const* url;
        // The address as lines name it, or a part of why it is refused.
        char const* named;
        bool good;
    };
    Case const cases[] = {
        {"postgresql://drillhost@db.example.org:5433/practice", "postgresql://drillhost@db.example.org:5433/practice",
            true},
        {"postgres://drillhost@127.0.0.1/practice?sslmode=require", "postgresql://drillhost@127.0.0.1/practice", true},
        {"postgresql://drillhost:s3cr3t-word@db.example.org/practice", "holds a password", false},
        {"postgresql://drillhost@db.example.org/practice?password=s3cr3t-word", "holds a password", false},
        {"postgresql://drillhost@db.example.org/practice?sslpassword=s3cr3t-word", "holds a password", false},
        {"postgresql://drillhost@db.example.org/practice?colour=blue", "malformed", false},
        {"/var/lib/drillhost/record.sqlite3", "begins with postgresql://", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.url);
        std::string error;
        std::optional<Address> const address = postgres::parseAddress(c.url, error);
        ASSERT_EQ(address.has_value(), c.good) << error;
        EXPECT_THAT(c.good ? address->text : error, HasSubstr(c.named));
        EXPECT_THAT(error, Not(HasSubstr("s3cr3t")));
        for (auto const& [keyword, value] : address ? address->keywords : decltype(address->keywords){})
            EXPECT_NE(keyword, "password");
    }
}

class PostgresStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string const why = testing::withoutPostgres(); !why.empty())
            GTEST_SKIP() << why;
        address = testing::newDatabase();
    }

    std::unique_ptr<PgStore> open(bool own = true) const
    {
        return PgStore::open(address, {.drills = practice::drills(), .ownRecord = own, .password = testing::kPassword});
    }
    std::string database() const { return address.text.substr(address.text.rfind('/') + 1); }
    // Runs `sql` in the test's database as its owner.
    void run(std::string const& sql) const
    {
        testing::sharedPostgres()->run(database(), "SET ROLE " + database() + "; " + sql);
    }
    std::string value(std::string const& sql) const { return testing::sharedPostgres()->value(database(), sql); }

    Address address;
};

TEST_F(PostgresStoreTest, ADatabaseThatIsNoRecordOfThisBuildIsLeftAsItIsAndAReaderMakesNone)
{
    struct Case {
        char const* name;
        char const* sql;
        Fault fault;
        char const* said;
    };
    Case const cases[] = {
        {"a record of a newer version",
            "CREATE SCHEMA practice; CREATE TABLE practice.record (application text, version integer); "
            "INSERT INTO practice.record VALUES ('practice-suite', 99); CREATE TABLE practice.future (x integer)",
            Fault::Newer, "newer version"},
        {"another program's tables under the name",
            "CREATE SCHEMA practice; CREATE TABLE practice.notes (text text); INSERT INTO practice.notes VALUES ('x')",
            Fault::Foreign, "another program"},
        {"another program's record table",
            "CREATE SCHEMA practice; CREATE TABLE practice.record (application text, version integer); "
            "INSERT INTO practice.record VALUES ('notes', 1)",
            Fault::Foreign, "another program"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        address = testing::newDatabase();
        run(c.sql);
        for (bool const own : {true, false}) {
            try {
                open(own);
                ADD_FAILURE() << "opened";
            } catch (StoreError const& error) {
                EXPECT_EQ(error.fault(), c.fault);
                EXPECT_THAT(error.what(), HasSubstr(c.said));
                EXPECT_THAT(error.what(), HasSubstr(address.text));
            }
        }
        // Nothing was made or changed beside what was there.
        EXPECT_EQ(value("SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables "
                        "WHERE schemaname = 'practice'"),
            std::string_view(c.name) == "a record of a newer version"          ? "future,record"
                : std::string_view(c.name) == "another program's record table" ? "record"
                                                                               : "notes");
    }

    // A reader of a database without a record makes none: the record is made by its
    // writer.
    address = testing::newDatabase();
    try {
        open(false);
        ADD_FAILURE() << "opened";
    } catch (StoreError const& error) {
        EXPECT_EQ(error.fault(), Fault::Empty);
    }
    std::unique_ptr<PgStore> const writer = open();
    EXPECT_EQ(postgres::schema::recognise(writer->connection()).version, postgres::schema::kCurrentVersion);
    EXPECT_NO_THROW(open(false));
}

TEST_F(PostgresStoreTest, ALoginTheServerRefusesOrCannotTakeIsSaidWithoutThePassword)
{
    struct Case {
        char const* name;
        Address address;
        std::optional<std::string> password;
        Fault fault;
    };
    Address elsewhere = address;
    for (auto& [keyword, value] : elsewhere.keywords)
        if (keyword == "port")
            value = "1";
    Case const cases[] = {
        {"a wrong password", address, std::string("wrong 'horse' s3cr3t"), Fault::Refused},
        {"no password", address, std::nullopt, Fault::Refused},
        {"no server there", elsewhere, std::string(testing::kPassword), Fault::Unreachable},
    };
    ::unsetenv("PGPASSFILE");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // No ~/.pgpass of whoever runs the tests may answer for it.
            PgStore::open(c.address,
                {.drills = practice::drills(),
                    .password = c.password.value_or(""),
                    .bounds = {.connect = std::chrono::seconds(30)}});
            ADD_FAILURE() << "opened";
        } catch (StoreError const& error) {
            EXPECT_EQ(error.fault(), c.fault) << error.what();
            EXPECT_THAT(error.what(), HasSubstr(c.address.text));
            EXPECT_THAT(error.what(), Not(HasSubstr("s3cr3t")));
            EXPECT_THAT(error.what(), Not(HasSubstr(testing::kPassword)));
        }
    }
}

TEST_F(PostgresStoreTest, AttemptsThatWaitedAreTakenOnceThoughSomeWereWrittenBeforeTheAnswerWasLost)
{
    std::unique_ptr<PgStore> const store = open();
    Session const session = store->beginSession("orbhunt", 1, "run-s0");
    EXPECT_EQ(store->beginSession("orbhunt", 1, "run-s0"), session) << "a session begun again is the same";
    std::vector<Handed> written;
    for (int i = 0; i < 3; ++i)
        written.push_back({session, testing::follow(i, 300 + i), "run-" + std::to_string(i)});
    store->appendHanded(written);

    // What was still handed over as the program ended, the first two of them written
    // already though the program never heard so.
    WaitingAttempts waiting{.batch = newBatchName(), .sessions = {session}};
    for (int i = 1; i < 6; ++i)
        waiting.attempts.push_back(
            {0, "follow", "followed", testing::follow(i, 300 + i), true, "run-" + std::to_string(i)});
    EXPECT_TRUE(store->appendWaiting(waiting));
    EXPECT_FALSE(store->appendWaiting(waiting));
    std::vector<std::int64_t> times;
    store->forEach(std::nullopt, [&](StoredAttempt const& stored) {
        times.push_back(stored.attempt.wallMs);
        EXPECT_EQ(stored.session, session);
    });
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(store->count(), 6);
    EXPECT_EQ(store->sessionFigures(catchdrill::kFollow, session.id).attempts, 6);
}

// A recorder into a database on a server of the test's own, which the test stops
// and starts again.
struct PostgresRecorderFixture {
    PostgresRecorderFixture()
    {
        if (!server.start())
            return;
        std::string error;
        address = *postgres::parseAddress(server.addDatabase("recording", testing::kPassword), error);
        options = {.database = folder / "record.postgresql",
            .open = [this](std::atomic<bool> const* giveUp) -> std::unique_ptr<Backend> {
                return PgStore::open(address,
                    {.drills = practice::drills(),
                        .giveUp = giveUp,
                        .password = testing::kPassword,
                        .bounds = {.connect = std::chrono::seconds(5)}});
            },
            .name = address.text,
            .say = [this](std::string const& line) { said.push_back(line); },
            .tell = [this](std::string const& line) { told.push_back(line); },
            .batch = PgStore::kBatch,
            .firstRetry = std::chrono::milliseconds(10),
            .lastRetry = std::chrono::milliseconds(40),
            .openAtStart = true};
    }

    // The attempts' times, in the order of the record.
    std::vector<std::int64_t> times() const
    {
        std::vector<std::int64_t> times;
        PgStore::open(address, {.drills = practice::drills(), .ownRecord = false, .password = testing::kPassword})
            ->forEach(std::nullopt, [&](StoredAttempt const& stored) { times.push_back(stored.attempt.wallMs); });
        return times;
    }

    testing::PostgresServer server;
    testing::TempFolder folder;
    Address address;
    ThreadedRecorder::Options options;
    std::vector<std::string> said;
    std::vector<std::string> told;
};

std::vector<std::int64_t> upTo(int count)
{
    std::vector<std::int64_t> times(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        times[static_cast<std::size_t>(i)] = i;
    return times;
}

TEST(PostgresRecorderTest, ADatabaseRestartedPausesRecordingAndEveryAttemptIsWrittenOnceInOrder)
{
    if (!testing::PostgresServer::available())
        GTEST_SKIP() << testing::PostgresServer::kSkipped;
    PostgresRecorderFixture f;
    ASSERT_TRUE(f.server.running()) << f.server.error();
    ThreadedRecorder recorder("drillhost", practice::drills(), f.options);
    ThreadedRecorder::SessionKey const session = recorder.beginSession("orbhunt");
    for (int i = 0; i < 5; ++i)
        recorder.record(testing::follow(i, 300), session);
    recorder.flush();
    EXPECT_EQ(f.times(), upTo(5));

    f.server.stop();
    for (int i = 5; i < 10; ++i)
        recorder.record(testing::follow(i, 300), session);
    recorder.flush();
    EXPECT_TRUE(recorder.status().paused);
    ASSERT_THAT(f.said, ::testing::SizeIs(1));
    EXPECT_THAT(
        f.said[0], ::testing::StartsWith("recording is paused: the database " + f.address.text + " cannot be reached"));

    ASSERT_TRUE(f.server.start()) << f.server.error();
    for (int i = 10; i < 15; ++i)
        recorder.record(testing::follow(i, 300), session);
    recorder.flush();
    EXPECT_FALSE(recorder.status().paused);
    EXPECT_EQ(f.times(), upTo(15));
    EXPECT_THAT(f.told, ::testing::ElementsAre(HasSubstr("recording resumed: " + f.address.text)));
    for (std::string const& line : f.said)
        EXPECT_THAT(line, Not(HasSubstr(testing::kPassword)));
}

TEST(PostgresRecorderTest, EndingWhileTheDatabaseIsDownKeepsTheAttemptsAndTheNextStartWritesThemInOnce)
{
    if (!testing::PostgresServer::available())
        GTEST_SKIP() << testing::PostgresServer::kSkipped;
    PostgresRecorderFixture f;
    ASSERT_TRUE(f.server.running()) << f.server.error();
    {
        ThreadedRecorder recorder("drillhost", practice::drills(), f.options);
        ThreadedRecorder::SessionKey const session = recorder.beginSession("orbhunt");
        recorder.record(testing::follow(0, 300), session);
        recorder.flush();
        f.server.stop();
        for (int i = 1; i < 4; ++i)
            recorder.record(testing::follow(i, 300), session);
    }
    std::vector<std::filesystem::path> const waiting = waitingBeside(f.options.database);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_THAT(f.said.back(), HasSubstr("recording ended with 3 attempts not written into " + f.address.text));

    ASSERT_TRUE(f.server.start()) << f.server.error();
    {
        ThreadedRecorder next("drillhost", practice::drills(), f.options);
        next.flush();
    }
    EXPECT_TRUE(waitingBeside(f.options.database).empty());
    EXPECT_EQ(f.times(), upTo(4));
}

} // namespace
} // namespace record

namespace record {
namespace {

using postgres::Leases;

// What a host's leases have told it, waited on as it comes from their thread.
class Heard {
public:
    std::function<void(Leases::State const&)> listener()
    {
        return [this](Leases::State const& state) {
            std::lock_guard lock(mutex_);
            states_.push_back({Leases::Clock::now(), state});
            changed_.notify_all();
        };
    }
    // The first state since the test began that `holds`, within a bound far longer
    // than any test waits; when it came.
    std::optional<std::pair<Leases::Clock::time_point, Leases::State>> waitFor(
        std::function<bool(Leases::State const&)> const& holds, std::chrono::seconds bound = std::chrono::seconds(60))
    {
        std::unique_lock lock(mutex_);
        std::optional<std::pair<Leases::Clock::time_point, Leases::State>> found;
        changed_.wait_for(lock, bound, [&] {
            for (auto const& each : states_)
                if (holds(each.second)) {
                    found = each;
                    return true;
                }
            return false;
        });
        return found;
    }
    Leases::State last()
    {
        std::lock_guard lock(mutex_);
        return states_.empty() ? Leases::State{} : states_.back().second;
    }
    void forget()
    {
        std::lock_guard lock(mutex_);
        states_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<Leases::Clock::time_point, Leases::State>> states_;
};

class LeasesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string const why = testing::withoutPostgres(); !why.empty())
            GTEST_SKIP() << why;
        address = testing::newDatabase();
        // The record, which its writer makes.
        PgStore::open(address, {.drills = practice::drills(), .password = testing::kPassword});
    }

    std::unique_ptr<Leases> host(std::string const& name, Heard& heard, std::chrono::milliseconds term)
    {
        auto leases = std::make_unique<Leases>(
            Leases::Options{.address = address, .password = testing::kPassword, .hostName = name, .term = term},
            heard.listener());
        leases->want(channels);
        return leases;
    }

    static bool holdsAll(Leases::State const& state) { return state.held.size() == 2; }

    Address address;
    std::vector<Leases::Channel> const channels{{"irc.example.org:6697", "#team"}, {"irc.example.org:6697", "#two"}};
};

TEST_F(LeasesTest, EachChannelIsHeldByOneHostAndTheOthersKnowWhichUntilItsLeaseLapses)
{
    constexpr auto kTerm = std::chrono::milliseconds(1500);
    Heard heardA;
    Heard heardB;
    std::unique_ptr<Leases> a = host("host-a", heardA, kTerm);
    ASSERT_TRUE(heardA.waitFor(holdsAll));
    std::unique_ptr<Leases> const b = host("host-b", heardB, kTerm);
    auto const seen = heardB.waitFor([](Leases::State const& state) { return state.elsewhere.size() == 2; });
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->second.held.empty());
    for (auto const& [channel, holder] : seen->second.elsewhere)
        EXPECT_EQ(holder, "host-a");

    // Killed, A renews nothing more: B takes both once A's leases may have lapsed, and
    // not before the end that A counted for itself.
    Leases::Clock::time_point const endOfA = heardA.last().heldUntil;
    a->abandon();
    auto const taken = heardB.waitFor(holdsAll);
    ASSERT_TRUE(taken);
    EXPECT_GE(taken->first, endOfA);
    EXPECT_LT(taken->first, endOfA + 2 * kTerm + std::chrono::seconds(5));
}

TEST_F(LeasesTest, ALeaseHandedBackOrNoLongerWantedIsTakenAtOnce)
{
    // Leases far longer than the test waits: only their handing back lets B take them.
    constexpr auto kTerm = std::chrono::seconds(120);
    Heard heardA;
    Heard heardB;
    std::unique_ptr<Leases> const a = host("host-a", heardA, kTerm);
    ASSERT_TRUE(heardA.waitFor(holdsAll));
    std::unique_ptr<Leases> const b = host("host-b", heardB, kTerm);
    ASSERT_TRUE(heardB.waitFor([](Leases::State const& state) { return state.elsewhere.size() == 2; }));

    // A reload that drops a channel hands its lease back.
    a->want({channels.front()});
    auto const one =
        heardB.waitFor([](Leases::State const& state) { return state.held.size() == 1; }, std::chrono::seconds(30));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->second.held.front(), channels.back());

    // SIGTERM hands the rest back.
    a->release();
    EXPECT_TRUE(heardA.last().held.empty());
    EXPECT_TRUE(heardB.waitFor(holdsAll, std::chrono::seconds(30)));
}

} // namespace
} // namespace record
