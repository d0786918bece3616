#pragma once

// The system's resolver, by which the host tells whether two names are one server.

#include <string>
#include <vector>

namespace host {

// The numeric addresses `host` stands for (an IPv6 one without brackets), sorted and
// each once; none when it does not resolve. It waits for the system's resolver, which
// may take seconds when the name servers do not answer.
std::vector<std::string> resolveHost(std::string const& host);

} // namespace host
