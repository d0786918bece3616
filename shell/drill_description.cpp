/*
 * Looks up drills, kinds and outcomes by linear search in declared order, so the first match wins.
 * The pointers returned lead into the descriptions themselves, and null or an empty optional means
 * no match. kindIn() builds on drillOf(), and the isSuccess() over a list of drills on kindIn().
 */
#include "drill_description.h"

#include <algorithm>

namespace shell {

bool KindDescription::isSuccess(Outcome outcome) const
{
    return std::ranges::find(successes, outcome) != successes.end();
}

std::optional<Outcome> KindDescription::outcomeNamed(std::string_view name) const
{
    auto const found = std::ranges::find(outcomes, Outcome{name});
    if (found == outcomes.end())
        return std::nullopt;
    // The table's own outcome goes out, not the one built from `name`, so the result does not
    // depend on the caller's characters.
    return *found;
}

KindDescription const* DrillDescription::kindOf(AttemptKind kind) const
{
    auto const found = std::ranges::find(kinds, kind, &KindDescription::kind);
    return found == kinds.end() ? nullptr : &*found;
}

DrillDescription const* drillNamed(DrillList drills, std::string_view program)
{
    for (DrillDescription const* drill : drills)
        if (drill->program == program)
            return drill;
    return nullptr;
}

DrillDescription const* drillOf(DrillList drills, AttemptKind kind)
{
    for (DrillDescription const* drill : drills)
        if (drill->kindOf(kind))
            return drill;
    return nullptr;
}

KindDescription const* kindIn(DrillList drills, AttemptKind kind)
{
    DrillDescription const* const drill = drillOf(drills, kind);
    return drill ? drill->kindOf(kind) : nullptr;
}

bool isSuccess(DrillList drills, AttemptKind kind, Outcome outcome)
{
    KindDescription const* const description = kindIn(drills, kind);
    return description && description->isSuccess(outcome);
}

} // namespace shell
