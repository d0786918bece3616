#include "beater_drill.h"
#include "qt/run.h"

int main(int argc, char** argv)
{
    return shell::qt::run(argc, argv,
        {.name = "vorlash",
            .desktopId = "org.practicesuite.vorlash",
            .summary = "Beater practice for a chat-channel team game",
            .drill = "Practise beating: hit the crassle at a player and confirm the hit before the player dodges",
            .scriptedPlayer = "W-Player-Postion"},
        [](shell::Application& application) { return std::make_unique<beaterdrill::BeaterDrill>(application); });
}
