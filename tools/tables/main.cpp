/*
 * Passes the arguments after the program name to RunTablesCommand.
 */
#include <iostream>

#include "tools/tables/TablesCommand.h"

int main(int argc, char** argv) {
    return tablestool::RunTablesCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
