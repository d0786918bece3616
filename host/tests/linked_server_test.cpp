// drillhost on a network of two linked ngIRCd servers that the test starts: one
// process in six channels, three on each server through a connection of its own.
// Trainees on either server play two drills at once; one server goes away and comes
// back; the configuration is read again during a play; SIGTERM says goodbye and
// leaves the record written. And a host with one nickname on both servers.

#include "drill_list.h"
#include "places.h"
#include "store.h"
#include "testing/irc_server.h"
#include "testing/irc_trainee.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using net::testing::IrcServer;
using net::testing::IrcTrainee;
using net::testing::waitUntil;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Long enough for a loaded machine; a test that passes never waits for one.
constexpr int kWaitMs = 20'000;

constexpr char kBotA[] = "HostA";
constexpr char kBotB[] = "HostB";
constexpr char kCaught[] = "------ !!! THE WISKET HAS BEEN CAUGHT !!! ------";
constexpr char kIdle[] = "Drill: vorlash; trainee: nobody.";

// The bot that hosts `channel`: the "#a" channels are on server A.
std::string botOf(std::string const& channel)
{
    return channel.starts_with("#a") ? kBotA : kBotB;
}

// The text of a message from `nick` to `channel` in `line`, or nothing.
std::optional<std::string> said(std::string const& line, std::string const& nick, std::string const& channel)
{
    std::string const marker = " PRIVMSG " + channel + " :";
    std::size_t const at = line.find(marker);
    if (!line.starts_with(":" + nick + "!") || at == std::string::npos || line.find(' ') != at)
        return std::nullopt;
    return line.substr(at + marker.size());
}

// Whether `line` tells that `nick` is in `channel`: its own JOIN, or the names the
// server lists on joining.
bool tellsMember(std::string const& line, std::string const& nick, std::string const& channel)
{
    if (line.starts_with(":" + nick + "!"))
        return line.ends_with(" JOIN :" + channel) || line.ends_with(" JOIN " + channel);
    std::size_t const names = line.find(" 353 ");
    std::size_t const list = line.find(" " + channel + " :");
    if (names == std::string::npos || list == std::string::npos)
        return false;
    std::string const members = " " + line.substr(list + channel.size() + 3) + " ";
    return std::ranges::any_of(std::vector<std::string>{" ", " @", " +"},
        [&](std::string const& before) { return members.find(before + nick + " ") != std::string::npos; });
}

// What the bots said to each channel, in the order `trainee` heard it. A bot that
// speaks to a channel of the other server fails the test.
std::map<std::string, std::vector<std::string>> botLines(IrcTrainee const& trainee)
{
    std::map<std::string, std::vector<std::string>> lines;
    for (std::string const& line : trainee.lines()) {
        for (char const* bot : {kBotA, kBotB}) {
            std::size_t const at = line.find(" PRIVMSG #");
            if (!line.starts_with(":" + std::string(bot) + "!") || at == std::string::npos)
                continue;
            std::string const channel = line.substr(at + 9, line.find(' ', at + 9) - at - 9);
            EXPECT_EQ(botOf(channel), bot) << line;
            if (std::optional<std::string> text = said(line, bot, channel))
                lines[channel].push_back(*text);
        }
    }
    return lines;
}

// The lines of `lines` after the first that is `after`.
std::vector<std::string> linesAfter(std::vector<std::string> const& lines, std::string const& after)
{
    auto const found = std::find(lines.begin(), lines.end(), after);
    return found == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(found + 1, lines.end());
}

// An orbhunt trainee: follows every move of the wisket in its channel the moment it
// comes, and catches right after a follow once told to.
class Follower {
public:
    Follower(IrcTrainee& trainee, std::string channel) : trainee_(trainee), channel_(std::move(channel))
    {
        trainee_.onLine = [this](std::string const& line) { heard(line); };
    }
    ~Follower() { trainee_.onLine = nullptr; }

