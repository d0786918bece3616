/*
 * Holds lines for the server and lets them out no faster than the rate limit allows. Control lines
 * go first; channel lines wait in one queue per priority for each channel. Adding a line,
 * releasing a hold and the alarm all lead to pump(), which takes lines from next(), charges their
 * cost to paidAt_ and sends them until nothing may go or the allowance is spent.
 */
#include "outbox.h"

#include <algorithm>

namespace irc {

namespace {

std::size_t rank(Priority priority)
{
    return static_cast<std::size_t>(priority);
}

constexpr std::size_t kChat = static_cast<std::size_t>(Priority::Chat);

} // namespace

static_assert(Outbox::kPriorities == kChat + 1, "a queue for each priority, chat last");

Outbox::Outbox(core::Scheduler& scheduler, RateLimit limit, std::function<void(std::string const&)> send)
    : scheduler_(scheduler), limit_(limit), send_(std::move(send)), alarm_(scheduler)
{
    alarm_.onFire = [this] { pump(); };
}

void Outbox::control(std::string line)
{
    control_.push_back(std::move(line));
    pump();
}

bool Outbox::text(ChannelId channel, Priority priority, std::string line, std::optional<core::Time> maxWait)
{
    core::Time const now = scheduler_.clock().now();
    std::size_t const level = rank(priority);
    Queues& queues = channels_[channel];
    if (queues.size() == kMaxWaiting)
        dropLate(queues, now);
    if (queues.size() == kMaxWaiting) {
        ++dropped_;
        // The lowest priority makes room, as long as it is not above the new line.
        std::size_t lowest = kPriorities;
        // Walks up from chat, the last queue, to the lowest priority that has a line. If that ends
        // at the new line's own level, only higher priorities are waiting and the new line is
        // refused. Otherwise one line makes room: the newest for chat, the oldest for the rest.
        while (lowest > level && queues.lines[lowest - 1].empty())
            --lowest;
        if (lowest == level)
            return false;
        std::deque<Waiting>& room = queues.lines[lowest - 1];
        if (lowest - 1 == kChat)
            room.pop_back();
        else
            room.pop_front();
    }
    core::Time const deadline = level != kChat && maxWait ? now + *maxWait : core::Time::max();
    queues.lines[level].push_back({std::move(line), deadline});
    pump();
    return true;
}

void Outbox::forget(ChannelId channel)
{
    if (auto const found = channels_.find(channel); found != channels_.end()) {
        dropped_ += found->second.size();
        channels_.erase(found);
    }
    if (control_.empty() && channels_.empty())
        alarm_.cancel();
}

void Outbox::reset()
{
    control_.clear();
    channels_.clear();
    alarm_.cancel();
    lastServed_ = 0;
    paidAt_ = {};
    held_ = false;
    charged_ = true;
}

std::size_t Outbox::waiting() const
{
    std::size_t count = control_.size();
    for (auto const& [channel, queues] : channels_)
        count += queues.size();
    return count;
}

core::Time Outbox::costOf(std::string const& line) const
{
    // A long line costs more than one interval: at 2 seconds and 10 ms a byte, 300 bytes cost 3
    // seconds and 100 bytes cost 2.
    core::Time const byBytes = limit_.perByte * static_cast<long>(line.size());
    return std::max<core::Time>(limit_.interval, byBytes);
}

void Outbox::dropLate(Queues& queues, core::Time now)
{
    for (std::size_t level = 0; level < kChat; ++level) {
        std::deque<Waiting>& drill = queues.lines[level];
        // Only the front is checked, but next() calls this before each pick, so a late line behind
        // it is dropped before its turn.
        while (!drill.empty() && drill.front().deadline < now) {
            drill.pop_front();
            ++dropped_;
            ++droppedLate_;
        }
    }
}

std::optional<std::string> Outbox::next(core::Time now, bool chatMayGo)
{
    auto const takeControl = [this]() -> std::optional<std::string> {
        if (control_.empty())
            return std::nullopt;
        std::string line = std::move(control_.front());
        control_.pop_front();
        return line;
    };
    if (std::optional<std::string> line = takeControl())
        return line;
    for (auto each = channels_.begin(); each != channels_.end();) {
        dropLate(each->second, now);
        each = each->second.size() == 0 ? channels_.erase(each) : std::next(each);
    }
    if (held_)
        return std::nullopt;
    for (std::size_t priority = 0; priority < kPriorities; ++priority) {
        if (priority == kChat && !chatMayGo)
            break;
        auto const hasLine = [priority](auto const& entry) { return !entry.second.lines[priority].empty(); };
        // The first channel after the one served last, going round.
        auto const after = channels_.upper_bound(lastServed_);
        // With channels 1, 2 and 3 and 2 served last, the search tries 3, then 1, then 2. Priority
        // comes before turn, as the outer loop finishes one level first.
        auto found = std::find_if(after, channels_.end(), hasLine);
        if (found == channels_.end()) {
            found = std::find_if(channels_.begin(), after, hasLine);
            if (found == after)
                continue;
        }
        // Asked only when a channel line is ready to go. The call may itself queue a control line,
        // which still goes out under the hold.
        if (mayWriteChannels && !mayWriteChannels()) {
            held_ = true;
            return takeControl();
        }
        std::deque<Waiting>& queue = found->second.lines[priority];
        std::string line = std::move(queue.front().line);
        queue.pop_front();
        lastServed_ = found->first;
        if (found->second.size() == 0)
            channels_.erase(found);
        return line;
    }
    return std::nullopt;
}

void Outbox::holdChannels(bool hold)
{
    if (hold == held_)
        return;
    held_ = hold;
    if (!held_)
        pump();
}

void Outbox::pump()
{
    // send_ may add lines and so come back here; the loop already running picks them up.
    if (pumping_)
        return;
    pumping_ = true;
    // At an interval of 2 seconds and a burst of 4 the allowance is 6. Four short lines go at once
    // and put paidAt_ 8 seconds ahead, so the fifth waits 2.
    core::Time const allowance = limit_.interval * (limit_.burst - 1);
    while (!control_.empty() || !channels_.empty()) {
        core::Time const now = scheduler_.clock().now();
        paidAt_ = std::max(paidAt_, now);
        if (paidAt_ - now > allowance) {
            alarm_.setAt(paidAt_ - allowance);
            pumping_ = false;
            return;
        }
        // Chat goes only once the lines sent are paid off, so that it never spends
        // the burst: a verdict that follows a reply goes at once, its second line too.
        bool const chatMayGo = paidAt_ <= now;
        std::optional<std::string> const line = next(now, chatMayGo);
        if (!line) {
            // What is left here is chat waiting for the debt to be paid. Under a hold no alarm is
            // set, as holdChannels() starts the pump again.
            if (!chatMayGo && !held_ && !channels_.empty()) {
                alarm_.setAt(paidAt_);
                pumping_ = false;
                return;
            }
            break;
        }
        if (charged_)
            paidAt_ += costOf(*line);
        send_(*line);
    }
    alarm_.cancel();
    pumping_ = false;
}

} // namespace irc
