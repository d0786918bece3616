// The record's figures on PostgreSQL, each on a server of the bench's own on
// loopback that commits to the disk as a real one does.
//
// - writes: four hosts' recorders at once, each on its own connection and writer,
//   hand over attempts as fast as they can and wait until every one is written:
//   pg_writes_per_second (all four together), and pg_handover_median_us and
//   pg_handover_largest_us (what handing one attempt over cost the thread that
//   judged it).
// - page: the team page of a channel of a record of a million attempts, as bench_page
//   asks for it of a file: pg_page_channel_us and pg_page_channel_bytes.
//
// Usage: bench_postgres writes|page. Prints lines as bench_latency does ("name count
// median largest sample...").

#include "drill_list.h"
#include "http_get.h"
#include "pg_store.h"
#include "recorder.h"
#include "sample.h"
#include "server.h"
#include "stats.h"
#include "testing/postgres_server.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
// It goes both into addDatabase, which makes the database, and into the options each store is
// opened with, so the two always agree.
constexpr char kPassword[] = "bench";

// Starts the server before adding the database to it, so call this once per server. A server that
// does not start or an address that does not parse throws with the reason, so callers need not
// check what they get.
record::postgres::Address databaseOn(record::testing::PostgresServer& server, std::string const& name)
{
    if (!server.start())
        throw std::runtime_error("PostgreSQL does not start: " + server.error());
    std::string error;
    std::optional<record::postgres::Address> address =
        record::postgres::parseAddress(server.addDatabase(name, kPassword), error);
    if (!address)
        throw std::runtime_error(error);
    return *address;
}

// The benches write with `own` true and only count or read with it false. `giveUp` is handed
// through as it came, and is null when the bench opens a store directly.
std::unique_ptr<record::postgres::PgStore> open(
    record::postgres::Address const& address, bool own = true, std::atomic<bool> const* giveUp = nullptr)
{
    return record::postgres::PgStore::open(
        address, {.drills = practice::drills(), .ownRecord = own, .giveUp = giveUp, .password = kPassword});
}

void writes()
{
    constexpr int kHosts = 4;
    constexpr int kEach = 50'000;
    record::testing::PostgresServer server({.durable = true});
    record::postgres::Address const address = databaseOn(server, "writes");
    // The store returned is destroyed at the end of this statement, so this first opening is over
    // before any host begins its own.
    open(address);
    std::filesystem::path const folder = std::filesystem::temp_directory_path() / "practice-bench-writes";
    std::filesystem::create_directories(folder);
    std::vector<std::unique_ptr<record::ThreadedRecorder>> hosts;
    // Each opener holds `address` by reference and may run on a recorder's behalf later, so
    // `address` has to outlive `hosts`; it is declared first for that. The waiting limit equals
    // all that one host hands over, 50,000 attempts.
    for (int host = 0; host < kHosts; ++host)
        hosts.push_back(std::make_unique<record::ThreadedRecorder>("drillhost", practice::drills(),
            record::ThreadedRecorder::Options{.database = folder / ("host" + std::to_string(host)),
                .open = [&address](std::atomic<bool> const* giveUp) -> std::unique_ptr<record::Backend> {
                    return open(address, true, giveUp);
                },
                .name = address.text,
                .batch = record::postgres::PgStore::kBatch,
                .waitingLimit = kEach,
                .openAtStart = true}));
    // Done before the clock starts, so that whatever this waits for stays out of the rate.
    for (auto& host : hosts)
        host->flush();
    // One vector for each host, all made before the threads start: each thread appends only to its
    // own, so no lock is needed and none disturbs the timings.
    std::vector<std::vector<double>> handovers(kHosts);
    auto const start = Clock::now();
    std::vector<std::thread> judging;
    // `host` is captured by value because the loop changes it while the threads run; the rest is
    // shared by reference and outlives the joins below.
    for (int host = 0; host < kHosts; ++host)
        judging.emplace_back([&, host] {
            record::ThreadedRecorder& recorder = *hosts[static_cast<std::size_t>(host)];
            // Each host's channels: a session each, as its drills take turns.
            std::vector<record::ThreadedRecorder::SessionKey> sessions;
            for (int channel = 0; channel < 50; ++channel)
                sessions.push_back(recorder.beginSession("orbhunt"));
            for (int i = 0; i < kEach; ++i) {
                // Everything follows from i, so runs are alike. For i = 53: 53 % 4 is 1, so
                // "followed"; 250 + 53 gives 303 ms; Trainee4; and #team3, whose session is also
                // number 3.
                shell::Attempt attempt{.kind = shell::AttemptKind{"follow"},
                    .outcome = shell::Outcome{i % 4 ? "followed" : "missed"},
                    .reactionMs = 250 + i % 600,
                    .move = "::up::",
                    .wallMs = 1'766'400'000'000 + i,
                    .periodMs = 500,
                    .nickname = "Trainee" + std::to_string(i % 7),
                    .network = "irc" + std::to_string(host) + ".example.org:6697",
                    .channel = "#team" + std::to_string(i % 50)};
                // The attempt is already built here, and the second reading is taken before
                // push_back runs, so the sample holds the hand-over alone.
                auto const before = Clock::now();
                recorder.record(std::move(attempt), sessions[static_cast<std::size_t>(i % 50)]);
                handovers[static_cast<std::size_t>(host)].push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - before).count());
            }
            // Inside the timed span on purpose: without it the rate would be that of handing over,
            // not of writing.
            recorder.flush();
        });
    for (std::thread& each : judging)
        each.join();
    double const seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Counted through a new store after the time is taken. Anything but 4 x 50,000 = 200,000
    // throws, so no rate is printed for a partial record.
    std::int64_t const written = open(address, false)->count();
    if (written != std::int64_t{kHosts} * kEach)
        throw std::runtime_error(std::to_string(written) + " attempts written of " + std::to_string(kHosts * kEach));
    bench::printSamples("pg_writes_per_second", {static_cast<double>(written) / seconds});
    std::vector<double> all;
    for (std::vector<double> const& each : handovers)
        all.insert(all.end(), each.begin(), each.end());
    bench::printSamples("pg_handover_median_us", {bench::median(all)});
    bench::printSamples("pg_handover_largest_us", {bench::largest(all)});
    // The recorders were given paths in this folder, so they end before it is removed.
    hosts.clear();
    std::filesystem::remove_all(folder);
}

