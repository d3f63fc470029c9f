/*
 * Runs the pack command on the arguments after the program name and exits with its code.
 */
#include <iostream>

#include "tools/pack/PackCommand.h"

int main(int argc, char** argv) {
    return packtool::RunPackCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
