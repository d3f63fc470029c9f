#pragma once
// The glTF converter's command line, callable from tests (the options are in its --help text).
// Answers the process exit code: 0 converted, 1 failed, 2 bad arguments.
#include <iosfwd>
#include <string>
#include <vector>

namespace modeltool {

int RunGltf2Model(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& error);

}  // namespace modeltool
