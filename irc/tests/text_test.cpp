#include "casemapping.h"
#include "irc_text.h"
#include "nick.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace irc {
namespace {

TEST(TextTest, KeepsUtf8AndReadsAnythingElseAsLatin1)
{
    EXPECT_EQ(decodeText("Zoë ::left::"), "Zoë ::left::");
    EXPECT_EQ(decodeText("Zo\xEB"), "Zoë");
    // Overlong forms, surrogates and bytes past U+10FFFF are no UTF-8.
    for (std::string const bytes : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"})
        EXPECT_FALSE(isUtf8(bytes)) << bytes;
    EXPECT_EQ(decodeText("\xC0\xAF"), "\xC3\x80\xC2\xAF");
    EXPECT_TRUE(isUtf8("\xF0\x9F\x8E\xAF"));
}

TEST(TextTest, StripsEveryFormattingCodeAndNoText)
{
    std::vector<std::pair<std::string, std::string>> const cases = {
        {"\x02::left::\x02", "::left::"},
        {"\x03"
         "4::left::",
            "::left::"},
        {"\x03"
         "04,12::left::\x03",
            "::left::"},
        {"\x03"
         "4,::left::",
            ",::left::"},
        {"\x03"
         "123",
            "3"},
        {"\x03"
         "1,234",
            "4"},
        {"\x03,5x", ",5x"},
        {"\x04"
         "FF00aa::up::",
            "::up::"},
        {"\x04"
         "FF00AA,00ff00::up::",
            "::up::"},
        {"\x04"
         "FF00::up::",
            "FF00::up::"},
        {"\x1D"
         "it\x1F"
         "un\x1E"
         "st\x11"
         "mo\x16"
         "re\x0F"
         "set",
            "itunstmoreset"},
        {"tab\there", "tab here"},
        {"bell\x07 and\x1B[31m escape", "bell and[31m escape"},
        {"Zoë \x02\x02", "Zoë "},
    };
    for (auto const& [text, plain] : cases)
        EXPECT_EQ(stripFormatting(text), plain) << text;
}

TEST(TextTest, ReadsCtcpWithOrWithoutItsClosingByte)
{
    std::optional<Ctcp> const action = ctcpOf("\x01"
                                              "ACTION waves\x01");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->command, "ACTION");
    EXPECT_EQ(action->argument, "waves");
    std::optional<Ctcp> const open = ctcpOf("\x01"
                                            "ACTION waves");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->argument, "waves");
    std::optional<Ctcp> const version = ctcpOf("\x01VERSION\x01");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->command, "VERSION");
    EXPECT_EQ(version->argument, "");
    for (std::string const text : {"", "\x01", "\x01\x01",
             "plain \x01"
             "ACTION x\x01"})
        EXPECT_FALSE(ctcpOf(text)) << text;
}

TEST(TextTest, CutsAtCharacterBoundaries)
{
    EXPECT_EQ(utf8Prefix("Zoë", 3), "Zo");
    EXPECT_EQ(utf8Prefix("Zoë", 4), "Zoë");
    EXPECT_EQ(utf8Prefix("\xF0\x9F\x8E\xAF", 3), "");
    EXPECT_EQ(utf8Prefix("abc", 10), "abc");
}

TEST(CaseMappingTest, ComparesNamesByTheServersRule)
{
    EXPECT_TRUE(sameName("Wisket", "wISKET", CaseMapping::Ascii));
    EXPECT_FALSE(sameName("a[b]", "a{b}", CaseMapping::Ascii));
    EXPECT_TRUE(sameName("a[b]\\~", "A{B}|^", CaseMapping::Rfc1459));
    EXPECT_TRUE(sameName("a[b]\\", "A{B}|", CaseMapping::StrictRfc1459));
    EXPECT_FALSE(sameName("a~", "a^", CaseMapping::StrictRfc1459));
    EXPECT_FALSE(sameName("Zoë", "ZOË", CaseMapping::Rfc1459));
    EXPECT_FALSE(sameName("abc", "abcd", CaseMapping::Rfc1459));
    EXPECT_EQ(caseMappingNamed("ascii"), CaseMapping::Ascii);
    EXPECT_EQ(caseMappingNamed("strict-rfc1459"), CaseMapping::StrictRfc1459);
    EXPECT_EQ(caseMappingNamed("rfc1459"), CaseMapping::Rfc1459);
    EXPECT_EQ(caseMappingNamed("rfc7613"), CaseMapping::Rfc1459);
}

TEST(NickTest, MakesNicknamesTheProtocolCanCarryAndShortensOrNumbersThem)
{
    EXPECT_EQ(protocolNick("W-Player-Postion"), "W-Player-Postion");
    EXPECT_EQ(protocolNick("a b\r\nQUIT"), "abQUIT");
    EXPECT_EQ(protocolNick("#:chan"), "chan");
    EXPECT_EQ(protocolNick(" \x01"), "Practice");
    EXPECT_EQ(plainNick("9Zoë)-x"), "Zo-x");
    EXPECT_EQ(plainNick("ö"), "Practice");
    for (std::string_view const nick : {"Practice", "[W]-Player_9", "a", "`{|}^"})
        EXPECT_TRUE(isPlainNick(nick)) << nick;
    for (std::string_view const nick : {"", "9lives", "-x", "Zoë", "a b", "a,b", "a.b"})
        EXPECT_FALSE(isPlainNick(nick)) << nick;
    EXPECT_EQ(numberedNick("W-Player-Postion", 0, 9), "W-Player-");
    EXPECT_EQ(numberedNick("Wisket", 1, 9), "Wisket2");
    EXPECT_EQ(numberedNick("E-Keeper", 1, 9), "E-Keeper2");
    EXPECT_EQ(numberedNick("E-Keeper", 11, 9), "E-Keepe12");
    EXPECT_EQ(numberedNick("Zoë", 0, 3), "Zo");
}

} // namespace
} // namespace irc
