// The team page's figures on a record of a million attempts: a host's record of
// six channels on two networks, made once and kept in the bench's folder, served by
// the page's own server on loopback, each page asked for twenty times.
//
// Usage: bench_page FOLDER. Prints lines as bench_latency does ("name count median
// largest sample..."): page_channel_us, page_channel_bytes, page_community_us and
// page_trainee_us.

#include "drill_list.h"
#include "http_get.h"
#include "sample.h"
#include "server.h"
#include "stats.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace {

constexpr int kAttempts = 1'000'000;
constexpr int kAsks = 20;

// The record as a host keeps it: its networks named host:port.
void makeRecord(std::filesystem::path const& path)
{
    std::filesystem::path const making = path.string() + ".making";
    std::filesystem::remove(making);
    {
        record::Store store = record::Store::open(making, practice::drills());
        // Made once for the bench: what a crash would lose is made again.
        store.connection().exec("PRAGMA synchronous = OFF");
        auto const now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        record::fillSample(
            store, kAttempts, now, 365, practice::drills(), {.networks = 2, .channels = 6, .trainees = 12});
        store.connection().exec("UPDATE attempts SET network = network || ':6697'");
    }
    std::filesystem::rename(making, path);
}

std::vector<double> asked(std::uint16_t port, std::string const& path, std::size_t* bytes = nullptr)
{
    std::vector<double> us;
    for (int i = 0; i < kAsks; ++i) {
        std::optional<bench::HttpAnswer> const answer = bench::httpGet(port, path);
        if (!answer || answer->status != 200)
            throw std::runtime_error("no page at " + path);
        us.push_back(std::chrono::duration<double, std::micro>(answer->took).count());
        if (bytes)
            *bytes = answer->bytes;
    }
    return us;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_page FOLDER\n");
        return 2;
    }
    try {
        std::filesystem::path const database = std::filesystem::path(argv[1]) / "page-1m.sqlite3";
        if (!std::filesystem::exists(database))
            makeRecord(database);
        web::Live live(practice::drills());
        web::Community community;
        for (int channel = 0; channel < 6; ++channel)
            community.channels.push_back({.network = "irc" + std::to_string(channel % 2 + 1) + ".example.org:6697",
                .channel = "#team" + std::to_string(channel + 1),
                .drill = "orbhunt"});
        live.publish(community);
        web::Records records(database, practice::drills());
        web::Site site(live, records, practice::drills());
        std::string error;
        std::unique_ptr<web::Server> server =
            web::Server::start({.address = *web::parseListenAddress("127.0.0.1:0", error)}, site, error);
        if (!server)
            throw std::runtime_error(error);
        std::size_t bytes = 0;
        std::vector<double> const channel = asked(server->port(), "/irc1.example.org%3A6697/%23team1/", &bytes);
        bench::printSamples("page_channel_us", channel);
        bench::printSamples("page_channel_bytes", {static_cast<double>(bytes)});
        bench::printSamples("page_community_us", asked(server->port(), "/"));
        bench::printSamples("page_trainee_us", asked(server->port(), "/irc1.example.org%3A6697/%23team1/Kai/"));
    } catch (std::exception const& error) {
        std::fprintf(stderr, "bench_page: %s\n", error.what());
        return 1;
    }
    return 0;
}
