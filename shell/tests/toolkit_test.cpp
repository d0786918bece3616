/*
 * Exercises the toolkit's controls and windows on one small window, acting on them partly as code
 * does (setters) and partly as a user does (clicks, keys). Every test gets a fresh session and a
 * window that is already shown, since clicks and keys need an open one. Handlers set in a test
 * write down what reached them, and the test compares that with the state the controls report
 * afterwards.
 */
#include "testing/session.h"
#include "toolkit.h"

#include <gmock/gmock.h>

namespace shell {
namespace {

using ::testing::ElementsAre;

struct Host final : Window {
    explicit Host(Application& application) : Window(application, "Form1", {}) {}

    // The frame has to be declared ahead of the option buttons inside it, as members are built in
    // order and those two take it as their container. Option3 takes the window instead, which puts
    // it in another group.
    Frame frame{*this, "Frame1", {}, "Frame"};
    OptionButton inFrameA{frame, "Option1", {}, "a"};
    OptionButton inFrameB{frame, "Option2", {}, "b"};
    OptionButton onWindow{*this, "Option3", {}, "c"};
    CheckBox check{*this, "Check1", {}, "Check1"};
    Button button{*this, "Command1", {}, "Go"};
    TextBox box{*this, "Text1", {}};
    TextBox disabled{*this, "Text2", {}, {}, {.enabled = false}};
    ListBox list{*this, "List1", {}, {"first", "second"}};

    // The window calls its load and unload steps through the virtual overrides below, so these
    // count real loads and unloads, not calls of show() or close().
    int loads = 0;
    int unloads = 0;

private:
    void formLoad() override { ++loads; }
    void formUnload() override { ++unloads; }
};

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override { window.show(); }

    // The session stands before the window because the window keeps a reference to its
    // application: it must be built later and destroyed earlier.
    testing::Session session;
    Host window{session.app};
    std::vector<std::string> events;
};

TEST_F(ToolkitTest, ChangesByCodeRaiseNoEventsAndTheUsersActionsDo)
{
    window.check.onClick = [&] { events.push_back("check " + std::to_string(window.check.value())); };
    window.inFrameA.onClick = [&] { events.push_back("option"); };
    window.box.onKeyPress = [&](int code) { events.push_back("key " + std::to_string(code)); };

    window.check.setValue(1);
    window.inFrameA.setValue(true);
    window.box.setText("typed by code");
    EXPECT_TRUE(events.empty());

    // The code above has set the check to 1, so the user's click turns it to 0, and the handler
    // already reads the new value.
    window.check.click();
    window.inFrameA.click();
    window.box.pressKey('x');
    window.box.pressKey(kEnterKey);
    EXPECT_THAT(events, ElementsAre("check 0", "option", "key 120", "key 13"));
}

TEST_F(ToolkitTest, OptionButtonsAreExclusiveWithinTheirContainerOnly)
{
    window.inFrameA.setValue(true);
    window.onWindow.setValue(true);
    window.inFrameB.click();
    EXPECT_FALSE(window.inFrameA.value());
    EXPECT_TRUE(window.inFrameB.value());
    EXPECT_TRUE(window.onWindow.value());
}

TEST_F(ToolkitTest, ADisabledBoxTakesNoInput)
{
    int keys = 0;
    window.disabled.onKeyPress = [&](int) { ++keys; };
    // Typing goes through both pressKey() and edit(), so the box has to refuse each of them: one
    // alone would still leave a key counted or a text changed.
    testing::enter(window.disabled, "abc");
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(window.disabled.text(), "");
}

TEST_F(ToolkitTest, TypingPressesAKeyPerCharacterBeforeItTakesEffect)
{
    std::vector<std::string> seen;
    window.box.onKeyPress = [&](int code) { seen.push_back(std::to_string(code) + ":" + window.box.text()); };
    // Each entry pairs a key's code with the text before that key: at 235 the box still holds
    // "Zo". The last letter is a single key press although it takes two bytes in UTF-8.
    testing::type(window.box, "Zoë");
    EXPECT_THAT(seen, ElementsAre("90:", "111:Z", "235:Zo"));
    EXPECT_EQ(window.box.text(), "Zoë");
}

// A reader of the list stays among its lines as they go.
TEST_F(ToolkitTest, ARemovedChosenRowPassesTheChoiceToItsNeighbour)
{
    struct Case {
        int chosen;
        int removed;
        int after;
    };
    // A removal at or before the chosen row moves the choice up by one, but not above row 0 while
    // lines remain. With 2 chosen and 1 removed, "c" stays chosen at row 1; with 0 chosen and
    // removed, "b" takes over at row 0.
    for (Case const c : {Case{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {2, 2, 1}, {1, 0, 0}, {0, 2, 0}}) {
        ListBox list(window, "List2", {}, {"a", "b", "c"});
        list.setCurrentRow(c.chosen);
        list.removeItem(c.removed);
        EXPECT_EQ(list.currentRow(), c.after) << c.chosen << " " << c.removed;
    }
    ListBox single(window, "List3", {}, {"a"});
    single.setCurrentRow(0);
    single.removeItem(0);
    EXPECT_EQ(single.currentRow(), -1);
}

TEST_F(ToolkitTest, ListReadsPastEitherEndAsEmpty)
{
    // The list holds two lines, so -1 and 2 are the nearest indexes outside it.
    EXPECT_EQ(window.list.item(-1), "");
    EXPECT_EQ(window.list.item(2), "");
    window.list.removeItem(0);
    EXPECT_THAT(window.list.items(), ElementsAre("second"));
}

TEST_F(ToolkitTest, ShowingAnOpenWindowDoesNotLoadItAgainAndClosingTheLastEndsTheProgram)
{
    int quits = 0;
    session.app.onQuit = [&] { ++quits; };
    window.show();
    EXPECT_EQ(window.loads, 1);
    window.close();
    // The second close finds the window closed and does nothing, so neither the unload step nor
    // onQuit runs twice.
    window.close();
    EXPECT_EQ(window.unloads, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(session.app.hasEnded());
}

TEST_F(ToolkitTest, AClosedWindowTakesNoClicks)
{
    int clicks = 0;
    window.button.onClick = [&] { ++clicks; };
    window.close();
    window.button.click();
    EXPECT_EQ(clicks, 0);
}

} // namespace
} // namespace shell
