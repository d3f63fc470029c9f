#pragma once
// The scan for files the manifest does not list. At the top of the program folder it looks at
// code files (by name, and every regular file with an execute bit) and at "python27.zip",
// "pack", "lib", "miles" and "bgm"; below those it looks at everything, at most 32 folders
// deep. Every name it looks at must be a valid path in normal form and no symbolic link;
// every file must be listed or be one of the per-user files of "pack".
#include <functional>
#include <string>
#include <vector>

#include "platform/os/HeldFolder.h"

inline constexpr int kMaxScanDepth = 32;

// Answers whether the manifest lists a path.
using IsListedPath = std::function<bool(const std::string& path)>;

// Scans the folder rel ("" for the program folder itself) beneath client, at depth (0 for the
// program folder). Every folder it opens joins held. On failure, error holds the user's text.
bool ScanFolder(const os::HeldFolder& client, const std::string& rel, int depth, const IsListedPath& isListed,
                std::vector<os::HeldFolder>& held, std::string& error);
