#pragma once

// What the suite knows of one drill, declared once in the drill's own folder: its
// program and wording, its window, the attempts it records and how scorebook shows
// them, a generator of made-up attempts, and how its controls are reached by name.
// Plain values with no toolkit, so that the record, scorebook, the bench and the
// tests all read the same description; drills/list.txt names the drills.

#include "record.h"

#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace shell {

class Application;
class PracticeWindow;

// The columns of the record that attempts of a kind fill, beside the outcome.
struct Columns {
    bool reaction = false;
    bool second = false;
    bool move = false;
    bool streak = false;
    bool namedGoal = false;
};

struct KindDescription {
    AttemptKind kind;
    // Every outcome an attempt of the kind can have, and those of them that count as
    // a success for the trainee.
    std::span<Outcome const> outcomes;
    std::span<Outcome const> successes;
    Columns columns;
    // scorebook's words for many attempts of the kind ("Follows") and for one
    // ("Follow").
    std::string_view plural;
    std::string_view singular;
    // What an attempt holds beside its outcome and reaction time, in words: the
    // move followed, the streak of a catch. Null when the kind holds nothing more.
    std::string (*detail)(Attempt const& attempt) = nullptr;

    bool isSuccess(Outcome outcome) const;
    // The kind's outcome called `name`, whose name then outlives `name`.
    std::optional<Outcome> outcomeNamed(std::string_view name) const;
};

// The columns that a personal best can be kept over.
enum class BestColumn { Reaction, Second, Streak };

// A personal best: the lowest or the highest value of a column over the successful
// attempts of a kind.
struct BestDescription {
    std::string_view label;
    AttemptKind kind;
    BestColumn column = BestColumn::Reaction;
    // The highest value is the best (a streak, time to spare) rather than the lowest.
    bool highest = false;
    // Only blocks that named the goal shot at count.
    bool namedGoalOnly = false;
    // "ms", or empty for a count.
    std::string_view unit = "ms";
};

// The draws of a made-up record: one sequence, the same in every run.
class SampleDraw {
public:
    // A number in [0, 1).
    double next() { return static_cast<double>(engine_()) / 4294967296.0; }
    int between(int low, int high) { return low + static_cast<int>(next() * (high - low + 1)); }
    bool chance(double p) { return next() < p; }

private:
    std::mt19937 engine_;
};

// What a made-up session carries from one attempt to the next.
struct SampleSession {
    SampleDraw& draw;
    // Grows from 0 to 1 over the record, so that its charts show progress.
    double skill = 0;
    // A count that a drill keeps over its attempts, such as the follows in a row.
    int streak = 0;
};

struct SampleDescription {
    // The period of the delay option that made-up sessions are played at.
    int periodMs = 0;
    // The kind of the next attempt; null when it is always the drill's first kind.
    AttemptKind (*nextKind)(SampleSession& session) = nullptr;
    // One attempt of `kind`, without its time, period and nickname.
    Attempt (*attempt)(AttemptKind kind, SampleSession& session) = nullptr;
};

// How an attempt that did not go well went: too late, or wrong. The coach tells the
// two apart at every weak spot, since they call for different practice.
enum class Lapse { None, Slow, Wrong };

// What the coach reads of a drill: the attempts of one kind, each at the spot its
// move column names (a wisket move, a goal, a play, a body part), and how a slow
// attempt is told from a wrong one. A drill that declares no spots is coached on its
// pace alone.
struct WeakSpotsDescription {
    AttemptKind kind;
    // Every spot, in the drill's own order.
    std::span<std::string_view const> spots;
    // What a spot is, for one and for many ("move", "moves"), and what a success at
    // one is ("followed").
    std::string_view singular;
    std::string_view plural;
    std::string_view success;
    // What slow and wrong mean in the drill, in a few words each.
    std::string_view slowMeans;
    std::string_view wrongMeans;
    // Whether `attempt` was slow, wrong, or neither.
    Lapse (*lapseOf)(Attempt const& attempt) = nullptr;
    // For made-up records: makes `attempt`, at its spot, one that went wrong in the
    // way `lapse` says.
    void (*makeLapse)(Attempt& attempt, Lapse lapse, SampleSession& session) = nullptr;
};

// A delay option: its control, its caption, and the period it gives the drill.
struct DelayControl {
    std::string_view name;
    std::string_view caption;
    int periodMs = 0;
};

// How the drill's controls are reached by name; an empty name is a control the drill
// does not have.
struct ControlsDescription {
    // The button that starts and stops the scripted player, with its two captions. A
    // drill without one has its scripted player answer the trainee's lines.
    std::string_view startStop;
    std::string_view startCaption;
    std::string_view stopCaption;
    std::string_view reset;
    // The check box that time-stamps the lines.
    std::string_view timeOption;
    // The delay options, as the drill's window states them; none in a drill whose
    // pace is not chosen.
    std::span<DelayControl const> delays;
    // The check box that hands the choice of delay to the coach; empty in a drill
    // without delay options.
    std::string_view autoPace;
};

// The window factory of a description: makes the drill's window `W`, which the
// file that names it knows whole.
template <class W> std::unique_ptr<PracticeWindow> makeWindowOf(Application& application)
{
    return std::make_unique<W>(application);
}

struct DrillDescription {
    // The program, as the player starts it ("orbhunt"), and the position it drills
    // ("catch").
    std::string_view program;
    std::string_view position;
    // The nickname of the scripted player, which the program plays in a channel.
    std::string_view scriptedPlayer;
    // The name of its desktop entry, without ".desktop".
    std::string_view desktopId;
    // What --help and the manual page say of it: one line naming the program, and
    // what it drills.
    std::string_view summary;
    std::string_view help;
    std::unique_ptr<PracticeWindow> (*makeWindow)(Application& application) = nullptr;
    // The kinds of attempt it records; scorebook's chart follows the first.
    std::span<KindDescription const> kinds;
    std::span<BestDescription const> bests;
    SampleDescription sample;
    ControlsDescription controls;
    WeakSpotsDescription weakSpots;

    KindDescription const* kindOf(AttemptKind kind) const;
};

// Drills by their descriptions, in the order of drills/list.txt.
using DrillList = std::span<DrillDescription const* const>;

DrillDescription const* drillNamed(DrillList drills, std::string_view program);
// The drill that records attempts of `kind`, and the kind's description.
DrillDescription const* drillOf(DrillList drills, AttemptKind kind);
KindDescription const* kindIn(DrillList drills, AttemptKind kind);
// Whether `outcome` counts as a success in an attempt of `kind`; never for a kind
// that none of the drills records.
bool isSuccess(DrillList drills, AttemptKind kind, Outcome outcome);

} // namespace shell
