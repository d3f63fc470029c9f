/*
 * Passes the arguments after the program name to the sample-map command, and prints its error when
 * it fails.
 */
#include "tools/map/SampleMap.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string error;
    const int result = maptool::RunSampleMapCommand(std::vector<std::string>(argv + 1, argv + argc), error);
    if (result != 0) std::cerr << "samplemap: " << error << "\n";
    return result;
}
