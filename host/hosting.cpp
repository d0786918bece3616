/*
 * Keeps one connection for each server and a drill host for each channel on it, and logs what they
 * do. A caller reads the passwords first, then joins the channels, which makes the connection of a
 * server not held yet, and then starts the connections. A reload parts, updates and joins on the
 * same object, drops the connections left empty and calls start again for the new ones. Callbacks
 * hold references to a Network or HostedChannel, so each sits behind its own unique_ptr and stays
 * put while the vectors grow and shrink.
 */
#include "hosting.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace host {

namespace {

// Gives the log's text for the present state, such as "connection lost (timed out), reconnecting
// in 5 s", without the brackets when there is no reason. An empty result means there is nothing to
// log, which is how Registering passes in silence. logConnection finds a change by comparing these
// texts, so whatever is put into them decides what counts as a new event.
std::string connectionEvent(irc::Connection const& connection)
{
    irc::ConnectionStatus const& status = connection.status();
    std::string const reason = status.reason.empty() ? "" : " (" + status.reason + ")";
    switch (status.state) {
    case irc::ConnectionState::Connecting:
        return connection.unverified() ? "connecting; its certificate is not checked" : "connecting";
    case irc::ConnectionState::Registered:
        return "logged in as " + connection.nick();
    case irc::ConnectionState::Reconnecting:
        return "connection lost" + reason +
            (status.retrySeconds > 0 ? ", reconnecting in " + std::to_string(status.retrySeconds) + " s"
                                     : ", reconnecting at once");
    case irc::ConnectionState::Refused:
        return "refused" + reason;
    case irc::ConnectionState::Registering:
        break;
    }
    return {};
}

// What a channel's own status says; empty while it joins or waits for its connection,
// whose own events say how it stands.
std::string channelEvent(irc::Membership const& channel)
{
    irc::MembershipStatus const& status = channel.status();
    std::string const reason = status.reason.empty() ? "" : " (" + status.reason + ")";
    switch (status.state) {
    case irc::MembershipState::Joined:
        // A reason can stand beside Joined too: the callback set in join takes that as a channel
        // that does not hear the bot, and logs it as a warning.
        return "joined as " + channel.connection().nick() + reason;
    case irc::MembershipState::NotInChannel:
        return "not in the channel" + reason + ", trying again in " + std::to_string(status.retrySeconds) + " s";
    case irc::MembershipState::Refused:
        return "refused" + reason;
    case irc::MembershipState::Waiting:
    case irc::MembershipState::Joining:
        break;
    }
    return {};
}

} // namespace

irc::RateLimit rateOf(NetworkConfig const& network)
{
    irc::RateLimit rate;
    if (network.linesPerSecond > 0) {
        // Four lines a second give lround(1000 / 4) = 250 ms. A rate above 2000 would round to 0
        // ms, so the interval is held to 1 ms at least.
        auto const interval = std::chrono::milliseconds(std::max<long>(1, std::lround(1000 / network.linesPerSecond)));
        // Scales the cost of a byte by the new interval over the default one, so that an interval
        // half as long halves it too. This must come before the next assignment, which overwrites
        // the default it divides by.
        rate.perByte = rate.perByte * interval.count() / rate.interval.count();
        rate.interval = interval;
    }
    // A burst of zero or less keeps the default, just as a rate of zero or less keeps the default
    // interval.
    if (network.burst > 0)
        rate.burst = network.burst;
    return rate;
}

// One channel: the bot's membership, the seam the drill is played through, and the
// channel's host, which goes first.
struct Hosting::HostedChannel {
    HostedChannel(irc::Connection& connection, ChannelConfig const& config)
        : membership(connection, config.name, config.key), channel(membership)
    {
    }

    // The seam and the host are built on the membership, so it is declared first: members are
    // destroyed in reverse order, and it outlasts both.
    irc::Membership membership;
    net::MembershipChannel channel;
    // None once the drills have ended.
    std::unique_ptr<Drillmaster> host;
    // The last line logged of the channel, so that each event is logged once.
    std::string logged;
};

