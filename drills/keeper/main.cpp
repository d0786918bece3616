/*
 * Runs the keeper drill by passing its description to the program runner, whose result becomes the
 * exit code.
 */
#include "keeper_description.h"
#include "run.h"

int main(int argc, char** argv)
{
    return program::run(argc, argv, keeperdrill::description());
}
