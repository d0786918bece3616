#pragma once

// What the team page shows, as plain values: the community, a channel and a
// trainee, read from the record and from the channels' live state, so that what a
// page shows is tested apart from how it is written out.

#include "advice.h"
#include "backend.h"
#include "report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace web {

// Whether two nicknames or channels are the same, as the record tells trainees apart:
// whatever the case of their ASCII letters.
bool sameName(std::string_view a, std::string_view b);

// A shown channel as it stands now, as the host publishes it: the drill chosen
// there, its delay while a drill is open, the trainee and the queue.
struct ChannelNow {
    // The network as the record names it (the server's host:port) and the channel
    // as the host joined it.
    std::string network;
    std::string channel;
    std::string drill;
    std::string delay;
    std::string trainee;
    std::vector<std::string> queue;

    record::Place place() const { return {network, channel}; }
    friend bool operator==(ChannelNow const&, ChannelNow const&) = default;
};

// Every shown channel, in the order the host names them; a channel not here is not
// shown at all.
struct Community {
    std::vector<ChannelNow> channels;

    ChannelNow const* find(record::Place const& place) const;
    friend bool operator==(Community const&, Community const&) = default;
};

// One attempt as a table row and the live stream show it.
struct AttemptRow {
    record::Place place;
    std::int64_t wallMs = 0;
    std::string time;
    std::string nickname;
    std::string program;
    std::string attempt;
    std::string outcome;
    bool success = false;
    std::string reaction;
    std::string detail;
};
AttemptRow rowOf(shell::Attempt const& attempt, shell::DrillList drills);

// A channel's attempts and successes today.
struct Today {
    record::Place place;
    int attempts = 0;
    int successes = 0;
};

struct CommunityView {
    Community now;
    // Of the shown channels, in their order.
    std::vector<Today> today;
};

// A drill's standings in one best: each trainee's best, the best first.
struct Standing {
    std::string nickname;
    int value = 0;
    std::int64_t wallMs = 0;
};
struct Standings {
    shell::BestDescription const* best = nullptr;
    std::vector<Standing> rows;
};

struct DrillView {
    shell::DrillDescription const* drill = nullptr;
    std::int64_t attempts = 0;
    // The days with attempts of the drill's first kind in the range, oldest first.
    std::vector<record::DayFigures> days;
    std::vector<Standings> standings;
};

struct ChannelView {
    ChannelNow now;
    // The drills with attempts here, and the channel's drill, in the list's order.
    std::vector<DrillView> drills;
    std::vector<AttemptRow> latest;
    // The first day the charts show.
    std::int64_t sinceMs = 0;
    std::int64_t nowMs = 0;
};

struct TraineeView {
    record::Place place;
    std::string trainee;
    // The drills the trainee has attempts of here, and the coach's advice at each, in
    // the same order.
    std::vector<record::DrillReport> reports;
    std::vector<coach::Advice> advice;
    std::vector<AttemptRow> latest;
    std::int64_t sinceMs = 0;
    std::int64_t nowMs = 0;
};

} // namespace web
