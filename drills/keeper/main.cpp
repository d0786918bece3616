#include "keeper_drill.h"
#include "qt/run.h"

int main(int argc, char** argv)
{
    return shell::qt::run(argc, argv, {"wardhold", "org.practicesuite.wardhold"},
        [](shell::Application& application) { return std::make_unique<keeperdrill::KeeperDrill>(application); });
}
