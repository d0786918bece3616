#pragma once

// The host's team page: which channels it shows, their state published for the open
// pages after every event that may have changed it, and each of their attempts
// handed to the pages' streams as its verdict falls. The pages are served and the
// record read on the server's own threads; the host's event loop only swaps a
// snapshot or appends an event, and never waits on a page.

#include "drillmaster.h"
#include "live.h"
#include "records.h"
#include "server.h"
#include "site.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace host {

class TeamPage {
public:
    // The page of the record at `database` (none when nothing is recorded), served
    // as `options` say once started.
    TeamPage(web::ServerOptions options, std::filesystem::path database, shell::DrillList drills,
        web::Site::Log log = {}, web::Records::Opener open = {});
    ~TeamPage();
    TeamPage(TeamPage const&) = delete;
    TeamPage& operator=(TeamPage const&) = delete;

    // Starts serving, or says why it cannot.
    bool start(std::string& error);
    std::uint16_t port() const;
    // Where the page is served, "http://127.0.0.1:8780/", with the port taken when
    // any was asked for.
    std::string url() const;

    // A channel the host joined, on the network the record names it by, shown or not
    // as its configuration says; a channel already known only changes whether it is
    // shown. `host` must be forgotten before it goes.
    void channel(std::string const& network, std::string const& name, Drillmaster const& host, bool shown);
    void forget(Drillmaster const& host);
    // Publishes the shown channels' state if any of it changed.
    void publish();
    // An attempt made in a channel, placed.
    void attempt(shell::Attempt const& attempt);

    web::Live& live() { return live_; }

private:
    struct Shown {
        std::string network;
        std::string name;
        Drillmaster const* host = nullptr;
        bool shown = false;
    };
    web::ChannelNow nowOf(Shown const& channel) const;
    bool changed() const;

    web::ServerOptions options_;
    web::Live live_;
    web::Records records_;
    web::Site site_;
    std::unique_ptr<web::Server> server_;
    std::vector<Shown> channels_;
    // What was published last, in the order of the shown channels.
    web::Community published_;
    bool dirty_ = true;
};

} // namespace host
