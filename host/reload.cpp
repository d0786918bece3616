/*
 * Moves a running host to its next configuration without a restart. The passwords come first,
 * since reading them is the one step that can refuse; then the notices, the difference of the two
 * configurations, the calls on `hosting` that carry it out, and one log line. Both comparisons
 * need the old `running`, so it is replaced only at the end.
 */
#include "reload.h"

namespace host {

namespace {

// What of the networks changes only when drillhost starts again.
void tellWhatWaitsForAStart(Config const& running, Config const& next, Log const& log)
{
    for (NetworkConfig const& was : running.networks)
        for (NetworkConfig const& now : next.networks)
            if (sameServer(was.server, now.server) &&
                (was.nick != now.nick || was.passwordFile != now.passwordFile || was.account != now.account ||
                    was.insecure != now.insecure))
                log(now.server.server() + ": the login changes when drillhost starts again", Priority::Notice);
            else if (sameServer(was.server, now.server) &&
                (was.linesPerSecond != now.linesPerSecond || was.burst != now.burst))
                log(now.server.server() + ": the rate limit changes when drillhost starts again", Priority::Notice);
    if (next.webListen != running.webListen)
        log("the team page's address changes when drillhost starts again", Priority::Notice);
}

void apply(Hosting& hosting, Config const& next, ConfigChange const& change)
{
    for (ChannelRef const& part : change.parts)
        hosting.part(part.server, part.channel.name);
    // A join takes the whole network, which is looked up in `next` because a server new in this
    // reload does not stand in the running configuration.
    for (ChannelRef const& join : change.joins)
        for (NetworkConfig const& network : next.networks)
            if (sameServer(network.server, join.server))
                hosting.join(network, join.channel);
    for (ChannelRef const& update : change.updates)
        hosting.update(update.server, update.channel);
    // Comes after the joins: a server whose one channel changes from #a to #b has none between the
    // part and the join, and would count as unused there.
    hosting.disconnectUnused();
    hosting.start();
}

// "joined a #x, b #y; parted ...; updated ...", or empty when nothing changed.
std::string changesText(ConfigChange const& change)
{
    std::string changed;
    auto const tell = [&changed](char const* what, std::vector<ChannelRef> const& channels) {
        // The word stands before a group's first channel only, with "; " ahead of it when another
        // group is written already: one join and one part give "joined a #x; parted b #y", an
        // empty list nothing.
        for (std::size_t at = 0; at < channels.size(); ++at)
            changed += (at > 0 ? ", " : (changed.empty() ? "" : "; ") + std::string(what) + " ") +
                channels[at].server.server() + " " + channels[at].channel.name;
    };
    tell("joined", change.joins);
    tell("parted", change.parts);
    tell("updated", change.updates);
    return changed;
}

} // namespace

bool reload(
    Hosting& hosting, Config& running, Config next, std::string const& fileName, Log const& log, std::string& why)
{
    if (!hosting.readPasswords(next, fileName, why))
        return false;
    tellWhatWaitsForAStart(running, next, log);
    ConfigChange const change = diffConfigs(running, next);
    apply(hosting, next, change);
    std::string const changed = changesText(change);
    log("reloaded " + fileName + ": " + (changed.empty() ? "nothing changed" : changed), Priority::Info);
    running = std::move(next);
    return true;
}

} // namespace host
