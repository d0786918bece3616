#pragma once

// The page's escaping: every text that came from IRC (a nickname, an account, a
// channel's name, a move) is untrusted, and goes into HTML, JSON or a path only
// through these. HTML escaping holds for text and for quoted attribute values
// alike; JSON escaping also hides <, > and &, so that a JSON text is inert even
// where a browser sniffs it as markup.

#include <optional>
#include <string>
#include <string_view>

namespace web {

// `text` as HTML text or a quoted attribute value, with & < > " ' escaped. Bytes
// that are no UTF-8 are replaced, so that a nickname cannot break the page's
// encoding.
std::string html(std::string_view text);
void appendHtml(std::string& out, std::string_view text);

// `text` as a JSON string, quotes included.
std::string json(std::string_view text);
void appendJson(std::string& out, std::string_view text);

// One segment of a path, percent-encoded: everything but letters, digits and
// -._~ ("#team" is "%23team").
std::string pathSegment(std::string_view text);

// A percent-encoded segment decoded, or nothing when it holds a malformed escape,
// bytes that are no UTF-8 or a control character (a NUL among them).
std::optional<std::string> decodedSegment(std::string_view segment);

} // namespace web