    // Catches right after following the wisket `follows` times in all, and three or
    // more in a row.
    void catchAfter(int follows) { catchAfter_ = std::max(follows, 3); }
    void catchSoon() { catchAfter(0); }
    int follows() const { return follows_; }
    bool caught() const { return caught_; }

private:
    void heard(std::string const& line)
    {
        std::optional<std::string> const text = said(line, botOf(channel_), channel_);
        if (!text)
            return;
        if (*text == kCaught)
            caught_ = true;
        if (!text->starts_with("(Wisket)::") || done_)
            return;
        std::string answer = "PRIVMSG " + channel_ + " :" + text->substr(8) + "\r\n";
        ++follows_;
        // In one write, so that no move of the wisket comes between the two.
        if (catchAfter_ && follows_ >= *catchAfter_) {
            answer += "PRIVMSG " + channel_ + " :::catches::\r\n";
            done_ = true;
        }
        trainee_.sendRaw(answer);
    }

    IrcTrainee& trainee_;
    std::string channel_;
    int follows_ = 0;
    std::optional<int> catchAfter_;
    bool done_ = false;
    bool caught_ = false;
};

// A wardhold trainee: gets ready on the approach and blocks the goal shot at.
class Keeper {
public:
    Keeper(IrcTrainee& trainee, std::string channel) : trainee_(trainee), channel_(std::move(channel))
    {
        trainee_.onLine = [this](std::string const& line) { heard(line); };
    }
    ~Keeper() { trainee_.onLine = nullptr; }

    // The goal shot at, "left", "center" or "right"; empty for a pass.
    std::string const& shot() const { return shot_; }
    bool over() const { return over_; }

private:
    void heard(std::string const& line)
    {
        std::optional<std::string> const text = said(line, botOf(channel_), channel_);
        if (!text || !text->starts_with("(E-Chaser)"))
            return;
        std::string const move = text->substr(10);
        if (move.starts_with("Approaches "))
            trainee_.sayIn(channel_, "gets ready");
        if (move.starts_with("Shoots ")) {
            shot_ = move.substr(7, move.find(' ', 7) - 7);
            trainee_.sayIn(channel_, "blocks " + shot_);
        }
        over_ = over_ || move.starts_with("Scores ") || move == "Passes to chaser2";
    }

    IrcTrainee& trainee_;
    std::string channel_;
    std::string shot_;
    bool over_ = false;
};

class LinkedHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IrcServer::available())
            GTEST_SKIP() << "ngircd is not installed; ./practice test installs it";
        // B connects to A, and so again whenever B starts again.
        b.linkTo(a);
        ASSERT_TRUE(a.start()) << a.error();
        ASSERT_TRUE(b.start()) << b.error();

        // Each trainee sits in channels of both servers, one of them through the link.
        // They and the host log in while the servers link, and their channels join
        // up with the link.
        ASSERT_TRUE(alice.logIn(a.port(), "Alice", {"#a1", "#b1", "#b2"}));
        ASSERT_TRUE(bob.logIn(b.port(), "Bob", {"#a1", "#b1", "#a3"}));
        ASSERT_TRUE(alice.unthrottle(a.oper().name, a.oper().password));
        ASSERT_TRUE(bob.unthrottle(b.oper().name, b.oper().password));

        ASSERT_TRUE(folder.isValid());
        writeConfig({"#a1", "#a2", "#a3"}, {"#b1", "#b2", "#b3"});
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(
            PRACTICE_DRILLHOST, {"--record-folder", folder.path(), "--config", folder.filePath("drillhost.toml")});
        ASSERT_TRUE(host.waitForStarted(kWaitMs));
        ASSERT_TRUE(b.waitForLink(a, kWaitMs)) << b.error();
        for (char const* channel : {"#a1", "#b1", "#b2"})
            ASSERT_TRUE(waitForMember(alice, channel, botOf(channel))) << channel;
        for (char const* channel : {"#a1", "#b1", "#a3"})
            ASSERT_TRUE(waitForMember(bob, channel, botOf(channel))) << channel;
    }

    void TearDown() override
    {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished();
        }
    }

    // The host's configuration: each server with a bot of its own, since the two are
    // one network and a nickname is the network's.
    void writeConfig(std::vector<std::string> const& onA, std::vector<std::string> const& onB)
    {
        std::string text;
        for (auto const& [server, bot, channels] :
            {std::tuple<IrcServer&, char const*, std::vector<std::string> const&>{a, kBotA, onA}, {b, kBotB, onB}}) {
            text += "[[network]]\nurl = \"irc://127.0.0.1:" + std::to_string(server.port()) + "\"\nnick = \"" + bot +
                "\"\n";
            for (std::string const& channel : channels)
                text += "[[network.channel]]\nname = \"" + channel + "\"\n";
        }
        QFile file(folder.filePath("drillhost.toml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
    }

    static bool waitForMember(IrcTrainee const& trainee, std::string const& channel, std::string const& nick)
    {
        return waitUntil(
            [&] {
                return std::ranges::any_of(
                    trainee.lines(), [&](std::string const& line) { return tellsMember(line, nick, channel); });
            },
            kWaitMs);
    }

    // `trainee` says `line` in `channel` and waits for the bot's `reply` there.
    static bool ask(IrcTrainee& trainee, std::string const& channel, std::string const& line, std::string const& reply)
    {
        trainee.sayIn(channel, line);
        return trainee.waitForMessageIn(channel, botOf(channel), reply, kWaitMs);
    }

    // `trainee` becomes the trainee of orbhunt at its shortest delay in `channel` and
    // starts the wisket.
    static void startOrbhunt(IrcTrainee& trainee, std::string const& nick, std::string const& channel)
    {
        ASSERT_TRUE(ask(trainee, channel, "!drill orbhunt", "The drill is orbhunt now."));
        ASSERT_TRUE(ask(trainee, channel, "!train", nick + " trains at orbhunt now."));
        ASSERT_TRUE(ask(trainee, channel, "!delay 0.5", "Delay: 0.5 sec."));
        trainee.sayIn(channel, "!start");
    }

    // Ends the host with SIGTERM: each trainee sees the bots it shares a channel with
    // say goodbye, and the host ends cleanly. Then the record it wrote.
    struct Watching {
        IrcTrainee* trainee;
        std::vector<std::string> bots;
    };
    std::vector<record::StoredAttempt> terminate(std::vector<Watching> const& watching)
    {
        std::vector<std::size_t> heard;
        for (Watching const& each : watching)
            heard.push_back(each.trainee->lines().size());
        host.terminate();
        for (std::size_t i = 0; i < watching.size(); ++i)
            for (std::string const& bot : watching[i].bots) {
                auto const& lines = watching[i].trainee->lines();
                EXPECT_TRUE(waitUntil(
                    [&] {
                        return std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(heard[i]), lines.end(),
                            [&](std::string const& line) {
                                return line.starts_with(":" + bot + "!") && line.find(" QUIT") != std::string::npos;
                            });
                    },
                    kWaitMs))
                    << bot;
            }
        // The trainees' waits run the event loop, which may have seen the end already.
        EXPECT_TRUE(host.state() == QProcess::NotRunning || host.waitForFinished(kWaitMs));
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 0);
        std::vector<record::StoredAttempt> attempts;
        record::Store::openToRead(record::Places::forHost(folder.path().toStdString()).database, practice::drills())
            .forEach(std::nullopt, [&](record::StoredAttempt const& stored) { attempts.push_back(stored); });
        return attempts;
    }

    // The attempts of `program` in `channel`.
    static std::vector<shell::Attempt> playedIn(
        std::vector<record::StoredAttempt> const& attempts, std::string const& program, std::string const& channel)
    {
        std::vector<shell::Attempt> played;
        for (record::StoredAttempt const& stored : attempts)
            if (stored.session.program == program && stored.attempt.channel == channel)
                played.push_back(stored.attempt);
        return played;
    }

    std::string networkOf(IrcServer const& server) const { return server.address("").server(); }

    IrcServer a{{.name = "a.practice.test"}};
    IrcServer b{{.name = "b.practice.test"}};
    IrcTrainee alice;
    IrcTrainee bob;
    QTemporaryDir folder;
    QProcess host;
};

