// A channel's host on the manual clock, with the channel played by the test: who
// asks what, and which reply the channel hears; and a drill played through it.

#include "catch_description.h"
#include "drill_list.h"
#include "drillmaster.h"
#include "keeper_description.h"
#include "places.h"
#include "reading.h"
#include "store.h"
#include "testing/fake_channel.h"
#include "testing/session.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

#include <array>
#include <span>
#include <string>
#include <vector>

namespace host {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Drives a host by hand: a test puts a line into the fake channel, moves the manual clock, and
// reads what the channel was given. Replies land in `channel.chatted`, private words in
// `channel.told`, and `channel.said` holds the drill's lines mixed with the replies, which is why
// drillLines() has to sort them apart.
class DrillmasterTest : public ::testing::Test {
protected:
    // What `nick` saying `line` makes the host say, at chat priority, a few seconds
    // after the last line, as members who take turns ask.
    std::vector<std::string> ask(std::string const& nick, std::string const& line)
    {
        // 2.5 s is longer than the 2 s in which the limiter refills one answer, so a conversation
        // held through ask() never runs into the flood limit. It also counts as real time for the
        // drill and for the trainee's silence; use askAtOnce() where that would matter.
        session.clock.advance(2500);
        return askAtOnce(nick, line);
    }
    // Says the line without moving the clock, for floods and for moments where 2.5 s would let a
    // timer fire or the drill speak.
    std::vector<std::string> askAtOnce(std::string const& nick, std::string const& line)
    {
        // Cleared first so that the result holds just what this line caused, not replies left over
        // from a rename, a timer or a direct arrive().
        channel.chatted.clear();
        channel.arrive(nick, line);
        // Remembered for drillLines(), which tells a drill's line from a reply by its text. A line
        // sent with `channel.arrive` directly skips this, so a reply to it would pass for a drill
        // line.
        allReplies.insert(allReplies.end(), channel.chatted.begin(), channel.chatted.end());
        return channel.chatted;
    }

    // The drill's own lines said since the last look, at drill priority.
    std::vector<std::string> drillLines()
    {
        // Takes what was said from `looked` on and drops whatever equals a reply noted by
        // askAtOnce(). The match is by text over the whole test, so a drill line worded exactly
        // like an earlier reply would be dropped too.
        std::vector<std::string> lines;
        for (std::size_t i = looked; i < channel.said.size(); ++i)
            if (std::find(allReplies.begin(), allReplies.end(), channel.said[i]) == allReplies.end())
                lines.push_back(channel.said[i]);
        // Moves the mark to the end, so a second call with nothing new gives an empty list. Some
        // tests call drillLines() and ignore the result just to skip what was said so far.
        looked = channel.said.size();
        return lines;
    }

