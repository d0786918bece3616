#include "chaser_drill.h"
#include "qt/run.h"

int main(int argc, char** argv)
{
    return shell::qt::run(argc, argv, {"pellmark", "org.practicesuite.pellmark"},
        [](shell::Application& application) { return std::make_unique<chaserdrill::ChaserDrill>(application); });
}
