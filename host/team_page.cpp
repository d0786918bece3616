#include "team_page.h"

#include <algorithm>

namespace host {

TeamPage::TeamPage(web::ServerOptions options, std::filesystem::path database, shell::DrillList drills,
    web::Site::Log log, web::Records::Opener open)
    : options_(std::move(options)), live_(drills), records_(std::move(database), drills, std::move(open)),
      site_(live_, records_, drills, {}, std::move(log))
{
}

TeamPage::~TeamPage()
{
    records_.stop();
    server_.reset();
}

bool TeamPage::start(std::string& error)
{
    publish();
    server_ = web::Server::start(options_, site_, error);
    return server_ != nullptr;
}

std::uint16_t TeamPage::port() const
{
    return server_ ? server_->port() : 0;
}

std::string TeamPage::url() const
{
    web::ListenAddress address = options_.address;
    address.port = port();
    return "http://" + address.text() + "/";
}

void TeamPage::channel(std::string const& network, std::string const& name, Drillmaster const& host, bool shown)
{
    dirty_ = true;
    for (Shown& known : channels_)
        if (known.host == &host) {
            known.shown = shown;
            return;
        }
    channels_.push_back({network, name, &host, shown});
}

void TeamPage::forget(Drillmaster const& host)
{
    dirty_ = true;
    std::erase_if(channels_, [&](Shown const& known) { return known.host == &host; });
}

namespace {

constexpr std::string_view kAuto = " (auto)";

// The delay as the page shows it: its caption, and whether auto keeps it.
std::string delayShown(Drillmaster const& host)
{
    return std::string(host.delay()) + (host.autoDelay() && !host.delay().empty() ? std::string(kAuto) : "");
}

// Whether `shown` is the delay as the page shows it, with no copy.
bool showsDelay(std::string_view shown, Drillmaster const& host)
{
    std::string_view const delay = host.delay();
    if (!host.autoDelay() || delay.empty())
        return shown == delay;
    return shown.size() == delay.size() + kAuto.size() && shown.starts_with(delay) && shown.ends_with(kAuto);
}

} // namespace

web::ChannelNow TeamPage::nowOf(Shown const& channel) const
{
    Drillmaster const& host = *channel.host;
    return {.network = channel.network,
        .channel = channel.name,
        .drill = std::string(host.drill().program),
        .delay = delayShown(host),
        .trainee = host.trainee(),
        .queue = host.queue()};
}

// Compared field by field with what was published, so that the usual event, which
// changes nothing of it, costs no copy.
bool TeamPage::changed() const
{
    std::size_t at = 0;
    for (Shown const& channel : channels_) {
        if (!channel.shown)
            continue;
        if (at >= published_.channels.size())
            return true;
        web::ChannelNow const& was = published_.channels[at++];
        Drillmaster const& host = *channel.host;
        if (was.channel != channel.name || was.network != channel.network || was.drill != host.drill().program ||
            !showsDelay(was.delay, host) || was.trainee != host.trainee() || was.queue.size() != host.queueLength() ||
            (!was.queue.empty() && was.queue != host.queue()))
            return true;
    }
    return at != published_.channels.size();
}

void TeamPage::publish()
{
    if (!dirty_ && !changed())
        return;
    dirty_ = false;
    web::Community now;
    for (Shown const& channel : channels_)
        if (channel.shown)
            now.channels.push_back(nowOf(channel));
    published_ = now;
    live_.publish(std::move(now));
}

void TeamPage::attempt(shell::Attempt const& attempt)
{
    live_.attempt(attempt);
}

} // namespace host