    // The order of these members matters: the channel is built on the session's scheduler and the
    // host on both, and they are destroyed in the reverse order.
    shell::testing::Session session;
    chat::testing::FakeChannel channel{session.app.scheduler(), "#practice", "Practice"};
    // Given no configuration, no recorder and no reader: the prefix is `!`, anyone may command,
    // and the drill is the host's own default, vorlash. Tests that need orbhunt choose it first.
    Drillmaster host{session.app, channel, practice::drills(), {.network = "irc.example.org:6697"}};
    std::size_t looked = 0;
    std::vector<std::string> allReplies;
};

// One row of a conversation table: who says what, and the single reply expected.
struct Exchange {
    std::string nick;
    std::string line;
    // The one reply, or empty for none.
    std::string reply;
};

// Plays one conversation through a single host, so the rows depend on those above them: Bob and
// Carol can be numbers 1 and 2 in the queue just because Alice took the turn earlier. Moving or
// removing a row changes what later ones should hear.
TEST_F(DrillmasterTest, CommandsGetOneShortReplyAndTheQueueTakesTurns)
{
    // Worth noting in the rows: names of drills and nicknames match in any case, but replies
    // repeat the asker's own spelling (`alice`, `BOB`). `!delay 1.5` finds the option captioned
    // `1.5 sec`, and Carol may set it though she is merely queued.
    Exchange const exchanges[] = {
        {"Alice", "hello all", ""},
        {"Alice", "!nosuch", "No such command; !help lists them."},
        {"Alice", "!train now", "Usage: !train"},
        {"Alice", "!help delay",
            "!delay CAPTION, NUMBER or auto: the drill's pace, such as !delay 0.5 sec or !delay 2; auto follows the "
            "trainee"},
        {"Alice", "!help nosuch", "No such command; !help lists them."},
        {"Alice", "!drill nosuch", "No such drill; !drills lists them."},
        {"Alice", "!drill ORBHUNT", "The drill is orbhunt now."},
        {"Alice", "!start", "Nobody trains; !train first."},
        {"Bob", "!done", "Bob, you are not training."},
        {"Alice", "!train", "Alice trains at orbhunt now."},
        {"alice", "!train", "alice, you are training already."},
        {"Bob", "!train", "Bob, you are number 1 in the queue."},
        {"Carol", "!train", "Carol, you are number 2 in the queue."},
        {"BOB", "!train", "BOB, you are in the queue already."},
        {"Alice", "!delay 9 sec", "No such delay; orbhunt has 0.5 sec, 1 sec, 1.5 sec, 2 sec, 2.5 sec."},
        {"Carol", "!delay 1.5", "Delay: 1.5 sec."},
        {"Alice", "!status", "Drill: orbhunt at 1.5 sec; trainee: Alice; queue: Bob, Carol."},
        {"Alice", "!stop", "It is stopped already."},
        {"Alice", "!reset", "orbhunt has no reset."},
        {"Carol", "!done", "Carol has left the queue."},
        {"Alice", "!done", "Alice is done; Bob trains now."},
        {"Bob", "!done", "Bob is done; nobody trains now."},
        // The drill waits for the next trainee as the channel left it.
        {"Bob", "!status", "Drill: orbhunt at 1.5 sec; trainee: nobody."},
        {"Bob", "!delay 1", "Nobody trains; !train first."},
    };
    for (Exchange const& exchange : exchanges) {
        // Names the row in a failure, since all rows share the same assertion lines.
        SCOPED_TRACE(exchange.nick + ": " + exchange.line);
        std::vector<std::string> const replies = ask(exchange.nick, exchange.line);
        if (exchange.reply.empty())
            EXPECT_THAT(replies, IsEmpty());
        else
            EXPECT_THAT(replies, ElementsAre(exchange.reply));
    }
    // Nobody trains, so the drill is let go in a while, and the quiet channel holds
    // no window and no timer.
    EXPECT_TRUE(host.window());
    // Bob's turn ended before the last two rows, so a full kLetGo from here is sure to reach the
    // moment the drill is let go.
    session.clock.advance(static_cast<int>(std::chrono::milliseconds(Drillmaster::kLetGo).count()));
    EXPECT_EQ(host.window(), nullptr);
    // No due time at all means that letting go of the window also took its timers with it; an idle
    // channel costs the scheduler nothing.
    EXPECT_EQ(session.clock.nextDueDelay(), std::nullopt);
    // The pace belonged to the window, so with the window gone the status no longer says `at 1.5
    // sec`, though the chosen drill is still orbhunt.
    EXPECT_THAT(ask("Bob", "!status"), ElementsAre("Drill: orbhunt; trainee: nobody."));
}

// Checks each rule against members of different rank. Ranks include one another upwards: an
// operator passes the rule for voiced members, but a voiced member fails the one for operators. A
// rule that names people goes by the name alone, so even an operator is refused there.
TEST_F(DrillmasterTest, OnlyThoseTheRuleNamesCommandAndOthersGetOneRefusal)
{
    // The host asks this hook for a member's rank; any nickname but Op and Voice is a plain
    // member.
    host.rankOf = [](std::string const& nick) {
        return nick == "Op"   ? irc::MemberRank::Operator
            : nick == "Voice" ? irc::MemberRank::Voiced
                              : irc::MemberRank::Member;
    };
    struct Case {
        Who who;
        std::string nick;
        std::string line;
        // The reply, or empty when the command is obeyed.
        std::string refusal;
    };
    // The second field lists names and counts for the Named kind; `captain` in the table shows
    // that names match in any case.
    Who const operators{Who::Kind::Operators, {}};
    Who const voiced{Who::Kind::Voiced, {}};
    Who const named{Who::Kind::Named, {"Captain"}};
    Case const cases[] = {
        {{}, "Plain", "!drill pellmark", ""},
        {operators, "Op", "!drill pellmark", ""},
        {operators, "Voice", "!drill pellmark", "Voice, only the channel's operators command the drill here."},
        {operators, "Plain", "!train", "Plain, only the channel's operators command the drill here."},
        {operators, "Plain", "!delay 1", "Plain, only the channel's operators command the drill here."},
        {voiced, "Voice", "!drill pellmark", ""},
        {voiced, "Op", "!drill pellmark", ""},
        {voiced, "Plain", "!start", "Plain, only voiced members and operators command the drill here."},
        {named, "captain", "!drill pellmark", ""},
        {named, "Op", "!time on", "Op, only those the host names command the drill here."},
        // What only tells is for everyone, and a malformed command is told as such.
        {operators, "Plain", "!status", "Drill: orbhunt; trainee: nobody."},
        {operators, "Plain", "!drills", "Drills:"},
        {operators, "Plain", "!help", "Commands:"},
        {operators, "Plain", "!nosuch", "No such command; !help lists them."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nick + ": " + c.line);
        ChannelConfig config;
        // A default configuration lets anyone command, which puts the drill back to orbhunt
        // whatever rule the previous row left. Without it, Op's `!drill orbhunt` would be refused
        // after a row with the `named` rule, and the checks below would start from the wrong
        // drill.
        host.configure(config);
        ask("Op", "!drill orbhunt");
        // The rule goes in after the drill is set, so it governs just the line under test.
        config.who = c.who;
        host.configure(config);
        std::vector<std::string> const replies = ask(c.nick, c.line);
        if (c.refusal.empty()) {
            // The three refusal texts share the word `only`, and the replies to the obeyed
            // commands lack it, so this tells the two apart without spelling out each reply.
            EXPECT_THAT(replies, Not(Contains(HasSubstr("only"))));
        } else {
            // Compared by its beginning, because the rows for `!drills` and `!help` give just the
            // first word of a longer list.
            EXPECT_THAT(replies, ElementsAre(StartsWith(c.refusal)));
            // A refused command must leave no trace: the drill is still the one set above and the
            // refused `!train` made nobody the trainee. The rows that merely tell something pass
            // through here as well.
            EXPECT_EQ(host.drill().program, "orbhunt");
            EXPECT_EQ(host.trainee(), "");
        }
    }
}

// Reloads one host's configuration step by step and checks what survives. A changed default drill
// replaces the current one when nobody trains; a drill being played stays as long as the new list
// allows it; a trainee keeps the turn even when their drill is taken away.
TEST_F(DrillmasterTest, AConfigurationSetsThePrefixTheDrillsAndTheDefaults)
{
    ChannelConfig config;
    config.prefix = '.';
    config.drills = {"orbhunt", "pellmark"};
    config.defaultDrill = "pellmark";
    // Nobody trains yet, so the new default becomes the current drill at once.
    host.configure(config);
    EXPECT_EQ(host.drill().program, "pellmark");
    // With the prefix set to `.`, a line that starts with `!` is plain chat and gets no answer,
    // not even that there is no such command.
    EXPECT_THAT(ask("Alice", "!status"), IsEmpty());
    // The listing need not follow the configuration: orbhunt comes first there and second here.
    EXPECT_THAT(ask("Alice", ".drills"), ElementsAre("Drills: pellmark (chaser) orbhunt (catch)"));
    // The program knows wardhold, but this channel's list leaves it out, and the answer is the
    // same as for a drill that does not exist.
    EXPECT_THAT(ask("Alice", ".drill wardhold"), ElementsAre("No such drill; .drills lists them."));
    EXPECT_THAT(ask("Alice", ".help delay"),
        ElementsAre(".delay CAPTION, NUMBER or auto: the drill's pace, such as .delay 0.5 sec or .delay 2; auto "
                    "follows the trainee"));
    ask("Alice", ".drill orbhunt");
    // A reload that keeps the default keeps the captain's choice.
    config.prefix = '!';
    // Just the prefix differs in this reload. The default is pellmark as before, so the orbhunt
    // chosen by command is not overridden.
    host.configure(config);
    EXPECT_EQ(host.drill().program, "orbhunt");

    config.drills = {"orbhunt"};
    config.defaultDrill = "orbhunt";
    // A default delay is given by its caption. It shows once a drill is made for a trainee, as the
    // status two lines on tells.
    config.defaultDelay = "2 sec";
    host.configure(config);
    ask("Alice", "!train");
    EXPECT_THAT(ask("Alice", "!status"), ElementsAre("Drill: orbhunt at 2 sec; trainee: Alice."));
    // The drill played goes on through a reload that still allows it, and one that
    // does not brings the default.
    shell::PracticeWindow const* const window = host.window();
    config.drills = {"orbhunt", "pellmark"};
    config.defaultDrill = "pellmark";
    // This reload changes the list, the default drill and the default delay together, and still
    // must not touch the window in play.
    config.defaultDelay.clear();
    host.configure(config);
    EXPECT_EQ(host.window(), window);
    EXPECT_EQ(host.drill().program, "orbhunt");
    // Now the drill in play is no longer allowed. The default takes its place, and Alice gets a
    // window of it without having to ask for the turn again.
    config.drills = {"pellmark"};
    host.configure(config);
    EXPECT_EQ(host.drill().program, "pellmark");
    EXPECT_EQ(host.trainee(), "Alice");
    EXPECT_TRUE(host.window());
}

// The window's nickname is the name the drill plays with and records under, so it has to follow
// the turn as it passes from Alice to Bob.
TEST_F(DrillmasterTest, TheNextInTheQueueIsTheDrillsNickName)
{
    ask("Alice", "!train");
    ask("Bob", "!train");
    ASSERT_TRUE(host.window());
    EXPECT_EQ(host.window()->nickname(), "Alice");
    ask("Alice", "!done");
    EXPECT_EQ(host.window()->nickname(), "Bob");
    // A new nickname keeps the turn.
    channel.rename("Bob", "Bobby");
    // The turn is held by a name, and the rename is what carries it over; otherwise Bobby's
    // `!done` would be answered as coming from someone who does not train.
    EXPECT_EQ(host.trainee(), "Bobby");
    EXPECT_THAT(ask("Bobby", "!done"), ElementsAre("Bobby is done; nobody trains now."));
}

// What happens in the channel, in order: a member says a line, leaves it or takes a
// new nickname, or time passes; and the one reply the channel hears, or none.
struct Step {
    enum class Kind { Say, Leave, Rename, Wait };
    Kind kind;
    std::string nick;
    // The line said, or the new nickname.
    std::string text;
    // Read for Wait steps alone. The rows are filled by position, so the others write `{}` here to
    // reach the reply.
    std::chrono::milliseconds wait{0};
    std::string reply;
};

constexpr auto kSay = Step::Kind::Say;
constexpr auto kLeave = Step::Kind::Leave;
constexpr auto kRename = Step::Kind::Rename;
constexpr auto kWait = Step::Kind::Wait;

// Adds a player for tables of steps, for tests where things happen in the channel besides someone
// speaking.
class DrillmasterTurnTest : public DrillmasterTest {
protected:
    // Runs the steps in order on the one host, and after each compares everything the channel was
    // told at chat priority with the one reply expected.
    void play(std::span<Step const> steps)
    {
        for (Step const& step : steps) {
            SCOPED_TRACE(step.nick + " " + step.text + " " + std::to_string(step.wait.count()));
            // Leaving, renaming and waiting do not go through ask(), which would clear the replies
            // itself; without this line they would be checked against the previous step's reply.
            channel.chatted.clear();
            switch (step.kind) {
            case kSay:
                // ask() moves the clock 2.5 s before the line is said, and the waits in the tables
                // have to allow for that.
                ask(step.nick, step.text);
                break;
            case kLeave:
                channel.leave(step.nick);
                break;
            case kRename:
                channel.rename(step.nick, step.text);
                break;
            case kWait:
                session.clock.advance(static_cast<int>(step.wait.count()));
                break;
            }
            if (step.reply.empty())
                EXPECT_THAT(channel.chatted, IsEmpty());
            else
                EXPECT_THAT(channel.chatted, ElementsAre(step.reply));
        }
    }

