#pragma once

#include <optional>
#include <string>

namespace irc {

// A message to a channel or to the bot alone, as the bot reads it. The nickname is
// spelled as the server spells it; the text has its formatting codes stripped, and an
// action ("/me waves") is its text.
struct ChatMessage {
    std::string nick;
    std::string text;
    bool action = false;
    // The account the sender is logged in to, where the server tells accounts: empty
    // for none (or none known); unset where the server tells no accounts at all.
    std::optional<std::string> account;
    // Where the sender is connected from, as "user@host"; empty where the server did
    // not say. It stays the same through a change of nickname.
    std::string userHost;
};

} // namespace irc
