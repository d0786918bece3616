/*
 * Turns text into HTML, JSON or path segments, and path segments back into text. The HTML and JSON
 * writers share one walk that cuts the input into whole UTF-8 sequences, so each only decides what
 * to write for the piece it is handed, and what it appends is well-formed UTF-8. The path
 * functions work byte by byte instead; the decoder checks the UTF-8 afterwards, over the decoded
 * result. Nothing is kept between calls.
 */
#include "escape.h"

#include <cstdint>

namespace web {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence that starts `text` at `at`, or 0 when none does.
std::size_t sequenceAt(std::string_view text, std::size_t at)
{
    // Through unsigned char, because a plain char may be signed and a lead byte such as 0xE2 would
    // then compare as negative. `at` must lie inside `text`.
    auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char const lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    // C0 and C1 could only start overlong forms of ASCII, and F5 and up would pass U+10FFFF, so
    // the ranges leave them out. That is why the overlong check below needs no case for length 2.
    // A stray continuation byte, 80 to BF, falls through to the last branch as well.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // Checked before the loop reads on: a sequence cut off by the end of the text counts as none.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, the
        // euro sign.
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past Unicode are no UTF-8.
    bool const overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

// Calls `each` with every code point's bytes of `text`, the replacement character
// standing for each byte that starts no UTF-8 sequence.
template <class Each> void forEachSequence(std::string_view text, Each const& each)
{
    // Each step moves on by at least one byte, so the loop ends on malformed input too. E2 82 at
    // the end of a text gives two replacements, one for each byte. `each` is never handed an empty
    // piece, which lets the writers below read front() without a check.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t const length = sequenceAt(text, at);
        if (length == 0) {
            each(kReplacement);
            ++at;
        } else {
            each(text.substr(at, length));
            at += length;
        }
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void appendHtml(std::string& out, std::string_view text)
{
    forEachSequence(text, [&out](std::string_view sequence) {
        // The first byte is enough to switch on: the lead of a longer sequence is 0x80 or above
        // and so matches none of the ASCII cases.
        switch (sequence.front()) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // A control character has no place in a page; it shows as the replacement.
            if (sequence.size() == 1 &&
                (static_cast<unsigned char>(sequence.front()) < 0x20 || sequence.front() == 0x7f) &&
                sequence.front() != '\n' && sequence.front() != '\t')
                out += kReplacement;
            else
                out += sequence;
        }
    });
}

std::string html(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendHtml(out, text);
    return out;
}

void appendJson(std::string& out, std::string_view text)
{
    out += '"';
    forEachSequence(text, [&out](std::string_view sequence) {
        unsigned char const c = static_cast<unsigned char>(sequence.front());
        if (sequence.size() > 1) {
            // U+2028 and U+2029 end a line in older JavaScript.
            if (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9")
                out += sequence == "\xE2\x80\xA8" ? "\\u2028" : "\\u2029";
            else
                out += sequence;
            return;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
        }
        if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            return;
        }
        out += static_cast<char>(c);
    });
    out += '"';
}

std::string json(std::string_view text)
{
    std::string out;
    appendJson(out, text);
    return out;
}

std::string pathSegment(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char const c : text) {
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~';
        if (plain) {
            out += c;
            continue;
        }
        // Unsigned before the shift, so that both halves index kHex from 0 to 15: the two bytes of
        // "é" give "%C3%A9".
        auto const byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

std::optional<std::string> decodedSegment(std::string_view segment)
{
    std::string out;
    for (std::size_t at = 0; at < segment.size(); ++at) {
        if (segment[at] != '%') {
            out += segment[at];
            continue;
        }
        // Both digits must be there: in "a%2" the sign is at 1 and the size is 3, so 1 + 2 >= 3
        // turns it away.
        if (at + 2 >= segment.size())
            return std::nullopt;
        int const high = hexValue(segment[at + 1]);
        int const low = hexValue(segment[at + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Past the two digits; the loop's own step passes the sign.
        at += 2;
    }
    // Only the decoded bytes can be judged, since one character may be spread over several
    // escapes, as in "%C3%A9". An empty segment passes and gives an empty string, not nothing.
    for (std::size_t at = 0; at < out.size();) {
        std::size_t const length = sequenceAt(out, at);
        if (length == 0)
            return std::nullopt;
        auto const c = static_cast<unsigned char>(out[at]);
        if (length == 1 && (c < 0x20 || c == 0x7f))
            return std::nullopt;
        at += length;
    }
    return out;
}

} // namespace web
