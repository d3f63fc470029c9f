#pragma once
// The pack list "pack/index": which packs the client opens, each under a mount path.
#include <cstddef>
#include <string>
#include <vector>

// One pack of the pack list: the folder prefix its entries are found under ("*" for none) and
// the pack's name below the program folder ("pack/<name>", without the extension).
struct SPackListEntry {
    std::string mountPath;
    std::string packName;
};
// The pack list's text: a first line "PACK" or "FILE" (alike), then pairs of lines, a mount
// path and a pack name; a last line without its partner is ignored. Lines break at CR or LF;
// empty lines do not count. False when the first line is neither word.
bool ReadPackList(const void* text, size_t length, std::vector<SPackListEntry>& packs);
