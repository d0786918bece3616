// Plays orbhunt and pellmark under Orca on a desktop of their own, on the real
// clock, and reads back what Orca spoke: every line the program posts is spoken
// once, in the order posted, while the focus stays in the input line where the
// trainee types. How soon Orca speaks a line is its own speed on the machine as
// much as the program's, so the test only reports it, and `./practice bench`
// measures it against its goal; the program hands each line over in the event
// that posts it, which the announcer's own test checks. Beyond the lines, what
// changes state is heard too: orbhunt's streak, a channel's connection lost and
// regained, and scorebook as a player reads it by keyboard. The sessions share one
// desktop, and each waits on what Orca writes, never on the clock.

#include "desktop.h"
#include "drill_list.h"
#include "orbhunt_layout.h"
#include "orca_log.h"
#include "store.h"
#include "testing/irc_server.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>

namespace screenreader {

using namespace std::chrono_literals;
namespace {

constexpr char const* kInputLine = "[text | Input line]";

class ScreenReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { desktop = new Desktop; }
    static void TearDownTestSuite()
    {
        delete desktop;
        desktop = nullptr;
    }

    void SetUp() override
    {
        if (!desktop->unavailable().empty())
            GTEST_SKIP() << desktop->unavailable();
        ASSERT_EQ(desktop->failure(), "");
        // Each session has an Orca of its own, as a player turns Orca on and then
        // starts the program: one that heard an earlier program may take this one
        // for it.
        if (orcaHeardAProgram) {
            ASSERT_TRUE(desktop->restartOrca()) << desktop->failure();
        }
        orcaHeardAProgram = true;
        logFrom_ = desktop->orca().text().size();
    }

    void TearDown() override
    {
        stopProgram();
        // Qt found the accessible tree whole wherever Orca looked.
        if (program_.output) {
            EXPECT_THAT(program_.output->text(), ::testing::Not(::testing::HasSubstr("QAccessible")));
        }
        if (!HasFailure() || !program_.output)
            return;
        std::string const name =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".orca.log";
        std::ofstream(name) << log();
        std::cout << "What Orca spoke (all its debug output is in " << name << "):\n"
                  << spokenSoFar() << "Lines posted:\n"
                  << program_.output->text();
    }

    void play(char const* path, std::vector<std::string> const& arguments = {},
        std::vector<std::string> const& environment = {})
    {
        std::vector<std::string> all{"QT_QPA_PLATFORM=xcb", "QT_ACCESSIBILITY=1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
            "QT_LOGGING_RULES=practice.lines.debug=true"};
        all.insert(all.end(), environment.begin(), environment.end());
        program_ = desktop->start(path, arguments, all);
    }

    void stopProgram()
    {
        if (program_.pid > 0)
            desktop->stop(program_.pid);
        program_.pid = -1;
    }

    // Orca's debug output since the test began.
    std::string log() const { return desktop->orca().text().substr(logFrom_); }

    std::string spokenSoFar() const
    {
        std::string said;
        for (Spoken const& spoken : spokenIn(log()))
            said += "  " + spoken.text + "\n";
        return said;
    }

    // Waits until the program has posted a line for which `wanted` holds, after
    // the first `after` lines; returns how many it had posted then, or 0.
    std::size_t waitForPosted(
        std::function<bool(std::string const&)> const& wanted, std::size_t after, std::chrono::milliseconds timeout)
    {
        std::size_t count = 0;
        program_.output->waitFor(
            [&](std::string_view trace) {
                std::vector<Posted> const lines = postedLines(trace);
                for (std::size_t i = after; i < lines.size(); ++i)
                    if (wanted(lines[i].line)) {
                        count = i + 1;
                        return true;
                    }
                return false;
            },
            timeout);
        return count;
    }

    // Waits until Orca's locus of focus is on an object whose name begins with
    // `object` after the offset `from` of its debug output; returns where it was,
    // or nothing.
    std::optional<std::size_t> waitForFocus(std::string const& object, std::size_t from)
    {
        std::optional<std::size_t> at;
        desktop->orca().waitFor(
            [&](std::string_view all) {
                std::size_t const start = logFrom_ + from;
                for (Focus const& focus : focusesIn(all.substr(std::min(start, all.size()))))
                    if (focus.object.starts_with(object)) {
                        at = from + focus.offset;
                        return true;
                    }
                return false;
            },
            30s);
        return at;
    }

