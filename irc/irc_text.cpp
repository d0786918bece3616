#include "irc_text.h"

#include "text.h"

namespace irc {

namespace {

unsigned char byteAt(std::string_view text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// How many of up to `most` characters from `i` on pass `test`.
template <class Test> std::size_t countWhile(std::string_view text, std::size_t i, std::size_t most, Test test)
{
    std::size_t count = 0;
    while (count < most && i + count < text.size() && test(text[i + count]))
        ++count;
    return count;
}

} // namespace

bool isUtf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        // A byte above ASCII that is a sequence of its own is a malformed one.
        std::size_t const length = core::detail::sequenceLength(bytes);
        if (length == 1 && byteAt(bytes, 0) >= 0x80)
            return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string decodeText(std::string_view bytes)
{
    if (isUtf8(bytes))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::string stripFormatting(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '\x03') {
            // Colour: up to two digits of foreground, then "," and up to two of
            // background; a comma without a digit after it is text.
            std::size_t const fg = countWhile(text, i + 1, 2, isDigit);
            i += fg;
            if (fg > 0 && i + 1 < text.size() && text[i + 1] == ',') {
                std::size_t const bg = countWhile(text, i + 2, 2, isDigit);
                if (bg > 0)
                    i += 1 + bg;
            }
        } else if (c == '\x04') {
            // Hex colour: six hex digits of foreground, then "," and six of background.
            if (countWhile(text, i + 1, 6, isHexDigit) == 6) {
                i += 6;
                if (i + 1 < text.size() && text[i + 1] == ',' && countWhile(text, i + 2, 6, isHexDigit) == 6)
                    i += 7;
            }
        } else if (c == '\t') {
            plain += ' ';
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7F') {
            plain += c;
        }
        // Every other control character, formatting codes among them, is dropped.
    }
    return plain;
}

std::optional<Ctcp> ctcpOf(std::string_view text)
{
    if (text.size() < 2 || text.front() != '\x01')
        return std::nullopt;
    text.remove_prefix(1);
    if (text.back() == '\x01')
        text.remove_suffix(1);
    std::size_t const space = text.find(' ');
    Ctcp ctcp{std::string(text.substr(0, space))};
    if (ctcp.command.empty())
        return std::nullopt;
    if (space != std::string_view::npos)
        ctcp.argument = std::string(text.substr(space + 1));
    return ctcp;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // Back over continuation bytes to the start of the sequence that would be cut.
    while (end > 0 && (byteAt(text, end) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace irc
