/*
 * Checks that a companion window shows its fixed lists, hands Enter and its button to the owner's
 * callbacks, and comes back with an empty input box.
 */
#include "companion_window.h"
#include "testing/session.h"

#include <gmock/gmock.h>

namespace shell {
namespace {

using ::testing::ElementsAre;

TEST(CompanionWindowTest, HandsEnterAndSendToItsOwnerAndOpensAnewEmpty)
{
    testing::Session session;
    CompanionWindow window(session.app);
    std::vector<std::string> handed;
    window.onEnter = [&] { handed.push_back("enter " + window.Text3.text()); };
    window.onSend = [&] { handed.push_back("send " + window.Text3.text()); };
    window.show();

    EXPECT_EQ(window.look().caption, "Script Rom");
    EXPECT_THAT(
        window.List1.items(), ElementsAre("#qqpractice", "#jjpractice", "#vvpractice", "#hhpractice", "#urk-field"));
    EXPECT_THAT(window.List2.items(), ElementsAre("chaser", "beater", "keeper"));

    testing::enter(window.Text3, "hi");
    // Entering the line leaves "hi" in the box, because neither callback clears it, so the click
    // hands over the same text again.
    window.Command1.click();
    EXPECT_THAT(handed, ElementsAre("enter hi", "send hi"));

    // The disabled boxes take nothing.
    testing::type(window.Text1, "x");
    EXPECT_EQ(window.Text1.text(), "");

    window.close();
    window.show();
    EXPECT_EQ(window.Text3.text(), "");
}

} // namespace
} // namespace shell