    // Waits until Orca's locus of focus moves to an object whose name begins with
    // `object` after the offset `from`; where it went, offset from the test's start.
    std::optional<Focus> waitForMove(std::string const& object, std::size_t from)
    {
        std::optional<Focus> moved;
        desktop->orca().waitFor(
            [&](std::string_view all) {
                std::size_t const start = std::min(logFrom_ + from, all.size());
                for (Focus const& focus : focusMovesIn(all.substr(start)))
                    if (focus.object.starts_with(object)) {
                        moved = Focus{focus.object, from + focus.offset};
                        return true;
                    }
                return false;
            },
            30s);
        return moved;
    }

    // Waits until Orca's locus of focus moves, after the offset `from`, to an object
    // for which `wanted` holds: Orca may still be handling moves from before.
    std::optional<Focus> waitForMoveTo(std::function<bool(Focus const&)> const& wanted, std::size_t from)
    {
        std::optional<Focus> moved;
        desktop->orca().waitFor(
            [&](std::string_view all) {
                std::size_t const start = std::min(logFrom_ + from, all.size());
                for (Focus const& focus : focusMovesIn(all.substr(start)))
                    if (wanted(focus)) {
                        moved = Focus{focus.object, from + focus.offset};
                        return true;
                    }
                return false;
            },
            30s);
        return moved;
    }
    // Waits until Orca's locus of focus moves, after the offset `from`, to the list
    // item of a line posted from the `first`th to the `last`th, as it stands then.
    std::optional<Focus> waitForItem(std::size_t from, std::function<std::size_t()> const& first,
        std::function<std::size_t()> const& last, std::string const& why)
    {
        std::optional<Focus> const at =
            waitForMoveTo([&](Focus const& focus) { return isItemOf(focus, first(), last()); }, from);
        if (!at) {
            std::vector<Focus> const moves = focusMovesIn(log().substr(from));
            ADD_FAILURE() << why << ": Orca's focus came to " << (moves.empty() ? "nothing" : moves.back().object);
        }
        return at;
    }

    // Whether `spoken` is one of `lines`.
    static bool isLine(Spoken const& spoken, std::vector<Posted> const& lines)
    {
        return std::any_of(
            lines.begin(), lines.end(), [&](Posted const& posted) { return isSpokenLine(spoken.text, posted.line); });
    }

    // Waits until Orca speaks `text`.
    bool waitForSpeech(std::string const& text, std::chrono::milliseconds timeout)
    {
        std::string const said = "SPEECH OUTPUT: '" + text + "'";
        return desktop->orca().waitFor(
            [&](std::string_view all) { return all.find(said, logFrom_) != std::string_view::npos; }, timeout);
    }

    // Waits until Orca, after the offset `from` of its debug output since the test
    // began, speaks a text for which `wanted` holds; what it spoke, with its offset
    // from the test's start, or nothing.
    std::optional<Spoken> waitForSaid(
        std::function<bool(std::string const&)> const& wanted, std::size_t from, std::chrono::milliseconds timeout)
    {
        std::optional<Spoken> said;
        desktop->orca().waitFor(
            [&](std::string_view all) {
                std::size_t const start = std::min(logFrom_ + from, all.size());
                // Only whole lines: a speech is written in one.
                std::size_t const end = all.rfind('\n');
                if (end == std::string_view::npos || end < start)
                    return false;
                for (Spoken const& spoken : spokenIn(all.substr(start, end + 1 - start)))
                    if (wanted(spoken.text)) {
                        said = spoken;
                        said->offset += from;
                        return true;
                    }
                return false;
            },
            timeout);
        return said;
    }
    std::optional<Spoken> waitForSaidStarting(std::string const& start, std::size_t from)
    {
        return waitForSaid([&](std::string const& text) { return text.starts_with(start); }, from, 30s);
    }
    std::optional<Spoken> waitForSaidHolding(
        std::string const& part, std::size_t from, std::chrono::milliseconds timeout)
    {
        return waitForSaid(
            [&](std::string const& text) { return text.find(part) != std::string::npos; }, from, timeout);
    }

    // Presses `keys` as xdotool names them, such as "Tab".
    void press(std::string const& keys) { ASSERT_TRUE(desktop->run({"xdotool", "key", keys}, 10s)); }
    // Presses `key` with Alt held, as a player does: the key once Orca has heard the
    // Alt. Qt holds each key back until Orca has seen it, but not a shortcut's key,
    // so a key that came at once would overtake the Alt, and the Alt alone would
    // then open the menu bar.
    void pressWithAlt(std::string const& key)
    {
        std::size_t const from = desktop->orca().text().size();
        ASSERT_TRUE(desktop->run({"xdotool", "keydown", "alt"}, 10s));
        ASSERT_TRUE(desktop->waitForHandled("KEY_PRESSED_EVENT: 'Alt_L'", from, 30s));
        ASSERT_TRUE(desktop->run({"xdotool", "key", key}, 10s));
        ASSERT_TRUE(desktop->run({"xdotool", "keyup", "alt"}, 10s));
    }