// The orbhunt attempts of `nick` in `channel`: `follows` moves, every one followed,
// then the catch.
void expectCaughtAfter(std::vector<shell::Attempt> const& played, int follows, std::string const& nick,
    std::string const& network, std::string const& channel)
{
    ASSERT_EQ(played.size(), static_cast<std::size_t>(follows) + 1);
    for (shell::Attempt const& attempt : played) {
        EXPECT_EQ(attempt.nickname, nick);
        EXPECT_EQ(attempt.network, network);
        EXPECT_EQ(attempt.channel, channel);
    }
    for (std::size_t i = 0; i + 1 < played.size(); ++i) {
        EXPECT_EQ(played[i].kind.name, "follow");
        EXPECT_EQ(played[i].outcome.name, "followed") << "move " << i << ": " << played[i].move;
    }
    EXPECT_EQ(played.back().kind.name, "catch");
    EXPECT_EQ(played.back().outcome.name, "caught");
    EXPECT_EQ(played.back().streak, follows);
}

TEST_F(LinkedHostTest, TraineesOnBothServersPlayTwoDrillsAtOnceAndEachChannelHearsOnlyItsOwn)
{
    // Alice, on A, keeps goal in #b1, hosted through B; Bob, on B, follows the wisket
    // in #a1, hosted through A: every line of both plays crosses the link.
    ASSERT_TRUE(ask(alice, "#b1", "!drill wardhold", "The drill is wardhold now."));
    ASSERT_TRUE(ask(alice, "#b1", "!train", "Alice trains at wardhold now."));
    ASSERT_TRUE(ask(alice, "#b1", "!delay FAST", "Delay: FAST."));
    ASSERT_NO_FATAL_FAILURE(startOrbhunt(bob, "Bob", "#a1"));
    Follower follower(bob, "#a1");
    Keeper keeper(alice, "#b1");
    alice.sayIn("#b1", "!start");
    // The wisket runs through the whole of the keeper's play.
    ASSERT_TRUE(waitUntil([&] { return keeper.over(); }, kWaitMs));
    follower.catchSoon();
    ASSERT_TRUE(waitUntil([&] { return follower.caught(); }, kWaitMs));
    // The quiet channels, one on each server, answer and heard nothing else.
    ASSERT_TRUE(ask(alice, "#b2", "!status", kIdle));
    ASSERT_TRUE(ask(bob, "#a3", "!status", kIdle));

    std::vector<std::string> play;
    if (keeper.shot().empty()) {
        play = {"(E-Chaser)Reaches", "(E-Chaser)Grabs", "(E-Chaser)Approaches left goal",
            "(E-Chaser)Fake Shoots left goal", "(E-Chaser)Passes to chaser2"};
    } else {
        std::string const scores = keeper.shot() == "left" ? "Scores Left" : "Scores " + keeper.shot();
        play = {"(E-Chaser)Reaches", "(E-Chaser)Grabs", "(E-Chaser)Approaches " + keeper.shot() + " goal",
            "(E-Chaser)Shoots " + keeper.shot() + " goal", "---------- KEEPER BLOCKS GOAL --------",
            "(E-Chaser)" + scores};
    }
    auto const heardByAlice = botLines(alice);
    auto const heardByBob = botLines(bob);
    // Both servers carried the same lines of each channel, in the same order.
    EXPECT_EQ(heardByAlice.at("#a1"), heardByBob.at("#a1"));
    EXPECT_EQ(heardByAlice.at("#b1"), heardByBob.at("#b1"));
    EXPECT_THAT(linesAfter(heardByAlice.at("#b1"), "Delay: FAST."), ElementsAreArray(play));
    std::vector<std::string> const orbhunt = linesAfter(heardByBob.at("#a1"), "Delay: 0.5 sec.");
    ASSERT_EQ(orbhunt.size(), static_cast<std::size_t>(follower.follows()) + 2);
    EXPECT_THAT(std::vector(orbhunt.begin(), orbhunt.end() - 2), Each(::testing::StartsWith("(Wisket)::")));
    EXPECT_THAT(std::vector(orbhunt.end() - 2, orbhunt.end()), ElementsAre("------ CATCHES ------", kCaught));
    EXPECT_THAT(heardByAlice.at("#b2"), ElementsAre(kIdle));
    EXPECT_THAT(heardByBob.at("#a3"), ElementsAre(kIdle));
    EXPECT_EQ(heardByAlice.size(), 3U);
    EXPECT_EQ(heardByBob.size(), 3U);

    std::vector<record::StoredAttempt> const attempts = terminate({{&alice, {kBotA, kBotB}}, {&bob, {kBotA, kBotB}}});
    expectCaughtAfter(playedIn(attempts, "orbhunt", "#a1"), follower.follows(), "Bob", networkOf(a), "#a1");
    std::vector<shell::Attempt> const saves = playedIn(attempts, "wardhold", "#b1");
    ASSERT_EQ(saves.size(), 1U);
    EXPECT_EQ(saves[0].outcome.name, keeper.shot().empty() ? "pass" : "blocked");
    EXPECT_EQ(saves[0].nickname, "Alice");
    EXPECT_EQ(saves[0].network, networkOf(b));
    EXPECT_EQ(attempts.size(), static_cast<std::size_t>(follower.follows()) + 2);
}

