/*
 * Hands the Qt shell the program's names and descriptive texts, with a factory that builds the
 * drill window on the Application it is given.
 */
#include "keeper_drill.h"
#include "qt/run.h"

int main(int argc, char** argv)
{
    return shell::qt::run(argc, argv,
        {.name = "wardhold",
            .desktopId = "org.practicesuite.wardhold",
            .summary = "Keeper practice for a chat-channel team game",
            .drill = "Practise keeping: get ready and block the right goal against four scripted plays",
            .scriptedPlayer = "E-Chaser"},
        [](shell::Application& application) { return std::make_unique<keeperdrill::KeeperDrill>(application); });
}