    // Types `line` at once and then Enter, as a trainee who types without waiting to
    // hear each key: a wisket line must be followed before the next one comes.
    void enterAtOnce(std::string const& line)
    {
        ASSERT_TRUE(desktop->run({"xdotool", "type", "--delay", "0", "--", line}, 10s));
        press("Return");
    }

    // Waits until Orca has spoken each of `lines`, counting lines spoken twice.
    bool waitUntilSpoken(std::vector<Posted> const& lines)
    {
        std::size_t scanned = logFrom_;
        std::size_t count = 0;
        return desktop->orca().waitFor(
            [&](std::string_view all) {
                // Only whole lines, each once.
                std::size_t const end = all.rfind('\n');
                if (end == std::string_view::npos || end < scanned)
                    return false;
                for (Spoken const& spoken : spokenIn(all.substr(scanned, end + 1 - scanned)))
                    if (isLine(spoken, lines))
                        ++count;
                scanned = end + 1;
                return count >= lines.size();
            },
            30s);
    }

    std::size_t postedCount() const { return postedLines(program_.output->text()).size(); }
    // The lines posted from the `from`th to before the `to`th.
    std::vector<Posted> posted(std::size_t from, std::size_t to) const
    {
        std::vector<Posted> lines = postedLines(program_.output->text());
        to = std::min(to, lines.size());
        return {lines.begin() + static_cast<long>(std::min(from, to)), lines.begin() + static_cast<long>(to)};
    }

    // Where each of `lines` was spoken after the offset `from`, in order, each after
    // it was posted; as many as were.
    std::vector<Spoken> spokenInOrder(std::vector<Posted> const& lines, std::size_t from) const
    {
        std::vector<Spoken> found;
        std::vector<Spoken> const said = spokenIn(log().substr(std::min(from, log().size())));
        auto next = said.begin();
        for (Posted const& line : lines) {
            next = std::find_if(next, said.end(), [&](Spoken const& spoken) {
                return isSpokenLine(spoken.text, line.line) && elapsed(line.at, spoken.at) >= -1000;
            });
            if (next == said.end())
                break;
            found.push_back(*next++);
        }
        return found;
    }
    bool waitUntilSpokenSince(std::vector<Posted> const& lines, std::size_t from)
    {
        return desktop->orca().waitFor(
            [&](std::string_view) { return spokenInOrder(lines, from).size() == lines.size(); }, 30s);
    }
    // Once each of `lines` has been spoken, how long after it was posted the slowest
    // was, in ms; -1 when one was never spoken.
    Micros slowestSpoken(std::vector<Posted> const& lines)
    {
        if (!waitUntilSpokenSince(lines, 0))
            return -1;
        std::vector<Spoken> const said = spokenInOrder(lines, 0);
        Micros slowest = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            slowest = std::max(slowest, elapsed(lines[i].at, said[i].at));
        return slowest / 1000;
    }
    // After the offset `from`, the lines Orca spoke as they came are `lines`, each
    // once and in order, but for lines posted before the first of them still coming.
    // Returns how long after it was posted the slowest was, in ms.
    Micros expectSpokenOnceInOrderSince(std::vector<Posted> const& lines, std::size_t from)
    {
        std::vector<Posted> const all = postedLines(program_.output->text());
        std::vector<Spoken> said;
        for (Spoken const& spoken : announcedIn(log().substr(std::min(from, log().size()))))
            if (isLine(spoken, all))
                said.push_back(spoken);
        auto first = std::find_if(said.begin(), said.end(),
            [&](Spoken const& spoken) { return elapsed(lines.front().at, spoken.at) >= -1000; });
        EXPECT_LE(first - said.begin(), 3) << "lines from before still spoken";
        Micros slowest = 0;
        for (std::size_t i = 0; i < lines.size(); ++i, ++first) {
            if (first == said.end()) {
                ADD_FAILURE() << lines[i].line << " was not spoken";
                break;
            }
            EXPECT_TRUE(isSpokenLine(first->text, lines[i].line)) << first->text << " for " << lines[i].line;
            slowest = std::max(slowest, elapsed(lines[i].at, first->at));
        }
        return slowest / 1000;
    }

