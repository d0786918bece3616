#include "line_reader.h"
#include "message.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace irc {
namespace {

using ::testing::ElementsAre;

struct ParseCase {
    std::string line;
    std::string source;
    std::string command;
    std::vector<std::string> params;
};

TEST(MessageTest, ReadsSourceCommandAndParametersAsServersWriteThem)
{
    std::vector<ParseCase> const cases = {
        {":nick!user@host PRIVMSG #practice :::left::", "nick!user@host", "PRIVMSG", {"#practice", "::left::"}},
        {"PING :irc.example.org", "", "PING", {"irc.example.org"}},
        {"PING token", "", "PING", {"token"}},
        {":irc.test 001 Wisket :Welcome to IRC", "irc.test", "001", {"Wisket", "Welcome to IRC"}},
        {":irc.test   005  Wisket  NICKLEN=9 :are supported", "irc.test", "005",
            {"Wisket", "NICKLEN=9", "are supported"}},
        {":a PRIVMSG #c :", "a", "PRIVMSG", {"#c", ""}},
        {":a PRIVMSG #c ::)", "a", "PRIVMSG", {"#c", ":)"}},
        {"  privmsg #c x", "", "PRIVMSG", {"#c", "x"}},
        {":Wisket!~u@127.0.0.1 JOIN :#x", "Wisket!~u@127.0.0.1", "JOIN", {"#x"}},
    };
    for (ParseCase const& c : cases) {
        std::optional<Message> const message = parse(c.line);
        ASSERT_TRUE(message) << c.line;
        EXPECT_EQ(message->source, c.source) << c.line;
        EXPECT_EQ(message->command, c.command) << c.line;
        EXPECT_EQ(message->params, c.params) << c.line;
    }
}

TEST(MessageTest, ReadsMessageTagsWithTheirEscapes)
{
    std::optional<Message> const message = parse("@time=2023-01-01T00:00:00Z;msg=a\\sb\\:c\\\\;flag :n PRIVMSG #c :hi");
    ASSERT_TRUE(message);
    ASSERT_EQ(message->tags.size(), 3u);
    EXPECT_EQ(message->tags[0].key, "time");
    EXPECT_EQ(message->tags[1].value, "a b;c\\");
    EXPECT_EQ(message->tags[2].key, "flag");
    EXPECT_EQ(message->tags[2].value, "");
    EXPECT_EQ(message->param(1), "hi");
    EXPECT_EQ(message->param(7), "");
}

TEST(MessageTest, DropsLinesWithoutACommandOrOverTheLimits)
{
    std::string const rest(510, 'x');
    std::string const tags = "@" + std::string(8189, 't') + " ";
    EXPECT_TRUE(parse(rest));
    EXPECT_FALSE(parse(rest + "x"));
    EXPECT_TRUE(parse(tags + "PING x"));
    EXPECT_FALSE(parse("@" + std::string(8190, 't') + " PING x"));
    EXPECT_FALSE(parse(tags + std::string(511, 'y')));
    for (std::string const line : {"", " ", ":source", ":source   ", "@tags", "@tags   "})
        EXPECT_FALSE(parse(line)) << line;
}

TEST(MessageTest, NamesTheNickOfASource)
{
    EXPECT_EQ(nickOf("nick!user@host"), "nick");
    EXPECT_EQ(nickOf("nick@host"), "nick");
    EXPECT_EQ(nickOf("irc.example.org"), "irc.example.org");
    EXPECT_EQ(nickOf(""), "");
}

TEST(MessageTest, AFormattedLineStaysOneLineWhateverItsPartsHold)
{
    EXPECT_EQ(formatLine("PRIVMSG", {"#practice", "::left::"}), "PRIVMSG #practice :::left::\r\n");
    EXPECT_EQ(formatLine("NICK", {"Wisket"}), "NICK Wisket\r\n");
    EXPECT_EQ(formatLine("PONG", {""}), "PONG :\r\n");
    EXPECT_EQ(
        formatLine("PRIVMSG", {"#c", std::string_view("a\r\nQUIT :gone\0x", 15)}), "PRIVMSG #c :aQUIT :gonex\r\n");
    EXPECT_EQ(formatLine("JOIN", {"#c hat", ":key"}), "JOIN #chat ::key\r\n");
    EXPECT_EQ(formatLine("NICK", {"a b\nc", "x"}), "NICK abc x\r\n");
    EXPECT_EQ(formatLine("USER", {"u", ":0", "*", "Real Name"}), "USER u 0 * :Real Name\r\n");
    EXPECT_EQ(formatLine(":cmd", {"x"}), "cmd x\r\n");

    // A long line is cut to 512 bytes at a character boundary, never inside "ö".
    std::string text;
    while (text.size() < 600)
        text += "ö";
    std::string const line = formatLine("PRIVMSG", {"#c", "a" + text});
    EXPECT_LE(line.size(), kMaxLineBytes);
    EXPECT_TRUE(line.ends_with("ö\r\n"));
}

TEST(LineReaderTest, CutsTheStreamIntoLinesAnyWayItArrives)
{
    LineReader reader;
    std::vector<std::string> lines;
    auto keep = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    for (std::string_view piece : {"PING a\r", "\nPI", "NG b\n\nPING c\rPING d\r\n", "PING e"})
        reader.feed(piece, keep);
    EXPECT_THAT(lines, ElementsAre("PING a", "PING b", "PING c", "PING d"));
    EXPECT_EQ(reader.pendingBytes(), 6u);
}

TEST(LineReaderTest, DropsALineTooLongOrHoldingANulAndReadsOnWithTheNext)
{
    LineReader reader;
    std::vector<std::string> lines;
    auto keep = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    reader.feed("PING first\r\n", keep);
    for (int i = 0; i < 1000; ++i)
        reader.feed(std::string(1000, 'x'), keep);
    EXPECT_LE(reader.pendingBytes(), LineReader::kLimit);
    reader.feed("tail of it\r\nPING after\r\n", keep);
    reader.feed(std::string_view("PING \0nul\r\nPING last\r\n", 22), keep);
    reader.feed(std::string(LineReader::kLimit, 'y') + "\r\n", keep);
    EXPECT_THAT(lines, ElementsAre("PING first", "PING after", "PING last", std::string(LineReader::kLimit, 'y')));
    EXPECT_EQ(reader.dropped(), 2u);
}

TEST(LineReaderTest, StopsAtOnceWhenTheReaderOfALineSaysSo)
{
    LineReader reader;
    std::vector<std::string> lines;
    reader.feed("PING a\r\nPING b\r\nPING c", [&](std::string_view line) {
        lines.emplace_back(line);
        return false;
    });
    EXPECT_THAT(lines, ElementsAre("PING a"));
    EXPECT_EQ(reader.pendingBytes(), 0u);
}

} // namespace
} // namespace irc
