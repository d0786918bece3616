#include "beater_drill.h"
#include "qt/run.h"

int main(int argc, char** argv)
{
    return shell::qt::run(argc, argv, {"vorlash", "org.practicesuite.vorlash"},
        [](shell::Application& application) { return std::make_unique<beaterdrill::BeaterDrill>(application); });
}
