/*
 * Starts the chaser drill by handing run() the command line, the program's descriptive texts and a
 * factory that builds the drill for a given Application.
 */
#include "chaser_drill.h"
#include "qt/run.h"

int main(int argc, char** argv)
{
    return shell::qt::run(argc, argv,
        {.name = "pellmark",
            .desktopId = "org.practicesuite.pellmark",
            .summary = "Chaser practice for a chat-channel team game",
            .drill = "Practise chasing: approach, shoot and score before the enemy keeper blocks",
            .scriptedPlayer = "E-Keeper"},
        [](shell::Application& application) { return std::make_unique<chaserdrill::ChaserDrill>(application); });
}
