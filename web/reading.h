#pragma once

// What the team page reads of the record, off the host's event loop: each page's
// figures in one read transaction, so that they agree with each other. Every query
// reads one place's attempts or its summaries, so that a page of a channel costs
// what that channel holds, however large the rest of the record is.

#include "view.h"

namespace web {

struct ReadRange {
    // The days shown end with today's, as `nowMs` falls.
    std::int64_t nowMs = 0;
    int weeks = 12;
    int latestAttempts = 20;
    // As many as !top tells.
    int standings = 5;
};

CommunityView readCommunity(
    record::Backend const& store, Community const& now, ReadRange const& range, shell::DrillList drills);
ChannelView readChannel(
    record::Backend const& store, ChannelNow const& now, ReadRange const& range, shell::DrillList drills);
// Nothing when the trainee has no attempt in the place; the trainee is named as the
// record first spelled them, whatever case `trainee` has.
std::optional<TraineeView> readTrainee(record::Backend const& store, record::Place const& place,
    std::string const& trainee, ReadRange const& range, shell::DrillList drills);

} // namespace web
