// What keeps the page safe from what IRC sends: each text escaped where it stands.

#include "escape.h"

#include <gmock/gmock.h>

namespace {

// One text as it might arrive, with the exact output expected of web::html and of web::json for
// it.
struct Escaped {
    std::string text;
    std::string html;
    std::string json;
};

TEST(Escape, MarkupAndQuotesStandAsText)
{
    Escaped const cases[] = {
        {"Kai", "Kai", "\"Kai\""},
        {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;",
            "\"\\u003cimg src=x onerror=alert(1)\\u003e\""},
        {"a\"b'c&d", "a&quot;b&#39;c&amp;d", "\"a\\\"b'c\\u0026d\""},
        {"</script>", "&lt;/script&gt;", "\"\\u003c/script\\u003e\""},
        {"back\\slash\nline", "back\\slash\nline", "\"back\\\\slash\\nline\""},
        // A control character and a byte that is no UTF-8 show as the replacement.
        {std::string("bell\x07") + "\xff", "bell\xEF\xBF\xBD\xEF\xBF\xBD", "\"bell\\u0007\xEF\xBF\xBD\""},
        {"Zo\xC3\xAB \xE2\x80\xA8", "Zo\xC3\xAB \xE2\x80\xA8", "\"Zo\xC3\xAB \\u2028\""},
    };
    for (Escaped const& each : cases) {
        EXPECT_EQ(web::html(each.text), each.html) << each.text;
        EXPECT_EQ(web::json(each.text), each.json) << each.text;
    }
}

TEST(Escape, PathSegmentsRoundTrip)
{
    for (std::string const text : {"#team", "irc.example.org:6697", "a/b", "Zo\xC3\xAB", "<x>", "..", "100%"}) {
        std::string const segment = web::pathSegment(text);
        // The first reserved character must be a percent sign: a/b becomes a%2Fb, where both
        // searches give 1. With nothing escaped, both give npos.
        EXPECT_EQ(segment.find_first_of("/#?%<>:"), segment.find('%')) << segment;
        EXPECT_EQ(web::decodedSegment(segment), text) << segment;
    }
    EXPECT_EQ(web::pathSegment("#team"), "%23team");
    EXPECT_EQ(web::decodedSegment("%23team"), "#team");
    EXPECT_EQ(web::decodedSegment("127.0.0.1:6667"), "127.0.0.1:6667");
}

TEST(Escape, MalformedSegmentsAreRefused)
{
    // In turn: escapes cut short or not hexadecimal, control characters, and bytes that are not
    // valid UTF-8, among them an overlong slash and a surrogate.
    for (std::string const segment : {"%", "%2", "%zz", "a%0Ab", "%00", "%FF", "%C0%AF", "%ED%A0%80"})
        EXPECT_EQ(web::decodedSegment(segment), std::nullopt) << segment;
}

} // namespace
