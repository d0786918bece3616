/*
 * Starts the program, giving the runner its names and help texts and a function that builds the
 * drill's window for a given application.
 */
#include "catch_drill.h"
#include "qt/run.h"

int main(int argc, char** argv)
{
    return shell::qt::run(argc, argv,
        {.name = "orbhunt",
            .desktopId = "org.practicesuite.orbhunt",
            .summary = "Catch practice for a chat-channel team game",
            .drill = "Practise catching: follow three of the wisket's moves in a row, then catch it",
            .scriptedPlayer = "Wisket"},
        [](shell::Application& application) { return std::make_unique<catchdrill::CatchDrill>(application); });
}