// One server: its byte stream and connection, and the channels on it.
struct Hosting::Network {
    // The limiter's name comparison captures `this`, so a Network must stay at the address where
    // it was built. Only the unique_ptr to it may be moved.
    Network(core::Scheduler& scheduler, core::RandomSource& random, std::unique_ptr<irc::Transport> stream,
        irc::ServerAddress const& address, irc::ConnectionConfig config)
        : transport(std::move(stream)), connection(scheduler, *transport, random, address, std::move(config)),
          limiter(
              scheduler.clock(), [this](std::string_view a, std::string_view b) { return connection.sameName(a, b); })
    {
    }

    // Must stay above the connection: members are built in the order they are declared, and the
    // connection is handed `*transport`, as `stream` has been moved from by then.
    std::unique_ptr<irc::Transport> transport;
    irc::Connection connection;
    // One bucket for each person on the server, whichever channel they command in.
    CommandLimiter limiter;
    // Below the connection, so that the memberships are destroyed before the connection they refer
    // to.
    std::vector<std::unique_ptr<HostedChannel>> channels;
    // The last line logged of the connection, so that each event is logged once.
    std::string logged;
};

Hosting::Hosting(shell::Application& application, core::RandomSource& retries, shell::DrillList drills,
    TransportMaker makeTransport, PasswordReader readPassword, Log log)
    : application_(application), retries_(retries), drills_(drills), makeTransport_(std::move(makeTransport)),
      readPassword_(std::move(readPassword)), log_(std::move(log))
{
}

Hosting::~Hosting()
{
    clear();
}

bool Hosting::readPasswords(Config const& config, std::string const& fileName, std::string& error)
{
    for (NetworkConfig const& network : config.networks) {
        // A server that has a connection needs no password again: networkFor uses it once, while
        // making the connection. For the same reason this must run before join.
        if (network.passwordFile.empty() || networkAt(network.server))
            continue;
        std::optional<std::string> password = readPassword_(network.passwordFile, error);
        if (!password) {
            // The reader has left its reason in `error`. The whole right side is built before the
            // assignment, so the reason ends up behind the file, line and key, as in
            // "hosts.toml:12: network.password_file: ...".
            error = fileName + ":" + std::to_string(network.passwordFileLine) + ": network.password_file: '" +
                network.passwordFile + "' (the password of " + network.server.server() + ") " + error;
            return false;
        }
        passwords_.emplace_back(network.server, irc::Secret(std::move(*password)));
    }
    return true;
}

void Hosting::join(NetworkConfig const& config, ChannelConfig const& channelConfig)
{
    // With no `serves` set, every channel is joined. A channel turned away here leaves no trace,
    // so the caller has to call join again once the host serves it.
    if (serves && !serves(config.server, channelConfig.name))
        return;
    Network& network = networkFor(config);
    network.channels.push_back(std::make_unique<HostedChannel>(network.connection, channelConfig));
    HostedChannel& channel = *network.channels.back();
    irc::Membership& membership = channel.membership;
    // The recorder, reader, host name and page are taken as they stand now. Setting them on the
    // Hosting later does not reach a channel already joined.
    Recording recording{
        .network = config.server.server(), .recorder = recorder, .reader = reader, .hostName = hostName};
    if (page)
        recording.onAttempt = [page = page](shell::Attempt const& attempt) { page->attempt(attempt); };
    channel.host = std::make_unique<Drillmaster>(application_, channel.channel, drills_, std::move(recording));
    Drillmaster& host = *channel.host;
    if (page)
        page->channel(config.server.server(), channelConfig.name, host, channelConfig.page);
    host.limitWith(network.limiter);
    host.configure(channelConfig);
    // These callbacks refer to the membership, which lives in the same HostedChannel as the host
    // and is destroyed after it.
    host.rankOf = [&membership](std::string const& nick) { return membership.rankOf(nick); };
    host.isMember = [&membership](std::string const& nick) { return membership.hasMember(nick); };
    host.accountOf = [&membership](std::string const& nick) { return membership.accountOf(nick); };
    host.onStatusChanged = [this, &network, &channel] {
        irc::MembershipStatus const& status = channel.membership.status();
        std::string const event = channelEvent(channel.membership);
        // A channel that will not have the bot, or not hear it, waits on its operators.
        bool const refused = status.state == irc::MembershipState::Refused ||
            (status.state == irc::MembershipState::Joined && !status.reason.empty());
        if (!event.empty() && event != channel.logged)
            log_(network.connection.address().server() + " " + channel.membership.name() + ": " + event,
                refused ? Priority::Warning : Priority::Info);
        // Stored even when empty. A channel that is joined, waits for its connection and joins
        // again with the same text is therefore logged a second time, because the silent state in
        // between cleared the last line.
        channel.logged = event;
    };
}

