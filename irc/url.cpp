/*
 * Turns a channel address typed by a user into host, port, TLS flag and channel, or into a message
 * saying why it cannot. parseChannelUrl cuts the text into scheme, authority and rest, then has
 * readServer and readChannel fill one ChannelAddress in turn; each returns a fault, so an empty
 * optional means success. The first fault ends the parse and the half-filled address is dropped.
 * Going the other way, server() and quotedUrl make text for showing.
 */
#include "url.h"

#include "text.h"

#include <charconv>

namespace irc {

namespace {

constexpr std::string_view kExample = "irc://irc.example.org/#practice, or ircs:// for TLS";

ParsedAddress failure(std::string error)
{
    return {std::nullopt, std::move(error)};
}

std::string lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

bool isHostCharacter(char c)
{
    // Compared without a sign, since char may be signed: the bytes of a UTF-8 name then count as
    // 0x80 and above and pass.
    auto const byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || byte >= 0x80;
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

// Decodes in a single pass, so "%2523" becomes "%23" and not "#"; one malformed escape voids the
// whole text.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must exist before they are read: for "%2", i + 2 equals the size of 2, which
        // ends the decoding.
        if (i + 2 >= text.size())
            return std::nullopt;
        int const high = hexValue(text[i + 1]);
        int const low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

} // namespace

std::string ServerAddress::server() const
{
    // The brackets keep the colons of an IPv6 address apart from the port's: "::1" on port 6668
    // gives "[::1]:6668".
    std::string const name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port == (tls ? kTlsPort : kPlainPort))
        return name;
    return name + ":" + std::to_string(port);
}

namespace {

// The server of a channel address, "host[:port]" or "[IPv6][:port]", into `address`;
// why it is none, if it is not.
std::optional<std::string> readServer(std::string_view authority, ChannelAddress& address)
{
    // Checked ahead of the split at ':', which would otherwise take "nick:secret@host" for a host
    // "nick" with a port.
    if (authority.find('@') != std::string_view::npos)
        return "the channel address holds a user name or password; give the nickname with --nick and the "
               "password with --password-file instead";
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        std::size_t const close = authority.find(']');
        if (close == std::string_view::npos)
            return "the server's IPv6 address in the channel address lacks its closing \"]\"";
        // For "[::1]:6668", close is 4, so the host is the 3 characters "::1" and ":6668" is left.
        // "[]" gives an empty host, caught further down.
        address.host = std::string(authority.substr(1, close - 1));
        for (char c : address.host)
            if (hexValue(c) < 0 && c != ':' && c != '.')
                return "the server's IPv6 address in the channel address is not one";
        std::string_view const after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return "the server's IPv6 address in the channel address is followed by more than a port";
        if (!after.empty())
            portText = after.substr(1);
    } else {
        // Without a colon, substr runs to the end. A bare "::1" splits at its first colon and
        // fails as an empty host.
        std::size_t const colon = authority.find(':');
        address.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            portText = authority.substr(colon + 1);
        for (char c : address.host)
            if (!isHostCharacter(c))
                return "the server's name in the channel address holds a character no host name has";
    }
    if (address.host.empty())
        return "the channel address names no server, as in " + std::string(kExample);
    // With no port, or a colon and nothing after it, the port the caller set from the scheme
    // stays.
    if (!portText.empty()) {
        unsigned value = 0;
        auto const [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // from_chars stops at the first character that is no digit, so "66x" fails on end; 70000
        // fits an unsigned and fails on the range, before the cast could cut it to 4464.
        if (error != std::errc() || end != portText.data() + portText.size() || value == 0 || value > 65535)
            return "the port in the channel address is not a number from 1 to 65535";
        address.port = static_cast<std::uint16_t>(value);
    }
    return std::nullopt;
}

// The channel of a channel address, what follows its server, into `address`; why it
// is none, if it is not.
std::optional<std::string> readChannel(std::string_view rest, ChannelAddress& address)
{
    if (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    // Looked for before decoding, so an escaped "%3F" stays part of the name.
    if (rest.find('?') != std::string_view::npos)
        return "the channel address holds a query after \"?\"; give the channel's key with --key";
    std::optional<std::string> decoded = percentDecoded(rest);
    if (!decoded)
        return "the channel address holds a \"%\" that is not followed by two hex digits";
    std::string_view channel = *decoded;
    // The flags of the old IRC address form, such as "#practice,needkey".
    std::string_view flags;
    // The cut comes after decoding, so "%2C" makes it too. Flags other than ",isnick" are dropped
    // without a word.
    if (std::size_t const comma = channel.find(','); comma != std::string_view::npos) {
        flags = channel.substr(comma);
        channel = channel.substr(0, comma);
    }
    if (flags.find(",isnick") != std::string_view::npos)
        return "the channel address names a nickname, not a channel";
    if (channel.empty() || channel == "#" || channel == "&" || channel == "+" || channel == "!")
        return "the channel address names no channel; put it after the server, as in " + std::string(kExample);
    // Runs on the decoded name, so "%0D%0A" is caught as well; a line break let through would end
    // the IRC line that carries the name.
    for (char c : channel)
        if (static_cast<unsigned char>(c) < 0x20 || c == ' ' || c == '\x7F')
            return "the channel's name holds a space or a control character, which no channel name has";
    if (channel.size() > 200)
        return "the channel's name is longer than any server allows";
    address.channel = std::string(channel);
    // The name is not empty by now, so front() is valid. "practice" becomes "#practice", while
    // "&local" stays as it is.
    if (std::string_view("#&+!").find(channel.front()) == std::string_view::npos)
        address.channel = "#" + address.channel;
    return std::nullopt;
}

} // namespace

ParsedAddress parseChannelUrl(std::string_view url)
{
    url = core::trimmed(url);
    std::size_t const schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos)
        return failure("a channel address starts with irc:// or ircs://, as in " + std::string(kExample));
    std::string const scheme = lower(url.substr(0, schemeEnd));
    ChannelAddress address;
    if (scheme == "ircs") {
        address.tls = true;
        address.port = kTlsPort;
    } else if (scheme != "irc") {
        return failure(
            "a channel address starts with irc:// or ircs://, not with another scheme, as in " + std::string(kExample));
    }
    std::string_view rest = url.substr(schemeEnd + 3);
    std::size_t const authorityEnd = rest.find_first_of("/#?");
    std::string_view authority = rest.substr(0, authorityEnd);
    // remove_prefix must not go past the end, so an address that stops after its server leaves an
    // empty rest, which readChannel reports.
    rest.remove_prefix(authorityEnd == std::string_view::npos ? rest.size() : authorityEnd);
    if (std::optional<std::string> fault = readServer(authority, address))
        return failure(std::move(*fault));
    if (std::optional<std::string> fault = readChannel(rest, address))
        return failure(std::move(*fault));
    return {std::move(address), {}};
}

std::string quotedUrl(std::string_view url)
{
    std::string shown;
    if (std::size_t const at = url.rfind('@'); at != std::string_view::npos) {
        std::size_t const schemeEnd = url.find("://");
        if (schemeEnd != std::string_view::npos && schemeEnd < at)
            shown = url.substr(0, schemeEnd + 3);
        shown += "...@";
        url.remove_prefix(at + 1);
    }
    for (char const c : url)
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return "'" + shown + "'";
}

} // namespace irc
