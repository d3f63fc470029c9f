/*
 * Builds item table files for tests: each record gets its vnum, range and both names, is encoded
 * by the tables tool, and the encoded records are joined into one plain buffer. The writer then
 * wraps that buffer with a count, a header form and a key. WithHeaderWord overwrites one header
 * word in a copy of a finished file.
 */
#include "world/actor/tests/ItemProtoBuilder.h"

#include <algorithm>
#include <cstring>

#include "platform/os/ByteReader.h"
#include "tools/tables/ItemProtoWriter.h"

namespace itemtest {

namespace {

void SetName(char (&field)[SItemTable::kNameFieldSize + 1], const std::string& name) {
    // The whole field, extra byte included, is zeroed first, and at most kNameFieldSize bytes are
    // copied, so the last byte always stays zero.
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

std::vector<uint8_t> EncodeRecord(const SItemTable& table) { return tablestool::EncodeItemRecord(table); }

std::string MakeItemProto(const std::vector<SItemTable>& records, EForm form, const uint8_t* key,
                          int64_t countOverride) {
    std::vector<uint8_t> plain;
    for (const SItemTable& record : records) {
        const std::vector<uint8_t> bytes = EncodeRecord(record);
        plain.insert(plain.end(), bytes.begin(), bytes.end());
    }
    // A negative override means the record count; any value of 0 or more goes into the header as
    // given, even when it disagrees with the records.
    const uint32_t count =
        countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(records.size());
    const std::vector<uint8_t> file = tablestool::WriteItemProtoFile(
        plain, count, form == EForm::TIPX ? tablestool::EItemProtoForm::Current : tablestool::EItemProtoForm::Older,
        key);
    return std::string(file.begin(), file.end());
}

std::string WithHeaderWord(std::string file, size_t offset, uint32_t value) {
    // The caller must keep offset + 4 within the file; the word is stored little-endian into the
    // copy taken by value.
    StoreLE32(reinterpret_cast<uint8_t*>(file.data() + offset), value);
    return file;
}

}  // namespace itemtest
