/*
 * Tests the transcript through an echo window that answers each entered line with a chat line. The
 * fixture shows the window first, then tests enter or append lines and read the list back.
 * Trimming happens as part of settling after an event, so a handler can see more lines than the
 * limit. The last test compares chat lines as plain strings and needs no window.
 */
#include "practice_window.h"
#include "testing/echo_window.h"
#include "testing/session.h"

#include <gmock/gmock.h>

namespace shell {
namespace {

using ::testing::ElementsAre;

using testing::EchoWindow;

class TranscriptTest : public ::testing::Test {
protected:
    void SetUp() override { window.show(); }

    testing::Session session;
    EchoWindow window{session.app};
};

TEST_F(TranscriptTest, TheBannerIsTheFirstLineAndTheInputLineIsLeftEmpty)
{
    EXPECT_THAT(window.List1.items(), ElementsAre("--- hello ---"));
    EXPECT_EQ(window.Text1.text(), "");
}

TEST_F(TranscriptTest, EchoesEveryEnteredLineUnderTheCurrentNickname)
{
    testing::enter(window.Text1, "approaches left goal");
    // Enter on an empty box still counts as a line and yields the bare "(NickName)".
    testing::enter(window.Text1, "");
    window.Text2.setText("");
    testing::enter(window.Text1, " (x) ");
    window.Text2.setText("Zoë");
    window.Check1.click();
    session.timeOfDay.set("07:08:09");
    testing::enter(window.Text1, "ready");
    EXPECT_THAT(window.List1.items(),
        ElementsAre(
            "--- hello ---", "(NickName)approaches left goal", "(NickName)", "() (x) ", "[07:08:09](Zoë)ready"));
    EXPECT_EQ(window.Text1.text(), "");
    EXPECT_FALSE(window.lastLineIsMove("ready"));
}

TEST_F(TranscriptTest, TheTrimmerKeepsSeventeenLinesDroppingTheOldestFirst)
{
    for (int i = 1; i <= 16; ++i)
        testing::enter(window.Text1, std::to_string(i));
    // The banner and 16 entered lines fill the transcript exactly, so the next line is the first
    // to push one out.
    EXPECT_EQ(window.List1.count(), 17);
    EXPECT_EQ(window.List1.item(0), "--- hello ---");

    testing::enter(window.Text1, "17");
    EXPECT_EQ(window.List1.count(), 17);
    EXPECT_EQ(window.List1.item(0), "(NickName)1");
}

TEST_F(TranscriptTest, TwoLinesAppendedInOneHandlerAreTrimmedBeforeTheEventEnds)
{
    for (int i = 1; i <= 16; ++i)
        window.append(std::to_string(i));
    int countInHandler = 0;
    session.app.dispatch([&] {
        window.append("a");
        window.append("b");
        countInHandler = window.List1.count();
    });
    // The list held 17 lines before the handler added two. Trimming then drops the banner and "1",
    // which leaves "2" on top.
    EXPECT_EQ(countInHandler, 19);
    EXPECT_EQ(window.List1.count(), 17);
    EXPECT_EQ(window.List1.item(0), "2");
    EXPECT_EQ(window.lastLine(), "b");
    EXPECT_EQ(window.lineBeforeLast(), "a");
}

TEST(ChatLineTest, ComparesWholeLinesExactly)
{
    EXPECT_TRUE(isChatLine("(Bob)::up::", "Bob", "::up::"));
    EXPECT_TRUE(isChatLine("()", "", ""));
    EXPECT_FALSE(isChatLine("(bob)::up::", "Bob", "::up::"));
    EXPECT_FALSE(isChatLine("(Bob)::up:: ", "Bob", "::up::"));
    EXPECT_FALSE(isChatLine("[1](Bob)::up::", "Bob", "::up::"));
    // A nickname with parentheses is compared as part of the whole line.
    EXPECT_TRUE(isChatLine("(a)b)c", "a)b", "c"));
    // Nickname "a)b" with text "b)c" would need the line "(a)b)b)c", so the shared middle part is
    // not enough.
    EXPECT_FALSE(isChatLine("(a)b)c", "a)b", "b)c"));
    EXPECT_EQ(stampedChatLine("01:02:03", "Wisket", "::up::"), "[01:02:03](Wisket)::up::");
}

} // namespace
} // namespace shell
