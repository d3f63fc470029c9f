#pragma once
// Facts about the running program.
#include <string>

namespace os {

// The program file's full path ("" when it cannot be read).
std::string GetProgramPath();
// The folder that holds the program file, without a trailing "/".
std::string GetProgramFolder();

}  // namespace os
