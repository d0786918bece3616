#pragma once

// How many commands one person may give: a bucket of five at once that refills by one
// every 2 s, so that nobody typing commands by hand is ever held back, while a flood
// gets five answers and then one every 2 s. A person is their account where the
// server tells one, else where they are connected from (user@host), else their
// nickname, so that a new nickname starts no new bucket. One limiter serves every
// channel of a connection and the private messages on it: a person has one bucket
// however they ask.

#include "channel.h"
#include "timing.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class CommandLimiter final {
public:
    static constexpr int kBurst = 5;
    static constexpr std::chrono::seconds kRefill{2};

    enum class Verdict {
        Answer,
        // The first command past the bucket: ignored, and its sender told once to slow
        // down.
        SlowDown,
        // Ignored without a word.
        Ignore,
    };

    using SameNick = std::function<bool(std::string_view a, std::string_view b)>;

    // `sameNick` compares nicknames and accounts by the server's rule.
    CommandLimiter(core::Clock const& clock, SameNick sameNick);

    Verdict admit(chat::ChannelMessage const& message);
    // A member known only by a nickname keeps their bucket under the new one.
    void renamed(std::string_view from, std::string_view to);

private:
    enum class Kind { Account, Place, Nick };
    struct Bucket {
        Kind kind;
        std::string name;
        // When the bucket is full again: each command admitted moves it on by
        // `kRefill`, and none is admitted while it lies `kBurst` refills ahead.
        core::Time full;
        // Whether the sender was told of this overflow already; an admitted command
        // ends it.
        bool told = false;
    };

    core::Clock const& clock_;
    SameNick sameNick_;
    std::vector<Bucket> buckets_;
};

} // namespace host
