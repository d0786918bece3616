#pragma once

// The system's resolver, by which the host tells whether two names are one server.

#include "config.h"

#include <string>
#include <vector>

namespace host {

// The numeric addresses `host` stands for (an IPv6 one without brackets), sorted and
// each once; none when it does not resolve. It waits for the system's resolver, which
// may take seconds when the name servers do not answer.
std::vector<std::string> resolveHost(std::string const& host);

// Looks each name up with resolveHost() until it resolves, and then remembers what it
// stands for: names are looked up when drillhost starts, and on a reload for a name
// not resolved yet. A name that does not resolve is a network of its own, whose
// connection tries again as for any server it cannot reach.
Resolver rememberingResolver();

} // namespace host