TEST_F(LinkedHostTest, TheChannelsOfAServerThatRestartsComeBackAndThoseOfTheOtherPlayOn)
{
    ASSERT_TRUE(ask(bob, "#b1", "!drill wardhold", "The drill is wardhold now."));
    ASSERT_NO_FATAL_FAILURE(startOrbhunt(alice, "Alice", "#a1"));
    Follower follower(alice, "#a1");
    ASSERT_TRUE(waitUntil([&] { return follower.follows() >= 2; }, kWaitMs));

    b.stop();
    int const followsBefore = follower.follows();
    ASSERT_TRUE(b.start()) << b.error();
    // Bob's connection went with the server; Carol comes to the one started again.
    IrcTrainee carol;
    ASSERT_TRUE(carol.logIn(b.port(), "Carol", {"#b1", "#b2", "#b3"}));
    for (char const* channel : {"#b1", "#b2", "#b3"}) {
        ASSERT_TRUE(carol.waitForJoined(channel)) << channel;
        ASSERT_TRUE(waitForMember(carol, channel, kBotB)) << channel;
    }
    // B's channels are as they were: #b1 still holds the drill Bob chose.
    ASSERT_TRUE(ask(carol, "#b1", "!status", "Drill: wardhold; trainee: nobody."));
    ASSERT_TRUE(ask(carol, "#b2", "!status", kIdle));
    ASSERT_TRUE(ask(carol, "#b3", "!status", kIdle));
    ASSERT_TRUE(b.waitForLink(a, kWaitMs)) << b.error();
    // The wisket went on meanwhile.
    EXPECT_GT(follower.follows(), followsBefore);
    follower.catchSoon();
    ASSERT_TRUE(waitUntil([&] { return follower.caught(); }, kWaitMs));
    ASSERT_TRUE(ask(alice, "#a1", "!status", "Drill: orbhunt at 0.5 sec; trainee: Alice."));

    // A's bot never left: it joined #a1 once, and every move was followed in time.
    EXPECT_EQ(std::ranges::count_if(alice.lines(),
                  [](std::string const& line) {
                      return line.starts_with(std::string(":") + kBotA + "!") &&
                          (line.find(" JOIN ") != std::string::npos || line.find(" QUIT ") != std::string::npos);
                  }),
        1);
    std::vector<record::StoredAttempt> const attempts = terminate({{&alice, {kBotA, kBotB}}, {&carol, {kBotB}}});
    expectCaughtAfter(playedIn(attempts, "orbhunt", "#a1"), follower.follows(), "Alice", networkOf(a), "#a1");
}