    // Whether Orca's focus is on the list item of a line posted from the `from`th to
    // the `to`th.
    bool isItemOf(Focus const& focus, std::size_t from, std::size_t to) const
    {
        std::vector<Posted> const lines = posted(from, to + 1);
        return std::any_of(lines.begin(), lines.end(), [&](Posted const& line) { return isItem(focus, line); });
    }
    static bool isItem(Focus const& focus, Posted const& line)
    {
        return focus.object == "[list item | " + line.line + "]";
    }
    // The last posted line whose list item has Orca's focus.
    std::size_t itemIndex(Focus const& focus) const
    {
        std::vector<Posted> const lines = postedLines(program_.output->text());
        for (std::size_t i = lines.size(); i-- > 0;)
            if (isItem(focus, lines[i]))
                return i;
        return 0;
    }
    // What Orca says of a list as it comes to it: how many items it holds, such as
    // "List with 17 items" (Orca 43) or "Transcript List with 17 items" (Orca 48).
    static bool isListCount(std::string const& text) { return listCount(text) > 0; }
    static std::size_t listCount(std::string const& text)
    {
        for (char const* start : {"List with ", "list with "})
            if (std::size_t const at = text.find(start); at != std::string::npos)
                return static_cast<std::size_t>(std::atoi(text.c_str() + at + std::string_view(start).size()));
        return 0;
    }

    std::string windowNamed(char const* pattern)
    {
        std::optional<std::string> const found =
            desktop->run({"xdotool", "search", "--onlyvisible", "--name", pattern}, 10s);
        return found ? found->substr(0, found->find('\n')) : std::string();
    }

    void click(std::string const& window, Spot spot)
    {
        ASSERT_TRUE(desktop->run(
            {"xdotool", "mousemove", "--window", window, std::to_string(spot.x), std::to_string(spot.y), "click", "1"},
            10s));
    }

    // Types `line` as the trainee does, then Enter.
    void enter(std::string const& line) { ASSERT_TRUE(desktop->typeAsHeard(line)); }

    // Every one of `lines` was spoken once, in the order posted, and after it was
    // posted. Returns how long after it the slowest but the banner was, in ms.
    Micros expectSpokenInOrder(std::vector<Posted> const& lines, std::size_t playedUntil)
    {
        std::vector<Spoken> said;
        for (Spoken const& spoken : spokenIn(log().substr(0, playedUntil)))
            if (isLine(spoken, lines))
                said.push_back(spoken);
        EXPECT_GE(said.size(), lines.size());
        Micros slowest = 0;
        for (std::size_t i = 0; i < std::min(said.size(), lines.size()); ++i) {
            EXPECT_TRUE(isSpokenLine(said[i].text, lines[i].line)) << said[i].text << " for " << lines[i].line;
            if (i == 0)
                continue;
            Micros const delay = elapsed(lines[i].at, said[i].at);
            // The two clocks are the same but stamp to different precisions.
            EXPECT_GE(delay, -1000) << lines[i].line;
            slowest = std::max(slowest, delay);
        }
        return slowest / 1000;
    }

    // From the offset `from` on, Orca's locus of focus never left the input line
    // and every key went to `window`.
    void expectFocusStayed(std::size_t from, std::size_t playedUntil, std::string const& window)
    {
        std::string const all = log();
        std::string_view const played = std::string_view(all).substr(from, playedUntil - from);
        for (Focus const& focus : focusesIn(played))
            EXPECT_EQ(focus.object, kInputLine);
        std::vector<std::string> const windows = keyWindowsIn(played);
        EXPECT_FALSE(windows.empty());
        for (std::string const& seen : windows)
            EXPECT_THAT(seen, ::testing::EndsWith("| " + window + "]"));
        // Presenting a line never stopped what Orca was saying, such as the echo of
        // the trainee's keys.
        EXPECT_EQ(interruptionsByLines(all), 0);
        // Orca spoke through speech-dispatcher.
        EXPECT_NE(all.find("SPEECH DISPATCHER: Speaking"), std::string::npos);
    }

    void expectBannerAfterFocus(std::string const& banner)
    {
        std::string const all = log();
        std::optional<std::size_t> const focused = waitForFocus(kInputLine, 0);
        std::size_t const spoken = all.find("SPEECH OUTPUT: '" + banner + "'");
        ASSERT_TRUE(focused);
        ASSERT_NE(spoken, std::string::npos);
        EXPECT_GT(spoken, *focused);
    }

