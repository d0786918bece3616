/*
 * Translates attempt kinds and outcomes to and from their names, and judges what an outcome means
 * for its kind. Both directions search the same table, so a name that is written out reads back as
 * the value it came from. The tables are constant and the names are literals, so the returned
 * views stay valid for the whole run.
 */
#include "record.h"

#include <array>
#include <utility>

namespace shell {

namespace {

constexpr std::array<std::pair<AttemptKind, std::string_view>, 5> kKinds{{
    {AttemptKind::Follow, "follow"},
    {AttemptKind::Catch, "catch"},
    {AttemptKind::Hit, "hit"},
    {AttemptKind::Attack, "attack"},
    {AttemptKind::Save, "save"},
}};

// The size is written out and must grow with the list: an entry too many fails to compile, but one
// too few leaves a value-initialized entry at the end.
constexpr std::array<std::pair<Outcome, std::string_view>, 13> kOutcomes{{
    {Outcome::Followed, "followed"},
    {Outcome::Missed, "missed"},
    {Outcome::Caught, "caught"},
    {Outcome::NoCatch, "no catch"},
    {Outcome::Hits, "hits"},
    {Outcome::Misses, "misses"},
    {Outcome::Scores, "scores"},
    {Outcome::NoApproach, "no approach"},
    {Outcome::NoShotTaken, "no shot taken"},
    {Outcome::Blocked, "blocked"},
    {Outcome::NotReady, "not ready"},
    {Outcome::ChaserScored, "chaser scored"},
    {Outcome::Pass, "pass"},
}};

// Searches from the front and gives an empty view for a value that the table lacks.
template <class E, std::size_t N>
std::string_view nameIn(std::array<std::pair<E, std::string_view>, N> const& table, E value)
{
    for (auto const& [each, name] : table)
        if (each == value)
            return name;
    return {};
}

// The match is exact, case included: "no catch" gives NoCatch, while "No catch" gives nullopt, so
// callers must handle a name they cannot place.
template <class E, std::size_t N>
std::optional<E> valueIn(std::array<std::pair<E, std::string_view>, N> const& table, std::string_view name)
{
    for (auto const& [each, eachName] : table)
        if (eachName == name)
            return each;
    return std::nullopt;
}

} // namespace

std::string_view kindName(AttemptKind kind)
{
    return nameIn(kKinds, kind);
}

std::optional<AttemptKind> kindFromName(std::string_view name)
{
    return valueIn(kKinds, name);
}

std::string_view outcomeName(Outcome outcome)
{
    return nameIn(kOutcomes, outcome);
}

std::optional<Outcome> outcomeFromName(std::string_view name)
{
    return valueIn(kOutcomes, name);
}

// The outcome counts only together with its kind: Hits is a success for Hit but not for Catch, and
// an outcome that belongs to another kind is simply no success.
bool isSuccess(AttemptKind kind, Outcome outcome)
{
    switch (kind) {
    case AttemptKind::Follow:
        return outcome == Outcome::Followed;
    case AttemptKind::Catch:
        return outcome == Outcome::Caught;
    case AttemptKind::Hit:
        return outcome == Outcome::Hits;
    case AttemptKind::Attack:
        return outcome == Outcome::Scores;
    case AttemptKind::Save:
        // A pass scores no goal, so the keeper kept it as surely as with a block.
        return outcome == Outcome::Blocked || outcome == Outcome::Pass;
    }
    return false;
}

std::string_view programOf(AttemptKind kind)
{
    switch (kind) {
    case AttemptKind::Follow:
    case AttemptKind::Catch:
        return "orbhunt";
    case AttemptKind::Hit:
        return "vorlash";
    case AttemptKind::Attack:
        return "pellmark";
    case AttemptKind::Save:
        return "wardhold";
    }
    return {};
}

} // namespace shell
