/*
 * Folds the KEY or KEY=value tokens of one RPL_ISUPPORT line into the fields, so several lines add
 * up; unknown keys change nothing, and a later token replaces an earlier one.
 */
#include "isupport.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace irc {

void ServerSupport::read(Message const& message)
{
    // The first parameter is the bot's nickname and the last the server's words.
    for (std::size_t i = 1; i + 1 < message.params.size(); ++i) {
        std::string_view const token = message.params[i];
        std::size_t const equals = token.find('=');
        // Without "=", `equals` is npos, so the key is the whole token and the value is empty.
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
            // For "(ov)@+", `close` is 3: two modes before it, and 6 - 3 - 1 = 2 marks after it.
            // The last test allows at most 16 modes.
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
            // "beI,k,l,imn" gives "beIk" and "l". With fewer than two commas, both fields keep
            // their earlier values.
            if (kind >= 2) {
                modesWithArgument = kinds[0];
                modesWithArgumentWhenSet = kinds[2];
            }
        } else if (key == "CHANNELLEN" || key == "NICKLEN") {
            std::size_t length = 0;
            // An empty, non-numeric or overflowing value becomes 0, which means unknown; larger
            // lengths are capped at 512.
            auto const [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            if (error != std::errc())
                length = 0;
            (key == "NICKLEN" ? nickLength : channelLength) = std::min<std::size_t>(length, 512);
        }
    }
}

} // namespace irc