    // Five minutes, as the host's own message about a silent trainee says.
    static constexpr std::chrono::milliseconds kSilent = Drillmaster::kSilentTurn;
    // The smallest step of the clock, to check both sides of a limit: nothing at one millisecond
    // before it, the change exactly at it.
    static constexpr std::chrono::milliseconds kMs{1};
};

// Covers the ways a turn ends without `!done`, and shows that queue and turn are kept by nickname
// through renames.
TEST_F(DrillmasterTurnTest, TheTurnPassesOnWhenTheTraineeFallsSilentOrLeavesAndKeepsToANewNickname)
{
    // The waits add up to the millisecond. Alice's `well` comes 7.5 s before her time is up and
    // starts it anew. Then 297 000 ms of waiting, 2 500 ms before Bob's `!status`, and 499 ms make
    // 299 999 ms, with no change; the last 1 ms makes 300 000 and Bob gets the turn. Had Bob's
    // line counted for Alice, nothing would happen there.
    Step const steps[] = {
        {kSay, "Alice", "!drill orbhunt", {}, "The drill is orbhunt now."},
        {kSay, "Alice", "!train", {}, "Alice trains at orbhunt now."},
        {kSay, "Bob", "!train", {}, "Bob, you are number 1 in the queue."},
        {kSay, "Carol", "!train", {}, "Carol, you are number 2 in the queue."},
        {kSay, "Dave", "!train", {}, "Dave, you are number 3 in the queue."},
        // Any line of the trainee's keeps the turn theirs: a move, or chat the drill
        // takes in; others' lines do not.
        {kSay, "Alice", "::up::", {}, ""},
        {kWait, "", "", kSilent - std::chrono::seconds(10), ""},
        {kSay, "alice", "well", {}, ""},
        {kWait, "", "", kSilent - std::chrono::seconds(3), ""},
        {kSay, "Bob", "!status", {}, "Drill: orbhunt at 2 sec; trainee: Alice; queue: Bob, Carol, Dave."},
        {kWait, "", "", std::chrono::seconds(3) - kMs - std::chrono::milliseconds(2500), ""},
        {kWait, "", "", kMs, "Alice was silent for 5 minutes; Bob trains now."},
        // A new nickname keeps the turn and the place in the queue.
        {kRename, "Bob", "Bobby", {}, ""},
        {kRename, "Carol", "Caro", {}, ""},
        {kSay, "Bobby", "!status", {}, "Drill: orbhunt at 2 sec; trainee: Bobby; queue: Caro, Dave."},
        // One in the queue who leaves is taken out of it without a word.
        {kLeave, "Dave", "", {}, ""},
        {kLeave, "Alice", "", {}, ""},
        {kSay, "Bobby", "!status", {}, "Drill: orbhunt at 2 sec; trainee: Bobby; queue: Caro."},
        {kLeave, "BOBBY", "", {}, "BOBBY has left; Caro trains now."},
        {kSay, "Dave", "!train", {}, "Dave, you are number 1 in the queue."},
        {kSay, "Caro", "!done", {}, "Caro is done; Dave trains now."},
        // The trainee's silence counts from their turn's beginning.
        {kWait, "", "", kSilent - kMs, ""},
        {kWait, "", "", kMs, "Dave was silent for 5 minutes; nobody trains now."},
        {kWait, "", "", kSilent, ""},
        {kSay, "Dave", "!status", {}, "Drill: orbhunt; trainee: nobody."},
    };
    play(steps);
    // The last long wait passed with nobody training, so the drill was let go, and the final
    // `!status` named no pace either.
    EXPECT_EQ(host.window(), nullptr);
}

// Follows one window from a turn cut short, through the wait, to the next trainee, and then shows
// that choosing another drill ends the wait early.
TEST_F(DrillmasterTurnTest, TheDrillWaitsStoppedForTheNextTraineeAWhileAndIsThenLetGo)
{
    shell::MemoryRecorder recorded;
    // The recorder is a local of this test and dies before the fixture's session, so the last line
    // takes it out of the app again.
    session.app.setRecorder(&recorded);
    Step const steps[] = {
        {kSay, "Alice", "!drill orbhunt", {}, "The drill is orbhunt now."},
        {kSay, "Alice", "!train", {}, "Alice trains at orbhunt now."},
        {kSay, "Alice", "!delay 0.5", {}, "Delay: 0.5 sec."},
        {kSay, "Alice", "!start", {}, ""},
        {kLeave, "Alice", "", {}, "Alice has left; nobody trains now."},
    };
    // Alice leaves while the wisket is running, which is the case that matters: the host has to
    // stop it itself.
    play(steps);
    // The wisket stopped with the turn: nothing more of the drill's is said.
    shell::PracticeWindow const* const waiting = host.window();
    ASSERT_TRUE(waiting);
    // Skips the banner and the moves from Alice's turn, so that the check below sees just what is
    // said after she left.
    drillLines();
    channel.chatted.clear();
    // One millisecond short of letting go. At 0.5 sec a wisket still running would have spoken
    // many times by now. Bob then asks with askAtOnce(), because the 2.5 s of ask() would go past
    // the limit and the window would be gone.
    session.clock.advance(static_cast<int>(std::chrono::milliseconds(Drillmaster::kLetGo).count()) - 1);
    EXPECT_THAT(drillLines(), IsEmpty());
    EXPECT_THAT(channel.chatted, IsEmpty());
    // The next trainee takes up the same drill at the pace the channel set.
    EXPECT_THAT(askAtOnce("Bob", "!train"), ElementsAre("Bob trains at orbhunt now."));
    // The same address as before: Bob got the waiting window, and with it the 0.5 sec that Alice
    // set, though under his own nickname.
    EXPECT_EQ(host.window(), waiting);
    EXPECT_EQ(host.window()->nickname(), "Bob");
    EXPECT_THAT(ask("Bob", "!status"), ElementsAre("Drill: orbhunt at 0.5 sec; trainee: Bob."));
    ask("Bob", "!start");
    // A catch tried right after the start is enough to put an attempt in the record, which is all
    // that is needed to see whose name it carries.
    ask("Bob", "::catches::");
    ASSERT_FALSE(recorded.attempts.empty());
    EXPECT_EQ(recorded.attempts.back().nickname, "Bob");
    // A drill chosen while it waits is let go at once; the next one is made for whoever trains.
    EXPECT_THAT(ask("Bob", "!done"), ElementsAre("Bob is done; nobody trains now."));
    EXPECT_THAT(ask("Carol", "!drill pellmark"), ElementsAre("The drill is pellmark now."));
    EXPECT_EQ(host.window(), nullptr);
    // The timer that would have let the window go must be dropped together with the window.
    EXPECT_EQ(session.clock.nextDueDelay(), std::nullopt);
    session.app.setRecorder(nullptr);
}

// A connection with two channels: #practice, named first, and #team with a prefix
// of its own; Alice is in #practice alone, Bob in both, Mallory in neither.
class DrillmasterPrivateTest : public DrillmasterTest {
protected:
    DrillmasterPrivateTest()
    {
        // Set apart from the first channel in prefix and drill, so that an answer shows which of
        // the two hosts gave it.
        ChannelConfig config;
        config.prefix = '.';
        config.defaultDrill = "pellmark";
        team.configure(config);
        // Membership is asked through this hook, one for each host; it decides which channels a
        // person may ask about in private.
        host.isMember = [](std::string const& nick) { return nick == "Alice" || nick == "Bob"; };
        team.isMember = [](std::string const& nick) { return nick == "Bob"; };
    }