    // Starts the program and waits until Orca has read its banner, which comes
    // after Orca has said where the focus is.
    void open(char const* path, std::string const& banner)
    {
        play(path);
        ASSERT_TRUE(waitForSpeech(banner, 30s));
        expectBannerAfterFocus(banner);
        banner_ = banner;
    }

    std::size_t waitForLine(std::string const& wanted, std::size_t after)
    {
        return waitForPosted([&](std::string const& line) { return line == wanted; }, after, 20s);
    }

    // Ends the play after the first `count` lines posted: once Orca has spoken them
    // all, stops the program and checks what Orca spoke and where the focus was
    // from the offset `typing` on.
    void endAndCheck(std::size_t count, std::size_t typing, std::string const& window)
    {
        std::vector<Posted> lines = postedLines(program_.output->text());
        ASSERT_GE(lines.size(), count);
        lines.resize(count);
        ASSERT_TRUE(waitUntilSpoken(lines));
        // What Orca says while the program closes is no part of the play.
        std::size_t const played = log().size();
        stopProgram();

        EXPECT_EQ(lines.front().line, banner_);
        Micros const slowest = expectSpokenInOrder(lines, played);
        expectFocusStayed(typing, played, window);
        std::cout << window << ": " << lines.size() << " lines spoken in order, the slowest " << slowest
                  << " ms after it was posted\n";
    }

