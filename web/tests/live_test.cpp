// What an open page hears: the state of the channels that changed and the attempts
// of its own place, as events; a stream that waits is woken by the next one, and
// one that falls too far behind is ended rather than grown.

#include "catch_description.h"
#include "drill_list.h"
#include "live.h"
#include "tests/temp_folder.h"

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

web::ChannelNow channel(std::string name, std::string trainee = {})
{
    return {.network = "irc.example.org:6697",
        .channel = std::move(name),
        .drill = "orbhunt",
        .trainee = std::move(trainee)};
}

// Everything a stream holds now.
std::string drained(web::Stream& stream)
{
    std::string text;
    char buffer[64];
    for (;;) {
        web::Stream::Taken const taken = stream.take(buffer, sizeof buffer, [] {});
        if (taken.bytes == 0)
            return text;
        text.append(buffer, taken.bytes);
    }
}

shell::Attempt attemptIn(std::string const& place, std::string const& nickname)
{
    shell::Attempt attempt = record::testing::follow(1'800'000'000'000, 420);
    attempt.network = "irc.example.org:6697";
    attempt.channel = place;
    attempt.nickname = nickname;
    return attempt;
}

TEST(Live, EachStreamHearsWhatConcernsItsPage)
{
    web::Live live(practice::drills());
    live.publish({{channel("#team"), channel("#other")}});
    auto const community = live.open(
        {}, [] {}, 8);
    auto const team = live.open(
        {.place = record::Place{"irc.example.org:6697", "#TEAM"}}, [] {}, 8);
    auto const kai = live.open(
        {.place = record::Place{"irc.example.org:6697", "#team"}, .trainee = "kai"}, [] {}, 8);
    for (auto const& stream : {community, team, kai})
        EXPECT_EQ(drained(*stream), "retry: 1000\n\n");

    // Only the channel whose state changed is told of.
    live.publish({{channel("#team", "Kai"), channel("#other")}});
    EXPECT_EQ(drained(*community),
        "event: state\ndata: {\"network\":\"irc.example.org:6697\",\"channel\":\"#team\","
        "\"drill\":\"orbhunt\",\"delay\":\"\",\"trainee\":\"Kai\",\"queue\":[]}\n\n");
    EXPECT_THAT(drained(*team), HasSubstr("\"trainee\":\"Kai\""));
    EXPECT_EQ(drained(*kai), "");

    live.attempt(attemptIn("#team", "Kai"));
    live.attempt(attemptIn("#team", "<b>Mira</b>"));
    live.attempt(attemptIn("#other", "Kai"));
    live.attempt(attemptIn("#hidden", "Kai"));
    std::string const all = drained(*community);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3 * 3);
    EXPECT_THAT(all, HasSubstr("\"nickname\":\"\\u003cb\\u003eMira\\u003c/b\\u003e\""));
    EXPECT_THAT(all, Not(HasSubstr("#hidden")));
    std::string const ofTeam = drained(*team);
    EXPECT_EQ(std::count(ofTeam.begin(), ofTeam.end(), '\n'), 2 * 3);
    std::string const ofKai = drained(*kai);
    EXPECT_THAT(
        ofKai, HasSubstr("\"attempt\":\"Follow\",\"outcome\":\"followed\",\"success\":true,\"reaction\":\"420 ms\""));
    EXPECT_EQ(std::count(ofKai.begin(), ofKai.end(), '\n'), 3);
}

TEST(Live, AWaitingStreamIsWokenAndASlowOneEnded)
{
    web::Live live(practice::drills());
    live.publish({{channel("#team")}});
    int suspended = 0;
    int woken = 0;
    auto const stream = live.open(
        {}, [&woken] { ++woken; }, 1);
    EXPECT_EQ(live.open(
                  {}, [] {}, 1),
        nullptr)
        << "one stream at most";
    char buffer[256];
    stream->take(buffer, sizeof buffer, [] {});
    EXPECT_EQ(stream->take(buffer, sizeof buffer, [&suspended] { ++suspended; }).bytes, 0u);
    EXPECT_EQ(suspended, 1);
    live.attempt(attemptIn("#team", "Kai"));
    EXPECT_EQ(woken, 1);
    EXPECT_GT(stream->take(buffer, sizeof buffer, [] {}).bytes, 0u);

    // A reader that takes nothing falls behind until its stream ends.
    while (!stream->ended())
        live.attempt(attemptIn("#team", "Kai"));
    EXPECT_LE(drained(*stream).size(), web::Stream::kLongestWait);
    EXPECT_TRUE(stream->take(buffer, sizeof buffer, [] {}).ended);
    // An ended stream makes room for another.
    EXPECT_NE(live.open(
                  {}, [] {}, 1),
        nullptr);
}

} // namespace
