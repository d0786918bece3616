/*
 * Counts and cuts UTF-8 text by character, without copying it. The walks that count characters or
 * look for an offset step by sequenceLength, so they agree on where characters begin, even in
 * malformed text. The views returned point into the caller's text and last no longer than it does.
 */
#include "text.h"

namespace core {

namespace detail {

// Needs at least one byte, since the lead byte is read unchecked.
std::size_t sequenceLength(std::string_view text)
{
    auto const lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    // Bounds for the second byte, narrowed below for E0 and F0 to refuse overlong forms, for ED to
    // refuse surrogates and for F4 to stay within U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 1;
    }
    if (text.size() < length)
        return 1;
    for (std::size_t i = 1; i < length; ++i) {
        auto const byte = static_cast<unsigned char>(text[i]);
        if (byte < low || byte > high)
            return 1;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

char32_t decode(std::string_view sequence)
{
    auto const lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1)
        return lead;
    // The shift leaves the lead's payload bits: two bytes give the mask 0x1F, so C3 AB becomes 3
    // << 6 | 0x2B, which is 0xEB.
    char32_t code = lead & (0x7F >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i)
        code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return code;
}

} // namespace detail

namespace {

// The byte offset of the character at `index`, or the size when there is none.
std::size_t offsetOf(std::string_view text, std::size_t index)
{
    std::size_t offset = 0;
    while (index > 0 && offset < text.size()) {
        offset += detail::sequenceLength(text.substr(offset));
        --index;
    }
    return offset;
}

} // namespace

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); ++count)
        offset += detail::sequenceLength(text.substr(offset));
    return count;
}

std::string_view characters(std::string_view text, std::size_t start, std::size_t count)
{
    std::size_t const begin = offsetOf(text, start);
    // The offset is at most the size, so substr cannot throw.
    std::string_view const rest = text.substr(begin);
    return rest.substr(0, offsetOf(rest, count));
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace core
