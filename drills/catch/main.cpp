#include "catch_drill.h"
#include "qt/run.h"

int main(int argc, char** argv)
{
    return shell::qt::run(argc, argv, {"orbhunt", "org.practicesuite.orbhunt"},
        [](shell::Application& application) { return std::make_unique<catchdrill::CatchDrill>(application); });
}
