/*
 * Notices a server that has gone silent or stopped taking lines, and reports it once through the
 * give-up callback. One alarm follows silence: after a quiet spell it sends a PING, and anything
 * heard afterwards clears it. The other follows written bytes the transport still counts as
 * unacknowledged. Both alarms are armed only after a login or a write, and closing clears their
 * state, so no connection inherits another's times.
 */
#include "server_watch.h"

#include "message.h"

#include <algorithm>

namespace irc {

ServerWatch::ServerWatch(
    core::Scheduler& scheduler, Transport& transport, Keepalive const& keepalive, Send send, GiveUp giveUp)
    : scheduler_(scheduler), transport_(transport), keepalive_(keepalive), send_(std::move(send)),
      giveUp_(std::move(giveUp)), quiet_(scheduler), unacknowledged_(scheduler)
{
    quiet_.onFire = [this] { checkQuiet(); };
    unacknowledged_.onFire = [this] { checkUnacknowledged(); };
}

void ServerWatch::opened()
{
    lastHeard_ = scheduler_.clock().now();
}

// Leaves the quiet alarm where it stands; when it fires, checkQuiet sees the newer time and sets
// it again.
void ServerWatch::heard()
{
    lastHeard_ = scheduler_.clock().now();
    pingSentAt_.reset();
}

void ServerWatch::loggedIn()
{
    loggedIn_ = true;
    pingSentAt_.reset();
    quiet_.setAt(lastHeard_ + keepalive_.quietBeforePing);
}

void ServerWatch::closed()
{
    loggedIn_ = false;
    quiet_.cancel();
    pingSentAt_.reset();
    unacknowledged_.cancel();
    unacknowledgedLines_.clear();
    written_ = 0;
}

bool ServerWatch::mayWriteChannels()
{
    core::Time const now = scheduler_.clock().now();
    // The PING goes after the line it comes with, so that it holds back no verdict.
    if (now - lastHeard_ >= keepalive_.pingWhileWriting && !pingSentAt_)
        ping();
    return now - lastHeard_ < keepalive_.heardWithin;
}

void ServerWatch::write(std::string const& line)
{
    if (overdueUnacknowledged()) {
        // Giving up is left to the alarm, so the callback does not run inside the caller's write;
        // this line is not sent.
        unacknowledged_.setIn(std::chrono::milliseconds(0));
        return;
    }
    transport_.send(line);
    written_ += line.size();
    core::Time const now = scheduler_.clock().now();
    unacknowledgedLines_.push_back({now, written_});
    // With older lines waiting, the alarm already stands for the oldest, and checkUnacknowledged
    // moves it on.
    if (unacknowledgedLines_.size() == 1)
        unacknowledged_.setAt(now + keepalive_.unacknowledgedLimit);
}

void ServerWatch::ping()
{
    core::Time const now = scheduler_.clock().now();
    pingSentAt_ = now;
    send_(formatLine("PING", {"practice"}));
    quiet_.setAt(now + keepalive_.pongTimeout);
}

bool ServerWatch::overdueUnacknowledged()
{
    // After lines of 40 and 70 bytes the ends are 40 and 110; with 70 unacknowledged, 40 are taken
    // and the first line goes. The min keeps the unsigned difference from wrapping.
    std::uint64_t const taken = written_ - std::min<std::uint64_t>(written_, transport_.unacknowledged());
    while (!unacknowledgedLines_.empty() && unacknowledgedLines_.front().end <= taken)
        unacknowledgedLines_.pop_front();
    return !unacknowledgedLines_.empty() &&
        scheduler_.clock().now() - unacknowledgedLines_.front().at >= keepalive_.unacknowledgedLimit;
}

void ServerWatch::checkUnacknowledged()
{
    if (overdueUnacknowledged()) {
        giveUp_("the server stopped taking the bot's lines");
        return;
    }
    if (!unacknowledgedLines_.empty())
        unacknowledged_.setAt(unacknowledgedLines_.front().at + keepalive_.unacknowledgedLimit);
}

void ServerWatch::checkQuiet()
{
    if (!loggedIn_)
        return;
    core::Time const now = scheduler_.clock().now();
    if (pingSentAt_) {
        if (now - *pingSentAt_ >= keepalive_.pongTimeout) {
            giveUp_("the server stopped answering");
            return;
        }
        // The alarm came before the answer was due, so it waits out the remainder.
        quiet_.setAt(*pingSentAt_ + keepalive_.pongTimeout);
        return;
    }
    if (now - lastHeard_ >= keepalive_.quietBeforePing) {
        ping();
        return;
    }
    quiet_.setAt(lastHeard_ + keepalive_.quietBeforePing);
}

} // namespace irc
