// How soon a screen reader speaks each line a program posts: orbhunt plays at
// "0.5 sec" under Orca on a desktop of its own, first with the trainee listening
// and then with a move typed and entered, and every line but the banner counts from
// the program's stamp of posting it to Orca's of handing it to speech.
//
// Usage: bench_speech ORBHUNT
// Prints one line: "speech count median largest sample...", in microseconds; or
// "unavailable WHY" when the desktop cannot run here.

#include "desktop.h"
#include "orbhunt_layout.h"
#include "orca_log.h"
#include "stats.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace screenreader;
using namespace std::chrono_literals;

constexpr char const* kBanner = "------ Welcome To Orbhunt Created By Qorvane -------";

int unavailable(std::string const& why)
{
    std::printf("unavailable %s\n", why.c_str());
    return 0;
}

class Play {
public:
    explicit Play(Desktop& desktop) : desktop_(desktop) {}

    bool waitForFocus(std::string const& object, std::size_t from)
    {
        return desktop_.orca().waitFor(
            [&](std::string_view all) {
                for (Focus const& focus : focusesIn(all.substr(std::min(from, all.size()))))
                    if (focus.object.starts_with(object))
                        return true;
                return false;
            },
            10s);
    }

    bool click(std::string const& window, Spot spot, std::string const& focus)
    {
        std::size_t const mark = desktop_.orca().text().size();
        return desktop_
                   .run({"xdotool", "mousemove", "--window", window, std::to_string(spot.x), std::to_string(spot.y),
                            "click", "1"},
                       10s)
                   .has_value() &&
            waitForFocus(focus, mark);
    }

    bool waitForPosted(Output const& trace, std::size_t count)
    {
        return trace.waitFor([&](std::string_view text) { return postedLines(text).size() >= count; }, 20s);
    }

private:
    Desktop& desktop_;
};

// How long after its posting each line but the banner was spoken, matching the
// lines in order; nothing while one is not spoken yet.
std::optional<std::vector<double>> delaysOf(std::vector<Posted> const& posted, std::vector<Spoken> const& spoken)
{
    std::vector<double> delays;
    std::size_t next = 0;
    for (std::size_t i = 1; i < posted.size(); ++i) {
        // The two clocks are the same but stamp to different precisions.
        while (next < spoken.size() &&
            (!isSpokenLine(spoken[next].text, posted[i].line) || elapsed(posted[i].at, spoken[next].at) < -1000))
            ++next;
        if (next == spoken.size())
            return std::nullopt;
        delays.push_back(static_cast<double>(elapsed(posted[i].at, spoken[next].at)));
        ++next;
    }
    return delays;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_speech ORBHUNT\n");
        return 2;
    }
    Desktop desktop;
    if (!desktop.unavailable().empty())
        return unavailable(desktop.unavailable());
    if (!desktop.failure().empty())
        return unavailable(desktop.failure());
    std::size_t const from = desktop.orca().text().size();

    Desktop::Program program = desktop.start(argv[1], {"--no-record"},
        {"QT_QPA_PLATFORM=xcb", "QT_ACCESSIBILITY=1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
            "QT_LOGGING_RULES=practice.lines.debug=true"});
    auto const fail = [&](char const* what) {
        desktop.stop(program.pid);
        std::fprintf(stderr, "bench_speech: %s\n", what);
        return 1;
    };
    std::string const said = std::string("SPEECH OUTPUT: '") + kBanner + "'";
    if (!desktop.orca().waitFor([&](std::string_view all) { return all.find(said, from) != std::string::npos; }, 30s))
        return fail("Orca did not read the banner");
    std::optional<std::string> found = desktop.run({"xdotool", "search", "--onlyvisible", "--name", "^Orbhunt$"}, 10s);
    if (!found || found->empty())
        return fail("no window");
    std::string const window = found->substr(0, found->find('\n'));

    Play play(desktop);
    if (!play.click(window, kHalfSecond, "[radio button | 0.5 sec]") ||
        !play.click(window, kStartWisket, "[push button |") ||
        !play.click(window, kOrbhuntInput, "[text | Input line]"))
        return fail("the controls did not take the clicks");
    // Ten moves heard while listening, then a move typed and entered, and a few
    // more moves after it.
    if (!play.waitForPosted(*program.output, 1 + 10))
        return fail("the wisket did not move");
    if (!desktop.typeAsHeard("::up::"))
        return fail("xdotool could not type");
    std::size_t const typed = postedLines(program.output->text()).size();
    if (!play.waitForPosted(*program.output, typed + 4))
        return fail("the wisket stopped");

    std::vector<Posted> posted = postedLines(program.output->text());
    posted.resize(typed + 4);
    std::optional<std::vector<double>> delays;
    desktop.orca().waitFor(
        [&](std::string_view all) {
            delays = delaysOf(posted, spokenIn(all.substr(from)));
            return delays.has_value();
        },
        10s);
    desktop.stop(program.pid);
    if (!delays)
        return fail("Orca did not speak every line");
    bench::printSamples("speech", *delays);
    return 0;
}
