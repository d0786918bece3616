/*
 * Folds names byte by byte under one of three rules, so that two spellings of a name can be
 * compared in place.
 */
#include "casemapping.h"

namespace irc {

CaseMapping caseMappingNamed(std::string_view name)
{
    if (name == "ascii")
        return CaseMapping::Ascii;
    if (name == "strict-rfc1459")
        return CaseMapping::StrictRfc1459;
    return CaseMapping::Rfc1459;
}

char foldCase(char c, CaseMapping mapping)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    if (mapping == CaseMapping::Ascii)
        return c;
    switch (c) {
    case '[':
        return '{';
    case ']':
        return '}';
    case '\\':
        return '|';
    case '~':
        // The strict rule keeps this pair apart: "a~" and "a^" differ there.
        return mapping == CaseMapping::Rfc1459 ? '^' : c;
    default:
        return c;
    }
}

bool sameName(std::string_view a, std::string_view b, CaseMapping mapping)
{
    // Folding swaps one byte for one byte, so names of unequal length cannot match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i], mapping) != foldCase(b[i], mapping))
            return false;
    return true;
}

} // namespace irc
