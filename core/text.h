#pragma once

// Lengths and positions of text count characters (Unicode code points) of UTF-8
// text, never bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// The number of characters of `text`. A byte that does not start a well-formed
// sequence counts as one character of its own.
std::size_t characterCount(std::string_view text);

// `count` characters of `text` from the character at `start`, as much as there is.
std::string_view characters(std::string_view text, std::size_t start, std::size_t count);

// `text` without the spaces and tabs at either end.
std::string_view trimmed(std::string_view text);

// The code points of `text` one by one, for turning typed text into key presses.
// A malformed byte reads as itself.
template <class Each> void forEachCharacter(std::string_view text, Each&& each);

namespace detail {
// The length in bytes of the well-formed sequence at the front of `text`, 1 for a
// malformed byte.
std::size_t sequenceLength(std::string_view text);
char32_t decode(std::string_view sequence);
} // namespace detail

template <class Each> void forEachCharacter(std::string_view text, Each&& each)
{
    while (!text.empty()) {
        std::size_t const length = detail::sequenceLength(text);
        each(detail::decode(text.substr(0, length)));
        text.remove_prefix(length);
    }
}

} // namespace core
