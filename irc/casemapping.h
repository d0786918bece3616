#pragma once

// Nicknames and channel names are compared without case, by the rule the server
// names in its CASEMAPPING.

#include <string_view>

namespace irc {

enum class CaseMapping {
    // A-Z are a-z.
    Ascii,
    // Also []\~ are {}|^, the rule of the first IRC servers and the default.
    Rfc1459,
    // Also []\ are {}|.
    StrictRfc1459,
};

// The rule of a CASEMAPPING value; rfc1459 for one this client does not know.
CaseMapping caseMappingNamed(std::string_view name);

char foldCase(char c, CaseMapping mapping);
bool sameName(std::string_view a, std::string_view b, CaseMapping mapping);

} // namespace irc
