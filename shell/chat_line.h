#pragma once

// The forms of a chat line: "(" + who + ")" + text, where who is a nickname or a
// scripted player's role, optionally with the time of day in front.

#include <string>
#include <string_view>

namespace shell {

std::string chatLine(std::string_view who, std::string_view text);
// The chat line with "[" + time + "]" in front.
std::string stampedChatLine(std::string_view time, std::string_view who, std::string_view text);
// Whether `line` is exactly the chat line of `who` and `text`. Watchers compare
// lines many times per event, so this builds nothing.
bool isChatLine(std::string_view line, std::string_view who, std::string_view text);

} // namespace shell
