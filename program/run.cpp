#include "run.h"

#include "channel_loader.h"
#include "practice_window.h"
#include "qt/announcer.h"
#include "qt/display.h"
#include "qt/qt_shell.h"
#include "qt_driver.h"
#include "record_pace.h"
#include "recorder.h"

#include <QApplication>

#include <array>
#include <cstdio>

namespace program {

using namespace shell;
using namespace shell::qt;

int run(int argc, char** argv, ProgramInfo const& info, OptionsWindowFactory const& makeWindow)
{
    CommandLine commandLine = parseCommandLine(info, std::vector<std::string>(argv, argv + argc));
    if (commandLine.exitStatus) {
        std::FILE* const stream = *commandLine.exitStatus == 0 ? stdout : stderr;
        // The help piped into a full disk or a closed pipe is no success.
        if ((std::fputs(commandLine.message.c_str(), stream) < 0 || std::fflush(stream) != 0) && stream == stdout)
            return 1;
        return *commandLine.exitStatus;
    }
    if (std::string const why = missingDisplay(commandLine.qtArguments); !why.empty()) {
        std::fprintf(stderr, "%s: %s\n", info.name, why.c_str());
        return 2;
    }
    std::vector<char*> qtArgv;
    for (std::string& argument : commandLine.qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(commandLine.qtArguments.size());
    QApplication qtApplication(qtArgc, qtArgv.data());
    configureApplication(info);
    setLinesQuiet(commandLine.options.quietLines);

    SteadyClock clock;
    LocalTimeOfDay timeOfDay;
    MersenneRandom random;
    // Made before the application, so that it writes what is still queued after the
    // last window has closed.
    std::unique_ptr<Recorder> const recorder = record::recorderFor(info.name, info.drills, !commandLine.options.record);
    Application application(clock, timeOfDay, random);
    application.setRecorder(recorder.get());
    // The auto delay of a drill's window, which it outlives.
    std::unique_ptr<RecordPace> pace;
    // Declared before the shell, so that the widgets go before the controls they
    // mirror.
    std::unique_ptr<Window> window;
    QtShell shell(application);
    net::QtDriver driver(application.scheduler());
    application.onQuit = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };

    window = makeWindow(application, commandLine.options);
    if (auto* practice = dynamic_cast<PracticeWindow*>(window.get());
        practice && info.drills.size() == 1 && !info.drills.front()->controls.autoPace.empty()) {
        pace = std::make_unique<RecordPace>(*info.drills.front(), record::Places::forUser(), info.drills,
            [](std::function<void()> job) { QMetaObject::invokeMethod(qApp, std::move(job), Qt::QueuedConnection); });
        practice->setPace(&pace->pace());
    }
    // Declared after the window, so that it says goodbye to the server and goes
    // before the window it feeds.
    std::unique_ptr<net::BridgedChannel> channel;
    if (Options& options = commandLine.options; options.channel) {
        if (auto* practice = dynamic_cast<PracticeWindow*>(window.get())) {
            net::ChannelRequest request{.scheduler = application.scheduler(),
                .window = *practice,
                .scriptedPlayer = info.scriptedPlayer,
                .address = *options.channel,
                .key = options.key,
                .config = {.insecure = options.insecure,
                    .nick = options.nick.empty() ? info.scriptedPlayer : options.nick,
                    .password = std::move(options.password)}};
            std::string error;
            channel = joinChannel(request, error);
            if (!channel) {
                std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
                return 1;
            }
            // The bot says goodbye as the last window closes, while the event loop
            // still runs.
            application.onQuit = [&channel, quit = std::move(application.onQuit)] {
                if (channel)
                    channel->sayGoodbye();
                quit();
            };
        }
    }
    window->show();
    if (application.hasEnded())
        return 0;
    return QApplication::exec();
}

int run(int argc, char** argv, ProgramInfo const& info, WindowFactory const& makeWindow)
{
    return run(
        argc, argv, info, [&makeWindow](Application& application, Options const&) { return makeWindow(application); });
}

int run(int argc, char** argv, DrillDescription const& drill)
{
    // ProgramInfo holds C strings, which the views of a description need not be.
    std::string const name(drill.program);
    std::string const desktopId(drill.desktopId);
    std::string const summary(drill.summary);
    std::string const help(drill.help);
    std::string const scriptedPlayer(drill.scriptedPlayer);
    std::array<DrillDescription const*, 1> const own{&drill};
    return run(argc, argv,
        {.name = name.c_str(),
            .desktopId = desktopId.c_str(),
            .summary = summary.c_str(),
            .drill = help.c_str(),
            .scriptedPlayer = scriptedPlayer.c_str(),
            .drills = own},
        [&drill](Application& application) -> std::unique_ptr<Window> { return drill.makeWindow(application); });
}

} // namespace program
