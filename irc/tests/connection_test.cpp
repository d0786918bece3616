/*
 * Plays an IRC server by hand against the bot's `Connection` and `Membership` on a clock that
 * moves only when told, and checks the lines sent, the statuses shown and the messages let
 * through. `make()` builds the chain of connection, membership and channel on the scripted
 * `server` and starts it; `registerAs()` and `joinAs()` then carry the dialogue up to the welcome
 * and into the channel. Time passes through `advance()`, which lets due timers run, so a bound can
 * be checked to the millisecond. `server.take()` empties the list of sent lines, so each
 * expectation sees only what went since the take before it. Tests that run several cases put a new
 * `server` in place and build the chain again for each.
 */
#include "backoff.h"
#include "connection.h"
#include "membership.h"
#include "membership_channel.h"
#include "nick.h"
#include "testing/fixed_environment.h"
#include "testing/scripted_transport.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace irc {
namespace {

using chat::ChannelState;
using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// One channel on its own connection, as a program's --channel makes it, read through
// the seam a drill sees it by.
struct Settings : ConnectionConfig {
    // Kept beside the base rather than in it, because `make()` moves the base part into the
    // `Connection` and still needs the address and the key afterwards for the `Membership`.
    ChannelAddress address;
    std::string key;
};

// The order of the members matters: the scheduler is built from the clock and the journal, and the
// connection from the scheduler, the server and the random source. Destruction runs the other way,
// so the connection is gone before anything it was built on. A test that makes a further
// `Membership` does so as a local, which ends before the fixture's connection does.
class ConnectionTest : public ::testing::Test {
protected:
    core::ManualClock clock;
    core::StateJournal journal;
    core::Scheduler scheduler{clock, journal};
    // A test queues the draws it depends on: they decide the jitter of a retry delay, the number
    // of a fallback nickname and the moment the bot asks for its own nickname back.
    core::testing::ScriptedRandom random;
    // The connection holds on to this object, so a case that wants a clean server assigns `server
    // = {}` and then calls `make()`, which connects anew and counts endpoints from one again.
    testing::ScriptedTransport server;
    // This and the next two are built in order, each on the one before, and must go in the
    // opposite order; `reset()` does that by hand and the order of declaration does it at the end
    // of a test.
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Membership> membership;
    std::unique_ptr<net::MembershipChannel> channel;
    // Each message as "nick:text", with a "*" in front for an action, so that one string shows
    // sender, text and kind.
    std::vector<std::string> arrived;
    // The states in the order they came, a state repeated in a row being noted once: a change of
    // the reason alone adds nothing.
    std::vector<ChannelState> states;
    int dispatches = 0;

    // Runs after each test's body, so each test also checks, without saying so, that what the bot
    // sent was whole lines ending in CR LF and within 512 bytes.
    void TearDown() override { EXPECT_THAT(server.malformed, IsEmpty()); }

    static Settings config(std::string nick = "Wisket")
    {
        Settings config;
        config.address = *parseChannelUrl("irc://irc.test/#practice").address;
        config.nick = std::move(nick);
        return config;
    }

    // Takes the settings by value because it moves out of them. It may be called again within a
    // test: whatever an earlier call built is taken down first.
    void make(Settings config)
    {
        reset();
        // The cast moves only the `ConnectionConfig` part out of `config`; the address and the key
        // are members of `Settings` itself and stay whole for the lines below.
        connection = std::make_unique<Connection>(
            scheduler, server, random, config.address, std::move(static_cast<ConnectionConfig&>(config)));
        membership = std::make_unique<Membership>(*connection, config.address.channel, config.key);
        channel = std::make_unique<net::MembershipChannel>(*membership);
        channel->onMessage = [this](chat::ChannelMessage const& message) {
            arrived.push_back((message.action ? "*" : "") + message.nick + ":" + message.text);
        };
        // Also called when only the reason or another detail changes, hence the comparison with
        // the last state noted.
        channel->onStatusChanged = [this] {
            if (states.empty() || states.back() != channel->status().state)
                states.push_back(channel->status().state);
        };
        scheduler.onDispatched([this] { ++dispatches; });
        // Started last, with the callbacks in place, so that nothing the start brings about goes
        // unseen.
        connection->start();
    }

    // The channel goes before its connection.
    void reset()
    {
        channel.reset();
        membership.reset();
        connection.reset();
    }

    // Plays the server up to the welcome: the bot is registered as `nick`.
    void registerAs(std::string const& nick = "Wisket")
    {
        server.accept();
        // Offers nothing the bot would ask for, so the login needs no CAP REQ and goes straight on
        // to its end.
        server.saysLine(":irc.test CAP * LS :multi-prefix");
        advance(seconds(1));
        server.saysLine(":irc.test 001 " + nick + " :Welcome");
        // From here nicknames and channel names compare by ASCII case only, and a nickname may
        // have nine characters; tests about other mappings or lengths say their own 005 instead of
        // calling this.
        server.saysLine(":irc.test 005 " + nick + " CASEMAPPING=ascii CHANTYPES=#& NICKLEN=9 :are supported");
        // The end of the greeting, not the welcome, is what lets the JOIN go; the second after it
        // gives the JOIN time to be sent.
        server.saysLine(":irc.test 376 " + nick + " :End of MOTD");
        advance(seconds(1));
    }

    // Leaves `server.sent` empty, so the first `take()` of the test shows only what the bot sent
    // once in the channel. The server counts as heard at this very moment, from which the
    // keepalive's times run.
    void joinAs(std::string const& nick = "Wisket")
    {
        registerAs(nick);
        // A server confirms a join by sending the JOIN back with the bot's own name as its source;
        // only this makes the membership `Joined`, not the bot's sending it.
        server.saysLine(":" + nick + "!~practice@127.0.0.1 JOIN :#practice");
        server.take();
    }

    void advance(milliseconds by) { clock.advance(static_cast<int>(by.count())); }

    // Advances the clock by `by` in steps of 100 ms while the server answers each PING
    // at once, as a live one does; the lines the bot sent meanwhile, PINGs left out.
    std::vector<std::string> advanceAnswering(milliseconds by)
    {
        std::vector<std::string> lines;
        // Steps are whole, so a `by` that is no multiple of 100 ms is rounded up: 250 ms passes
        // 300. A step of 100 ms also keeps the answer well inside the 1.5 s within which the
        // server must have been heard for channel lines to go.
        for (milliseconds passed(0); passed < by; passed += milliseconds(100)) {
            advance(milliseconds(100));
            for (std::string& line : server.take()) {
                // The token is what follows the five characters of "PING ": "PING practice" is
                // answered with ":irc.test PONG irc.test :practice". The answer makes the server
                // heard again and so lets waiting channel lines go.
                if (line.starts_with("PING "))
                    server.saysLine(":irc.test PONG irc.test :" + line.substr(5));
                else
                    lines.push_back(std::move(line));
            }
        }
        return lines;
    }

