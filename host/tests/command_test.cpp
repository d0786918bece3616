#include "command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace host {
namespace {

// One line with its expected outcome. The loop tests chat first, then verb, so a case sets just
// the fields of its own branch; a command case without an argument expects an empty one.
struct Case {
    std::string line;
    // Nothing: chat. A verb: that command with `argument`. Else the refusal.
    std::optional<Verb> verb;
    std::string argument;
    std::string error;
    bool chat = false;
};

TEST(CommandReader, ReadsALineAsChatACommandOrOneShortRefusal)
{
    std::string const huge(200, 'x');
    std::string const longest(kLongestArgument, 'x');
    Case const cases[] = {
        {.line = "hello all", .chat = true},
        {.line = "::left::", .chat = true},
        {.line = "!", .chat = true},
        {.line = "!!!", .chat = true},
        {.line = "! help", .chat = true},
        {.line = "!1", .chat = true},
        {.line = "say !train", .chat = true},
        {.line = "!help", .verb = Verb::Help},
        {.line = "!HELP delay", .verb = Verb::Help, .argument = "delay"},
        {.line = "!drills", .verb = Verb::Drills},
        {.line = "!drill  orbhunt ", .verb = Verb::Drill, .argument = "orbhunt"},
        {.line = "!status", .verb = Verb::Status},
        {.line = "!train", .verb = Verb::Train},
        {.line = "!done", .verb = Verb::Done},
        {.line = "!start", .verb = Verb::Start},
        {.line = "!stop", .verb = Verb::Stop},
        {.line = "!reset", .verb = Verb::Reset},
        {.line = "!delay 0.5 sec", .verb = Verb::Delay, .argument = "0.5 sec"},
        {.line = "!delay\tFAST", .verb = Verb::Delay, .argument = "FAST"},
        {.line = "!time ON", .verb = Verb::Time, .argument = "on"},
        {.line = "!time off", .verb = Verb::Time, .argument = "off"},
        {.line = "!best", .verb = Verb::Best},
        {.line = "!best [Zoe]_ orbhunt", .verb = Verb::Best, .argument = "[Zoe]_ orbhunt"},
        {.line = "!stats Bob", .verb = Verb::Stats, .argument = "Bob"},
        {.line = "!top wardhold", .verb = Verb::Top, .argument = "wardhold"},
        {.line = "!nosuch", .error = "No such command; !help lists them."},
        {.line = "!trainer", .error = "No such command; !help lists them."},
        {.line = "!train now", .error = "Usage: !train"},
        {.line = "!status please", .error = "Usage: !status"},
        {.line = "!drill", .error = "Usage: !drill NAME"},
        {.line = "!delay   ", .error = "Usage: !delay CAPTION, NUMBER or auto"},
        {.line = "!time maybe", .error = "Usage: !time on|off"},
        {.line = "!time", .error = "Usage: !time on|off"},
        {.line = "!drill " + huge, .error = "Usage: !drill NAME"},
        // The longest argument is read, its spaces aside; one more is refused.
        {.line = "!drill " + longest, .verb = Verb::Drill, .argument = longest},
        {.line = "!help  " + longest + " \t", .verb = Verb::Help, .argument = longest},
        {.line = "!drill " + longest + "x", .error = "Usage: !drill NAME"},
        {.line = "!help " + longest + "x", .error = "Usage: !help [command]"},
        {.line = "!drill orb\x01hunt", .error = "Usage: !drill NAME"},
        // What a reply may name back is a nickname's characters alone.
        {.line = "!best Bob orbhunt more", .error = "Usage: !best [NICK] [DRILL]"},
        {.line = "!best #other", .error = "Usage: !best [NICK] [DRILL]"},
        {.line = "!stats a b", .error = "Usage: !stats [NICK]"},
        {.line = "!top orb:hunt", .error = "Usage: !top [DRILL]"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        std::optional<Reading> const reading = readCommand(c.line);
        if (c.chat) {
            EXPECT_FALSE(reading);
            continue;
        }
        ASSERT_TRUE(reading);
        if (c.verb) {
            ASSERT_TRUE(reading->command) << reading->error;
            EXPECT_EQ(reading->command->verb, *c.verb);
            EXPECT_EQ(reading->command->argument, c.argument);
        } else {
            EXPECT_FALSE(reading->command);
            EXPECT_EQ(reading->error, c.error);
        }
    }
}

TEST(CommandReader, AnotherPrefixMakesTheBangChat)
{
    EXPECT_FALSE(readCommand("!train", '.'));
    ASSERT_TRUE(readCommand(".train", '.'));
    EXPECT_EQ(readCommand(".train", '.')->command->verb, Verb::Train);
}

} // namespace
} // namespace host
