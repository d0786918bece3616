#pragma once

// What the team page reads of the record, off the host's event loop: each page's
// figures in one read transaction, so that they agree with each other. A channel's
// counts, its days and its standings come from what the record keeps as attempts are
// written (the counts of each place, the summaries of each day, each trainee's best),
// so that its page costs about the same however many attempts the record holds; the
// latest attempts are read through the index of the place.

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

// The standings of `best` in `place`, as !top tells them: each trainee's best, the
// best first, and of equal bests the one set first.
std::vector<Standing> standingsOf(
    record::Backend const& store, record::Place const& place, shell::BestDescription const& best, int limit);

} // namespace web