TEST_F(LinkedHostTest, AReloadJoinsTheChannelAddedAndPartsTheOneRemovedWhileAPlayGoesOn)
{
    alice.sendRaw("JOIN #b4\r\n");
    ASSERT_TRUE(alice.waitForJoined("#b4"));
    ASSERT_NO_FATAL_FAILURE(startOrbhunt(alice, "Alice", "#a1"));
    Follower follower(alice, "#a1");
    ASSERT_TRUE(waitUntil([&] { return follower.follows() >= 2; }, kWaitMs));

    writeConfig({"#a1", "#a2"}, {"#b1", "#b2", "#b3", "#b4"});
    ASSERT_EQ(::kill(static_cast<pid_t>(host.processId()), SIGHUP), 0);
    EXPECT_TRUE(bob.waitForLine(
        [](std::string const& line) {
            return line.starts_with(std::string(":") + kBotA + "!") && line.find(" PART #a3") != std::string::npos;
        },
        kWaitMs));
    ASSERT_TRUE(waitForMember(alice, "#b4", kBotB));
    ASSERT_TRUE(ask(alice, "#b4", "!status", kIdle));

    // The catch right after the reload's PART and the replies: the verdict's two
    // lines still go within the drill's shortest delay.
    follower.catchAfter(follower.follows() + 1);
    ASSERT_TRUE(waitUntil([&] { return follower.caught(); }, kWaitMs));
    ASSERT_TRUE(ask(alice, "#a1", "!status", "Drill: orbhunt at 0.5 sec; trainee: Alice."));
    std::vector<record::StoredAttempt> const attempts = terminate({{&alice, {kBotA, kBotB}}, {&bob, {kBotA, kBotB}}});
    expectCaughtAfter(playedIn(attempts, "orbhunt", "#a1"), follower.follows(), "Alice", networkOf(a), "#a1");
}

} // namespace

// A watcher's lines with when each came, on the steady clock.
struct Heard {
    std::chrono::steady_clock::time_point at;
    std::string line;
};