void Hosting::part(irc::ServerAddress const& address, std::string const& name)
{
    Network* const network = networkAt(address);
    if (!network)
        return;
    // Names are compared by the server's own rule, so the case in which the configuration writes
    // the name need not match.
    auto const channel = channelNamed(*network, name);
    if (channel == network->channels.end())
        return;
    // The drill ends before its channel, which says PART as it goes.
    if (page && (*channel)->host)
        page->forget(*(*channel)->host);
    // Destroys the host, the seam and the membership in that order. The connection stays even when
    // this was its last channel, until disconnectUnused is called.
    network->channels.erase(channel);
}

void Hosting::disconnectUnused()
{
    for (auto network = networks_.begin(); network != networks_.end();) {
        if (!(*network)->channels.empty()) {
            ++network;
            continue;
        }
        log_((*network)->connection.address().server() + ": no channel left, disconnecting", Priority::Info);
        (*network)->connection.stop();
        // Besides letting the goodbye out, keeping the Network alive keeps its address in use.
        // started_ still holds that address, and a new Network given the same one would be taken
        // by start() for a connection already running. networkAt does not search this list, so a
        // later join on the server makes a new connection.
        retired_.push_back(std::move(*network));
        network = networks_.erase(network);
    }
}

void Hosting::update(irc::ServerAddress const& address, ChannelConfig const& config)
{
    Network* const network = networkAt(address);
    if (!network)
        return;
    auto const channel = channelNamed(*network, config.name);
    // The host is null once stop() has run, and there is then no drill to configure.
    if (channel == network->channels.end() || !(*channel)->host)
        return;
    (*channel)->host->configure(config);
    if (page)
        page->channel(address.server(), config.name, *(*channel)->host, config.page);
}

void Hosting::start()
{
    // A reload calls this again, and started_ keeps connections that already run from being
    // started twice.
    for (auto& network : networks_)
        if (!started_.contains(network.get())) {
            log_(network->connection.address().server() + ": " + connectionEvent(network->connection), Priority::Info);
            network->connection.start();
        }
    for (auto& network : networks_)
        started_.insert(network.get());
}

void Hosting::stop()
{
    // Three passes over all networks, in this order: the page lets go of the hosts while they
    // still exist, then the drills end while their connections are up, and last the connections
    // stop. The channels stay in their lists with a null host, which is why other methods test for
    // one.
    for (auto& network : networks_)
        forgetHosts(*network);
    for (auto& network : networks_)
        for (auto& channel : network->channels)
            channel->host.reset();
    for (auto& network : networks_)
        network->connection.stop();
}

bool Hosting::allAsked() const
{
    for (auto const& network : networks_)
        for (auto const& channel : network->channels) {
            irc::MembershipState const own = channel->membership.status().state;
            irc::ConnectionState const connection = network->connection.status().state;
            // For example, a channel still Waiting on a connection that is Reconnecting counts as
            // failed for now, while one Waiting on a connection that is still Connecting makes the
            // answer false. With no channels at all the answer is true.
            bool const failedForNow = own == irc::MembershipState::NotInChannel ||
                own == irc::MembershipState::Refused || connection == irc::ConnectionState::Reconnecting ||
                connection == irc::ConnectionState::Refused;
            if (!channel->membership.joinAsked() && !failedForNow)
                return false;
        }
    return true;
}

