/*
 * Passes channel states and attempts on to the open pages as text. Live turns each change into an
 * event and pushes it to the streams whose interest it meets; a stream keeps the text until its
 * reader takes it. A reader that finds nothing is suspended and woken by the next push or by the
 * end. Locks are taken in one order, Live's before a stream's, and wake_ runs with the stream's
 * lock held, so it must not call back into the stream or into Live.
 */
#include "live.h"

#include "escape.h"

#include <algorithm>
#include <cstring>

namespace web {

namespace {

// `trainee` is null for news of a channel as a whole. An interest in one trainee turns that down,
// so a trainee's stream carries attempts but no state events.
bool concerns(Interest const& interest, record::Place const& place, std::string const* trainee)
{
    if (interest.place &&
        (interest.place->network != place.network || !sameName(interest.place->channel, place.channel)))
        return false;
    if (interest.trainee && (!trainee || !sameName(*interest.trainee, *trainee)))
        return false;
    return true;
}

std::string event(std::string_view name, std::string const& data)
{
    // The blank line ends the event. `data` must have no line break of its own, which holds for
    // the JSON built below.
    return "event: " + std::string(name) + "\ndata: " + data + "\n\n";
}

} // namespace

Stream::Taken Stream::take(char* buffer, std::size_t max, std::function<void()> const& suspend)
{
    std::lock_guard lock(mutex_);
    // Waiting text comes before the end, so a stream that has ended still hands out what it had
    // gathered.
    if (!waiting_.empty()) {
        std::size_t const bytes = std::min(max, waiting_.size());
        std::memcpy(buffer, waiting_.data(), bytes);
        waiting_.erase(0, bytes);
        return {.bytes = bytes};
    }
    if (ended_)
        return {.ended = true};
    // Still under the lock, so no push can fall between finding the stream empty and suspending;
    // such a push would see suspended_ unset and wake nobody.
    suspended_ = true;
    suspend();
    return {};
}

void Stream::push(std::string_view text)
{
    std::lock_guard lock(mutex_);
    if (ended_)
        return;
    // An event is taken whole or not at all. With 65000 bytes waiting, one of 600 would pass
    // 65536, so it is dropped and the stream ends.
    if (waiting_.size() + text.size() > kLongestWait)
        ended_ = true;
    else
        waiting_ += text;
    if (suspended_) {
        // Cleared first, so that one suspension gets one wake however many pushes follow.
        suspended_ = false;
        wake_();
    }
}

void Stream::end()
{
    std::lock_guard lock(mutex_);
    ended_ = true;
    if (suspended_) {
        suspended_ = false;
        wake_();
    }
}

bool Stream::ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

std::string stateEvent(ChannelNow const& channel)
{
    std::string data = "{\"network\":" + json(channel.network) + ",\"channel\":" + json(channel.channel) +
        ",\"drill\":" + json(channel.drill) + ",\"delay\":" + json(channel.delay) +
        ",\"trainee\":" + json(channel.trainee) + ",\"queue\":[";
    for (std::size_t at = 0; at < channel.queue.size(); ++at)
        data += (at > 0 ? "," : "") + json(channel.queue[at]);
    return event("state", data + "]}");
}

std::string attemptEvent(AttemptRow const& row)
{
    std::string const data = "{\"network\":" + json(row.place.network) + ",\"channel\":" + json(row.place.channel) +
        ",\"time\":" + json(row.time) + ",\"nickname\":" + json(row.nickname) + ",\"program\":" + json(row.program) +
        ",\"attempt\":" + json(row.attempt) + ",\"outcome\":" + json(row.outcome) +
        ",\"success\":" + (row.success ? "true" : "false") + ",\"reaction\":" + json(row.reaction) +
        ",\"detail\":" + json(row.detail) + "}";
    return event("attempt", data);
}

void Live::publish(Community now)
{
    // Built before the lock is taken, to hold it for less time. The old snapshot lives on for
    // readers that got it from now().
    auto next = std::make_shared<Community const>(std::move(now));
    std::lock_guard lock(mutex_);
    // Compared with the last snapshot: a channel that is new or differs is sent, and an unchanged
    // one costs the pages nothing.
    for (ChannelNow const& channel : next->channels) {
        ChannelNow const* const before = now_->find(channel.place());
        if (!before || !(*before == channel))
            for (auto const& stream : streams_)
                if (concerns(stream->interest(), channel.place(), nullptr))
                    stream->push(stateEvent(channel));
    }
    now_ = std::move(next);
}

void Live::attempt(shell::Attempt const& attempt)
{
    std::lock_guard lock(mutex_);
    if (streams_.empty() || !now_->find({attempt.network, attempt.channel}))
        return;
    // Made once for all the streams, after the check that there is a stream and that the channel
    // is shown.
    std::string const text = attemptEvent(rowOf(attempt, drills_));
    for (auto const& stream : streams_)
        if (concerns(stream->interest(), {attempt.network, attempt.channel}, &attempt.nickname))
            stream->push(text);
}

std::shared_ptr<Community const> Live::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

std::shared_ptr<Stream> Live::open(Interest interest, std::function<void()> wake, std::size_t limit)
{
    std::lock_guard lock(mutex_);
    // Streams that have ended are cleared out before counting, so they do not use up the limit.
    std::erase_if(streams_, [](auto const& stream) { return stream->ended(); });
    if (streams_.size() >= limit)
        return nullptr;
    auto stream = std::make_shared<Stream>(std::move(interest), std::move(wake));
    // A browser that loses the stream asks again a second later.
    stream->push("retry: 1000\n\n");
    streams_.push_back(stream);
    return stream;
}

void Live::close(Stream const& stream)
{
    std::lock_guard lock(mutex_);
    std::erase_if(streams_, [&](auto const& each) { return each.get() == &stream; });
}

void Live::ping()
{
    std::lock_guard lock(mutex_);
    for (auto const& stream : streams_)
        stream->push(":\n\n");
}

void Live::endAll()
{
    std::lock_guard lock(mutex_);
    // The streams stay in the list until close() or the next open() removes them.
    for (auto const& stream : streams_)
        stream->end();
}

std::size_t Live::streams() const
{
    std::lock_guard lock(mutex_);
    return streams_.size();
}

} // namespace web
