/*
 * Prepares a SASL PLAIN login: a scan of the server's capability list for the mechanism, and the
 * account and password packed into one base64 text, cut to the size that AUTHENTICATE lines carry.
 */
#include "sasl.h"

#include <algorithm>
#include <cstdint>

namespace irc {

namespace {

// SASL sends its payload in pieces of this many bytes.
constexpr std::size_t kSaslPiece = 400;

} // namespace

std::string base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    // Each started group of three bytes gives four digits, so 23 bytes make 8 groups and 32
    // digits.
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char keeps a byte above 127 from spreading its sign over the other
        // bits of the group.
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        encoded += kDigits[(group >> 18) & 63];
        encoded += kDigits[(group >> 12) & 63];
        encoded += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        encoded += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return encoded;
}

bool offersSaslPlain(std::string_view capabilities)
{
    bool offered = false;
    while (!capabilities.empty()) {
        std::size_t const end = capabilities.find(' ');
        std::string_view const token = capabilities.substr(0, end);
        // Takes the token off with its space; after the last token nothing is left and the loop
        // ends.
        capabilities.remove_prefix(end == std::string_view::npos ? capabilities.size() : end + 1);
        if (token == "sasl")
            offered = true;
        else if (token.substr(0, 5) == "sasl=") {
            std::string_view mechanisms = token.substr(5);
            while (!mechanisms.empty()) {
                std::size_t const comma = mechanisms.find(',');
                if (mechanisms.substr(0, comma) == "PLAIN")
                    offered = true;
                mechanisms.remove_prefix(comma == std::string_view::npos ? mechanisms.size() : comma + 1);
            }
        }
    }
    return offered;
}

std::vector<std::string> saslPlainPieces(std::string_view account, Secret const& password)
{
    std::string payload(account);
    payload += '\0';
    payload += account;
    payload += '\0';
    payload += password.reveal();
    std::string const encoded = base64(payload);
    std::fill(payload.begin(), payload.end(), '\0');
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < encoded.size(); at += kSaslPiece)
        pieces.push_back(encoded.substr(at, kSaslPiece));
    // A piece shorter than 400 tells the server that the payload is over, so 300 payload bytes,
    // which encode to exactly 400, need a closing "+".
    if (encoded.size() % kSaslPiece == 0)
        pieces.emplace_back("+");
    return pieces;
}

} // namespace irc
