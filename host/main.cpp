// drillhost: the drills in many chat channels at once, with no display. Every
// channel's drill, every connection and the event loop share one scheduler.

#include "drill_list.h"
#include "drillhost.h"
#include "options.h"
#include "resolver.h"

#include <QCoreApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    host::CommandLine commandLine = host::parseCommandLine(std::vector<std::string>(argv, argv + argc));
    if (!commandLine.options)
        return host::answer(commandLine);
    host::Resolver const resolve = host::rememberingResolver();
    std::string error;
    std::optional<host::Config> config = host::configOf(*commandLine.options, resolve, practice::drills(), error);
    if (!config) {
        host::logFatal(error);
        return 2;
    }
    QCoreApplication application(argc, argv);
    host::Drillhost drillhost(std::move(*commandLine.options), std::move(*config), resolve);
    return drillhost.run();
}
