/*
 * Runs RunGltf2Model on the arguments after the program name and returns its exit code.
 */
#include <iostream>

#include "tools/model/Gltf2ModelCommand.h"

int main(int argc, char** argv) {
    return modeltool::RunGltf2Model(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