void page()
{
    constexpr int kAttempts = 1'000'000;
    record::testing::PostgresServer server;
    record::postgres::Address const address = databaseOn(server, "page");
    {
        // Scoped so that the writing store is closed before the page's own is opened.
        std::unique_ptr<record::postgres::PgStore> const store = open(address);
        auto const now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        record::fillSample(*store, kAttempts, now, 365, practice::drills(),
            {.networks = 2, .channels = 6, .trainees = 12, .port = ":6697"});
        // Refreshes the planner's statistics after the bulk insert, so the timings do not hang on
        // whether autovacuum has come by. PostgreSQL refuses VACUUM inside a transaction block.
        store->connection().run("VACUUM ANALYZE");
    }
    web::Live live(practice::drills());
    web::Community community;
    // Odd teams fall on irc1 and even ones on irc2, so #team1 on irc1, asked for below, is among
    // them.
    for (int channel = 0; channel < 6; ++channel)
        community.channels.push_back({.network = "irc" + std::to_string(channel % 2 + 1) + ".example.org:6697",
            .channel = "#team" + std::to_string(channel + 1),
            .drill = "orbhunt"});
    live.publish(community);
    web::Records records({}, practice::drills(), [&address](std::atomic<bool> const* giveUp) {
        return std::unique_ptr<record::Backend>(open(address, false, giveUp));
    });
    web::Site site(live, records, practice::drills());
    std::string error;
    // Port 0 lets the system pick a free one, read back with port(). The server is declared after
    // the site and records it serves from, so it is destroyed before them.
    std::unique_ptr<web::Server> server_ =
        web::Server::start({.address = *web::parseListenAddress("127.0.0.1:0", error)}, site, error);
    if (!server_)
        throw std::runtime_error(error);
    std::vector<double> us;
    std::size_t bytes = 0;
    for (int i = 0; i < 20; ++i) {
        // %3A is the colon and %23 the hash, which unescaped would start a URL fragment.
        std::optional<bench::HttpAnswer> const answer =
            bench::httpGet(server_->port(), "/irc1.example.org%3A6697/%23team1/");
        if (!answer || answer->status != 200)
            throw std::runtime_error("no page of the channel");
        us.push_back(std::chrono::duration<double, std::micro>(answer->took).count());
        bytes = answer->bytes;
    }
    bench::printSamples("pg_page_channel_us", us);
    bench::printSamples("pg_page_channel_bytes", {static_cast<double>(bytes)});
}

} // namespace

int main(int argc, char** argv)
{
    std::string const what = argc > 1 ? argv[1] : "";
    try {
        // Checked before the argument, so without PostgreSQL even a wrong argument reports
        // kSkipped. Each failure exits with 1, which the runner takes as a failed measurement.
        if (!record::testing::PostgresServer::available())
            throw std::runtime_error(record::testing::PostgresServer::kSkipped);
        if (what == "writes")
            writes();
        else if (what == "page")
            page();
        else
            throw std::runtime_error("usage: bench_postgres writes|page");
    } catch (std::exception const& error) {
        std::fprintf(stderr, "bench_postgres: %s\n", error.what());
        return 1;
    }
    return 0;
}
