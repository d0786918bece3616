/*
 * Boils a trainee's attempts at one drill down to figures, then words those figures as short
 * English sentences. adviceOf does the counting through the helpers for weak spots and pace and
 * returns an Advice; the text functions read that Advice, or one spot of it, and compute no
 * figures beyond percentages. They take the drill again for its nouns, its success word and its
 * captions, so pass the same drill that the Advice was made from. Nothing is kept between calls.
 */
#include "advice.h"

#include <algorithm>
#include <cmath>

namespace coach {

namespace {

std::string msText(double ms)
{
    return std::to_string(std::lround(ms)) + " ms";
}

// Changes an ASCII capital alone, so "Follows" becomes "follows" while a label that starts with
// any other byte, such as a UTF-8 lead byte, comes back as it was.
std::string lowerFirst(std::string_view text)
{
    std::string lowered(text);
    if (!lowered.empty() && lowered[0] >= 'A' && lowered[0] <= 'Z')
        lowered[0] = static_cast<char>(lowered[0] - 'A' + 'a');
    return lowered;
}

// "follows", "attempts" for a kind that the drill does not describe.
std::string attemptsWord(shell::DrillDescription const& drill, int count)
{
    shell::KindDescription const* const kind = drill.kindOf(coachedKind(drill));
    if (!kind)
        return count == 1 ? "attempt" : "attempts";
    return lowerFirst(count == 1 ? kind->singular : kind->plural);
}

// "followed", or "succeeded" where the drill declares no word of its own.
std::string_view successWord(shell::DrillDescription const& drill)
{
    return drill.weakSpots.success.empty() ? std::string_view("succeeded") : drill.weakSpots.success;
}

// "12 of 30 followed, mostly wrong": the briefest figures, for a sentence.
std::string briefText(shell::DrillDescription const& drill, SpotFigures const& spot)
{
    std::string text =
        std::to_string(spot.successes) + " of " + std::to_string(spot.attempts) + " " + std::string(successWord(drill));
    if (spot.medianReactionMs)
        text += ", median " + msText(*spot.medianReactionMs);
    // An empty word means that no kind of lapse stands out, and the clause is then left out.
    std::string_view const mostly = lapseWord(spot.mostly());
    if (!mostly.empty())
        text += ", mostly " + std::string(mostly);
    return text;
}

} // namespace

Advice adviceOf(shell::DrillDescription const& drill, std::span<shell::Attempt const> attempts)
{
    // Spots, pace and the count all read this one selection, so the figures in the different
    // sentences rest on the same attempts.
    std::vector<shell::Attempt> const recent = recentOf(attempts, coachedKind(drill));
    Advice advice{.attempts = static_cast<int>(recent.size())};
    advice.spots = spotsOf(drill, recent);
    // Reads the spots just stored, so it has to come after them.
    advice.weakest = weakestOf(advice.spots);
    advice.pace = paceOf(drill, recent);
    return advice;
}

std::string attemptsText(shell::DrillDescription const& drill, int count)
{
    return std::to_string(count) + " " + attemptsWord(drill, count);
}

std::string_view lapseWord(shell::Lapse lapse)
{
    // There is no default case, so a compiler can warn when a new Lapse is not handled here.
    switch (lapse) {
    case shell::Lapse::Slow:
        return "slow";
    case shell::Lapse::Wrong:
        return "wrong";
    case shell::Lapse::None:
        break;
    }
    return {};
}

std::string percentText(int part, int whole)
{
    // Guards the division: with nothing attempted there is no percentage to show.
    if (whole <= 0)
        return "-";
    // 100.0 makes the division floating point, and lround takes halves away from zero: 7 of 8 is
    // 87.5 and shows as "88%".
    return std::to_string(std::lround(100.0 * part / whole)) + "%";
}

std::string spotFiguresText(shell::DrillDescription const& drill, SpotFigures const& spot)
{
    if (!spot.enough())
        return "not enough yet (" + std::to_string(spot.attempts) + ")";
    std::string text = std::to_string(spot.successes) + " of " + std::to_string(spot.attempts) + " " +
        std::string(successWord(drill)) + " (" + percentText(spot.successes, spot.attempts) + ")";
    if (spot.medianReactionMs)
        text += ", median " + msText(*spot.medianReactionMs);
    return text + ", slow " + std::to_string(spot.slow) + ", wrong " + std::to_string(spot.wrong);
}

std::string weakestText(shell::DrillDescription const& drill, Advice const& advice)
{
    shell::WeakSpotsDescription const& spots = drill.weakSpots;
    if (spots.spots.empty())
        return {};
    std::string const heading = "Weakest " + std::string(spots.plural) + ": ";
    if (advice.weakest.empty()) {
        // An empty weakest list has two meanings, told apart here: no spot has enough attempts to
        // judge, or some have and none of them went wrong. The count shown in the first case is
        // over all spots while the threshold is for each, so it can exceed the threshold and still
        // not be enough.
        bool const anyEnough = std::ranges::any_of(advice.spots, &SpotFigures::enough);
        if (!anyEnough)
            return heading + "not enough yet (" + std::to_string(advice.attempts) + " " +
                attemptsWord(drill, advice.attempts) + "; " + std::to_string(kEnoughAttempts) + " at a " +
                std::string(spots.singular) + " are needed).";
        return heading + "none: nothing went wrong at any " + std::string(spots.singular) + " with " +
            std::to_string(kEnoughAttempts) + " " + attemptsWord(drill, kEnoughAttempts) + " or more.";
    }
    std::string text = heading;
    for (std::size_t i = 0; i < advice.weakest.size(); ++i) {
        SpotFigures const& spot = advice.weakest[i];
        text += (i == 0 ? "" : " and ") + spot.spot + " (" + briefText(drill, spot) + ")";
    }
    return text + ".";
}

std::string paceText(shell::DrillDescription const& drill, Advice const& advice)
{
    Pace const& pace = advice.pace;
    if (drill.controls.delays.empty())
        return {};
    if (!pace.delay)
        return "Pace: not enough yet (" + std::to_string(kEnoughAttempts) + " " + attemptsWord(drill, kEnoughAttempts) +
            " at one delay are needed).";
    std::string const caption(pace.delay->caption);
    if (pace.kept) {
        // Used without a null check: a kept pace must have figures for its own delay.
        DelayFigures const* const at = pace.at(pace.delay->periodMs);
        return "Pace: " + caption + ", where " + std::to_string(at->successes) + " of " + std::to_string(at->attempts) +
            " were " + std::string(successWord(drill)) + " (" + percentText(at->successes, at->attempts) + ").";
    }
    // The longest delay played enough at, which the pace comes after (or is).
    DelayFigures const* longest = nullptr;
    // The last match wins, so this relies on the delays running from shortest to longest.
    for (DelayFigures const& each : pace.delays)
        if (each.enough())
            longest = &each;
    std::string const at = longest ? " " + std::to_string(longest->successes) + " of " +
            std::to_string(longest->attempts) + " were " + std::string(successWord(drill)) + " at " +
            std::string(longest->delay.caption) + " (" + percentText(longest->successes, longest->attempts) + ")"
                                   : std::string();
    // Not kept, yet already at the longest delay with enough attempts, so the sentence can't call
    // the pace one delay longer. Otherwise, with 10 of 20 at "1.5 sec" and a pace of "2 sec", it
    // reads "Pace: 2 sec, one delay longer, as only 10 of 20 were followed at 1.5 sec (50%)."
    if (longest && longest->delay.periodMs == pace.delay->periodMs)
        return "Pace: " + caption + ", the longest delay, though only" + at + ".";
    return "Pace: " + caption + ", one delay longer, as only" + at + ".";
}

} // namespace coach
