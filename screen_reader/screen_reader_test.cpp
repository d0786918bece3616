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
        logFrom_ = desktop->orca().text().size();
    }

    void TearDown() override
    {
        if (program_.pid > 0)
            desktop->stop(program_.pid);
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

    void play(char const* path, std::vector<std::string> const& arguments = {})
    {
        program_ = desktop->start(path, arguments,
            {"QT_QPA_PLATFORM=xcb", "QT_ACCESSIBILITY=1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
                "QT_LOGGING_RULES=practice.lines.debug=true"});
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
            10s);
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
            10s);
        return moved;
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
        ASSERT_TRUE(desktop->run({"xdotool", "keydown", "alt"}, 10s));
        desktop->orca().waitForQuiet(60ms, 5s);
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
            10s);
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
        return waitForPosted([&](std::string const& line) { return line == wanted; }, after, 5s);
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
        desktop->stop(program_.pid);
        program_.pid = -1;

        EXPECT_EQ(lines.front().line, banner_);
        Micros const slowest = expectSpokenInOrder(lines, played);
        expectFocusStayed(typing, played, window);
        std::cout << window << ": " << lines.size() << " lines spoken in order, the slowest " << slowest
                  << " ms after it was posted\n";
    }

    static inline Desktop* desktop = nullptr;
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
    std::size_t count = waitForPosted(isWisket, 0, 5s);
    ASSERT_GT(count, 0U);
    enter("::up::");
    count = waitForLine("(NickName)::up::", count);
    ASSERT_GT(count, 0U);
    enter("::catches::");
    count = waitForLine("------ NO CATCH ------", count);
    ASSERT_GT(count, 0U);
    count = waitForPosted(isWisket, count, 5s);
    count = waitForPosted(isWisket, count, 5s);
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
    enter("shoots left goal");
    // The keeper looks two periods of "3.5 sec" after the approach woke it, finds
    // the shot still the last line and blocks it; its line and the verdict come in
    // one event. A trainee who types at the pace Orca echoes may take a few
    // seconds for the shot, so the play has no line that races the keeper.
    std::string const blocked = "------- NO SCORE - BLOCKED-------";
    count = waitForPosted([&](std::string const& line) { return line == blocked; }, count, 15s);
    ASSERT_EQ(count, 5U);

    endAndCheck(count, *typing, "Script Rom");
}

TEST_F(ScreenReaderTest, OrbhuntsTranscriptReadBackKeepsItsPlaceWhileLinesComeAndTheOldestGo)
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
    // The transcript is full, and the trimmer takes its oldest line at each new one.
    auto const any = [](std::string const&) { return true; };
    ASSERT_GT(waitForPosted(any, 17, 30s), 0U);

    mark = log().size();
    click(window, kOldestLine);
    std::optional<Focus> const first = waitForMove("[list item |", mark);
    ASSERT_TRUE(first);
    std::size_t const posted = postedLines(program_.output->text()).size();
    ASSERT_GT(waitForPosted(any, posted + 2, 10s), 0U);

    mark = log().size();
    ASSERT_TRUE(desktop->run({"xdotool", "key", "Down"}, 10s));
    std::optional<Focus> const second = waitForMove("[list item |", mark);
    ASSERT_TRUE(second);
    std::string const read = log().substr(first->offset);
    // The line read stayed, and Down went to the line posted after it.
    EXPECT_EQ(read.find("[DEAD]"), std::string::npos);
    // The list is named once, as the reader comes to it, and never again while it
    // reads.
    std::size_t const named = read.find("SPEECH OUTPUT: 'List with");
    EXPECT_NE(named, std::string::npos);
    EXPECT_EQ(read.find("SPEECH OUTPUT: 'List with", named + 1), std::string::npos);
    std::vector<Posted> const lines = postedLines(program_.output->text());
    auto const item = [](std::string const& line) { return "[list item | " + line + "]"; };
    bool const consecutive = std::adjacent_find(lines.begin(), lines.end(), [&](Posted const& a, Posted const& b) {
        return item(a.line) == first->object && item(b.line) == second->object;
    }) != lines.end();
    EXPECT_TRUE(consecutive) << first->object << " then " << second->object;
}

TEST_F(ScreenReaderTest, OrbhuntsStreakIsSpokenAfterThreeFollows)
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
        count = waitForPosted(isWisket, count, 10s);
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
    count = waitForPosted(isWisket, count, 10s);
    ASSERT_GT(count, 0U);
    std::vector<Posted> lines = postedLines(program_.output->text());
    ASSERT_TRUE(waitForSaid(
        [&](std::string const& text) { return isSpokenLine(text, lines[count - 1].line); }, streak->offset, 30s));
    EXPECT_FALSE(waitForSaid(isStreak, streak->offset + 1, 0s));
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
}

TEST_F(ScreenReaderTest, ScorebookReadByKeyboardSpeaksABestLeavesItsTablesAndSpeaksTheStatus)
{
#ifndef SCOREBOOK
    GTEST_SKIP() << "scorebook is not built";
#else
    record::testing::TempFolder folder;
    std::filesystem::path const file = folder / "record.sqlite3";
    {
        std::int64_t const now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        record::Store store = record::Store::open(file, practice::drills());
        record::Session const session = store.beginSession("orbhunt", now - 3'600'000);
        store.append(session, record::testing::follow(now - 3'500'000, 400));
        store.append(session, record::testing::follow(now - 3'400'000, 650));
    }
    play(SCOREBOOK, {"--record", file.string()});
    // The desktop has no window manager to give a new window the focus, as a
    // player's has: the test gives it.
    std::string window;
    ASSERT_TRUE(
        desktop->orca().waitFor([&](std::string_view) { return !(window = windowNamed("^Scorebook$")).empty(); }, 30s));
    ASSERT_TRUE(desktop->run({"xdotool", "windowfocus", "--sync", window}, 10s));
    // The window opens on the first drill's page, with the focus on its tab.
    ASSERT_TRUE(waitForFocus("[page tab list |", 0));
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

    // Tab leaves the session table for the table of the latest attempts, and leaves
    // that too.
    mark = log().size();
    press("Tab");
    ASSERT_TRUE(waitForMove("[table | This session beside the usual]", mark));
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