    // Sends one private line to the connection's hosts and gives the answers, marked with the
    // asker's name in the way the fake channel marks its private words. `action` is for a line
    // sent as an action rather than as speech.
    std::vector<std::string> askPrivately(std::string const& nick, std::string const& line, bool action = false)
    {
        session.clock.advance(2500);
        std::vector<std::string> answers;
        // Run inside the scheduler's dispatch, as a line that comes in from a connection would be.
        session.app.scheduler().dispatch([&] {
            Drillmaster::answerPrivately(
                hosts, {nick, line, action}, [&](std::string const& text) { answers.push_back(nick + " <- " + text); });
        });
        return answers;
    }

    chat::testing::FakeChannel teamChannel{session.app.scheduler(), "#team", "Practice"};
    // Has no options at all, and neither of the two hosts has a reader, hence the answer that no
    // record is kept.
    Drillmaster team{session.app, teamChannel, practice::drills()};
    // One limiter for the whole connection. It compares nicknames by the channel's own rule, and
    // does nothing until the hosts are told to use it.
    CommandLimiter limiter{
        session.clock, [this](std::string_view a, std::string_view b) { return channel.sameNick(a, b); }};
    // The order counts: a private command that names no channel goes to the first host here.
    Drillmaster* const hosts[2] = {&host, &team};
};

// The first part asks in private and checks the wording and that neither channel noticed; the
// second checks that private commands share one allowance with those said in the channels.
TEST_F(DrillmasterPrivateTest, ACommandInPrivateIsAnsweredPrivatelyForAChannelTheAskerIsIn)
{
    // The common tail for the hosts with `!`. Bob's row for #team is written out, since answers
    // use the prefix of the channel they are about.
    std::string const onlyHere = " itself; privately I answer !help, !drills, !status, !best, !stats, !top and !coach.";
    std::string const notForYou = "I answer privately only for a channel I host that you are in.";
    // A channel name matches in any case, and `!` works even for #team, whose own prefix is `.`.
    // For Alice, #team and #nosuch get the same answer, so she cannot learn which channels are
    // hosted. A blank line gets no answer, while other plain text is taken for an unknown command.
    Exchange const exchanges[] = {
        // The first channel unless the command names another; the prefix may be left out.
        {"Alice", "!status", "Alice <- Drill: vorlash; trainee: nobody."},
        {"Alice", "status", "Alice <- Drill: vorlash; trainee: nobody."},
        {"Bob", "!status #TEAM", "Bob <- Drill: pellmark; trainee: nobody."},
        {"Bob", ".help delay #team",
            "Bob <- .delay CAPTION, NUMBER or auto: the drill's pace, such as .delay 0.5 sec or .delay 2; auto follows "
            "the trainee"},
        {"Bob", "!best #team", "Bob <- No record is kept here."},
        // A channel the asker is not in, or none of the host's, is not told of.
        {"Alice", "!status #team", "Alice <- " + notForYou},
        {"Alice", "!stats #nosuch", "Alice <- " + notForYou},
        {"Mallory", "!help", "Mallory <- " + notForYou},
        {"Mallory", "!train #practice", "Mallory <- " + notForYou},
        // What changes a channel is said in the channel.
        {"Alice", "!train", "Alice <- !train is said in #practice" + onlyHere},
        {"Bob", "!drill orbhunt #team",
            "Bob <- .drill is said in #team itself; privately I answer .help, .drills, .status, .best, .stats, .top "
            "and .coach."},
        {"Alice", "!done", "Alice <- !done is said in #practice" + onlyHere},
        {"Alice", "hello there", "Alice <- No such command; !help lists them."},
        {"Alice", "!status please", "Alice <- Usage: !status"},
        {"Alice", "   ", ""},
    };
    for (Exchange const& exchange : exchanges) {
        SCOPED_TRACE(exchange.nick + ": " + exchange.line);
        std::vector<std::string> const answers = askPrivately(exchange.nick, exchange.line);
        if (exchange.reply.empty())
            EXPECT_THAT(answers, IsEmpty());
        else
            EXPECT_THAT(answers, ElementsAre(exchange.reply));
    }
    // The same word sent as an action is not a command, though without a prefix it would be one as
    // speech.
    EXPECT_THAT(askPrivately("Alice", "status", true), IsEmpty());
    // Nothing was said in either channel, and nobody trains.
    EXPECT_THAT(channel.said, IsEmpty());
    EXPECT_THAT(teamChannel.said, IsEmpty());
    // The private `!train` rows were turned down without giving anyone the turn.
    EXPECT_EQ(host.trainee(), "");
    // A private flood counts with the asker's commands in every channel of the
    // connection, and the word to slow down comes privately too.
    host.limitWith(limiter);
    team.limitWith(limiter);
    // Time for a full allowance: five answers at 2 s each.
    session.clock.advance(10'000);
    // Four commands in #practice and one in #team use up the five, all without moving the clock,
    // so the private one that follows is the sixth.
    for (int i = 0; i < CommandLimiter::kBurst - 1; ++i)
        askAtOnce("Bob", "!status");
    teamChannel.arrive("Bob", ".status");
    std::vector<std::string> answers;
    // Written out instead of calling askPrivately(), whose 2.5 s would refill an answer and let
    // the command through.
    session.app.scheduler().dispatch([&] {
        Drillmaster::answerPrivately(
            hosts, {"Bob", "!status", false}, [&](std::string const& text) { answers.push_back(text); });
    });
    EXPECT_THAT(answers, ElementsAre(StartsWith("Slow down, please")));
    // The word to slow down went by the same way as the answers, and not through the channel's own
    // private messages.
    EXPECT_THAT(channel.told, IsEmpty());
}

// A message's account has three states. Unset means that the server does not tell accounts, empty
// that it does and the person has none, and otherwise it is the account's name. Just the first
// lets the nickname stand for the person.
TEST_F(DrillmasterTest, WhereTheServerTellsAccountsTheNamedAreAccountsAndTheRecordKeepsThem)
{
    shell::MemoryRecorder recorded;
    session.app.setRecorder(&recorded);
    ChannelConfig config;
    config.who = {Who::Kind::Named, {"captain"}};
    host.configure(config);
    struct Case {
        chat::ChannelMessage message;
        bool obeyed;
    };
    using Account = std::optional<std::string>;
    // The rows also take turns in the drill they name, because being obeyed is seen by a change of
    // drill: from the default to pellmark in the third row, so the fourth must ask for orbhunt.
    Case const cases[] = {
        // A server that tells accounts: the account counts, not the nickname.
        {{"Captain", "!drill pellmark", false, Account("")}, false},
        {{"Captain", "!drill pellmark", false, Account("mallory")}, false},
        {{"Skipper", "!drill pellmark", false, Account("Captain")}, true},
        // One that tells none: the nickname, as the configuration says.
        {{"captain", "!drill orbhunt", false, std::nullopt}, true},
        {{"Skipper", "!drill pellmark", false, std::nullopt}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message.nick + " " + c.message.account.value_or("(unset)"));
        // A copy made before the line is said, to compare with the drill afterwards.
        std::string const before(host.drill().program);
        session.clock.advance(2500);
        channel.chatted.clear();
        channel.arrive(c.message);
        EXPECT_EQ(host.drill().program != before, c.obeyed);
        // Obeyed or refused, the command gets one reply; a refusal is not silent.
        EXPECT_EQ(channel.chatted.size(), 1u);
    }
    // Back to a rule that lets anyone command, for the part about the record.
    config.who = {};
    host.configure(config);
    ask("Alice", "!drill orbhunt");
    // Ally plays under account alice and Bob is known to have none, so his attempts go under his
    // nickname.
    channel.arrive({"Ally", "!train", false, Account("alice")});
    channel.arrive({"Bob", "!train", false, Account("")});
    // The drill knows the trainee by the nickname they play under; the record by the account.
    EXPECT_EQ(host.window()->nickname(), "Ally");
    // The tries to catch leave an attempt for each of the two. These lines are sent with nickname
    // and text alone; the account was given with `!train`.
    for (auto const& [nick, line] : std::initializer_list<std::pair<char const*, char const*>>{{"Ally", "!start"},
             {"Ally", "::catches::"}, {"Ally", "!done"}, {"Bob", "!start"}, {"Bob", "::catches::"}}) {
        session.clock.advance(2500);
        channel.arrive(nick, line);
    }
    // Keeps one name for each run of attempts by the same person, so the check does not depend on
    // how many attempts a turn left.
    std::vector<std::string> names;
    for (shell::Attempt const& attempt : recorded.attempts)
        if (names.empty() || names.back() != attempt.nickname)
            names.push_back(attempt.nickname);
    EXPECT_THAT(names, ElementsAre("alice", "Bob"));
    session.app.setRecorder(nullptr);
}

// The limit on floods must not hit someone who types quickly but honestly, at 1.5 s a command.
TEST_F(DrillmasterTest, ANewcomerTypingCommandsByHandGetsEveryAnswer)
{
    ask("Alice", "!drill orbhunt");
    // Lets the allowance fill up, so that the count starts from a full one.
    session.clock.advance(10'000);
    std::size_t answered = 0;
    // Seven commands take 9 s from first to last. Five answers at once and one more for each 2 s
    // make nine by then, so all seven are within the limit.
    for (std::string const line :
        {"!help", "!drills", "!status", "!drill orbhunt", "!train", "!delay 0.5", "!status"}) {
        SCOPED_TRACE(line);
        session.clock.advance(1500);
        answered += askAtOnce("Newcomer", line).size();
    }
    EXPECT_EQ(answered, 7u);
    EXPECT_THAT(channel.told, IsEmpty());
}

// A flood from one person, whatever nickname they take: five answers at once, then one
// every 2 s, and a word in private once for each run of ignored commands.
TEST_F(DrillmasterTest, APersonsFloodIsLimitedThroughNicknameChangesAndToldOnce)
{
    // One way in which two nicknames turn out to be the same person.
    struct Case {
        std::string name;
        // Who says each command: a nickname, and where the server says they are from.
        std::vector<chat::ChannelMessage> senders;
        // Whose rename the channel sees after each command, if any.
        bool renames = false;
    };
    using Account = std::optional<std::string>;
    std::string const place = "mallory@flood.example";
    // By place, the accounts are unknown and the user@host is the same. By account, the places
    // differ and the account matches in any case. In the last row nothing ties the names together
    // but the rename the channel sees.
    Case const cases[] = {
        {"by user@host", {{"Mallory", "", false, std::nullopt, place}, {"Mal2", "", false, std::nullopt, place}}},
        {"by account", {{"Mallory", "", false, Account("mal"), "a@one"}, {"Mal2", "", false, Account("MAL"), "b@two"}}},
        // Where the server names no place, the bucket follows the nickname.
        {"by nickname", {{"Mallory", "", false, std::nullopt, ""}, {"Mal2", "", false, std::nullopt, ""}}, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts afresh: a minute fills the allowance that the case before used up.
        session.clock.advance(60'000);
        channel.told.clear();
        // Sends the commands by turns from the two senders with no time between them, and counts
        // the answers.
        auto const flood = [&](int commands) {
            std::size_t answered = 0;
            for (int i = 0; i < commands; ++i) {
                chat::ChannelMessage message = c.senders[static_cast<std::size_t>(i) % c.senders.size()];
                message.text = "!status";
                channel.chatted.clear();
                channel.arrive(message);
                answered += channel.chatted.size();
                // The rename comes before the next sender speaks, so the new nickname inherits the
                // old one's allowance. The floods of 20 and 10 are even, which brings the name
                // back to the first sender, with whom the next flood begins.
                if (c.renames)
                    channel.rename(message.nick, c.senders[static_cast<std::size_t>(i + 1) % c.senders.size()].nick);
            }
            return answered;
        };
        // Five of the twenty are answered. The sixth, the first ignored, is at index 5, and 5 % 2
        // = 1 makes Mal2 the one who is told; the fourteen after it bring no further word.
        EXPECT_EQ(flood(20), std::size_t{CommandLimiter::kBurst});
        EXPECT_THAT(channel.told, ElementsAre(StartsWith("Mal2 <- Slow down, please: I answer five commands")));
        // Someone else is still answered.
        EXPECT_THAT(askAtOnce("Alice", "!status"), ::testing::SizeIs(1));
        // Each refill answers one more; the next run of ignored commands is told again.
        session.clock.advance(2000);
        // The 2 s gave back one answer. Answering it ended the first run of ignored commands, so
        // the nine after it are a new run and bring the second word.
        EXPECT_EQ(flood(10), 1u);
        EXPECT_EQ(channel.told.size(), 2u);
        session.clock.advance(10'000);
        // 10 s give back five answers, the full allowance, so none of these is ignored.
        EXPECT_EQ(flood(5), 5u);
    }
}

// Plays a whole game from banner to catch, with the test reading each move from the channel and
// sending it back as Alice's follow.
TEST_F(DrillmasterTest, TheTraineePlaysTheDrillAndItsLinesAreSaidAsTheTranscriptShowsThem)
{
    shell::MemoryRecorder recorded;
    session.app.setRecorder(&recorded);
    ask("Alice", "!drill orbhunt");
    ask("Alice", "!train");
    // The drill says its banner as it comes to the channel.
    EXPECT_THAT(drillLines(), ElementsAre("------ Welcome To Orbhunt Created By Qorvane -------"));
    ask("Alice", "!delay 0.5");
    ask("Alice", "!time off");
    // Another member's line enters the transcript as chat, not as a move.
    channel.arrive("Bob", "::up::");
    // The nickname in front marks the line as chat; a move by Alice herself would have counted.
    EXPECT_EQ(host.window()->transcript().items().back(), "(Bob)::up::");
    EXPECT_THAT(ask("Alice", "!start"), IsEmpty());
    // Asked at once, for in the 2.5 s of ask() a wisket at 0.5 sec would make moves that nobody
    // follows.
    EXPECT_THAT(askAtOnce("Alice", "!start"), ElementsAre("It runs already."));
    for (int follow = 0; follow < 3; ++follow) {
        std::vector<std::string> lines;
        // Moves the clock in tenths of a second until the drill speaks, so the answer comes soon
        // after the move. The bound of 100 steps, or 10 s, makes a silent drill fail the check
        // below rather than loop forever.
        for (int step = 0; step < 100 && lines.empty(); ++step) {
            session.clock.advance(100);
            lines = drillLines();
        }
        ASSERT_THAT(lines, ElementsAre(::testing::StartsWith("(Wisket)::")));
        // Cuts off the speaker: `(Wisket)::up::` becomes `::up::`, which Alice says as her follow.
        channel.arrive("Alice", lines[0].substr(std::string("(Wisket)").size()));
    }
    channel.arrive("Alice", "::catches::");
    // Three moves followed, and the catch holds; its lines reach the channel with no time passing.
    EXPECT_THAT(drillLines(), ElementsAre("------ CATCHES ------", "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------"));
    EXPECT_EQ(host.window()->transcript().items().back(), "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------");
    // Every attempt goes to the record with the trainee and where it was played.
    ASSERT_EQ(recorded.attempts.size(), 4u);
    for (shell::Attempt const& attempt : recorded.attempts) {
        // Network and channel are stamped by the host, from its options and from the channel it
        // sits in.
        EXPECT_EQ(attempt.nickname, "Alice");
        EXPECT_EQ(attempt.network, "irc.example.org:6697");
        EXPECT_EQ(attempt.channel, "#practice");
    }
    session.app.setRecorder(nullptr);
}

// Imitates a client that holds lines back, so that each answer arrives when the following move
// already stands. The host explains this to the trainee, but the explanation does not change the
// score.
TEST_F(DrillmasterTest, ATraineeWhoseFollowsComeAMoveLateIsToldOnceAndTheyStayMissed)
{
    shell::MemoryRecorder recorded;
    session.app.setRecorder(&recorded);
    ask("Alice", "!drill orbhunt");
    ask("Alice", "!train");
    ask("Alice", "!delay 0.5");
    ask("Alice", "!start");
    // Skips the banner and the like, since the loop expects a lone move each time.
    drillLines();
    // Each move is answered only once the next has come, as a client's flood queue
    // would send it.
    std::string previous;
    // Counts the late answers actually sent, not the moves, as some moves get none.
    int late = 0;
    while (late < 5) {
        std::vector<std::string> lines;
        for (int step = 0; step < 100 && lines.empty(); ++step) {
            session.clock.advance(100);
            lines = drillLines();
        }
        ASSERT_THAT(lines, ElementsAre(StartsWith("(Wisket)::")));
        std::string const move = lines[0].substr(std::string("(Wisket)").size());
        // The first move has nothing before it to answer. When the wisket repeats a move, the old
        // answer would be the right one for the new move and not late, so nothing is sent.
        if (!previous.empty() && previous != move) {
            channel.arrive("Alice", previous);
            ++late;
        }
        previous = move;
    }
    // Five late answers, one word about it.
    EXPECT_THAT(channel.told, ElementsAre(StartsWith("Alice <- Your lines reach the channel a whole move late")));
    std::size_t missed = 0;
    for (shell::Attempt const& attempt : recorded.attempts)
        missed += attempt.outcome == catchdrill::outcomes::kMissed ? 1u : 0u;
    EXPECT_EQ(missed, 5u);
    // Equal to the misses, so nothing else was recorded: the moves left without an answer added no
    // attempt.
    EXPECT_EQ(recorded.attempts.size(), 5u);
    session.app.setRecorder(nullptr);
}

// Goes through the real recorder and a database file instead of the recorder in memory. It builds
// its own session and channel, because the host has to be gone before the record is read.
TEST(DrillmasterRecordTest, EachDrillTheChannelHoldsIsASessionOfItsOwnInTheRecordWithItsPlace)
{
    record::testing::TempFolder folder;
    record::Places const places = record::Places::inside(folder.path());
    shell::testing::Session session;
    chat::testing::FakeChannel channel{session.app.scheduler(), "#practice", "Practice"};
    {
        // Host and recorder live in an inner block, the recorder declared first: the host, which
        // holds a pointer to it, is destroyed before it, and the database is opened for reading
        // after both are gone.
        record::ThreadedRecorder recorder(
            "drillhost", practice::drills(), {.database = places.database, .offNote = places.offNote});
        Drillmaster host{
            session.app, channel, practice::drills(), {.network = "127.0.0.1:6667", .recorder = &recorder}};
        for (std::string const nick : {"Alice", "Bob"}) {
            // The same short turn for both trainees; the early try to catch gives the record
            // something to keep.
            for (std::string const line : {"!drill orbhunt", "!train", "!start", "::catches::", "!done"}) {
                session.clock.advance(2500);
                channel.arrive(nick, line);
            }
        }
    }
    record::Store const store = record::Store::open(places.database, practice::drills());
    // The newest come first, so Bob, who trained second, is at the front and Alice at the back.
    std::vector<record::StoredAttempt> const stored = store.latest(std::nullopt, 100);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.front().attempt.nickname, "Bob");
    EXPECT_EQ(stored.back().attempt.nickname, "Alice");
    for (record::StoredAttempt const& each : stored) {
        SCOPED_TRACE(each.attempt.nickname + " " + std::string(each.attempt.kind.name));
        // Each trainee's turn is a drill of its own, and so a session.
        EXPECT_EQ(each.session == stored.front().session, each.attempt.nickname == "Bob");
        EXPECT_EQ(each.session.program, "orbhunt");
        EXPECT_EQ(each.attempt.network, "127.0.0.1:6667");
        EXPECT_EQ(each.attempt.channel, "#practice");
    }
}

// A drill whose pace is not chosen: its description names no delay option, and the
// commands of the delay say so rather than offer none.
TEST(DrillmasterNoDelayTest, ADrillWithoutDelayOptionsSaysItHasNone)
{
    // A copy of the real orbhunt description, so the drill still runs and differs just in its name
    // and its missing delays.
    shell::DrillDescription unpaced = catchdrill::description();
    unpaced.program = "unpaced";
    unpaced.controls.delays = {};
    // The host's whole list of drills, so this one is its default without being chosen. It holds a
    // pointer to the local above, and both outlive the host declared below.
    std::array<shell::DrillDescription const*, 1> const drills{&unpaced};
    shell::testing::Session session;
    chat::testing::FakeChannel channel{session.app.scheduler(), "#practice", "Practice"};
    Drillmaster host{session.app, channel, drills, {.network = "irc.example.org:6697"}};
    auto const ask = [&](std::string const& line) {
        session.clock.advance(2500);
        channel.chatted.clear();
        channel.arrive("Alice", line);
        return channel.chatted;
    };
    // Somebody has to train first, or `!delay` would be answered with `Nobody trains` before the
    // drill is looked at.
    ask("!train");
    EXPECT_THAT(ask("!delay 1"), ElementsAre("unpaced has no delay."));
    // With no delay to name, the status leaves out the `at ...` part even while somebody trains.
    EXPECT_THAT(ask("!status"), ElementsAre("Drill: unpaced; trainee: Alice."));
}

// A record of two trainees in the channel, with attempts in another channel and of
// another drill that the channel's figures must leave out or keep apart.
class DrillmasterStandingsTest : public DrillmasterTest {
protected:
    DrillmasterStandingsTest()
    {
        using namespace catchdrill::outcomes;
        // Makes a follow attempt with the given name, outcome, time and channel. The catch and the
        // save below start from it and change what differs.
        auto follow = [](std::string nick, shell::Outcome outcome, int reactionMs, std::string channelName) {
            return shell::Attempt{.kind = catchdrill::kFollow,
                .outcome = outcome,
                .reactionMs = reactionMs,
                .move = "::up::",
                .wallMs = 1000,
                .periodMs = 1000,
                .nickname = std::move(nick),
                .network = "irc.example.org:6697",
                .channel = std::move(channelName)};
        };
        // A catch has a streak and no reaction time, so the time copied from the follow is taken
        // out.
        shell::Attempt caught = follow("Alice", kCaught, 0, "#practice");
        caught.kind = catchdrill::kCatch;
        caught.reactionMs.reset();
        caught.streak = 4;
        // A save carries two times: the 800 ms are told as `ready` and the 300 ms as `block`.
        shell::Attempt save = follow("Alice", keeperdrill::outcomes::kBlocked, 800, "#practice");
        save.kind = keeperdrill::kSave;
        save.secondMs = 300;
        save.namedGoal = true;
        // Holds two traps for the bests: a miss at 300 ms and a follow at 50 ms in #other are both
        // faster than Alice's true best of 500 ms.
        store.appendAll(store.beginSession("orbhunt", 1),
            {follow("Alice", kFollowed, 700, "#practice"), follow("Alice", kFollowed, 500, "#practice"),
                follow("Alice", kMissed, 300, "#practice"), caught, follow("Alice", kFollowed, 50, "#other")});
        store.appendAll(store.beginSession("orbhunt", 2),
            {follow("Alice", kFollowed, 600, "#practice"), follow("Alice", kMissed, 200, "#practice")});
        // Carol's attempt is in #other alone, so in #practice she has no best and no place in the
        // top list.
        store.appendAll(store.beginSession("orbhunt", 3),
            {follow("Bob", kFollowed, 450, "#practice"), follow("Carol", kFollowed, 100, "#other")});
        store.appendAll(store.beginSession("wardhold", 4), {save});
    }

    // The folder comes first and the store's file lies in it; the reader refers to the store and
    // the host points to the reader. The constructor's body runs after all of these are made, so
    // it can fill the store.
    record::testing::TempFolder folder;
    record::Store store = record::Store::open(folder / "record.sqlite3", practice::drills());
    host::ImmediateReader reader{store};
    // A second channel of the same name beside the fixture's own, for a host that reads the
    // record. The inherited host still has none, and one test uses that.
    chat::testing::FakeChannel recorded{session.app.scheduler(), "#practice", "Practice"};
    Drillmaster recordedHost{
        session.app, recorded, practice::drills(), {.network = "irc.example.org:6697", .reader = &reader}};

    // The same as ask(), but for the channel whose host has the record.
    std::vector<std::string> askRecorded(std::string const& nick, std::string const& line)
    {
        session.clock.advance(2500);
        recorded.chatted.clear();
        recorded.arrive(nick, line);
        return recorded.chatted;
    }
};

TEST_F(DrillmasterStandingsTest, BestStatsAndTopTellTheChannelsOwnFigures)
{
    // The figures by hand: Alice's latest session has 600 ms followed and 200 ms missed, so 50%
    // and a median of 400 ms. The one before has 700, 500 and 300 ms with one miss, so 67% and 500
    // ms; misses count in the median but never as a best. A lone word after `!best` is taken as a
    // drill if it names one, as wardhold does, and otherwise as a nickname.
    Exchange const exchanges[] = {
        {"Alice", "!drill orbhunt", "The drill is orbhunt now."},
        {"Alice", "!best", "Alice at orbhunt: fastest follow 500 ms; longest catch streak 4."},
        {"Bob", "!best alice", "alice at orbhunt: fastest follow 500 ms; longest catch streak 4."},
        {"Alice", "!best Bob orbhunt", "Bob at orbhunt: fastest follow 450 ms."},
        {"Alice", "!best wardhold", "Alice at wardhold: fastest ready 800 ms; fastest block 300 ms."},
        {"Alice", "!best Carol", "Carol has no best at orbhunt here yet."},
        {"Alice", "!best Alice nosuch", "No such drill; !drills lists them."},
        {"Alice", "!best a b c", "Usage: !best [NICK] [DRILL]"},
        {"Alice", "!best $(x)", "Usage: !best [NICK] [DRILL]"},
        {"Alice", "!stats",
            "Alice at orbhunt, latest session: 2 follow attempts, 50% success, median 400 ms; before it: 3 follow "
            "attempts, 67% success, median 500 ms."},
        {"Alice", "!stats Bob",
            "Bob at orbhunt, latest session: 1 follow attempt, 100% success, median 450 ms; the first session here."},
        {"Alice", "!stats Dave", "Dave has not trained at orbhunt here yet."},
        {"Alice", "!stats Bob Alice", "Usage: !stats [NICK]"},
        {"Alice", "!top", "Fastest follow at orbhunt here: 1. Bob 450 ms, 2. Alice 500 ms."},
        {"Alice", "!top WARDHOLD", "Fastest ready at wardhold here: 1. Alice 800 ms."},
        {"Alice", "!top pellmark", "Nobody has a best at pellmark here yet."},
        {"Alice", "!top nosuch", "No such drill; !drills lists them."},
    };
    for (Exchange const& exchange : exchanges) {
        SCOPED_TRACE(exchange.nick + ": " + exchange.line);
        EXPECT_THAT(askRecorded(exchange.nick, exchange.line), ElementsAre(exchange.reply));
    }
    // A host that keeps no record says so.
    EXPECT_THAT(ask("Alice", "!best"), ElementsAre("No record is kept here."));
}

// The channel's reply and the web page are worked out through different calls, and must put equal
// times in the same order.
TEST_F(DrillmasterStandingsTest, TopAndTheTeamPageRankEqualBestsAlike)
{
    // Bob's 450 ms stands; Dave's equal best was set before it and is stored after it,
    // erin's was set at the same moment as Bob's and is stored after it.
    auto const follow = [](std::string nick, std::int64_t wallMs) {
        return shell::Attempt{.kind = catchdrill::kFollow,
            .outcome = catchdrill::outcomes::kFollowed,
            .reactionMs = 450,
            .wallMs = wallMs,
            .periodMs = 1000,
            .nickname = std::move(nick),
            .network = "irc.example.org:6697",
            .channel = "#practice"};
    };
    // At 450 ms three are level. Dave's was set at 500, before the others, so he leads; Bob and
    // erin both have 1000, and Bob's was stored first.
    store.appendAll(store.beginSession("orbhunt", 5), {follow("Dave", 500), follow("erin", 1000)});
    askRecorded("Alice", "!drill orbhunt");
    EXPECT_THAT(askRecorded("Alice", "!top"),
        ElementsAre("Fastest follow at orbhunt here: 1. Dave 450 ms, 2. Bob 450 ms, 3. erin 450 ms, 4. Alice 500 ms."));

    web::ChannelView const page =
        web::readChannel(store, {.network = "irc.example.org:6697", .channel = "#practice", .drill = "orbhunt"},
            {.nowMs = 2000}, practice::drills());
    auto const orbhunt = std::find_if(page.drills.begin(), page.drills.end(),
        [](web::DrillView const& drill) { return drill.drill->program == "orbhunt"; });
    // Checked before the iterator is used, for the page might not show the drill.
    ASSERT_NE(orbhunt, page.drills.end());
    ASSERT_FALSE(orbhunt->standings.empty());
    std::vector<std::string> shown;
    // Builds the same name and time as the reply gives, in the order of the page's rows.
    for (web::Standing const& row : orbhunt->standings.front().rows)
        shown.push_back(row.nickname + " " + std::to_string(row.value) + " ms");
    EXPECT_THAT(shown, ElementsAre("Dave 450 ms", "Bob 450 ms", "erin 450 ms", "Alice 500 ms"));
}

TEST_F(DrillmasterStandingsTest, WhereTheServerTellsAccountsTheFiguresAreTheAccounts)
{
    // Tells the account behind a nickname that somebody else asks about; an empty one means the
    // person is known to have none.
    recordedHost.accountOf = [](std::string const& nick) {
        return nick == "Ally" ? std::optional<std::string>("Alice") : std::optional<std::string>("");
    };
    askRecorded("Ally", "!drill orbhunt");
    std::string const best = "Alice at orbhunt: fastest follow 500 ms; longest catch streak 4.";
    recorded.chatted.clear();
    // Here the account comes with the asker's own message, and the best is told under Alice, not
    // Ally.
    recorded.arrive({"Ally", "!best", false, std::optional<std::string>("Alice")});
    EXPECT_THAT(recorded.chatted, ElementsAre(best));
    // Bob asks about a nickname, and the hook turns Ally into Alice before the record is read.
    EXPECT_THAT(askRecorded("Bob", "!best Ally"), ElementsAre(best));
    // With an empty account the figures fall back on the nickname.
    EXPECT_THAT(askRecorded("Bob", "!stats Bob"), ElementsAre(StartsWith("Bob at orbhunt, latest session")));
}

// Alice keeps answering ::loop the loop:: with another move, at 1 sec.
class DrillmasterCoachTest : public DrillmasterStandingsTest {
protected:
    DrillmasterCoachTest()
    {
        std::vector<shell::Attempt> attempts;
        // Thirty pairs, one miss and one follow, at 400 ms and one delay: enough for advice on
        // moves, which needs 10 at a move, and on pace, which needs 10 at a delay.
        for (int i = 0; i < 30; ++i)
            for (bool const loop : {true, false})
                attempts.push_back({.kind = catchdrill::kFollow,
                    .outcome = loop ? catchdrill::outcomes::kMissed : catchdrill::outcomes::kFollowed,
                    .reactionMs = 400,
                    .move = loop ? "::loop the loop::" : "::up::",
                    .wallMs = 2000,
                    .periodMs = 1000,
                    .nickname = "Alice",
                    .network = "irc.example.org:6697",
                    .channel = "#practice"});
        store.appendAll(store.beginSession("orbhunt", 5), attempts);
        // Chosen here so that every test starts at orbhunt, the drill these attempts belong to.
        askRecorded("Alice", "!drill orbhunt");
        recorded.told.clear();
    }

    std::vector<std::string> askPrivately(std::string const& nick, std::string const& line)
    {
        session.clock.advance(2500);
        // Lets anyone ask in private, as membership is not what these tests are about.
        recordedHost.isMember = [](std::string const&) { return true; };
        std::vector<std::string> answers;
        Drillmaster* const hosts[] = {&recordedHost};
        Drillmaster::answerPrivately(
            hosts, {nick, line, false, std::nullopt}, [&](std::string const& text) { answers.push_back(text); });
        return answers;
    }
};

TEST_F(DrillmasterCoachTest, TheAdviceIsToldToTheTraineeAloneAndOfOthersOnlyTheirBests)
{
    // Alice's 65 follows are these 60 and the 5 of the two earlier sessions, all of them `::up::`.
    // That makes 35 at `::up::`, of which 30 + 2 + 1 = 33 were followed. The catch and the follow
    // in #other are left out.
    std::string const weakest =
        "Alice at orbhunt, over the latest 65 follows. Weakest moves: ::loop the loop:: (0 of 30 "
        "followed, mostly wrong) and ::up:: (33 of 35 followed, median 400 ms, mostly wrong).";
    // 33 of 65 is 50.8%, told as 51%. The attempts have a period of 1000 ms, which is the 1 sec
    // option, and one option longer is 1.5 sec.
    std::string const pace = "Pace: 1.5 sec, one delay longer, as only 33 of 65 were followed at 1 sec (51%).";
    // What others may hear. The best is now 400 ms, from the follows added above.
    std::string const bests = "Alice at orbhunt: fastest follow 400 ms; longest catch streak 4. The rest of Alice's "
                              "advice is theirs alone.";
    // Asked in the channel, the advice goes to the asker alone.
    EXPECT_THAT(
        askRecorded("Alice", "!coach"), ElementsAre("Alice, your advice is yours alone: I tell it to you privately."));
    // One private line for the moves and one for the pace, while the channel hears just that
    // advice was sent.
    EXPECT_THAT(recorded.told, ElementsAre("Alice <- " + weakest, "Alice <- " + pace));
    recorded.told.clear();
    struct Case {
        char const* nick;
        char const* line;
        bool privately;
        std::vector<std::string> replies;
    } const cases[] = {
        {"Alice", "!coach", true, {weakest, pace}},
        // Named as they are named, as !best names them.
        {"Alice", "coach alice orbhunt", true, {"alice" + weakest.substr(5), pace}},
        // Of anyone else, in the channel or not, only what !best tells.
        {"Bob", "!coach Alice", false, {bests}},
        {"Bob", "!coach Alice", true, {bests}},
        {"Bob", "!coach", true,
            {"Bob at orbhunt, over the latest 1 follow. Weakest moves: not enough yet (1 follow; 10 at a move are "
             "needed).",
                "Pace: not enough yet (10 follows at one delay are needed)."}},
        {"Bob", "!coach pellmark", true, {"Bob has not trained at pellmark here yet."}},
        {"Alice", "!coach Alice nosuch", false, {"No such drill; !drills lists them."}},
        {"Alice", "!coach a b c", false, {"Usage: !coach [NICK] [DRILL]"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.nick) + ": " + c.line);
        // Private answers come back through the callback and public ones through the channel, and
        // either way the whole list has to match.
        EXPECT_EQ(c.privately ? askPrivately(c.nick, c.line) : askRecorded(c.nick, c.line), c.replies);
    }
    // Had any of the public rows sent advice on the side, it would show here.
    EXPECT_THAT(recorded.told, IsEmpty());
}

// Auto reads the trainee's record for the pace, so it needs a trainee, and it stays on when the
// turn passes.
TEST_F(DrillmasterCoachTest, AutoDelayTakesTheTraineesPaceUntilADelayIsChosen)
{
    EXPECT_THAT(askRecorded("Alice", "!delay auto"), ElementsAre("Nobody trains; !train first."));
    askRecorded("Alice", "!train");
    EXPECT_THAT(askRecorded("Alice", "!delay AUTO"),
        ElementsAre("Delay: auto, 1.5 sec: Alice's pace, one option after every 10 follows."));
    EXPECT_TRUE(recordedHost.autoDelay());
    // From Alice's record, not from the drill's usual 2 sec: too few of her follows at 1 sec
    // succeeded, so she gets the next longer delay.
    EXPECT_EQ(recordedHost.delay(), "1.5 sec");
    EXPECT_THAT(askRecorded("Alice", "!status"), ElementsAre("Drill: orbhunt at 1.5 sec (auto); trainee: Alice."));
    EXPECT_THAT(askRecorded("Alice", "!delay auto"), ElementsAre("The delay is auto already, now 1.5 sec."));
    // The next trainee is paced by their own record: Bob has too little to move it.
    askRecorded("Bob", "!train");
    // Bob's record has a single follow, short of the 10 that are needed, so the pace stays where
    // Alice's had put it.
    askRecorded("Alice", "!done");
    EXPECT_THAT(askRecorded("Bob", "!status"), ElementsAre("Drill: orbhunt at 1.5 sec (auto); trainee: Bob."));
    // A delay chosen ends auto.
    askRecorded("Bob", "!delay 2");
    // Naming a delay is a choice for the channel, and from then on the record no longer moves it.
    EXPECT_FALSE(recordedHost.autoDelay());
    EXPECT_THAT(askRecorded("Bob", "!status"), ElementsAre("Drill: orbhunt at 2 sec; trainee: Bob."));
}

} // namespace
} // namespace host
