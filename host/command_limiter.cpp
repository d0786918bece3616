/*
 * Limits commands per sender with a single time per bucket instead of a counter. admit drops the
 * full buckets, picks the sender's strongest identity, finds or opens its bucket, and moves the
 * bucket's time on when it answers. renamed must be told of nickname changes for nickname buckets
 * to follow.
 */
#include "command_limiter.h"

#include <algorithm>

namespace host {

CommandLimiter::CommandLimiter(core::Clock const& clock, SameNick sameNick)
    : clock_(clock), sameNick_(std::move(sameNick))
{
}

CommandLimiter::Verdict CommandLimiter::admit(chat::ChannelMessage const& message)
{
    core::Time const now = clock_.now();
    // Full buckets are forgotten, so the list stays as short as the recent askers.
    std::erase_if(buckets_, [now](Bucket const& bucket) { return bucket.full <= now; });
    Kind kind = Kind::Nick;
    std::string const* name = &message.nick;
    if (message.account && !message.account->empty()) {
        kind = Kind::Account;
        name = &*message.account;
    } else if (!message.userHost.empty()) {
        kind = Kind::Place;
        name = &message.userHost;
    }
    auto const found = std::find_if(buckets_.begin(), buckets_.end(), [&](Bucket const& bucket) {
        return bucket.kind == kind && (kind == Kind::Place ? bucket.name == *name : sameNick_(bucket.name, *name));
    });
    Bucket& bucket = found != buckets_.end() ? *found : buckets_.emplace_back(Bucket{kind, *name, now});
    // The limit is 4 * 2 = 8 s. Five commands at once see 0, 2, 4, 6 and 8 s and pass; a sixth
    // sees 10 s and is refused, until 2 s have gone by. Refusals don't move `full`, so they cost
    // no extra wait.
    if (bucket.full - now > (kBurst - 1) * std::chrono::duration_cast<core::Time>(kRefill)) {
        if (bucket.told)
            return Verdict::Ignore;
        bucket.told = true;
        return Verdict::SlowDown;
    }
    bucket.full += kRefill;
    bucket.told = false;
    return Verdict::Answer;
}

void CommandLimiter::renamed(std::string_view from, std::string_view to)
{
    for (Bucket& bucket : buckets_)
        if (bucket.kind == Kind::Nick && sameNick_(bucket.name, from))
            bucket.name = std::string(to);
}

} // namespace host
