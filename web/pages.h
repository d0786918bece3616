#pragma once

// The team page's HTML: the community, a channel and a trainee, each one page that
// is whole without scripts. Each keeps the windows' rules for a screen reader:
// headings and landmarks, every table named by its caption and reached by Tab, and
// every chart with its figures in a table beside it. Every text from IRC is escaped
// where it stands; the page's script and style come from the host's own files, as
// the page's Content-Security-Policy allows nothing else.

#include "view.h"

#include <string>

namespace web {

// The path of a page: "/", "/irc.example.org%3A6697/%23team/", ".../Kai/".
std::string pathOf(record::Place const& place);
std::string pathOf(record::Place const& place, std::string const& trainee);

std::string communityPage(CommunityView const& view);
std::string channelPage(ChannelView const& view);
std::string traineePage(TraineeView const& view, shell::DrillList drills);
// A page that says only why there is nothing to show, such as a page not found.
std::string messagePage(std::string const& title, std::string const& why);

} // namespace web
