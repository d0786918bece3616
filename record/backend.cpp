/*
 * Shared pieces for back ends: a batch write that falls back to one append() per attempt, the
 * column behind each best, and nickname folding.
 */
#include "backend.h"

namespace record {

void Backend::appendHanded(std::vector<Handed> const& handed)
{
    for (Handed const& each : handed)
        append(each.session, each.attempt);
}

char const* columnName(shell::BestColumn column)
{
    switch (column) {
    case shell::BestColumn::Second:
        return "second_ms";
    case shell::BestColumn::Streak:
        return "streak";
    case shell::BestColumn::Reaction:
        break;
    }
    return "reaction_ms";
}

std::string foldedName(std::string_view name)
{
    std::string folded(name);
    // Bytes outside A to Z stay, so accented UTF-8 letters keep their case.
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

} // namespace record
