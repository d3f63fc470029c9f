#pragma once
// The pack builder's command line, callable from tests:
//   packbuilder --out <folder>/<name>.velmarix
//               [--folder <dir> [--prefix <text>] [--type <0-5>]] [--list <file>]
//               [--packed-index] [--key <64 hex digits>] [--ext-key <ext>:<32 hex>:<32 hex>]...
//               [--verify]
// --folder adds every regular file below the folder (sorted), named by its path below it
// with the prefix in front, stored as --type (default 1). --list reads lines of
// "<type> TAB <entry name> TAB <source file>" (sources relative to the list's folder; empty
// lines and lines starting with "#" are skipped). --key is the unmasked pack key of storage
// type 3; --ext-key the key and IV of one extension for types 4 and 5. --verify reads every
// entry back through the client's pack reader and compares it with its source (type-5
// entries with one supplementary byte). Answers the process exit code: 0 done, 1 failed,
// 2 bad arguments.
#include <iosfwd>
#include <string>
#include <vector>

namespace packtool {

int RunPackCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& error);

}  // namespace packtool
