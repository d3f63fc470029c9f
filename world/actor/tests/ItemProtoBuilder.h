#pragma once
// Item table files for tests: records written field by field, packed into an enciphered LZO
// object with the table key and given the current or the older header.
#include <cstdint>
#include <string>
#include <vector>

#include "world/actor/ItemData.h"

namespace itemtest {

enum class EForm { TIPX, TIPT };

// A record with the vnum, range and both names (a name of 25 characters or more fills its
// field without a terminator); the rest zero.
SItemTable MakeRecord(uint32_t vnum, const std::string& name, uint32_t range = 0);

// The 156 bytes of a record.
std::vector<uint8_t> EncodeRecord(const SItemTable& table);

// The file; the key is the table key unless another is given. The header's count is the
// number of records unless countOverride is set.
std::string MakeItemProto(const std::vector<SItemTable>& records, EForm form = EForm::TIPX,
                          const uint8_t* key = nullptr, int64_t countOverride = -1);

// The same file with its version (TIPX), stride (TIPX) or fourcc replaced.
std::string WithHeaderWord(std::string file, size_t offset, uint32_t value);

}  // namespace itemtest
