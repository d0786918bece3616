/*
 * Keeps the set of channels this host serves in step with the configuration and with the leases it
 * is told it holds. want replaces the wished-for channels and can only part; joining happens in
 * heard, once a lease is reported. Each report with leases in use also resets an alarm, and if
 * that runs out all channels are left. The hooks do the actual joining and parting.
 */
#include "channel_leases.h"

#include <algorithm>

namespace host {

namespace {

bool contains(std::vector<ChannelLeases::Lease> const& leases, ChannelLeases::Lease const& lease)
{
    return std::find(leases.begin(), leases.end(), lease) != leases.end();
}

std::string nameOf(ChannelLeases::Lease const& lease)
{
    return lease.network + " " + lease.channel;
}

} // namespace

ChannelLeases::ChannelLeases(core::Scheduler& scheduler, std::string hostName, Hooks hooks)
    : hostName_(std::move(hostName)), hooks_(std::move(hooks)), end_(scheduler)
{
    end_.onFire = [this] { lapse(); };
}

void ChannelLeases::want(std::vector<Lease> channels)
{
    wanted_ = std::move(channels);
    // Loops over a copy, since served_ shrinks on the way. Each lease is removed before its hook
    // runs, so a hook that asks serves() gets the new state.
    std::vector<Lease> const served = served_;
    for (Lease const& lease : served)
        if (!contains(wanted_, lease)) {
            std::erase(served_, lease);
            hooks_.part(lease, "the channel is no longer in the configuration");
        }
    std::erase_if(elsewhere_, [&](auto const& each) { return !contains(wanted_, each.first); });
}

void ChannelLeases::heard(Heard const& heard)
{
    if (!heard.reached) {
        // The leases held stay until their end, which no renewal has moved.
        return;
    }
    // Compared with the old elsewhere_ before it is replaced, so a channel is logged only when its
    // host changes, not at each renewal.
    for (auto const& [lease, host] : heard.elsewhere)
        if (contains(wanted_, lease) && servedBy(lease) != host && hooks_.log)
            hooks_.log(nameOf(lease) + ": served by " + host);
    elsewhere_ = heard.elsewhere;
    std::vector<Lease> const served = served_;
    for (Lease const& lease : served)
        if (!contains(heard.held, lease)) {
            std::erase(served_, lease);
            hooks_.part(lease, "its lease went to another host");
        }
    // A report may still name a channel that a reload has since dropped, so only wanted ones are
    // joined.
    for (Lease const& lease : heard.held)
        if (contains(wanted_, lease) && !contains(served_, lease)) {
            served_.push_back(lease);
            if (hooks_.log)
                hooks_.log(nameOf(lease) + ": served by " + hostName_ + ", which took its lease");
            hooks_.join(lease);
        }
    if (served_.empty())
        end_.cancel();
    else
        end_.setIn(std::max(heard.heldFor, std::chrono::milliseconds(0)));
}

void ChannelLeases::lapse()
{
    leaveAll("its lease could not be renewed in time");
}

// The wanted channels are kept, so a later report that holds their leases joins them again.
void ChannelLeases::leaveAll(std::string const& why)
{
    end_.cancel();
    std::vector<Lease> const served = std::move(served_);
    served_.clear();
    for (Lease const& lease : served)
        hooks_.part(lease, why);
}

bool ChannelLeases::serves(Lease const& lease) const
{
    return contains(served_, lease);
}

std::optional<std::string> ChannelLeases::servedBy(Lease const& lease) const
{
    if (serves(lease))
        return hostName_;
    for (auto const& [each, host] : elsewhere_)
        if (each == lease)
            return host;
    return std::nullopt;
}

} // namespace host