ChannelCount Hosting::count() const
{
    ChannelCount count;
    for (auto const& network : networks_)
        for (auto const& channel : network->channels) {
            ++count.total;
            if (channel->membership.status().inChannel())
                ++count.joined;
        }
    return count;
}

// Empties the channels but leaves the Network objects in their lists. A second call, such as the
// destructor's after an explicit one, finds no channels and does nothing.
void Hosting::clear()
{
    for (auto* list : {&networks_, &retired_})
        for (auto& network : *list) {
            forgetHosts(*network);
            for (auto& channel : network->channels)
                channel->host.reset();
            network->channels.clear();
        }
}

// Must be called before the hosts are reset, since the page is told of each by reference. Without
// a page it does nothing.
void Hosting::forgetHosts(Network& network)
{
    if (page)
        for (auto const& channel : network.channels)
            if (channel->host)
                page->forget(*channel->host);
}

Hosting::Network* Hosting::networkAt(irc::ServerAddress const& address)
{
    for (auto& network : networks_)
        if (sameServer(network->connection.address(), address))
            return network.get();
    return nullptr;
}

// The iterator is good only until the network's channels are next added to or erased.
std::vector<std::unique_ptr<Hosting::HostedChannel>>::iterator Hosting::channelNamed(
    Network& network, std::string const& name)
{
    return std::find_if(network.channels.begin(), network.channels.end(),
        [&](auto const& channel) { return network.connection.sameName(channel->membership.name(), name); });
}

// Finds the server's connection or makes one, wired to the log and to private messages but not
// started: start() does that once the channels are in place.
Hosting::Network& Hosting::networkFor(NetworkConfig const& config)
{
    if (Network* const known = networkAt(config.server))
        return *known;
    irc::Secret password;
    auto const read = std::find_if(
        passwords_.begin(), passwords_.end(), [&](auto const& p) { return sameServer(p.first, config.server); });
    // A password read from a file goes before the command line's. It is moved out and its entry
    // erased, as one connection uses it, whereas the command line's is copied because further
    // servers may need it.
    if (read != passwords_.end()) {
        password = std::move(read->second);
        passwords_.erase(read);
    } else if (!commandLinePassword.empty()) {
        password = irc::Secret(std::string(commandLinePassword.reveal()));
    }
    irc::ConnectionConfig connection{.insecure = config.insecure,
        .nick = config.nick,
        .password = std::move(password),
        .account = config.account,
        .rate = rateOf(config)};
    networks_.push_back(std::make_unique<Network>(
        application_.scheduler(), retries_, makeTransport_(), config.server, std::move(connection)));
    Network& network = *networks_.back();
    network.connection.onStatusChanged = [this, &network] { logConnection(network); };
    network.connection.onPrivateMessage = [this, &network](
                                              irc::ChatMessage const& said) { answerPrivately(network, said); };
    return network;
}

void Hosting::logConnection(Network& network)
{
    std::string const event = connectionEvent(network.connection);
    // Only a refusal is a warning. A lost connection is retried by itself and stays at Info.
    bool const givenUp = network.connection.status().state == irc::ConnectionState::Refused;
    if (!event.empty() && event != network.logged)
        log_(network.connection.address().server() + ": " + event, givenUp ? Priority::Warning : Priority::Info);
    network.logged = event;
}

// Answered through the first channel that can: a NOTICE to the asker alone.
void Hosting::answerPrivately(Network& network, irc::ChatMessage const& said)
{
    chat::ChannelMessage const message = net::messageOf(said);
    std::vector<Drillmaster*> hosts;
    for (auto const& channel : network.channels)
        if (channel->host)
            hosts.push_back(channel->host.get());
    // The hosts are offered in the order the channels were joined. The reply goes through the
    // first membership whose tell() reports success, which need not be the channel of the host
    // that answered, and is dropped when none can send it.
    Drillmaster::answerPrivately(hosts, message, [&network, nick = message.nick](std::string const& text) {
        for (auto const& channel : network.channels)
            if (channel->membership.tell(nick, text))
                return;
    });
}

} // namespace host
