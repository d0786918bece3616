/*
 * Compares names, finds a channel in the community and turns one attempt into the texts of a row,
 * with the wording functions supplying time, caption, reaction and detail.
 */
#include "view.h"

#include "wording.h"

#include <algorithm>

namespace web {

bool sameName(std::string_view a, std::string_view b)
{
    // Only A to Z are folded; other bytes must be equal, so Zoë and ZOË differ.
    auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

ChannelNow const* Community::find(record::Place const& place) const
{
    // The network must match exactly, and the pointer returned is valid only while channels stays
    // unchanged.
    for (ChannelNow const& channel : channels)
        if (channel.network == place.network && sameName(channel.channel, place.channel))
            return &channel;
    return nullptr;
}

AttemptRow rowOf(shell::Attempt const& attempt, shell::DrillList drills)
{
    // Either lookup may give null: without a drill the program is empty, and without a kind
    // success is false.
    shell::DrillDescription const* const drill = shell::drillOf(drills, attempt.kind);
    shell::KindDescription const* const kind = shell::kindIn(drills, attempt.kind);
    return {.place = {attempt.network, attempt.channel},
        .wallMs = attempt.wallMs,
        .time = scorebook::localTimeText(attempt.wallMs),
        .nickname = attempt.nickname,
        .program = drill ? std::string(drill->program) : std::string(),
        .attempt = scorebook::kindCaption(attempt.kind, drills),
        .outcome = std::string(attempt.outcome.name),
        .success = kind && kind->isSuccess(attempt.outcome),
        .reaction = attempt.reactionMs ? scorebook::millisecondsText(*attempt.reactionMs) : std::string(),
        .detail = scorebook::detailOf(attempt, drills)};
}

} // namespace web
