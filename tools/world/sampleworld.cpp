/*
 * Runs the sample world command on the program's arguments and exits with its result, printing the
 * error on failure.
 */
#include "tools/world/SampleWorld.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string error;
    // The program's own name in argv[0] is skipped, so only the arguments after it reach the
    // command.
    const int result = worldtool::RunSampleWorldCommand(std::vector<std::string>(argv + 1, argv + argc), error);
    if (result != 0) std::cerr << "sampleworld: " << error << "\n";
    return result;
}
