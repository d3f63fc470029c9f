#pragma once
// Writes item table files ("item_proto") for the tests and the sample installation: records of
// 156 bytes, one after the other, packed into an LZO object enciphered with the table key,
// behind the current header (fourcc "TIPX", version 1, record size 156, record count, block
// size) or the older one (fourcc "TIPT", record count, block size).
#include <cstdint>
#include <span>
#include <vector>

#include "world/actor/ItemData.h"

namespace tablestool {

enum class EItemProtoForm { Current, Older };

// The 156 bytes of a record, field by field.
std::vector<uint8_t> EncodeItemRecord(const SItemTable& record);

// The file around record bytes (any length, so tests can write blocks that are no whole number
// of records): the header's count as given, the block made with the key (the table key when
// null). Empty when the bytes cannot be compressed.
std::vector<uint8_t> WriteItemProtoFile(std::span<const uint8_t> recordBytes, uint32_t count,
                                        EItemProtoForm form = EItemProtoForm::Current, const uint8_t* key = nullptr);
// The file of the records, counted, in the current form.
std::vector<uint8_t> WriteItemProto(const std::vector<SItemTable>& records);

}  // namespace tablestool