    static inline Desktop* desktop = nullptr;
    static inline bool orcaHeardAProgram = false;
    Desktop::Program program_;

private:
    std::size_t logFrom_ = 0;
    std::string banner_;
};

TEST_F(ScreenReaderTest, OrbhuntAtHalfASecondSpeaksEveryMoveAndVerdictAsItComes)
{
    open(ORBHUNT, "------ Welcome To Orbhunt Created By Qorvane -------");
    std::string const window = windowNamed("^Orbhunt$");
    ASSERT_FALSE(window.empty());

    // The trainee picks "0.5 sec", starts the wisket and goes back to the input line.
    std::size_t mark = log().size();
    click(window, kHalfSecond);
    ASSERT_TRUE(waitForFocus("[radio button | 0.5 sec]", mark));
    mark = log().size();
    click(window, kStartWisket);
    ASSERT_TRUE(waitForFocus("[push button |", mark));
    mark = log().size();
    click(window, kOrbhuntInput);
    std::optional<std::size_t> const typing = waitForFocus(kInputLine, mark);
    ASSERT_TRUE(typing);

    auto const isWisket = [](std::string const& line) { return line.starts_with("(Wisket)"); };
    std::size_t count = waitForPosted(isWisket, 0, 20s);
    ASSERT_GT(count, 0U);
    enter("::up::");
    count = waitForLine("(NickName)::up::", count);
    ASSERT_GT(count, 0U);
    enter("::catches::");
    count = waitForLine("------ NO CATCH ------", count);
    ASSERT_GT(count, 0U);
    count = waitForPosted(isWisket, count, 20s);
    count = waitForPosted(isWisket, count, 20s);
    ASSERT_GT(count, 0U);

    endAndCheck(count, *typing, "Orbhunt");
}

TEST_F(ScreenReaderTest, PellmarkSpeaksTheLinesOfItsScriptRomWindowWhereTheTraineeTypes)
{
    // The Script Rom window opens with the focus, and its input line has it.
    open(PELLMARK, "---- Welcome To Pellmark Created By Qorvane -------");
    std::optional<std::size_t> const typing = waitForFocus(kInputLine, 0);
    ASSERT_TRUE(typing);

    enter("approaches left goal");
    std::size_t count = waitForLine("(NickName)approaches left goal", 0);
    ASSERT_GT(count, 0U);
    // Typed at once: the keeper looks two periods of "3.5 sec" after the approach
    // woke it, on the program's own clock, and typing key by key at the pace Orca
    // echoes can take that long on a loaded machine. It finds the shot still the
    // last line and blocks it; its line and the verdict come in one event, so the
    // play has no line that races the keeper.
    enterAtOnce("shoots left goal");
    std::string const blocked = "------- NO SCORE - BLOCKED-------";
    count = waitForPosted([&](std::string const& line) { return line == blocked; }, count, 15s);
    ASSERT_EQ(count, 5U);

    endAndCheck(count, *typing, "Script Rom");
}

// The trainee reads the transcript back for half a minute while the wisket moves at
// "0.5 sec" and the oldest lines go, then Tabs back to the input line: every line
// posted from then on is spoken once, in order, as soon as lines are while listening,
// and the keys go to the input line.
TEST_F(ScreenReaderTest, OrbhuntsTranscriptReadForHalfAMinuteThenLeftLosesNoLine)
{
    open(ORBHUNT, "------ Welcome To Orbhunt Created By Qorvane -------");
    std::string const window = windowNamed("^Orbhunt$");
    ASSERT_FALSE(window.empty());
    std::size_t mark = log().size();
    click(window, kHalfSecond);
    ASSERT_TRUE(waitForFocus("[radio button | 0.5 sec]", mark));
    mark = log().size();
    click(window, kStartWisket);
    ASSERT_TRUE(waitForFocus("[push button |", mark));
    mark = log().size();
    click(window, kOrbhuntInput);
    ASSERT_TRUE(waitForFocus(kInputLine, mark));

    // How soon lines are spoken here while the trainee listens.
    auto const isWisket = [](std::string const& line) { return line.starts_with("(Wisket)"); };
    std::size_t listened = 0;
    for (int i = 0; i < 4; ++i)
        ASSERT_GT(listened = waitForPosted(isWisket, listened, 20s), 0U);
    Micros const usual = slowestSpoken(posted(1, listened));
    ASSERT_GE(usual, 0) << "lines heard while listening were not all spoken";

    // Into the transcript from the input line: Orca names the list with the lines it
    // holds, and the newest of them, where the reader stands.
    mark = log().size();
    std::size_t const held = postedCount();
    press("shift+Tab");
    auto const now = [this] { return postedCount() - 1; };
    std::optional<Focus> at = waitForItem(
        mark, [&] { return held - 1; }, now, "entering by Shift+Tab");
    ASSERT_TRUE(at);
    std::optional<Spoken> const named = waitForSaid(isListCount, mark, 30s);
    ASSERT_TRUE(named) << "Orca never said how many lines the transcript holds";
    std::size_t const count = listCount(named->text);
    EXPECT_TRUE(count >= std::min<std::size_t>(held, 17) && count <= std::min<std::size_t>(held + 1, 17))
        << named->text << " with " << held << " lines posted";

    // Up reads back, line by line.
    std::size_t reading = itemIndex(*at);
    for (int i = 0; i < 3; ++i) {
        mark = log().size();
        press("Up");
        --reading;
        ASSERT_TRUE(waitForItem(
            mark, [&] { return reading; }, [&] { return reading; }, "Up"));
    }

    // Reading on for half a minute while lines come and the oldest go, the reader
    // carried along with the oldest line. End and Home then go to the newest and the
    // oldest line kept.
    ASSERT_GT(waitForPosted(isWisket, held + 60, 60s), 0U);
    for (auto const& [key, fromEnd] : {std::pair{"End", 1U}, std::pair{"Home", 17U}}) {
        mark = log().size();
        std::size_t const before = postedCount();
        press(key);
        ASSERT_TRUE(waitForItem(
            mark, [&] { return before - fromEnd; }, [&] { return postedCount() - fromEnd; }, key));
    }

    // Back to the input line.
    mark = log().size();
    std::size_t const left = postedCount();
    press("Tab");
    ASSERT_TRUE(waitForMove(kInputLine, mark));
    std::size_t const heard = waitForPosted(isWisket, left + 8, 30s);
    ASSERT_GT(heard, 0U);
    std::vector<Posted> const after = posted(left, heard);
    ASSERT_TRUE(waitUntilSpokenSince(after, mark));
    Micros const slowest = expectSpokenOnceInOrderSince(after, mark);
    std::cout << after.size() << " lines after the Tab spoken in order, the slowest " << slowest
              << " ms after it was posted; while listening before, " << usual << " ms\n";
    EXPECT_LE(slowest, usual + 1000);
    // The keys go where the focus is.
    enterAtOnce("::up::");
    EXPECT_GT(waitForLine("(NickName)::up::", heard), 0U);

    // Coming back, Orca counts the seventeen lines kept.
    mark = log().size();
    press("shift+Tab");
    ASSERT_TRUE(waitForMove("[list item |", mark));
    std::optional<Spoken> const again = waitForSaid(isListCount, mark, 30s);
    ASSERT_TRUE(again);
    EXPECT_EQ(listCount(again->text), 17U) << again->text;
}

TEST_F(ScreenReaderTest, OrbhuntsStreakIsSpokenAfterThreeFollowsAndReadAsTheStatusBar)
{
    open(ORBHUNT, "------ Welcome To Orbhunt Created By Qorvane -------");
    std::string const window = windowNamed("^Orbhunt$");
    ASSERT_FALSE(window.empty());
    // The slowest wisket leaves the most time to answer it.
    std::size_t mark = log().size();
    click(window, kTwoAndAHalfSeconds);
    ASSERT_TRUE(waitForFocus("[radio button | 2.5 sec]", mark));
    mark = log().size();
    click(window, kStartWisket);
    ASSERT_TRUE(waitForFocus("[push button |", mark));
    mark = log().size();
    click(window, kOrbhuntInput);
    ASSERT_TRUE(waitForFocus(kInputLine, mark));

    // The trainee follows each wisket line as it comes, until three in a row have
    // been followed; an answer that came after the next wisket line starts the
    // streak again.
    auto const isWisket = [](std::string const& line) { return line.starts_with("(Wisket)"); };
    std::size_t count = 0;
    int followed = 0;
    for (int tries = 0; followed < 3 && tries < 20; ++tries) {
        count = waitForPosted(isWisket, count, 20s);
        ASSERT_GT(count, 0U);
        std::string const move = postedLines(program_.output->text())[count - 1].line.substr(8);
        enterAtOnce(move);
        std::size_t const answered = waitForLine("(NickName)" + move, count);
        ASSERT_GT(answered, 0U);
        followed = answered == count + 1 ? followed + 1 : 0;
        count = answered;
    }
    ASSERT_EQ(followed, 3);
    auto const isStreak = [](std::string const& text) { return isSpokenLine(text, "streak 3"); };
    std::optional<Spoken> const streak = waitForSaid(isStreak, 0, 30s);
    ASSERT_TRUE(streak) << "streak 3 was never spoken";
    std::cout << "Orca said: " << streak->text << "\n";
    // Once: not again while the next line comes.
    count = waitForPosted(isWisket, count, 20s);
    ASSERT_GT(count, 0U);
    std::vector<Posted> lines = postedLines(program_.output->text());
    ASSERT_TRUE(waitForSaid(
        [&](std::string const& text) { return isSpokenLine(text, lines[count - 1].line); }, streak->offset, 30s));
    EXPECT_FALSE(waitForSaid(isStreak, streak->offset + 1, 0s));

    // The trainee asks for it: Orca's command to read the status bar, Orca+KP_Enter
    // twice, reads the streak from the window.
    mark = log().size();
    ASSERT_TRUE(desktop->run({"xdotool", "key", "Insert+KP_Enter", "Insert+KP_Enter"}, 10s));
    std::optional<Spoken> const asked = waitForSaidStarting("streak ", mark);
    ASSERT_TRUE(asked) << "the status bar's command found no streak";
    std::vector<Spoken> const announced = announcedIn(log());
    EXPECT_TRUE(std::none_of(announced.begin(), announced.end(), [&](Spoken const& spoken) {
        return spoken.offset == asked->offset;
    })) << "the streak was heard as it changed, not as the status bar";
    std::cout << "Orca read the status bar: " << asked->text << "\n";
}

TEST_F(ScreenReaderTest, AChannelsLostAndRegainedConnectionIsSpoken)
{
    if (!net::testing::IrcServer::available())
        GTEST_SKIP() << "this test needs ngircd, which ./practice installs";
    net::testing::IrcServer server;
    ASSERT_TRUE(server.start()) << server.error();
    play(ORBHUNT, {"--channel", server.url("#practice")});
    std::optional<Spoken> const joined = waitForSaidHolding(": joined as Wisket", 0, 60s);
    ASSERT_TRUE(joined);

    server.stop();
    std::optional<Spoken> const lost = waitForSaidHolding(": connection lost", joined->offset + 1, 60s);
    ASSERT_TRUE(lost);
    ASSERT_TRUE(server.start()) << server.error();
    std::optional<Spoken> const back = waitForSaidHolding(": joined as Wisket", lost->offset + 1, 90s);
    ASSERT_TRUE(back);
    std::cout << "Orca said: " << lost->text << "\n  then: " << back->text << "\n";
    // Nothing of the tries between: connecting, logging in, joining.
    std::vector<std::string> told;
    std::string const all = log();
    std::size_t const end = all.find('\n', back->offset);
    for (Spoken const& spoken : spokenIn(std::string_view(all).substr(joined->offset + 1, end - joined->offset)))
        if (spoken.text.find("#practice on ") != std::string::npos)
            told.push_back(spoken.text);
    EXPECT_THAT(told, ::testing::ElementsAre(lost->text, back->text));
}

TEST_F(ScreenReaderTest, ScorebookReadByKeyboardSpeaksABestLeavesItsTablesAndSpeaksTheStatus)
{
#ifndef SCOREBOOK
    GTEST_SKIP() << "scorebook is not built";
#else
    // The player's own record, whose recording scorebook may turn off; a record named
    // with --record is only read.
    record::testing::TempFolder folder;
    std::filesystem::create_directories(folder / "practice-suite");
    std::filesystem::path const file = folder / "practice-suite" / "record.sqlite3";
    {
        std::int64_t const now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        record::Store store = record::Store::open(file, practice::drills());
        record::Session const session = store.beginSession("orbhunt", now - 3'600'000);
        store.append(session, record::testing::follow(now - 3'500'000, 400));
        store.append(session, record::testing::follow(now - 3'400'000, 650));
        // A trainee who keeps answering ::loop the loop:: with another move.
        for (int i = 0; i < 12; ++i) {
            shell::Attempt missed = record::testing::follow(now - 3'300'000 + i * 1000, 900, false);
            missed.move = "::loop the loop::";
            store.append(session, missed);
        }
    }
    play(SCOREBOOK, {}, {"XDG_DATA_HOME=" + folder.path().string()});
    // The desktop has no window manager to give a new window the focus, as a
    // player's has: the test gives it.
    std::string window;
    ASSERT_TRUE(
        desktop->orca().waitFor([&](std::string_view) { return !(window = windowNamed("^Scorebook$")).empty(); }, 30s));
    ASSERT_TRUE(desktop->run({"xdotool", "windowfocus", "--sync", window}, 10s));
    // The window opens on the first drill's page, with the focus on its tab: Orca 43
    // stands on the list of tabs, Orca 48 on the tab itself.
    ASSERT_TRUE(waitForFocus("[page tab", 0));
    std::size_t mark = log().size();
    pressWithAlt("4");
    ASSERT_TRUE(waitForSaidStarting("orbhunt", mark));

    // Tab goes from the tab to the chart and on to the first best, read with its
    // value.
    mark = log().size();
    press("Tab");
    ASSERT_TRUE(waitForMove("[filler | Chart of follows per day]", mark));
    mark = log().size();
    press("Tab");
    ASSERT_TRUE(waitForMove("[label | Fastest follow, 400 ms, on ", mark));
    // Read once: the caption beside the value is not read before its name.
    std::optional<Spoken> const best = waitForSaidStarting("Fastest follow, 400 ms, on ", mark);
    ASSERT_TRUE(best);
    std::cout << "Orca said: " << best->text << "\n";
    mark = log().size();
    press("Tab");
    ASSERT_TRUE(waitForMove("[label | Longest catch streak, ", mark));

    // Tab leaves the session table for the coach's advice, read whole, and goes on
    // through the table of each move to the table of the latest attempts, and leaves
    // that too.
    mark = log().size();
    press("Tab");
    ASSERT_TRUE(waitForMove("[table | This session beside the usual]", mark));
    mark = log().size();
    press("Tab");
    std::string const advice = "Coach of NickName, over the latest 14 follows. Weakest moves: ::loop the loop:: (0 "
                               "of 12 followed, mostly wrong). Pace: 2.5 sec";
    // Orca 48 names a long label by its first 27 characters and its length.
    ASSERT_TRUE(waitForMove("[label | Coach of NickName, over the", mark));
    std::optional<Spoken> const coached = waitForSaidStarting(advice, mark);
    ASSERT_TRUE(coached);
    std::cout << "Orca said: " << coached->text << "\n";
    mark = log().size();
    press("Tab");
    ASSERT_TRUE(waitForMove("[table | Moves]", mark));
    mark = log().size();
    press("Tab");
    ASSERT_TRUE(waitForMove("[table | Latest attempts]", mark));
    mark = log().size();
    press("Tab");
    std::optional<Focus> const out = waitForMove("[", mark);
    ASSERT_TRUE(out);
    EXPECT_THAT(out->object, ::testing::Not(::testing::StartsWith("[table")));
    // On round to the weeks shown, read with the choice.
    std::optional<Spoken> const weeks = waitForSaidHolding("Show: the last 12 weeks", mark, 30s);
    ASSERT_TRUE(weeks);
    std::cout << "Orca said: " << weeks->text << "\n";

    // Record > Record attempts in every drill turns recording off, and the status
    // that says so is spoken.
    mark = log().size();
    pressWithAlt("r");
    ASSERT_TRUE(waitForSaidStarting("Record attempts in every drill", mark));
    mark = log().size();
    press("Return");
    std::optional<Spoken> const status = waitForSaidStarting("Recording is off: you turned it off", mark);
    ASSERT_TRUE(status);
    std::cout << "Orca said: " << status->text << "\n";
#endif
}

} // namespace
} // namespace screenreader
