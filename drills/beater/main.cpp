/*
 * Hands the command line and the drill's description to the Qt runner.
 */
#include "beater_description.h"
#include "qt/run.h"

int main(int argc, char** argv)
{
    return shell::qt::run(argc, argv, beaterdrill::description());
}
