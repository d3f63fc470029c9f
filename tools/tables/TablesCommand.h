#pragma once
// The table writer's command line, callable from tests:
//   tables mob_proto <listing> <output file>
// writes the monster table file of a text listing (the format of ParseMobListing in
// MobProtoWriter.h). Answers the process exit code: 0 written, 1 failed, 2 bad arguments.
#include <iosfwd>
#include <string>
#include <vector>

namespace tablestool {

int RunTablesCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& error);

}  // namespace tablestool