    long nowMs() const { return static_cast<long>(std::chrono::duration_cast<milliseconds>(clock.now()).count()); }
};

// Follows one plain login from the connect to the first line said, taking the sent lines after
// each step of the server's, so that the order of the dialogue is checked and not just its
// content.
TEST_F(ConnectionTest, RegistersJoinsAndSpeaksInTheChannel)
{
    make(config());
    ASSERT_EQ(server.endpoints.size(), 1u);
    EXPECT_EQ(server.endpoints[0].host, "irc.test");
    EXPECT_EQ(server.endpoints[0].port, 6667);
    EXPECT_FALSE(server.endpoints[0].tls);
    server.accept();
    EXPECT_THAT(server.take(), ElementsAre("CAP LS 302"));
    // The login goes at once, whatever the rate limit.
    server.saysLine(":irc.test CAP * LS :multi-prefix");
    EXPECT_THAT(server.take(), ElementsAre("NICK Wisket", "USER practice 0 * :Practice suite", "CAP END"));
    server.saysLine(":irc.test 001 Wisket :Welcome");
    // The channel shows as joining from the welcome on, although its JOIN goes only after the end
    // of the greeting.
    EXPECT_EQ(channel->description(), "#practice on irc.test: joining");
    server.saysLine(":irc.test 376 Wisket :End of MOTD");
    advance(seconds(1));
    EXPECT_THAT(server.take(), ElementsAre("JOIN #practice"));
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#practice");
    EXPECT_THAT(states, ElementsAre(ChannelState::Registering, ChannelState::Joining, ChannelState::Joined));
    EXPECT_EQ(channel->description(), "#practice on irc.test: joined as Wisket");

    // Two lines in one read are two events, so the window settles after each.
    int const before = dispatches;
    // The literals are split after `\x01` because a hexadecimal escape takes in as many hex digits
    // as follow: the A and C of ACTION would become part of it. The first line checks that bold
    // marks go while the colons of the text stay: "Bob:" and "::left::" make "Bob:::left::".
    server.says(":Bob!b@h PRIVMSG #practice :\x02::left::\x02\r\n:Bob!b@h PRIVMSG #practice :\x01"
                "ACTION "
                "waves\x01\r\n");
    EXPECT_EQ(dispatches - before, 2);
    EXPECT_THAT(arrived, ElementsAre("Bob:::left::", "*Bob:waves"));

    EXPECT_TRUE(channel->say("------ CATCHES ------"));
    // The text has a colon in front because it holds spaces. A single word such as "chat" goes
    // without one, which is why expectations further down differ in this.
    EXPECT_THAT(server.take(), ElementsAre("PRIVMSG #practice :------ CATCHES ------"));
}

// PASS has to come before NICK and USER, as the protocol wants it ahead of the registration. The
// server offers no SASL here, so the password goes as PASS and no AUTHENTICATE is sent.
TEST_F(ConnectionTest, SendsTheServerPasswordFirstAndTheChannelKeyWithTheJoin)
{
    Settings settings = config();
    settings.password = Secret(std::string("hunter2"));
    settings.key = "sesame";
    settings.address.tls = true;
    settings.address.port = 6697;
    // Reaches the transport through the endpoint and shows in the description too, so that whoever
    // reads the status learns that the certificate is not checked.
    settings.insecure = true;
    make(std::move(settings));
    EXPECT_TRUE(server.endpoints[0].tls);
    EXPECT_TRUE(server.endpoints[0].insecure);
    server.accept();
    server.saysLine(":irc.test CAP * LS :multi-prefix");
    advance(seconds(1));
    EXPECT_THAT(server.take(),
        ElementsAre("CAP LS 302", "PASS hunter2", "NICK Wisket", "USER practice 0 * :Practice suite", "CAP END"));
    server.saysLine(":irc.test 001 Wisket :Welcome");
    // 422, a server without a message of the day, ends the greeting just as 376 does; without that
    // the bot would wait for its JOIN in vain.
    server.saysLine(":irc.test 422 Wisket :No MOTD");
    advance(seconds(1));
    EXPECT_THAT(server.take(), ElementsAre("JOIN #practice sesame"));
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#practice");
    EXPECT_EQ(channel->description(), "#practice on irc.test: joined as Wisket; its certificate is not checked");
    EXPECT_THAT(channel->description(), Not(HasSubstr("hunter2")));
}

// The channel's status is its own: while its connection logs in, is lost or refused,
// the channel waits, and the connection's status says why.
TEST_F(ConnectionTest, AChannelsStatusIsApartFromItsConnections)
{
    make(config());
    // Reads the membership alone, past `channel`, whose status joins the membership's with the
    // connection's. State and reason are compared together, so a reason left over from an earlier
    // state would show.
    auto const own = [this] { return std::pair(membership->status().state, membership->status().reason); };
    EXPECT_EQ(own(), std::pair(MembershipState::Waiting, std::string()));
    EXPECT_EQ(connection->status().state, ConnectionState::Connecting);
    registerAs();
    EXPECT_EQ(connection->status().state, ConnectionState::Registered);
    EXPECT_EQ(own(), std::pair(MembershipState::Joining, std::string()));
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#practice");
    EXPECT_EQ(own(), std::pair(MembershipState::Joined, std::string()));
    server.saysLine(":Bob!b@h KICK #practice Wisket :out");
    EXPECT_EQ(own(), std::pair(MembershipState::NotInChannel, std::string("kicked by Bob: out")));
    EXPECT_EQ(connection->status().state, ConnectionState::Registered);
    EXPECT_EQ(connection->status().reason, "");

    // The membership falls back to waiting with an empty reason, dropping the kick it had noted,
    // while the connection and the joined view in `channel` both give the cause of the loss.
    server.hangUp("Connection reset by peer");
    EXPECT_EQ(own(), std::pair(MembershipState::Waiting, std::string()));
    EXPECT_EQ(connection->status().state, ConnectionState::Reconnecting);
    EXPECT_EQ(connection->status().reason, "Connection reset by peer");
    EXPECT_EQ(channel->status().state, ChannelState::Reconnecting);
    EXPECT_EQ(channel->status().reason, "Connection reset by peer");

    // Longer than the second that the first retry waits, so a new connection stands ready to be
    // accepted.
    advance(seconds(5));
    server.accept();
    // A ban before the welcome refuses the connection as a whole. The membership still only waits;
    // the refusal shows in the connection's status and through `channel`.
    server.saysLine(":irc.test 465 Wisket :You are banned");
    EXPECT_EQ(own(), std::pair(MembershipState::Waiting, std::string()));
    EXPECT_EQ(connection->status().state, ConnectionState::Refused);
    EXPECT_EQ(channel->status().state, ChannelState::Refused);
    EXPECT_EQ(channel->status().reason, "the bot is banned from the server");
}

// SASL PLAIN sends the account, the account again and the password, parted by NUL and in base64,
// and the login is held open until the server has answered it: CAP END goes only after 903.
TEST_F(ConnectionTest, LogsInWithSaslPlainWhenTheServerOffersIt)
{
    Settings settings = config();
    settings.password = Secret(std::string("hunter2"));
    settings.account = "trainer";
    make(std::move(settings));
    server.accept();
    // The "*" after LS says that more capabilities follow, so the bot must not answer yet; the
    // take below shows that nothing went beyond its first line.
    server.saysLine(":irc.test CAP * LS * :multi-prefix");
    EXPECT_THAT(server.take(), ElementsAre("CAP LS 302"));
    server.saysLine(":irc.test CAP * LS :sasl=EXTERNAL,PLAIN account-tag");
    advance(seconds(1));
    // The accounts are asked for apart, so that a server refusing them still logs the bot in.
    EXPECT_THAT(server.take(),
        ElementsAre("CAP REQ account-tag", "CAP REQ sasl", "NICK Wisket", "USER practice 0 * :Practice suite"));
    // The refusal of `account-tag` leaves the SASL login untouched. Had both been asked for in one
    // request, the server would have refused both, since a CAP REQ is taken or refused as a whole.
    server.saysLine(":irc.test CAP * NAK :account-tag");
    server.saysLine(":irc.test CAP * ACK :sasl");
    EXPECT_THAT(server.take(), ElementsAre("AUTHENTICATE PLAIN"));
    server.saysLine("AUTHENTICATE +");
    advance(seconds(1));
    // "trainer\0trainer\0hunter2"
    EXPECT_THAT(server.take(), ElementsAre("AUTHENTICATE dHJhaW5lcgB0cmFpbmVyAGh1bnRlcjI="));
    server.saysLine(":irc.test 900 Wisket Wisket!u@h trainer :You are now logged in");
    server.saysLine(":irc.test 903 Wisket :SASL authentication successful");
    advance(seconds(1));
    EXPECT_THAT(server.take(), ElementsAre("CAP END"));
}

// A wrong password will not become right by trying again, so the bot closes the connection and
// stays refused instead of going back to its retry schedule.
TEST_F(ConnectionTest, AFailedSaslLoginIsARefusalThatEndsTheTrying)
{
    Settings settings = config();
    settings.password = Secret(std::string("wrong"));
    make(std::move(settings));
    server.accept();
    server.saysLine(":irc.test CAP * LS :sasl");
    server.saysLine(":irc.test CAP * ACK :sasl");
    server.saysLine("AUTHENTICATE +");
    server.saysLine(":irc.test 904 Wisket :SASL authentication failed");
    EXPECT_EQ(channel->status().state, ChannelState::Refused);
    EXPECT_EQ(channel->description(), "#practice on irc.test: refused (the server refused the login (SASL))");
    EXPECT_FALSE(server.open);
    // Ten minutes is far beyond the longest retry wait of about one minute, so a single endpoint
    // afterwards proves that no retry was planned.
    advance(seconds(600));
    EXPECT_EQ(server.endpoints.size(), 1u);
}

// A server from before capabilities either says nothing to CAP LS or answers 421. The first is
// waited out, with nothing sent one millisecond before `kCapTimeout`; the second lets the login go
// on without that wait.
TEST_F(ConnectionTest, RegistersEvenWithAServerThatIgnoresOrRefusesCap)
{
    make(config());
    server.accept();
    server.take();
    advance(Connection::kCapTimeout - milliseconds(1));
    EXPECT_THAT(server.take(), IsEmpty());
    advance(milliseconds(1));
    EXPECT_THAT(server.take(), ElementsAre("NICK Wisket", "USER practice 0 * :Practice suite", "CAP END"));

    server.hangUp("gone");
    // A second covers the wait before the next try, so the new connection can be accepted.
    advance(seconds(1));
    server.accept();
    server.take();
    server.saysLine(":old.server 421 * CAP :Unknown command");
    advance(seconds(1));
    EXPECT_THAT(server.take(), ElementsAre("NICK Wisket", "USER practice 0 * :Practice suite", "CAP END"));
}

// One wish and the chain of refusals it meets, each pair holding the numeric the server answers
// and the nickname expected next.
struct NickCase {
    std::string wanted;
    // What the server answers each try with, and what the bot tries next.
    std::vector<std::pair<std::string, std::string>> refusals;
};

TEST_F(ConnectionTest, TakesAShortenedOrNumberedNicknameWhenTheServerRefusesOne)
{
    // 433, in use, adds or raises a number and keeps within nine characters: "W-Player-" gives
    // "W-Player2", its last character making room. 432, not valid, first cuts or cleans the name:
    // "W-Player-Postion" gives "W-Player-". A name already short and plain that still gets 432 is
    // replaced by "Practice", which keeps a number reached before, so "E-Keeper2" gives
    // "Practice2".
    std::vector<NickCase> const cases = {
        {"Wisket", {{"433", "Wisket2"}, {"433", "Wisket3"}}},
        {"W-Player-Postion", {{"432", "W-Player-"}, {"433", "W-Player2"}, {"433", "W-Player3"}}},
        {"E-Keeper", {{"433", "E-Keeper2"}, {"432", "Practice2"}}},
        {"Zoë)", {{"432", "Zo"}, {"432", "Practice"}, {"433", "Practice2"}}},
        {"a b\r\nQUIT", {{"433", "abQUIT2"}}},
    };
    for (NickCase const& c : cases) {
        server = {};
        make(config(c.wanted));
        server.accept();
        server.saysLine(":irc.test CAP * LS :");
        advance(seconds(1));
        // The first try is not the wish itself but its cleaned form: "a b\r\nQUIT" must not carry
        // its space or line break into a line, and is tried as "abQUIT".
        std::string tried = protocolNick(c.wanted);
        EXPECT_THAT(server.take(), Contains("NICK " + tried));
        for (auto const& [code, next] : c.refusals) {
            server.saysLine(":irc.test " + code + " * " + tried + " :Nickname refused");
            advance(seconds(1));
            EXPECT_THAT(server.take(), ElementsAre("NICK " + next)) << c.wanted << " after " << code;
            // The next refusal has to name the nickname just tried, as a server's would.
            tried = next;
        }
        reset();
    }
}

// The limit learned on one connection outlives it: NICKLEN=6 was told before the loss, so the next
// login begins with the first six characters, "W-Play", rather than with the long wish that was
// refused before.
TEST_F(ConnectionTest, AfterALossItFirstTriesANicknameThatFitsTheServersNicklen)
{
    make(config("W-Player-Postion"));
    server.accept();
    server.saysLine(":irc.test CAP * LS :");
    server.saysLine(":irc.test 432 * W-Player-Postion :Nickname too long");
    server.saysLine(":irc.test 001 W-Player- :Welcome");
    server.saysLine(":irc.test 005 W-Player- NICKLEN=6 :are supported");
    server.hangUp("lost");
    advance(seconds(1));
    server.accept();
    server.saysLine(":irc.test CAP * LS :");
    advance(seconds(1));
    EXPECT_THAT(server.take(), Contains("NICK W-Play"));
}

// The name in the 001 line counts, not the one the bot asked for: a server may cut it silently,
// here to "W-Player-Pos". What the server calls the bot then decides which JOIN and NICK lines are
// its own.
TEST_F(ConnectionTest, GoesByTheNicknameTheServerGivesAndComparesByItsCaseMapping)
{
    make(config("W-Player-Postion"));
    server.accept();
    server.saysLine(":irc.test CAP * LS :");
    server.saysLine(":irc.test 001 W-Player-Pos :Welcome");
    EXPECT_EQ(channel->nick(), "W-Player-Pos");
    // Until a 005 says otherwise the RFC 1459 mapping holds, in which the brackets [ ] are the
    // capitals of { }. Under `ascii` only letters fold, so the same pair differs after the next
    // line.
    EXPECT_TRUE(channel->sameNick("bob[1]", "BOB{1}"));
    server.saysLine(":irc.test 005 W-Player-Pos CASEMAPPING=ascii :are supported");
    EXPECT_FALSE(channel->sameNick("bob[1]", "BOB{1}"));
    EXPECT_TRUE(channel->sameNick("bob[1]", "BOB[1]"));
    server.saysLine(":irc.test 376 W-Player-Pos :End");
    // Both names come in another case than the bot uses; compared byte by byte, the bot would miss
    // its own join.
    server.saysLine(":w-player-pos!u@h JOIN #Practice");
    EXPECT_EQ(channel->status().state, ChannelState::Joined);
    server.saysLine(":W-Player-Pos!u@h NICK :Renamed");
    EXPECT_EQ(channel->nick(), "Renamed");
}

// The PING goes exactly when the silence reaches `quietBeforePing`, and the connection is given up
// exactly `pongTimeout` later. The second case, with 2 s and 500 ms, shows that both come from the
// settings and are not fixed.
TEST_F(ConnectionTest, AnswersPingsAndPingsASilentServerThenResetsTheConnection)
{
    struct Case {
        Keepalive keepalive;
        milliseconds quiet;
        milliseconds answer;
    };
    for (Case const& c : {Case{{}, seconds(30), seconds(15)},
             Case{{.quietBeforePing = seconds(2), .pongTimeout = milliseconds(500)}, seconds(2), milliseconds(500)}}) {
        server = {};
        Settings settings = config();
        settings.keepalive = c.keepalive;
        make(std::move(settings));
        joinAs();
        // The server's PING is both answered and counted as hearing from the server, so the
        // silence measured below starts here.
        server.saysLine("PING :irc.test");
        EXPECT_THAT(server.take(), ElementsAre("PONG irc.test"));
        advance(c.quiet - milliseconds(1));
        EXPECT_THAT(server.take(), IsEmpty());
        advance(milliseconds(1));
        EXPECT_THAT(server.take(), ElementsAre("PING practice"));
        // The answer clears the PING under way and starts a new silence. With the defaults the
        // next PING goes 30 s from here and the end comes at 45 s, one millisecond after the point
        // the next advance reaches.
        server.saysLine(":irc.test PONG irc.test :practice");
        advance(c.quiet + c.answer - milliseconds(1));
        EXPECT_THAT(server.take(), ElementsAre("PING practice"));
        EXPECT_EQ(channel->status().state, ChannelState::Joined);
        advance(milliseconds(1));
        EXPECT_FALSE(server.open);
        EXPECT_EQ(server.aborts, 1) << "a connection given up is reset, not closed";
        EXPECT_EQ(channel->status().state, ChannelState::Reconnecting);
        EXPECT_EQ(channel->description(),
            "#practice on irc.test: connection lost (the server stopped answering), trying again in 1 s");
        advance(seconds(1));
        EXPECT_EQ(server.endpoints.size(), 2u);
        reset();
    }
}

// Times run from the server's last line: up to 1 s lines go alone, from 1 s the next takes a PING
// with it, and from 1.5 s lines wait. The bound counts as passed at exactly 1.5 s, which is when
// "move 4" is held.
TEST_F(ConnectionTest, WritesForTheChannelsOnlyToAServerHeardWithinTheBoundAskingItWithAPing)
{
    make(config());
    Membership second(*connection, "#second");
    joinAs();
    // The server is heard last here, then says nothing.
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#second");
    server.take();
    // A line of drill or verdict priority on this channel may now wait 500 ms at most; the limit
    // is the channel's own, so the chat line of `second` is free of it.
    channel->limitDrillWait(milliseconds(500));
    advance(milliseconds(900));
    EXPECT_TRUE(channel->say("move 1"));
    EXPECT_THAT(server.take(), ElementsAre("PRIVMSG #practice :move 1"));
    // After a second of silence the next line goes with a PING after it, and no other
    // PING goes while that one waits for its answer.
    advance(milliseconds(100));
    EXPECT_TRUE(channel->say("move 2"));
    advance(milliseconds(300));
    EXPECT_TRUE(channel->say("move 3"));
    EXPECT_THAT(server.take(), ElementsAre("PRIVMSG #practice :move 2", "PING practice", "PRIVMSG #practice :move 3"));
    // Unheard for 1.5 s, the server gets nothing more for the channels, whatever it is.
    advance(milliseconds(200));
    EXPECT_TRUE(channel->say("move 4"));
    EXPECT_TRUE(channel->say("verdict", chat::Priority::Verdict));
    advance(milliseconds(100));
    EXPECT_TRUE(channel->say("move 5"));
    EXPECT_TRUE(second.say("chat", Priority::Chat));
    // Now 2.05 s after the server was last heard: "move 4" and "verdict" have waited 550 ms and
    // are past their 500, "move 5" has waited 450 and still has 50 left when the answer comes.
    advance(milliseconds(450));
    EXPECT_THAT(server.take(), IsEmpty());
    EXPECT_EQ(channel->status().state, ChannelState::Joined);
    // Its answer lets go what is still within the drill's shortest delay; the lines that
    // waited longer are dropped, not sent late.
    server.saysLine(":irc.test PONG irc.test :practice");
    advance(seconds(1));
    EXPECT_THAT(server.take(), ElementsAre("PRIVMSG #practice :move 5", "PRIVMSG #second chat"));
    // The two are "move 4" and "verdict": a high priority does not save a line that has become too
    // old.
    EXPECT_EQ(connection->droppedOutgoing(), 2u);

    // A server that never answers gets nothing for the channels after its PING, and is
    // given up once the PING has waited as long as the keepalive's.
    EXPECT_TRUE(channel->say("move 6"));
    // The second passed since the PONG makes the server silent for 1 s, so the PING goes together
    // with "move 6" at this moment; it is from here that its 15 s run.
    long const pingedAt = nowMs();
    for (int i = 7; channel->status().inChannel(); ++i) {
        advance(milliseconds(100));
        // The result is left unchecked because the last round speaks after the connection was
        // given up, when a line is turned down.
        channel->say("move " + std::to_string(i));
    }
    // Exact because the steps of 100 ms meet 15 s without a remainder; the lines said meanwhile
    // neither put off the end nor send a second PING.
    EXPECT_EQ(nowMs() - pingedAt, 15'000);
    // Moves 7 and 8 went within the bound, the rate limit holding 9 until after it.
    EXPECT_THAT(server.take(),
        ElementsAre(
            "PRIVMSG #practice :move 6", "PING practice", "PRIVMSG #practice :move 7", "PRIVMSG #practice :move 8"));
    EXPECT_EQ(channel->description(),
        "#practice on irc.test: connection lost (the server stopped answering), trying again in 1 s");
    EXPECT_EQ(server.aborts, 1) << "a connection given up is reset";
}

// With `echo-message` the server sends the bot's own lines back, and an echo is as good a sign of
// reading as a PONG. A bot that speaks twice a second therefore hears the server often enough to
// need no PING.
TEST_F(ConnectionTest, WhereTheServerEchoesTheBotsLinesTheEchoesAreItsAnswerAndNoPingGoes)
{
    make(config());
    server.accept();
    server.saysLine(":irc.test CAP * LS :multi-prefix echo-message");
    advance(seconds(1));
    EXPECT_THAT(server.take(), Contains("CAP REQ echo-message"));
    server.saysLine(":irc.test CAP Wisket ACK :echo-message");
    server.saysLine(":irc.test 001 Wisket :Welcome");
    server.saysLine(":irc.test 376 Wisket :End of MOTD");
    advance(seconds(1));
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#practice");
    server.take();
    // A play at 0.5 s: the server echoes each line, which is no line of the channel.
    for (int i = 0; i < 20; ++i) {
        advance(milliseconds(500));
        std::string const line = "PRIVMSG #practice :move " + std::to_string(i);
        EXPECT_TRUE(channel->say("move " + std::to_string(i)));
        EXPECT_THAT(server.take(), ElementsAre(line));
        server.saysLine(":Wisket!~practice@127.0.0.1 " + line);
    }
    // The twenty echoes came with the bot's own name as source and must not reach the program as
    // if a member had spoken.
    EXPECT_THAT(arrived, IsEmpty());
    // Without its echo the server is asked as any other.
    advance(milliseconds(1500));
    EXPECT_TRUE(channel->say("unheard"));
    // The line itself is missing: after 1.5 s without an echo it waits, and only the question
    // goes.
    EXPECT_THAT(server.take(), ElementsAre("PING practice"));
}

// A line held back for a silent server must not turn up late. Either its own limit drops it, or it
// goes down with the connection; in neither case does it reach the wire.
TEST_F(ConnectionTest, WhatWaitedOnAnUnansweredPingDiesWithTheConnection)
{
    // Whether the drill's lines may wait no longer than its shortest delay.
    for (bool const limited : {false, true}) {
        server = {};
        make(config());
        joinAs();
        if (limited)
            channel->limitDrillWait(milliseconds(500));
        // Just long enough for the PING of a quiet server to go by itself, so the line said next
        // adds no second one and is held at once, the server being long unheard.
        advance(seconds(30));
        EXPECT_TRUE(channel->say("held"));
        advance(milliseconds(400));
        EXPECT_THAT(server.take(), ElementsAre("PING practice"));
        if (limited) {
            // An answer after the drill's shortest delay brings the line no more.
            advance(milliseconds(200));
            // The line has waited 400 and then 200 ms, 600 in all against a limit of 500, so the
            // answer opens the way for nothing.
            server.saysLine(":irc.test PONG irc.test :practice");
            advance(seconds(1));
            EXPECT_THAT(server.take(), IsEmpty());
            EXPECT_EQ(connection->droppedOutgoing(), 1u);
            continue;
        }
        // Together with the 400 ms above this passes the 15 s the PING may wait, so the connection
        // has been reset.
        advance(seconds(15));
        EXPECT_FALSE(server.open);
        EXPECT_EQ(server.aborts, 1);
        EXPECT_THAT(server.take(), IsEmpty());
    }
}

// Speaks of a server whose side stops acknowledging bytes, which is noticed apart from its
// silence: no PING has to run out first, and the reason given is another one.
TEST_F(ConnectionTest, ResetsAConnectionWhoseServerStopsTakingItsLines)
{
    // Whether the server's side takes what waits again just before the limit.
    for (bool const takesAgain : {true, false}) {
        server = {};
        make(config());
        joinAs();
        server.taking = false;
        EXPECT_TRUE(channel->say("stuck"));
        // The second line shows that the limit counts from the oldest line still waiting: "stuck"
        // was written at 0 s and ends the connection at 5 s, although "stuck too" would be allowed
        // until 6 s.
        advance(seconds(1));
        EXPECT_TRUE(channel->say("stuck too"));
        // Now at 4.9 s. The 99 ms below lead to 4.999 s, still within the limit, and the last
        // millisecond to 5 s exactly.
        advance(milliseconds(3900));
        if (takesAgain) {
            server.taking = true;
            // Turning `taking` on affects only later sends; what was counted before must be
            // cleared by hand for the server to have caught up.
            server.unacknowledgedBytes = 0;
        }
        advance(milliseconds(99));
        EXPECT_TRUE(server.open);
        advance(milliseconds(1));
        EXPECT_EQ(server.open, takesAgain);
        EXPECT_EQ(server.aborts, takesAgain ? 0 : 1);
        EXPECT_EQ(channel->status().reason, takesAgain ? "" : "the server stopped taking the bot's lines");
        reset();
    }
}

// Plays the server up to the end of the greeting with `wanted` in use: the bot is
// registered under the next nickname, with `support` as the server's ISUPPORT.
void registerWithNickInUse(testing::ScriptedTransport& server, core::ManualClock& clock, std::string const& support)
{
    server.accept();
    server.saysLine(":irc.test CAP * LS :");
    // Outside the fixture there is no `advance()`, so the clock is moved directly, in
    // milliseconds.
    clock.advance(1000);
    server.saysLine(":irc.test 433 * Wisket :Nickname already in use");
    server.saysLine(":irc.test 001 Wisket2 :Welcome");
    server.saysLine(":irc.test 005 Wisket2 " + support + " :are supported");
    // Emptied just before the end of the greeting, so that the caller's take shows what that end
    // sets off: the watch for the nickname and then the JOIN.
    server.take();
    server.saysLine(":irc.test 376 Wisket2 :End of MOTD");
    clock.advance(1000);
}

// With MONITOR the server tells the bot when the nickname goes free; without it the bot asks with
// ISON once a minute. In both, a QUIT or NICK line of the holder seen in passing is enough as
// well, as the last two cases show.
TEST_F(ConnectionTest, TakesItsOwnNicknameBackOnceItIsFree)
{
    struct Case {
        std::string support;
        // What the bot sends to watch for its nickname, and what the server says
        // while it is still held, then once it is free.
        std::string watch;
        std::string held;
        std::string free;
    };
    // The first answer that frees the name holds it in a list and in lower case, "Other,wisket",
    // so it must be split and compared by the server's mapping. In the second case the name is
    // merely absent from the ISON answer.
    std::vector<Case> const cases = {
        {"MONITOR=100", "MONITOR + Wisket", ":irc.test 730 Wisket2 :Wisket!~practice@10.0.0.1",
            ":irc.test 731 Wisket2 :Other,wisket"},
        {"CASEMAPPING=ascii", "ISON Wisket", ":irc.test 303 Wisket2 :Bob Wisket", ":irc.test 303 Wisket2 :Bob "},
        {"CASEMAPPING=ascii", "ISON Wisket", ":irc.test 303 Wisket2 :Wisket", ":Wisket!~practice@h QUIT :Ping timeout"},
        {"MONITOR", "MONITOR + Wisket", ":irc.test 303 Wisket2 :Wisket", ":Wisket!~practice@h NICK :Ghost"},
    };
    for (Case const& c : cases) {
        server = {};
        // The minutes it waits stay within the server's silence.
        Settings settings = config();
        settings.keepalive.quietBeforePing = std::chrono::hours(1);
        make(std::move(settings));
        registerWithNickInUse(server, clock, c.support);
        EXPECT_THAT(server.take(), ElementsAre(c.watch, "JOIN #practice"));
        server.saysLine(":Wisket2!~practice@127.0.0.1 JOIN :#practice");
        EXPECT_EQ(channel->description(),
            "#practice on irc.test: joined as Wisket2 (Wisket is taken; taking it back when it is free)");
        server.saysLine(c.held);
        // Without MONITOR the bot asks again every minute.
        bool const monitor = c.watch.starts_with("MONITOR");
        // The first question went at the end of the greeting, about a second ago, so exactly one
        // more ISON falls into this minute.
        advance(seconds(60));
        EXPECT_EQ(server.take(), monitor ? std::vector<std::string>{} : std::vector{c.watch}) << c.free;
        server.saysLine(c.free);
        EXPECT_THAT(server.take(), ElementsAre("NICK Wisket")) << c.free;
        // Only this line makes the change real; until it comes the bot still goes by "Wisket2".
        server.saysLine(":Wisket2!~practice@127.0.0.1 NICK :Wisket");
        EXPECT_EQ(channel->description(), "#practice on irc.test: joined as Wisket");
        // The entry is taken off the server's list once the name is won. ISON leaves nothing on
        // the server, so there is nothing to undo.
        EXPECT_EQ(server.take(), monitor ? std::vector<std::string>{"MONITOR - Wisket"} : std::vector<std::string>{});
        // Two more minutes would bring two more questions if the asking did not end with the
        // nickname's return.
        advance(seconds(120));
        EXPECT_THAT(server.take(), Not(Contains(c.watch)));
        reset();
    }
}

// Two bots that fight for one nickname must not collide again and again. Each therefore returns
// under a number drawn at random and asks for its own name only after a drawn delay between half a
// minute and a minute, so that one of them comes first.
TEST_F(ConnectionTest, KilledForANickCollisionItComesBackAtOnceUnderAFallbackAndTakesItsOwnBackCarefully)
{
    struct Case {
        std::string support;
        // What the bot sends on joining, what the server answers of its own nickname
        // then, and what tells it later that its own is free.
        std::vector<std::string> joining;
        std::string answer;
        std::string freed;
    };
    // In both cases the server says right away that the name is free. That is the tempting moment,
    // since the rival hears the same, and the bot must let it pass.
    std::vector<Case> const cases = {
        {"MONITOR=100", {"MONITOR + Wisket", "JOIN #practice"}, ":irc.test 731 Wisket501 :Wisket",
            ":irc.test 731 Wisket501 :Wisket"},
        {"CASEMAPPING=ascii", {"ISON Wisket", "JOIN #practice"},
            ":irc.test 303 Wisket501 :", ":Wisket!~practice@h QUIT :Quit"},
    };
    for (Case const& c : cases) {
        server = {};
        Settings settings = config();
        settings.keepalive.quietBeforePing = std::chrono::hours(1);
        make(std::move(settings));
        joinAs();
        // As ngIRCd kills both bots that took one nickname on two linked servers at once.
        random.queue(0.5);
        // The cause stands in the ERROR line and not in the hang-up that follows; the two are
        // joined in the description, and the word of a collision is what makes the retry
        // immediate.
        server.saysLine("ERROR :Nick collision");
        server.hangUp("the server closed the connection");
        EXPECT_EQ(channel->description(),
            "#practice on irc.test: connection lost (the server closed the connection: Nick collision), trying again "
            "at once");
        // Moves the clock by nothing and only runs what is already due, here the retry with a wait
        // of zero.
        advance(milliseconds(0));
        ASSERT_EQ(server.endpoints.size(), 2u) << "it comes back at once";
        server.accept();
        server.saysLine(":irc.test CAP * LS :");
        advance(seconds(1));
        // The other bot draws a fallback of its own, as a 500th of what this one drew
        // is unlikely to be.
        EXPECT_THAT(server.take(), Contains("NICK Wisket501"));
        // When it first asks for its own: half its minute and a quarter of the rest.
        random.queue(0.5);
        server.saysLine(":irc.test 001 Wisket501 :Welcome");
        server.saysLine(":irc.test 005 Wisket501 " + c.support + " :are supported");
        server.saysLine(":irc.test 376 Wisket501 :End of MOTD");
        advance(seconds(1));
        EXPECT_EQ(server.take(), c.joining);
        server.saysLine(":Wisket501!~practice@127.0.0.1 JOIN :#practice");
        EXPECT_EQ(channel->description(),
            "#practice on irc.test: joined as Wisket501 (Wisket is taken; taking it back when it is free)");

        // Word that its own is free takes nothing at once, since the other bot hears it
        // too: each asks for it at a time of its own, and the first has it.
        random.queue(0.9);
        server.saysLine(c.answer);
        // The draw of 0.5 at the welcome sets the request at 30 s and half of another 30, that is
        // 45 s, of which one has passed. The draw of 0.9 would mean 57 s, so the later word of the
        // name being free does not put off the time already set.
        advance(seconds(44) - milliseconds(1));
        EXPECT_THAT(server.take(), IsEmpty()) << c.support;
        advance(milliseconds(1));
        EXPECT_THAT(server.take(), ElementsAre("NICK Wisket")) << c.support;
        // The other bot was first: this one waits on.
        server.saysLine(":irc.test 433 Wisket501 Wisket :Nickname already in use");
        advance(seconds(30));
        EXPECT_THAT(server.take(), Not(Contains("NICK Wisket"))) << c.support;
        EXPECT_EQ(channel->nick(), "Wisket501");
        // A draw of 0.0 is the shortest wait there is: the request goes 30 s after the word that
        // the name is free, and not a millisecond before.
        random.queue(0.0);
        server.saysLine(c.freed);
        advance(seconds(30) - milliseconds(1));
        EXPECT_THAT(server.take(), Not(Contains("NICK Wisket"))) << c.support;
        advance(milliseconds(1));
        EXPECT_THAT(server.take(), ElementsAre("NICK Wisket")) << c.support;
        server.saysLine(":Wisket501!~practice@127.0.0.1 NICK :Wisket");
        EXPECT_EQ(channel->description(), "#practice on irc.test: joined as Wisket");
        reset();
    }
}

// A connection closed during login with no ERROR and no refusal is retried at once, but only the
// first time in a row, so that a server closing each login is not hammered. A welcome in between
// makes the next such close quick again.
TEST_F(ConnectionTest, ALoginClosedWithoutAWordIsTriedAgainAtOnceOnceInARow)
{
    make(config());
    // As a linked ngIRCd closes the later of two logins under one nickname.
    for (int close = 1; close <= 2; ++close) {
        server.accept();
        server.saysLine(":irc.test CAP * LS :");
        advance(seconds(1));
        EXPECT_THAT(server.take(), Contains("NICK Wisket")) << "its own nickname each time";
        server.hangUp("The remote host closed the connection");
        // The first close gives a wait of 0 s, the second goes to the normal schedule, whose first
        // wait is 1 s.
        EXPECT_EQ(channel->status().retrySeconds, close == 1 ? 0 : 1) << close;
        advance(seconds(1));
    }
    // Welcomed and then lost, it waits as ever.
    registerAs("Wisket");
    server.hangUp("closed");
    EXPECT_GT(channel->status().retrySeconds, 0) << "a registered connection's loss is waited out";
    // The jitter makes the length of this wait depend on a draw, so it is read from the status
    // instead of being written down.
    advance(seconds(channel->status().retrySeconds));
    // Since the welcome, a login closed without a word is quick again.
    server.accept();
    server.saysLine(":irc.test CAP * LS :");
    advance(seconds(1));
    server.hangUp("The remote host closed the connection");
    EXPECT_EQ(channel->status().retrySeconds, 0);
}

// Quick returns after a collision are limited to `kMaxQuickCollisions` in a row, even though the
// bot is welcomed between them; one more is treated as an ordinary loss with its first wait of 1
// s.
TEST_F(ConnectionTest, CollisionsThatKeepComingAreWaitedOutAsAnyLoss)
{
    make(config());
    for (int collision = 1; collision <= Connection::kMaxQuickCollisions + 1; ++collision) {
        // After the first collision the bot comes back under a drawn fallback, which the test does
        // not fix, so it asks the channel which name the server should welcome.
        registerAs(collision == 1 ? "Wisket" : channel->nick());
        // Worded otherwise than the "Nick collision" of the test above: servers differ here, and
        // both forms have to be recognised.
        server.saysLine("ERROR :Closing Link: 127.0.0.1 (Nickname collision)");
        server.hangUp("closed");
        EXPECT_EQ(channel->status().retrySeconds, collision <= Connection::kMaxQuickCollisions ? 0 : 1) << collision;
        advance(seconds(1));
    }
    // Waited out, it tries its own nickname first again.
    server.accept();
    server.saysLine(":irc.test CAP * LS :");
    advance(seconds(1));
    EXPECT_THAT(server.take(), Contains("NICK Wisket"));
}

TEST_F(ConnectionTest, TellsItsOwnNicknameFromOthersByTheServersCaseMapping)
{
    struct Case {
        std::string caseMapping;
        std::string other;
        bool isTheBot;
    };
    // The `ascii` mapping folds letters only, so "Bot{1}" is somebody else; both RFC 1459 mappings
    // fold the brackets too, so there it is the bot. The strict one differs from the other in the
    // pair ~ and ^, which no case uses.
    std::vector<Case> const cases = {
        {"ascii", "Trainee", false},
        {"ascii", "Bot{1}", false},
        {"ascii", "BOT[1]", true},
        {"rfc1459", "bot{1}", true},
        {"strict-rfc1459", "Bot{1}", true},
    };
    for (Case const& c : cases) {
        server = {};
        // Belongs to the fixture and not to what `make()` builds, so it would otherwise carry the
        // messages of the case before.
        arrived.clear();
        make(config("Bot[1]"));
        server.accept();
        server.saysLine(":irc.test CAP * LS :");
        server.saysLine(":irc.test 001 Bot[1] :Welcome");
        server.saysLine(":irc.test 005 Bot[1] CASEMAPPING=" + c.caseMapping + " :are supported");
        server.saysLine(":irc.test 376 Bot[1] :End of MOTD");
        server.saysLine(":Bot[1]!~practice@127.0.0.1 JOIN :#practice");
        // The bot's own lines are not the channel's; another's are.
        server.saysLine(":" + c.other + "!u@h PRIVMSG #practice :hello");
        EXPECT_EQ(arrived.size(), c.isTheBot ? 0u : 1u) << c.caseMapping << " " << c.other;
        // A kick of another member leaves the bot in the channel.
        server.saysLine(":Op!o@h KICK #practice " + c.other + " :out");
        EXPECT_EQ(channel->status().state, c.isTheBot ? ChannelState::NotInChannel : ChannelState::Joined)
            << c.caseMapping << " " << c.other;
        reset();
    }
}

// Neither answer ends in CR LF, so the bot has to judge by the first bytes instead of waiting for
// a line. It is a refusal because the same port would answer the same way each time.
TEST_F(ConnectionTest, APlainConnectionToATlsPortIsARefusalThatNamesIrcs)
{
    // What a TLS port answers a plain client with (an alert), and what a server that
    // begins the handshake itself would send.
    for (std::string const& first : {std::string("\x15\x03\x03\x00\x02\x01\x00", 7), std::string("\x16\x03\x01\x00")}) {
        server = {};
        make(config());
        server.accept();
        // Handed over raw with `says()`, as `saysLine()` would add a line end that such a server
        // does not send.
        server.says(first);
        EXPECT_EQ(channel->status().state, ChannelState::Refused);
        EXPECT_EQ(channel->description(), "#practice on irc.test: refused (this port speaks TLS: use ircs://)");
        EXPECT_FALSE(server.open);
        advance(seconds(600));
        EXPECT_EQ(server.endpoints.size(), 1u);
        reset();
    }
}

TEST(RetryTest, WaitsAGrowingJitteredDelayFromOneSecondUpToAMinute)
{
    struct Retry {
        int attempt;
        double draw;
        long ms;
    };
    // Attempt 0 waits 1000 ms whatever the draw. From attempt 1 the base is 1 s, doubled with each
    // attempt up to 30 s, times one plus the draw: attempt 5 with 0.99 gives 16000 * 1.99 = 31840,
    // attempt 6 with 0.999 gives 30000 * 1.999 = 59970. Attempt 40 shows that the doubling stops
    // at the cap however long the losses go on.
    for (Retry const r : {Retry{0, 0.99, 1000}, {1, 0.0, 1000}, {1, 0.5, 1500}, {2, 0.5, 3000}, {3, 0.0, 4000},
             {5, 0.99, 31840}, {6, 0.0, 30000}, {6, 0.999, 59970}, {40, 0.5, 45000}})
        EXPECT_EQ(retryDelay(r.attempt, r.draw).count(), r.ms) << r.attempt << " " << r.draw;
}

// The same schedule as in the test above, now run through the connection: the draws of 0.5 make
// each base from the second loss on half as long again, up to 30 s * 1.5 = 45 s.
TEST_F(ConnectionTest, TheBackoffScheduleAfterEachLossAndItsResetOnceJoined)
{
    for (int i = 0; i < 10; ++i)
        random.queue(0.5);
    make(config());
    std::vector<long> waits;
    for (int i = 0; i < 8; ++i) {
        long const lostAt = nowMs();
        // The connection is ended before it was ever accepted, as when the server's machine
        // refuses it.
        server.hangUp("Connection refused");
        EXPECT_THAT(channel->description(), HasSubstr("connection lost (Connection refused), trying again in"));
        // Goes straight to the next timer, which is the retry, so the time that passed is the wait
        // itself, not rounded to any step.
        advance(milliseconds(*clock.nextDueDelay()));
        ASSERT_EQ(server.endpoints.size(), static_cast<std::size_t>(i + 2));
        waits.push_back(nowMs() - lostAt);
    }
    EXPECT_THAT(waits, ElementsAre(1000, 1500, 3000, 6000, 12000, 24000, 45000, 45000));
    joinAs();
    server.hangUp("Connection reset by peer");
    // Having joined, the bot starts the schedule over: the loss after eight long waits is retried
    // after 1 s.
    EXPECT_EQ(channel->status().retrySeconds, 1);
}

// Three lines go at once as the burst and the rest as the rate limit allows, one of them within
// the next 300 ms. What still waits at a kick is dropped, since it could not be delivered and
// would be out of place after the return.
TEST_F(ConnectionTest, RateLimitsWhatItSaysAndDropsItWhileNotInTheChannel)
{
    make(config());
    EXPECT_FALSE(channel->say("too early"));
    joinAs();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(channel->say("line " + std::to_string(i)));
    EXPECT_EQ(server.take().size(), 3u);
    advance(milliseconds(300));
    EXPECT_THAT(server.take(), ElementsAre("PRIVMSG #practice :line 3"));
    server.saysLine(":Bob!b@h KICK #practice Wisket :out");
    advance(seconds(10));
    EXPECT_THAT(server.take(), Not(Contains("PRIVMSG #practice :line 4")));
    EXPECT_FALSE(channel->say("while out"));
    EXPECT_EQ(connection->droppedOutgoing(), 1u);
}

// Returning to a channel follows the same kind of schedule as returning to a server: 1 s after the
// first kick, and 1 s * 1.5 after the second with its draw of 0.5. A ban ends it for this channel
// alone.
TEST_F(ConnectionTest, RejoinsAfterAKickUnlessBanned)
{
    random.queue(0.5);
    random.queue(0.5);
    make(config());
    joinAs();
    server.saysLine(":Bob!b@h KICK #practice Wisket :\x02go\x02 away");
    EXPECT_EQ(channel->status().state, ChannelState::NotInChannel);
    EXPECT_EQ(channel->description(),
        "#practice on irc.test: not in the channel (kicked by Bob: go away), trying again in 1 s");
    advance(milliseconds(999));
    EXPECT_THAT(server.take(), IsEmpty());
    advance(milliseconds(1));
    EXPECT_THAT(server.take(), ElementsAre("JOIN #practice"));
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN #practice");
    EXPECT_EQ(channel->status().state, ChannelState::Joined);

    // Kicked again at once, it waits longer; banned meanwhile, it stops.
    server.saysLine(":Bob!b@h KICK #practice Wisket :Bob");
    // The kick's comment was just the kicker's own nickname, which many servers fill in when none
    // is given, so it is left out instead of saying "kicked by Bob: Bob".
    EXPECT_EQ(channel->status().reason, "kicked by Bob");
    advance(milliseconds(1500));
    EXPECT_THAT(server.take(), ElementsAre("JOIN #practice"));
    server.saysLine(":irc.test 474 Wisket #practice :Cannot join channel (+b)");
    EXPECT_EQ(channel->description(), "#practice on irc.test: refused (the bot is banned from the channel)");
    advance(seconds(50));
    EXPECT_THAT(server.take(), Not(Contains("JOIN #practice")));
    EXPECT_TRUE(server.open);
}

TEST_F(ConnectionTest, SaysInClearWordsWhyTheChannelRefusedTheBot)
{
    struct Refusal {
        std::string code;
        std::string key;
        std::string words;
        bool triesAgain;
    };
    // Only a full channel (471) and one unavailable for now (437) may change by themselves, so
    // these two are tried again. 475 appears twice because its wording depends on whether a key
    // was configured: none given, or a wrong one.
    std::vector<Refusal> const cases = {
        {"471", "", "the channel is full", true},
        {"473", "", "the channel is invite only", false},
        {"474", "", "the bot is banned from the channel", false},
        {"475", "", "the channel needs a key", false},
        {"475", "guess", "the channel's key is wrong", false},
        {"403", "", "the server has no such channel", false},
        {"405", "", "the bot is in too many channels", false},
        {"477", "", "the channel admits only registered nicknames", false},
        {"489", "", "the channel admits only connections over TLS", false},
        {"437", "", "the channel is unavailable for now", true},
    };
    for (Refusal const& c : cases) {
        server = {};
        Settings settings = config();
        settings.key = c.key;
        make(std::move(settings));
        registerAs();
        server.saysLine(":irc.test " + c.code + " Wisket #practice :Cannot join channel");
        EXPECT_EQ(channel->status().reason, c.words) << c.code;
        EXPECT_EQ(channel->status().state, c.triesAgain ? ChannelState::NotInChannel : ChannelState::Refused);
        // Throws away the login and the first JOIN, so that what is counted below can only be a
        // new attempt.
        server.take();
        // Longer than the first wait of 1 s. The new JOIN gets no answer, so exactly one goes in
        // this time.
        advance(seconds(5));
        EXPECT_EQ(server.take().size(), c.triesAgain ? 1u : 0u) << c.code;
        reset();
    }
}

// 473 ends the trying, as nothing the bot does would open the channel. An INVITE from a member
// does open it, and so brings a refused membership back to life.
TEST_F(ConnectionTest, AnInvitationBringsTheBotIntoAnInviteOnlyChannel)
{
    make(config());
    registerAs();
    server.saysLine(":irc.test 473 Wisket #practice :Cannot join channel (+i)");
    server.take();
    server.saysLine(":Bob!b@h INVITE Wisket :#practice");
    // The JOIN goes once the turn that asked for it is over.
    EXPECT_THAT(server.take(), IsEmpty());
    // No time passes; the JOIN was put off to the scheduler's next turn, and this lets that turn
    // run.
    advance(milliseconds(0));
    EXPECT_THAT(server.take(), ElementsAre("JOIN #practice"));
}

// A wrong password, a ban and a bad certificate have in common that another try would end the same
// way, so the bot stays refused and connects no more.
TEST_F(ConnectionTest, ServerRefusalsAndCertificatesEndTheTrying)
{
    struct Case {
        std::string line;
        std::string words;
    };
    for (Case const& c : {Case{":irc.test 464 * :Password incorrect", "the server needs a password"},
             Case{":irc.test 465 * :You are banned", "the bot is banned from the server"}}) {
        server = {};
        make(config());
        server.accept();
        server.saysLine(c.line);
        EXPECT_EQ(channel->status().state, ChannelState::Refused);
        EXPECT_EQ(channel->status().reason, c.words);
        EXPECT_FALSE(server.open);
        // A hang-up that arrives after the refusal must not turn the state into an ordinary loss,
        // which would start the retries.
        server.hangUp("closed");
        advance(seconds(600));
        EXPECT_EQ(server.endpoints.size(), 1u);
        reset();
    }
    server = {};
    make(config());
    server.rejectCertificate("The certificate is self-signed, and untrusted");
    EXPECT_EQ(channel->status().reason,
        "the server's certificate was refused: The certificate is self-signed, and "
        "untrusted");
    advance(seconds(600));
    EXPECT_EQ(server.endpoints.size(), 1u);
}

// Three ways for a connection to fail, each with a reason of its own: never accepted, accepted but
// never welcomed, and closed by the server with a word of explanation.
TEST_F(ConnectionTest, GivesUpOnAServerThatDoesNotAnswerAndTellsWhyItWasClosed)
{
    make(config());
    advance(Connection::kConnectTimeout);
    EXPECT_EQ(channel->status().reason, "the server did not answer");
    advance(seconds(1));
    server.accept();
    server.saysLine(":irc.test CAP * LS :");
    advance(Connection::kRegistrationTimeout);
    EXPECT_EQ(channel->status().reason, "the server did not let the bot log in");
    // The second wait in a row is 1 s and up to as much again by its draw, so 2 s covers it
    // whatever is drawn.
    advance(seconds(2));
    joinAs();
    // The literal is split after `\x02` because the "ed" behind it are hex digits and would be
    // read into the escape. The mark itself must be gone from the reason shown.
    server.saysLine("ERROR :Closing Link: Wisket[127.0.0.1] (\x02Kill\x02"
                    "ed)");
    server.hangUp("The remote host closed the connection");
    // The server's own ERROR text is preferred to what the transport reports, which says only that
    // the connection closed.
    EXPECT_EQ(channel->status().reason, "the server closed the connection: Closing Link: Wisket[127.0.0.1] (Killed)");
}

// Feeds odd, broken and oversized input in one go. Each such line must be skipped or cleaned by
// itself, and the last message shows that the lines after it are still read properly.
TEST_F(ConnectionTest, ReadsWhatAUserWouldReadFromHostileLinesAndKeepsTheConnection)
{
    make(config());
    joinAs();
    server.says(":)!x@h PRIVMSG #practice :a nick holding )\r\n");
    // Far over the length of an IRC line: the whole line is dropped, not cut and shown, and counts
    // as the first of the two in `droppedIncoming()`.
    server.says(":Bob!b@h PRIVMSG #practice :" + std::string(10'000, 'x') + "\r\n");
    // This one comes without its end, which follows in the next read together with a good message.
    // The bot has to keep skipping up to the CR LF and then hear what comes after it.
    server.says(std::string(20'000, 'y'));
    // Split after `\x03` because the digit 4 would be taken into the escape. The colour code goes
    // with its numbers, "4,1", and leaves "red italic".
    server.says("\r\n:Bob!b@h PRIVMSG #practice :\x03"
                "4,1red\x0F \x1Ditalic\x1D\r\n");
    server.says(":Bob!b@h PRIVMSG #practice :\x01VERSION\x01\r\n");
    server.says(":Bob!b@h NOTICE #practice :a notice\r\n");
    server.says(":Bob!b@h PRIVMSG Wisket :a private word\r\n");
    server.says(":Bob!b@h PRIVMSG #elsewhere :another channel\r\n");
    server.says(":irc.test PRIVMSG #practice :from the server itself\r\n");
    // The bytes are Latin-1 and not valid UTF-8, yet nickname and text arrive as "Zoë" and "café".
    // The channel's name in capitals is still the bot's channel.
    server.says(":Zo\xEB!z@h PRIVMSG #PRACTICE :caf\xE9\r\n");
    // Empty lines, lines without a command or without arguments, and at the end a line under the
    // bot's own name, which is not a member's message.
    server.says("\r\n\r\n:\r\n@\r\n: : :\r\nPRIVMSG\r\nPRIVMSG #practice\r\n:Wisket!u@h PRIVMSG #practice :own\r\n");
    server.says(":Bob!b@h PRIVMSG #practice :still here\r\n");
    EXPECT_THAT(arrived, ElementsAre("):a nick holding )", "Bob:red italic", "Zoë:café", "Bob:still here"));
    EXPECT_EQ(connection->droppedIncoming(), 2u);
    EXPECT_EQ(channel->status().state, ChannelState::Joined);
}

// The limit of 512 bytes applies to the line as the server passes it on, with the bot's nickname,
// user and host in front. The bot learns its host from its own JOIN and must leave room for it
// when it splits a text.
TEST_F(ConnectionTest, NoLineItSendsIsLongerThan512BytesWhateverItSays)
{
    make(config("W" + std::string(600, 'x')));
    server.accept();
    server.saysLine(":irc.test CAP * LS :");
    server.saysLine(":irc.test 001 Wisket :Welcome");
    server.saysLine(":irc.test 376 Wisket :End");
    advance(seconds(5));
    // The long host makes the relayed prefix large, so that a split which measured only the line
    // the bot sends would go over the limit below.
    server.saysLine(":Wisket!~practice@a.very.long.host.name.example.org JOIN #practice");
    server.take();
    std::string text;
    // "zoë " is five bytes, so the text has 1500 and cannot fit into two lines of 512. The
    // two-byte letter in each word tests that a split does not fall inside a character.
    for (int i = 0; i < 300; ++i)
        text += "zoë ";
    EXPECT_TRUE(channel->say(text + "\r\nQUIT\0"));
    // The lines go out over several seconds because of the rate limit, and a server silent for 1.5
    // s would be sent no more of them; hence the answering advance.
    std::vector<std::string> const lines = advanceAnswering(seconds(10));
    ASSERT_GE(lines.size(), 3u);
    std::string said;
    for (std::string const& line : lines) {
        std::string const relayed = ":Wisket!~practice@a.very.long.host.name.example.org " + line + "\r\n";
        EXPECT_LE(relayed.size(), kMaxLineBytes);
        said += line.substr(std::string("PRIVMSG #practice :").size());
    }
    // Joined together, the pieces give back the text with nothing lost at the splits. The line
    // break is removed, so QUIT stays a word of the message and does not become a command.
    EXPECT_EQ(said, text + "QUIT");
}

// A 404 does not mean that the bot is out of the channel: the state stays joined and only the
// description tells of it.
TEST_F(ConnectionTest, TellsWhenTheChannelDoesNotLetTheBotSpeak)
{
    make(config());
    joinAs();
    server.saysLine(":irc.test 404 Wisket #practice :Cannot send to channel");
    EXPECT_EQ(
        channel->description(), "#practice on irc.test: joined as Wisket (the channel does not let the bot speak)");
}

// Only one of the four changes counts: the first comes before the bot has joined, the third names
// no source, and the last is the bot's own, told by the server in another case.
TEST_F(ConnectionTest, ReportsAnotherMembersNewNicknameWhileInTheChannel)
{
    make(config());
    std::vector<std::string> renames;
    channel->onRenamed = [&](std::string const& from, std::string const& to) { renames.push_back(from + ">" + to); };
    registerAs();
    server.saysLine(":Early!u@h NICK :Before");
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#practice");
    server.saysLine(":NickName!u@h NICK :Bob");
    server.saysLine("NICK :NoSource");
    // The bot's own change is its nickname, not a member's.
    server.saysLine(":wisket!~practice@127.0.0.1 NICK :Wisket_");
    EXPECT_THAT(renames, ElementsAre("NickName>Bob"));
    EXPECT_EQ(channel->nick(), "Wisket_");
}

TEST_F(ConnectionTest, TracksTheMembersModesFromNamesAndModeLines)
{
    make(config());
    registerAs();
    // PREFIX pairs each mode letter with its sign in order, q with ~ and v with +. CHANMODES tells
    // which modes take an argument, which the bot needs to know to give the nicknames in a MODE
    // line to the right letters.
    server.saysLine(":irc.test 005 Wisket PREFIX=(qohv)~@%+ CHANMODES=beI,k,l,imnst :are supported");
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#practice");
    server.saysLine(":irc.test 353 Wisket = #practice :Wisket ~Owner @+Op %Half +Voice Plain");
    // One letter per nickname in a fixed order, O for operator, V for voiced and "-" for neither,
    // so a whole membership compares as one string. A nickname that is not in the channel gives
    // "-" too.
    auto const ranks = [&] {
        std::string text;
        for (char const* nick : {"Owner", "op", "Half", "Voice", "Plain", "Stranger", "Newcomer"}) {
            MemberRank const rank = membership->rankOf(nick);
            text += rank == MemberRank::Operator ? 'O' : rank == MemberRank::Voiced ? 'V' : '-';
        }
        return text;
    };
    // Owner and operator both rank as operator, half-operator and voice both as voiced. "op" in
    // lower case finds the member "Op".
    EXPECT_EQ(ranks(), "OOVV---");
    // Arguments of other modes are skipped in their place: the key, the limit, the ban.
    server.saysLine(":Owner!u@h MODE #practice +kvlb-o sesame Plain 10 *!*@spam Op");
    // The arguments go in turn: k takes "sesame", v "Plain", l 10, b the mask and the removed o
    // "Op". Op falls to voiced and not to nothing, because the list gave it "@+" and the voice
    // remains.
    EXPECT_EQ(ranks(), "OVVVV--");
    // Taking the limit away needs no argument, unlike setting it, so "Plain" belongs to the v.
    // Counting an argument for the l would shift each nickname by one place.
    server.saysLine(":Owner!u@h MODE #practice -lv+o Plain Op");
    EXPECT_EQ(ranks(), "OOVV---");
    server.saysLine(":Owner!u@h MODE #elsewhere +o Plain");
    server.saysLine(":Newcomer!u@h JOIN :#practice");
    server.saysLine(":Owner!u@h MODE #practice +v Newcomer");
    EXPECT_EQ(ranks(), "OOVV--V");
    // A name let go holds nothing for whoever takes it next.
    server.saysLine(":Op!u@h NICK :Stranger");
    EXPECT_EQ(ranks(), "O-VV-OV");
    // Nobody in the channel is called Op at this point, so this line must change nothing; the next
    // one brings the name back with its modes.
    server.saysLine(":Op!u@h NICK :Op");
    server.saysLine(":Stranger!u@h NICK :Op");
    server.saysLine(":Op!u@h PART #practice");
    server.saysLine(":Owner!u@h KICK #practice Half :bye");
    server.saysLine(":Newcomer!u@h QUIT :gone");
    EXPECT_EQ(ranks(), "O--V---");
    server.saysLine(":Op!u@h JOIN :#practice");
    // Op is in the channel again but without a rank: modes end with the membership and are not
    // remembered for a nickname.
    EXPECT_EQ(ranks(), "O--V---");
    // Kicked, the bot knows nobody's modes until the server lists them again.
    server.saysLine(":Owner!u@h KICK #practice Wisket :out");
    EXPECT_EQ(ranks(), "-------");
}

// Three moves go with the burst. "move 3" gets its turn within the 500 ms allowed, "move 4" would
// get it only later and is dropped. The chat line, though said last, still goes, as the limit
// holds for the drill's lines only.
TEST_F(ConnectionTest, DropsADrillLineThatCouldOnlyGoAfterTheLongestWaitItWasGiven)
{
    make(config());
    joinAs();
    // As long as the burst takes to come back, and no longer than the server may stay
    // silent.
    advance(milliseconds(900));
    channel->limitDrillWait(milliseconds(500));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(channel->say("move " + std::to_string(i)));
    EXPECT_TRUE(channel->say("chat", chat::Priority::Chat));
    EXPECT_EQ(server.take().size(), 3u);
    EXPECT_THAT(advanceAnswering(seconds(2)), ElementsAre("PRIVMSG #practice :move 3", "PRIVMSG #practice chat"));
    EXPECT_EQ(connection->droppedOutgoing(), 1u);
}

// Several memberships share one connection: what concerns the server is common to them, while
// joins, kicks, refusals and messages reach only the channel they name. A line addressed to the
// bot itself goes to the connection's own callback.
TEST_F(ConnectionTest, OneConnectionHoldsManyChannelsEachWithItsOwnStateAndMessages)
{
    random.queue(0.5);
    make(config());
    Membership second(*connection, "#second");
    std::vector<std::string> secondArrived;
    second.onMessage = [&](ChatMessage const& message) { secondArrived.push_back(message.nick + ":" + message.text); };
    std::vector<std::string> privately;
    connection->onPrivateMessage = [&](ChatMessage const& message) {
        privately.push_back(message.nick + ":" + message.text);
    };
    EXPECT_EQ(second.status().state, MembershipState::Waiting);
    EXPECT_EQ(connection->status().state, ConnectionState::Connecting);
    registerAs();
    EXPECT_THAT(server.take(), Contains("JOIN #practice,#second"));
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#practice");
    // Written "#Second" by the server but asked for as "#second"; the name is compared by the case
    // mapping.
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#Second");
    EXPECT_EQ(second.status().state, MembershipState::Joined);

    server.saysLine(":Bob!b@h PRIVMSG #second :in the second");
    server.saysLine(":Bob!b@h PRIVMSG #practice :in the first");
    server.saysLine(":Bob!b@h PRIVMSG Wisket :!drill catch");
    EXPECT_THAT(secondArrived, ElementsAre("Bob:in the second"));
    EXPECT_THAT(arrived, ElementsAre("Bob:in the first"));
    EXPECT_THAT(privately, ElementsAre("Bob:!drill catch"));

    // A kick or a ban in one channel leaves the other where it is.
    server.saysLine(":Bob!b@h KICK #second Wisket :out");
    EXPECT_EQ(second.status().state, MembershipState::NotInChannel);
    EXPECT_EQ(channel->status().state, ChannelState::Joined);
    advance(seconds(1));
    EXPECT_THAT(server.take(), ElementsAre("JOIN #second"));
    server.saysLine(":irc.test 474 Wisket #second :Cannot join channel (+b)");
    EXPECT_EQ(second.status().reason, "the bot is banned from the channel");
    EXPECT_EQ(channel->status().state, ChannelState::Joined);

    // A channel added while connected joins at once, and leaves when it goes.
    {
        // The inner block is there for its end: the destructor of the membership is what sends the
        // PART, without any turn of the scheduler in between.
        Membership third(*connection, "#third", "sesame");
        advance(milliseconds(0));
        EXPECT_THAT(server.take(), ElementsAre("JOIN #third sesame"));
        EXPECT_EQ(third.status().state, MembershipState::Joining);
    }
    EXPECT_THAT(server.take(), ElementsAre("PART #third"));
    // Comes for a channel whose membership no longer exists, as lines under way when the bot
    // leaves would; the connection must not look for the object that is gone.
    server.saysLine(":Bob!b@h PRIVMSG #third :nobody hears");

    // Every channel waits for its connection, and the drill's channel shows the loss.
    server.hangUp("Connection reset by peer");
    EXPECT_EQ(connection->status().state, ConnectionState::Reconnecting);
    EXPECT_EQ(second.status().state, MembershipState::Waiting);
    EXPECT_EQ(second.status().reason, "");
    EXPECT_EQ(channel->status().state, ChannelState::Reconnecting);
}

// The channels that ask to join together go in as few JOIN lines as the server
// takes; the fixture's #practice asks first.
TEST_F(ConnectionTest, ChannelsAskingTogetherJoinInAsFewLinesAsTheServerTakes)
{
    struct Asking {
        std::string name;
        std::string key;
    };
    // Each name is padded to 40 bytes so that the length of a line can be reckoned, and those with
    // an even number have a key.
    auto many = [](int count) {
        std::vector<Asking> made;
        for (int i = 0; i < count; ++i) {
            std::string name = "#a-channel-of-forty-bytes-number-" + std::to_string(100 + i);
            made.push_back({name + std::string(40 - name.size(), 'x'), i % 2 == 0 ? "key" + std::to_string(i) : ""});
        }
        return made;
    };
    auto joinOf = [](std::vector<Asking> const& channels) {
        std::string names;
        std::string keys;
        for (Asking const& each : channels) {
            names += (names.empty() ? "" : ",") + each.name;
            if (!each.key.empty())
                keys += (keys.empty() ? "" : ",") + each.key;
        }
        return "JOIN " + names + (keys.empty() ? "" : " " + keys);
    };
    // Twenty channels with a key and twenty without, in turn. `keyedOf` picks places 0, 2, 4 and
    // so on, `plainOf` places 1, 3, 5; both take a half-open range.
    std::vector<Asking> const forty = many(40);
    auto keyedOf = [&](int from, int to) {
        std::vector<Asking> part;
        for (int i = from; i < to; ++i)
            part.push_back(forty[static_cast<std::size_t>(2 * i)]);
        return part;
    };
    auto plainOf = [&](int from, int to) {
        std::vector<Asking> part;
        for (int i = from; i < to; ++i)
            part.push_back(forty[static_cast<std::size_t>(2 * i + 1)]);
        return part;
    };
    auto both = [](std::vector<Asking> a, std::vector<Asking> const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        std::string what;
        // What the server says of itself besides the fixture's CASEMAPPING and CHANTYPES.
        std::string support;
        std::vector<Asking> channels;
        // The JOIN lines expected, in the order sent. `#practice`, which has no key, stands before
        // the plain channels because the fixture's membership asked first.
        std::vector<std::string> joins;
    };
    // Keys match names by position, so keyed channels lead. With forty, the first line has ten:
    // names 409 bytes, keys 54, with "JOIN ", the space and CR LF 471; an eleventh would make 518,
    // over 512. The second takes ten more and `#practice`, 486. Twelve plain names make 498 and a
    // thirteenth 539, so eight are left for the fourth. A comma separates keys, so a key holding
    // one can share no line.
    std::vector<Case> const cases = {
        {"plain", "", {{"#a", ""}, {"#b", ""}}, {"JOIN #practice,#a,#b"}},
        {"keyed channels first, their keys in order", "", {{"#a", "ka"}, {"#b", ""}, {"#c", "kc"}},
            {"JOIN #a,#c,#practice,#b ka,kc"}},
        {"too many for a line: the keyed first, the keys counted", "", forty,
            {joinOf(keyedOf(0, 10)), joinOf(both(keyedOf(10, 20), {{"#practice", ""}})), joinOf(plainOf(0, 12)),
                joinOf(plainOf(12, 20))}},
        {"TARGMAX's count for JOIN", "TARGMAX=PRIVMSG:4,JOIN:2", {{"#a", ""}, {"#b", ""}, {"#c", ""}},
            {"JOIN #practice,#a", "JOIN #b,#c"}},
        {"TARGMAX without a count for JOIN outweighs MAXTARGETS", "TARGMAX=JOIN:,PRIVMSG:1 MAXTARGETS=1",
            {{"#a", ""}, {"#b", ""}}, {"JOIN #practice,#a,#b"}},
        {"MAXTARGETS where TARGMAX is not told", "MAXTARGETS=2", {{"#a", ""}, {"#b", ""}},
            {"JOIN #practice,#a", "JOIN #b"}},
        {"the fewest channels CHANLIMIT allows", "CHANLIMIT=#:3,&:", {{"#a", ""}, {"#b", ""}, {"#c", ""}},
            {"JOIN #practice,#a,#b", "JOIN #c"}},
        {"a key with a comma goes alone", "", {{"#a", "k,1"}, {"#b", ""}}, {"JOIN #a k,1", "JOIN #practice,#b"}},
    };
    for (Case const& c : cases) {
        std::vector<std::unique_ptr<Membership>> channels;
        server = {};
        make(config());
        for (Asking const& each : c.channels)
            channels.push_back(std::make_unique<Membership>(*connection, each.name, each.key));
        server.accept();
        server.saysLine(":irc.test CAP * LS :multi-prefix");
        advance(seconds(1));
        server.saysLine(":irc.test 001 Wisket :Welcome");
        server.saysLine(":irc.test 005 Wisket CASEMAPPING=ascii CHANTYPES=#& " + c.support + " :are supported");
        server.saysLine(":irc.test 376 Wisket :End of MOTD");
        // Time enough for the rate limit to let the last of several JOIN lines go.
        advance(seconds(10));
        std::vector<std::string> joins;
        for (std::string const& line : server.take())
            if (line.starts_with("JOIN "))
                joins.push_back(line);
        EXPECT_EQ(joins, c.joins) << c.what;
        // The memberships are taken down while their connection still exists; `reset()` then does
        // the same for the fixture's own.
        channels.clear();
        reset();
    }
}

// Each channel of a JOIN line learns its own answer, and asks again with the others
// on the next connection.
TEST_F(ConnectionTest, EachChannelOfAJoinLineLearnsItsOwnAnswer)
{
    random.queue(0.5);
    make(config());
    Membership invited(*connection, "#invited");
    Membership full(*connection, "#full");
    Membership last(*connection, "#last");
    registerAs();
    // All four go in one line, yet the answers that follow come one by one and differ, so each has
    // to be matched to its channel by name.
    EXPECT_THAT(server.take(), Contains("JOIN #practice,#invited,#full,#last"));
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#practice");
    server.saysLine(":irc.test 473 Wisket #invited :Cannot join channel (+i)");
    server.saysLine(":irc.test 471 Wisket #full :Cannot join channel (+l)");
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#last");
    EXPECT_EQ(channel->status().state, ChannelState::Joined);
    EXPECT_EQ(invited.status().state, MembershipState::Refused);
    EXPECT_EQ(invited.status().reason, "the channel is invite only");
    EXPECT_EQ(full.status().state, MembershipState::NotInChannel);
    EXPECT_EQ(last.status().state, MembershipState::Joined);
    // The full channel asks again on its own.
    advance(seconds(5));
    // `#invited` is refused and asks no more, and the two joined channels have no need to; only
    // the full one has a retry running.
    EXPECT_THAT(server.take(), ElementsAre("JOIN #full"));

    server.hangUp("Connection reset by peer");
    advance(seconds(5));
    server.take();
    registerAs();
    // A refusal holds for the connection it was given on: after the loss `#invited` asks again
    // together with the others.
    EXPECT_THAT(server.take(), Contains("JOIN #practice,#invited,#full,#last"));
}

// Chat may not use up the burst: its first line goes and the rest wait, so a line of drill
// priority from another channel still leaves at once although four chat lines were there before
// it. The chat follows as the allowance grows back.
TEST_F(ConnectionTest, ABusyChannelsChatLeavesTheBurstToAnotherChannelsVerdict)
{
    make(config());
    Membership second(*connection, "#second");
    joinAs();
    server.saysLine(":Wisket!~practice@127.0.0.1 JOIN :#second");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(channel->say("chatter " + std::to_string(i), chat::Priority::Chat));
    EXPECT_THAT(server.take(), ElementsAre("PRIVMSG #practice :chatter 0"));
    EXPECT_TRUE(second.say("verdict", Priority::Drill));
    EXPECT_THAT(server.take(), ElementsAre("PRIVMSG #second verdict"));
    advance(milliseconds(900));
    EXPECT_THAT(server.take(), ElementsAre("PRIVMSG #practice :chatter 1", "PRIVMSG #practice :chatter 2"));
}

// The server as one that tells accounts, or one that does not; every member's line
// with its account as the channel hears it.
class AccountTest : public ConnectionTest {
protected:
    // Logs in to a server that offers `capabilities` and grants whatever was offered in one ACK.
    // Can be called again in the same test, as it starts with `make()`.
    void joinTelling(std::string const& capabilities)
    {
        make(config());
        // Replaces the callback set by `make()`. It keeps two things apart: "unset" when the
        // server tells no accounts at all, and "[]" when it does but this member has none known.
        channel->onMessage = [this](chat::ChannelMessage const& message) {
            arrived.push_back(message.nick + "=" + (message.account ? "[" + *message.account + "]" : "unset"));
        };
        channel->onLeft = [this](std::string const& nick) { left.push_back(nick); };
        server.accept();
        server.saysLine(":irc.test CAP * LS :multi-prefix " + capabilities);
        advance(seconds(1));
        requested.clear();
        for (std::string const& line : server.take())
            if (line.starts_with("CAP REQ"))
                requested = line;
        if (!capabilities.empty())
            server.saysLine(":irc.test CAP Wisket ACK :" + capabilities);
        server.saysLine(":irc.test 001 Wisket :Welcome");
        server.saysLine(":irc.test 376 Wisket :End of MOTD");
        advance(seconds(1));
        // The bot's own JOIN in its extended form, with an account ("*" for none) and a real name,
        // used even where that capability was not granted; the added arguments must not disturb
        // the join.
        server.saysLine(":Wisket!~practice@127.0.0.1 JOIN #practice * :Practice suite");
        // "Early" and "Quiet" were there before the bot, so no JOIN line ever told their account.
        server.saysLine(":irc.test 353 Wisket = #practice :Wisket @Early Quiet");
        server.take();
    }

    std::vector<std::string> left;
    // The last CAP REQ line of the login, or empty when the bot asked for nothing.
    std::string requested;
};

TEST_F(AccountTest, TheAccountOfAMemberIsWhatTheServerTellsAndNoMemberCanClaimOne)
{
    struct Case {
        std::string capabilities;
        std::string request;
        std::vector<std::string> lines;
        std::vector<std::string> heard;
    };
    // An account counts only if the server granted the capability that tells it; otherwise a tag
    // or an extra JOIN argument is ignored. In the third case the account follows a member through
    // a change of nickname, Early becoming Late, while "ACCOUNT *" takes Bob's away. The ACCOUNT
    // line for Bob after he became Bobby names nobody in the channel.
    Case const cases[] = {
        // A server that tells no accounts: none is ever taken from a line, not even a
        // tag a member could have put there.
        {"", "",
            {"@account=alice :Alice!a@h PRIVMSG #practice :hi", ":Bob!b@h JOIN #practice bob :Bob",
                ":Bob!b@h PRIVMSG #practice :hi"},
            {"Alice=unset", "Bob=unset"}},
        // Each message tagged with its sender's account; a member without the tag has none.
        {"account-tag", "CAP REQ account-tag",
            {"@account=alice :Alice!a@h PRIVMSG #practice :hi", ":Early!e@h PRIVMSG #practice :hi",
                "@time=x;account=alice2 :Alice!a@h PRIVMSG #practice :again"},
            {"Alice=[alice]", "Early=[]", "Alice=[alice2]"}},
        // The account given on joining and told as it changes; one who was there
        // before the bot has none known, and "*" is none.
        {"extended-join account-notify", "CAP REQ :extended-join account-notify",
            {":Bob!b@h JOIN #practice bob :Bob B", ":Bob!b@h PRIVMSG #practice :hi", ":Early!e@h PRIVMSG #practice :hi",
                ":Early!e@h ACCOUNT early", ":Early!e@h PRIVMSG #practice :hi", ":Bob!b@h ACCOUNT *",
                ":Bob!b@h PRIVMSG #practice :hi", ":Carol!c@h JOIN #practice * :Carol",
                ":Carol!c@h PRIVMSG #practice :hi", ":Bob!b@h NICK :Bobby", ":Bob!b@h ACCOUNT bob",
                ":Early!e@h NICK :Late", ":Late!e@h PRIVMSG #practice :hi"},
            {"Bob=[bob]", "Early=[]", "Early=[early]", "Bob=[]", "Carol=[]", "Late=[early]"}},
        // Without account-notify an ACCOUNT line is not believed.
        {"extended-join", "CAP REQ extended-join", {":Early!e@h ACCOUNT early", ":Early!e@h PRIVMSG #practice :hi"},
            {"Early=[]"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.capabilities);
        joinTelling(c.capabilities);
        EXPECT_EQ(requested, c.request);
        // The lines of the case before would otherwise be compared again, since `arrived` outlives
        // the connection made anew for each case.
        arrived.clear();
        for (std::string const& line : c.lines)
            server.saysLine(line);
        EXPECT_EQ(arrived, c.heard);
    }
}

TEST_F(AccountTest, AMessageCarriesWhereItsSenderIsConnectedFromInTheChannelAndInPrivate)
{
    joinTelling("");
    std::vector<std::string> places;
    channel->onMessage = [&](chat::ChannelMessage const& message) { places.push_back(message.userHost); };
    connection->onPrivateMessage = [&](ChatMessage const& message) { places.push_back(message.userHost); };
    for (std::string const line : {":Alice!~alice@host.example PRIVMSG #practice :hi", ":Alice!a@h PRIVMSG Wisket :hi",
             ":Alice@h PRIVMSG #practice :hi", ":Alice PRIVMSG #practice :hi"})
        server.saysLine(line);
    EXPECT_THAT(places, ElementsAre("~alice@host.example", "a@h", "h", ""));
}

// Capabilities can change while connected. After DEL the tag no longer counts, giving "unset";
// after the new grant of `extended-join` accounts are told again, but not by tag, so the same line
// gives "[]" and not "[alice]".
TEST_F(AccountTest, TheServerTakingTheCapabilityAwayEndsTheAccountsAndANewOneIsAskedFor)
{
    joinTelling("account-tag");
    server.saysLine(":irc.test CAP Wisket DEL :account-tag");
    server.saysLine("@account=alice :Alice!a@h PRIVMSG #practice :hi");
    server.saysLine(":irc.test CAP Wisket NEW :extended-join away-notify");
    // Of the two capabilities now offered the bot asks only for the one it uses.
    EXPECT_THAT(server.take(), ElementsAre("CAP REQ extended-join"));
    server.saysLine(":irc.test CAP Wisket ACK :extended-join");
    server.saysLine("@account=alice :Alice!a@h PRIVMSG #practice :hi");
    EXPECT_THAT(arrived, ElementsAre("Alice=unset", "Alice=[]"));
    EXPECT_TRUE(connection->support().tellsAccounts());
    // A new connection starts without them.
    server.hangUp("gone");
    EXPECT_FALSE(connection->support().tellsAccounts());
}

// PART, QUIT and KICK all come out as one call of `onLeft`. A QUIT names no channel, so it is
// reported only for a nickname known to be a member: Stranger's is not. Early leaves twice, having
// come back in between, and is therefore told twice.
TEST_F(AccountTest, AMemberLeavingIsToldOnceInTheirChannelAndAQuitOnlyWhereTheyWere)
{
    joinTelling("");
    server.saysLine(":Bob!b@h JOIN :#practice");
    server.saysLine(":Early!e@h PART #practice :bye");
    server.saysLine(":Stranger!s@h QUIT :gone");
    server.saysLine(":Bob!b@h QUIT :gone");
    server.saysLine(":Early!e@h JOIN :#practice");
    server.saysLine(":Op!o@h KICK #practice Quiet :out");
    server.saysLine(":Op!o@h KICK #practice Early :out");
    server.saysLine(":Op!o@h PART #elsewhere");
    EXPECT_THAT(left, ElementsAre("Early", "Bob", "Quiet", "Early"));
    EXPECT_FALSE(membership->hasMember("Early"));
    EXPECT_TRUE(membership->hasMember("wisket"));
}

// The text loses its line break, so the QUIT in it stays part of the notice. The target must be a
// single nickname: a channel, a list with a comma and an empty name are turned down with `false`
// and nothing is sent.
TEST_F(AccountTest, TellingAMemberIsANoticeToThemAloneWhileTheBotIsInTheChannel)
{
    joinTelling("");
    EXPECT_TRUE(channel->tell("Bob", "Drill: orbhunt;\r\nQUIT trainee: nobody."));
    EXPECT_FALSE(channel->tell("#other", "hello"));
    EXPECT_FALSE(channel->tell("Bob,#other", "hello"));
    EXPECT_FALSE(channel->tell("", "hello"));
    EXPECT_THAT(server.take(), ElementsAre("NOTICE Bob :Drill: orbhunt;QUIT trainee: nobody."));
    server.saysLine(":Op!o@h KICK #practice Wisket :out");
    // A kicked bot sends no notices either, although a NOTICE to a nickname would not need the
    // channel.
    EXPECT_FALSE(channel->tell("Bob", "hello"));
}

} // namespace
} // namespace irc
