/*
 * Builds a client's configuration step by step and returns the first problem met instead: a bad
 * address, a password file that gives no secret, or what the check of the whole finds.
 */
#include "irc/options.h"

#include <cstdlib>

namespace irc {

ConfigRead clientConfig(ChannelOptions const& options, std::string_view defaultNick)
{
    ParsedAddress parsed = parseChannelUrl(options.url);
    if (!parsed.address)
        return {std::nullopt, parsed.error};
    ClientConfig config;
    config.address = std::move(*parsed.address);
    config.key = options.key;
    config.nick = options.nick.empty() ? std::string(defaultNick) : options.nick;
    config.insecure = options.insecure;
    if (!options.passwordFile.empty()) {
        SecretRead read = readSecretFile(options.passwordFile);
        if (!read.secret)
            return {std::nullopt, read.error};
        config.password = std::move(*read.secret);
    } else if (char const* value = std::getenv(kPasswordVariable); value && *value) {
        // The condition above has ruled out an unset or empty variable, the two cases in which
        // this read gives no secret.
        config.password = std::move(*readSecretEnvironment(kPasswordVariable).secret);
    }
    if (std::string problem = configProblem(config); !problem.empty())
        return {std::nullopt, std::move(problem)};
    return {std::move(config), {}};
}

} // namespace irc
