#include "world/actor/tests/ItemProtoBuilder.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Constants.h"
#include "platform/os/ByteReader.h"
#include "tests/support/LZObjectWriter.h"

namespace itemtest {

namespace {

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
    uint8_t word[4];
    StoreLE32(word, value);
    bytes.insert(bytes.end(), word, word + 4);
}

void PutName(std::vector<uint8_t>& bytes, const char* name) {
    bytes.insert(bytes.end(), name, name + SItemTable::kNameFieldSize);
}

void SetName(char (&field)[SItemTable::kNameFieldSize + 1], const std::string& name) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), SItemTable::kNameFieldSize));
}

}  // namespace

SItemTable MakeRecord(uint32_t vnum, const std::string& name, uint32_t range) {
    SItemTable table{};
    table.dwVnum = vnum;
    table.dwVnumRange = range;
    SetName(table.szName, name);
    SetName(table.szLocaleName, name);
    return table;
}

std::vector<uint8_t> EncodeRecord(const SItemTable& table) {
    std::vector<uint8_t> bytes;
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
        Put32(bytes, static_cast<uint32_t>(limit.lValue));
    }
    for (const auto& apply : table.aApplies) {
        bytes.push_back(apply.bType);
        Put32(bytes, static_cast<uint32_t>(apply.lValue));
    }
    for (int32_t value : table.alValues) Put32(bytes, static_cast<uint32_t>(value));
    for (int32_t socket : table.alSockets) Put32(bytes, static_cast<uint32_t>(socket));
    Put32(bytes, table.dwRefinedVnum);
    bytes.push_back(static_cast<uint8_t>(table.wUnused151));
    bytes.push_back(static_cast<uint8_t>(table.wUnused151 >> 8));
    bytes.insert(bytes.end(), {table.bUnused153, table.bSpecular, table.bEffectLevelBonus});
    return bytes;
}

std::string MakeItemProto(const std::vector<SItemTable>& records, EForm form, const uint8_t* key,
                          int64_t countOverride) {
    std::vector<uint8_t> plain;
    for (const SItemTable& record : records) {
        const std::vector<uint8_t> bytes = EncodeRecord(record);
        plain.insert(plain.end(), bytes.begin(), bytes.end());
    }
    const std::vector<uint8_t> block = testsupport::WriteLZObject(plain, key ? key : constants::kItemProtoKey);
    std::vector<uint8_t> file;
    if (form == EForm::TIPX) {
        file = {'T', 'I', 'P', 'X'};
        Put32(file, 1);
        Put32(file, SItemTable::kRecordSize);
    } else {
        file = {'T', 'I', 'P', 'T'};
    }
    Put32(file, countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(records.size()));
    Put32(file, static_cast<uint32_t>(block.size()));
    file.insert(file.end(), block.begin(), block.end());
    return std::string(file.begin(), file.end());
}

std::string WithHeaderWord(std::string file, size_t offset, uint32_t value) {
    StoreLE32(reinterpret_cast<uint8_t*>(file.data() + offset), value);
    return file;
}

}  // namespace itemtest