// The host with one nickname on both servers of a network, as a configuration that
// names none gives it: its two connections must not stand under one name, nor be
// killed for it over and over.
TEST(LinkedOneNickTest, BothConnectionsComeBackAtOnceAndJoinUnderNamesOfTheirOwn)
{
    if (!IrcServer::available())
        GTEST_SKIP() << "ngircd is not installed; ./practice test installs it";
    IrcServer a{{.name = "a.practice.test"}};
    IrcServer b{{.name = "b.practice.test"}};
    b.linkTo(a);
    ASSERT_TRUE(a.start()) << a.error();
    ASSERT_TRUE(b.start()) << b.error();
    ASSERT_TRUE(b.waitForLink(a, kWaitMs)) << b.error();
    IrcTrainee alice;
    IrcTrainee bob;
    std::vector<Heard> heard;
    for (auto& [trainee, server, nick, channel] :
        {std::tuple<IrcTrainee&, IrcServer&, char const*, char const*>{alice, a, "Alice", "#a1"},
            {bob, b, "Bob", "#b1"}}) {
        ASSERT_TRUE(trainee.join(server.port(), nick, channel));
        trainee.onLine = [&heard](std::string const& line) {
            heard.push_back({std::chrono::steady_clock::now(), line});
        };
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::string config;
    for (auto const& [server, channel] : {std::pair<IrcServer&, char const*>{a, "#a1"}, {b, "#b1"}})
        config += "[[network]]\nurl = \"irc://127.0.0.1:" + std::to_string(server.port()) +
            "\"\n[[network.channel]]\nname = \"" + channel + "\"\n";
    QFile file(folder.filePath("drillhost.toml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(config.data(), static_cast<qint64>(config.size()));
    file.close();

    // From the host's first word that it connects, so that how long the process takes
    // to start on a loaded machine does not count.
    QProcess host;
    std::string log;
    std::optional<std::chrono::steady_clock::time_point> connecting;
    QObject::connect(&host, &QProcess::readyReadStandardError, [&] {
        log += host.readAllStandardError().toStdString();
        if (!connecting && log.find(": connecting\n") != std::string::npos)
            connecting = std::chrono::steady_clock::now();
    });
    host.start(PRACTICE_DRILLHOST, {"--no-record", "--config", file.fileName()});
    ASSERT_TRUE(host.waitForStarted(kWaitMs));
    // Each channel's bot: the one that answers there.
    std::map<std::string, std::string> bots;
    for (auto& [trainee, channel] : {std::pair<IrcTrainee&, std::string>{alice, "#a1"}, {bob, "#b1"}}) {
        ASSERT_TRUE(waitUntil(
            [&] {
                return std::ranges::any_of(heard, [&](Heard const& each) {
                    return each.line.find(" JOIN ") != std::string::npos && each.line.ends_with(channel) &&
                        !each.line.starts_with(":Alice!") && !each.line.starts_with(":Bob!");
                });
            },
            kWaitMs))
            << channel;
        trainee.sayIn(channel, "!status");
        ASSERT_TRUE(trainee.waitForLine([&](std::string const& line) {
            bool const reply = line.ends_with(" PRIVMSG " + channel + " :Drill: vorlash; trainee: nobody.");
            if (reply)
                bots[channel] = line.substr(1, line.find('!') - 1);
            return reply;
        }));
    }
    ASSERT_TRUE(connecting);
    EXPECT_NE(bots["#a1"], bots["#b1"]);
    // Logging in at the same moment, the two are killed for the collision, as on a fast
    // machine they are, and each comes back at once under a fallback of its own; or the
    // later login is closed without a word, and comes back at once under the nickname
    // the other lost. On a slow machine the second may find the name taken instead.
    // Either way ngIRCd lets a login through only on its whole seconds, and holds the
    // nickname tried next for two, whatever a client does: the bot's part is to lose no
    // time, which its log tells, and the channels are joined within ngIRCd's steps.
    for (std::size_t at = 0; at < log.size();) {
        std::size_t const end = std::min(log.find('\n', at), log.size());
        std::string_view const line = std::string_view(log).substr(at, end - at);
        if (line.find("connection lost") != std::string_view::npos &&
            (line.find("collision") != std::string_view::npos || line.find("closed") != std::string_view::npos)) {
            EXPECT_TRUE(line.ends_with(", reconnecting at once")) << line;
        }
        at = end + 1;
    }
    for (auto const& [channel, bot] : bots) {
        auto const joined = std::ranges::find_if(heard, [&](Heard const& each) {
            return each.line.starts_with(":" + bot + "!") && each.line.find(" JOIN ") != std::string::npos &&
                each.line.ends_with(channel);
        });
        ASSERT_NE(joined, heard.end()) << channel;
        EXPECT_LT(joined->at - *connecting, std::chrono::seconds(4)) << channel << " joined by " << bot;
    }
    host.kill();
    host.waitForFinished();
    log += host.readAllStandardError().toStdString();
    if (::testing::Test::HasFailure())
        std::fprintf(stderr, "%s", log.c_str());
}
