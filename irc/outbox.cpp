#include "outbox.h"

#include <algorithm>

namespace irc {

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

void Outbox::chat(std::string line)
{
    if (chat_.size() == kMaxChat) {
        chat_.pop_front();
        ++droppedChat_;
    }
    chat_.push_back(std::move(line));
    pump();
}

void Outbox::dropChat()
{
    droppedChat_ += chat_.size();
    chat_.clear();
    if (control_.empty())
        alarm_.cancel();
}

void Outbox::reset()
{
    control_.clear();
    chat_.clear();
    alarm_.cancel();
    paidAt_ = {};
}

core::Time Outbox::costOf(std::string const& line) const
{
    core::Time const byBytes = limit_.perByte * static_cast<long>(line.size());
    return std::max<core::Time>(limit_.interval, byBytes);
}

void Outbox::pump()
{
    core::Time const allowance = limit_.interval * (limit_.burst - 1);
    while (!control_.empty() || !chat_.empty()) {
        core::Time const now = scheduler_.clock().now();
        paidAt_ = std::max(paidAt_, now);
        if (paidAt_ - now > allowance) {
            alarm_.setAt(paidAt_ - allowance);
            return;
        }
        std::deque<std::string>& queue = control_.empty() ? chat_ : control_;
        std::string const line = std::move(queue.front());
        queue.pop_front();
        paidAt_ += costOf(line);
        send_(line);
    }
    alarm_.cancel();
}

} // namespace irc
