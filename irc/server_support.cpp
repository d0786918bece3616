#include "server_support.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace irc {

namespace {

// A count of an ISUPPORT token, 0 when it is empty or no number.
std::size_t countOf(std::string_view value)
{
    std::size_t count = 0;
    auto const [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    return error == std::errc() ? count : 0;
}

} // namespace

std::size_t ServerSupport::joinTargets() const
{
    // TARGMAX says of JOIN in particular; MAXTARGETS only where it does not.
    std::size_t most = joinTargetMax ? *joinTargetMax : maxTargets;
    if (channelLimit > 0 && (most == 0 || channelLimit < most))
        most = channelLimit;
    return most;
}

void ServerSupport::read(Message const& message)
{
    // The first parameter is the bot's nickname and the last the server's words.
    for (std::size_t i = 1; i + 1 < message.params.size(); ++i) {
        std::string_view const token = message.params[i];
        std::size_t const equals = token.find('=');
        std::string_view const key = token.substr(0, equals);
        std::string_view const value = equals == std::string_view::npos ? "" : token.substr(equals + 1);
        if (key == "MONITOR") {
            monitor = true;
        } else if (key == "CASEMAPPING") {
            caseMapping = caseMappingNamed(value);
        } else if (key == "CHANTYPES") {
            channelTypes = std::string(value.substr(0, 16));
        } else if (key == "PREFIX") {
            // "(ov)@+": as many marks as modes, or the token is not read.
            std::size_t const close = value.find(')');
            if (value.starts_with('(') && close != std::string_view::npos && close - 1 == value.size() - close - 1 &&
                close <= 17) {
                memberModes = std::string(value.substr(1, close - 1));
                memberMarks = std::string(value.substr(close + 1));
            }
        } else if (key == "CHANMODES") {
            // "A,B,C,D": A and B take an argument always, C only when set.
            std::string kinds[3];
            std::size_t kind = 0;
            for (char const c : value.substr(0, 64))
                if (c == ',')
                    ++kind;
                else if (kind < 2)
                    kinds[0] += c;
                else if (kind == 2)
                    kinds[2] += c;
            if (kind >= 2) {
                modesWithArgument = kinds[0];
                modesWithArgumentWhenSet = kinds[2];
            }
        } else if (key == "TARGMAX") {
            // "PRIVMSG:4,JOIN:,KICK:1": a command with no count has no limit.
            for (std::string_view rest = value; !rest.empty();) {
                std::size_t const comma = rest.find(',');
                std::string_view const entry = rest.substr(0, comma);
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
                if (entry.starts_with("JOIN:"))
                    joinTargetMax = countOf(entry.substr(5));
            }
        } else if (key == "MAXTARGETS") {
            maxTargets = countOf(value);
        } else if (key == "CHANLIMIT") {
            // "#&:10,+:5": the fewest of the limits given.
            channelLimit = 0;
            for (std::string_view rest = value; !rest.empty();) {
                std::size_t const comma = rest.find(',');
                std::string_view const entry = rest.substr(0, comma);
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
                std::size_t const colon = entry.find(':');
                std::size_t const limit = colon == std::string_view::npos ? 0 : countOf(entry.substr(colon + 1));
                if (limit > 0 && (channelLimit == 0 || limit < channelLimit))
                    channelLimit = limit;
            }
        } else if (key == "CHANNELLEN" || key == "NICKLEN") {
            std::size_t length = 0;
            auto const [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            if (error != std::errc())
                length = 0;
            (key == "NICKLEN" ? nickLength : channelLength) = std::min<std::size_t>(length, 512);
        }
    }
}

} // namespace irc
