/*
 * Serialises SItemTable records into item_proto bytes. EncodeItemRecord lays each record's fields
 * out in order, little-endian, and WriteItemProto concatenates the encoded records.
 * WriteItemProtoFile then compresses and enciphers that run with WriteLZObject and puts the chosen
 * header in front. Nothing is padded or aligned, so the record layout is fixed by the order of the
 * appends alone.
 */
#include "tools/tables/ItemProtoWriter.h"

#include "engine/base/Constants.h"
#include "platform/os/ByteReader.h"
#include "tools/pack/PackBuilder.h"

namespace tablestool {

namespace {

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
    uint8_t word[4];
    // StoreLE32 fixes the byte order, so the output does not depend on the host's endianness.
    StoreLE32(word, value);
    bytes.insert(bytes.end(), word, word + 4);
}

void PutName(std::vector<uint8_t>& bytes, const char* name) {
    // Exactly kNameFieldSize bytes are copied whatever the string holds, so the name array must be
    // that long, and any bytes after the terminator go out as they are.
    bytes.insert(bytes.end(), name, name + SItemTable::kNameFieldSize);
}

}  // namespace

std::vector<uint8_t> EncodeItemRecord(const SItemTable& table) {
    std::vector<uint8_t> bytes;
    bytes.reserve(SItemTable::kRecordSize);
    Put32(bytes, table.dwVnum);
    Put32(bytes, table.dwVnumRange);
    PutName(bytes, table.szName);
    PutName(bytes, table.szLocaleName);
    bytes.insert(bytes.end(), {table.bType, table.bSubType, table.bUnused60, table.bSize});
    for (uint32_t word : {table.dwAntiFlags, table.dwFlags, table.dwWearFlags, table.dwUnused74, table.dwIBuyItemPrice,
                          table.dwISellItemPrice})
        Put32(bytes, word);
    for (const auto& limit : table.aLimits) {
        bytes.push_back(limit.bType);
        // Signed values go out as their two's-complement bits, so -1 becomes FF FF FF FF.
        Put32(bytes, static_cast<uint32_t>(limit.lValue));
    }
    for (const auto& apply : table.aApplies) {
        bytes.push_back(apply.bType);
        Put32(bytes, static_cast<uint32_t>(apply.lValue));
    }
    for (int32_t value : table.alValues) Put32(bytes, static_cast<uint32_t>(value));
    for (int32_t socket : table.alSockets) Put32(bytes, static_cast<uint32_t>(socket));
    Put32(bytes, table.dwRefinedVnum);
    // The 16-bit field is written low byte first, the same order Put32 uses.
    bytes.push_back(static_cast<uint8_t>(table.wUnused151));
    bytes.push_back(static_cast<uint8_t>(table.wUnused151 >> 8));
    bytes.insert(bytes.end(), {table.bUnused153, table.bSpecular, table.bEffectLevelBonus});
    return bytes;
}

std::vector<uint8_t> WriteItemProtoFile(std::span<const uint8_t> recordBytes, uint32_t count, EItemProtoForm form,
                                        const uint8_t* key) {
    const std::vector<uint8_t> block = packtool::WriteLZObject(recordBytes, key ? key : constants::kItemProtoKey);
    // A failed compression gives an empty file instead of a header with no block.
    if (block.empty()) return {};
    std::vector<uint8_t> file;
    if (form == EItemProtoForm::Current) {
        file = {'T', 'I', 'P', 'X'};
        Put32(file, 1);
        Put32(file, SItemTable::kRecordSize);
    } else {
        file = {'T', 'I', 'P', 'T'};
    }
    Put32(file, count);
    Put32(file, static_cast<uint32_t>(block.size()));
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

std::vector<uint8_t> WriteItemProto(const std::vector<SItemTable>& records) {
    std::vector<uint8_t> bytes;
    bytes.reserve(records.size() * SItemTable::kRecordSize);
    for (const SItemTable& record : records) {
        const std::vector<uint8_t> encoded = EncodeItemRecord(record);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return WriteItemProtoFile(bytes, static_cast<uint32_t>(records.size()));
}

}  // namespace tablestool
