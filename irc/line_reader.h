#pragma once

#include "message.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace irc {

// Cuts the byte stream from a server into lines, holding at most one line's worth
// of bytes. A line longer than the protocol allows (its tags and its rest together)
// is dropped whole and reading goes on with the next one; so is a line holding a
// NUL. CR, LF and CR LF all end a line, and empty lines are skipped.
class LineReader {
public:
    static constexpr std::size_t kLimit = kMaxTagBytes + kMaxLineBytes;

    // Calls `each(line)` for every line that `bytes` completes, without its line end,
    // until `each` returns false: then the rest of `bytes` and what was pending are
    // dropped, as after a closed connection.
    template <class Each> void feed(std::string_view bytes, Each&& each);
    // Forgets a line begun, for a new connection.
    void reset();

    // How many lines were dropped as too long or malformed.
    std::size_t dropped() const { return dropped_; }
    std::size_t pendingBytes() const { return pending_.size(); }

private:
    std::string pending_;
    bool discarding_ = false;
    bool holdsNul_ = false;
    std::size_t dropped_ = 0;
};

template <class Each> void LineReader::feed(std::string_view bytes, Each&& each)
{
    while (!bytes.empty()) {
        std::size_t const end = bytes.find_first_of("\r\n");
        std::string_view const piece = bytes.substr(0, end);
        if (!discarding_) {
            if (pending_.size() + piece.size() > kLimit) {
                discarding_ = true;
                pending_.clear();
                pending_.shrink_to_fit();
            } else {
                pending_.append(piece);
                holdsNul_ = holdsNul_ || piece.find('\0') != std::string_view::npos;
            }
        }
        if (end == std::string_view::npos)
            return;
        bytes.remove_prefix(end + 1);
        bool const wasDiscarding = discarding_;
        discarding_ = false;
        if (wasDiscarding || holdsNul_) {
            ++dropped_;
            pending_.clear();
            holdsNul_ = false;
            continue;
        }
        if (pending_.empty())
            continue;
        std::string line;
        line.swap(pending_);
        if (!each(std::string_view(line))) {
            reset();
            return;
        }
    }
}

inline void LineReader::reset()
{
    pending_.clear();
    discarding_ = false;
    holdsNul_ = false;
}

} // namespace irc
