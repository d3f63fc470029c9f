/*
 * Parses the pack list text into pairs of mount path and pack name, putting the pack folder in
 * front of each name.
 */
#include "client/app/PackList.h"

#include "engine/base/MemoryTextFileLoader.h"

namespace {

constexpr char kPackFolder[] = "pack";

}  // namespace

bool ReadPackList(const void* text, size_t length, std::vector<SPackListEntry>& packs) {
    // The list is cleared first, so a false answer leaves it empty.
    packs.clear();
    CMemoryTextFileLoader lines;
    lines.Bind(length, text);
    if (lines.GetLineCount() == 0) return false;
    const std::string& first = lines.GetLineString(0);
    if (first != "FILE" && first != "PACK") return false;
    // Example: the lines PACK, *, root give one entry {*, pack/root}.
    for (size_t i = 1; i + 1 < lines.GetLineCount(); i += 2) {
        packs.push_back({lines.GetLineString(i), std::string(kPackFolder) + "/" + lines.GetLineString(i + 1)});
    }
    return true;
}
