/*
 * Builds mob_proto bytes from SMobRecord values and parses the tab-separated text listing that
 * supplies them. ParseMobListing splits lines and fields and hands each field to SetField by its
 * position, which parses it with ParseUnsigned or ParseFloat. EncodeMobRecord places a record's
 * fields at fixed offsets in a zeroed 256-byte block. WriteMobProto concatenates those blocks and
 * wraps them with WriteMobProtoFile's header and compressed block.
 */
#include "tools/tables/MobProtoWriter.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/base/Constants.h"
#include "platform/os/ByteReader.h"
#include "tools/pack/PackBuilder.h"

namespace tablestool {

namespace {

constexpr char kFourCC[4] = {'T', 'M', 'P', 'T'};
constexpr size_t kNameOffset = 29;
constexpr size_t kNameSize = 25;

// A whole unsigned number of at most max, decimal or with a 0x prefix.
bool ParseUnsigned(std::string_view text, uint32_t max, uint32_t& value) {
    int base = 10;
    // The prefix needs at least one character after it; a bare "0x" stays decimal and fails at the
    // x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    // Parsing into 64 bits lets values above the 32-bit limit reach the max check, so 4294967296
    // is refused rather than wrapped.
    uint64_t parsed = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
    // The whole text must be digits, so "12a" and an empty field fail, as do signs, which
    // from_chars does not take for unsigned types.
    if (fault != std::errc() || end != text.data() + text.size() || parsed > max) return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

bool ParseFloat(std::string_view text, float& value) {
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars does read "nan" and "inf", so isfinite is what refuses them.
    return fault == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// One field of a listing line into the record; false when it is no value of its kind.
bool SetField(size_t index, std::string_view text, SMobRecord& record) {
    uint32_t value = 0;
    // Bytes go through the shared value and are narrowed only after the 0xFF check; words are
    // parsed straight into their field.
    const auto byte = [&](uint8_t& field) {
        if (!ParseUnsigned(text, 0xFF, value)) return false;
        field = static_cast<uint8_t>(value);
        return true;
    };
    const auto word = [&](uint32_t& field) { return ParseUnsigned(text, std::numeric_limits<uint32_t>::max(), field); };
    switch (index) {
        case 0:
            return word(record.vnum);
        case 1:
            // Any text, empty included, is a name; the length is only cut when encoding.
            record.name = std::string(text);
            return true;
        case 2:
            return byte(record.type);
        case 3:
            return byte(record.rank);
        case 4:
            return byte(record.level);
        case 5:
            return word(record.exp);
        case 6:
            return word(record.maxHP);
        case 7:
            return word(record.raceFlags);
        case 8:
            return byte(record.st);
        case 9:
            return byte(record.dx);
        case 10:
            return word(record.damageMin);
        case 11:
            return word(record.damageMax);
        case 12:
            return byte(record.clickEventType);
        case 13:
            return ParseFloat(text, record.damageMultiply);
        case 14:
            return word(record.tintColor);
        default:
            return false;
    }
}

constexpr size_t kListingFields = 15;

}  // namespace

std::vector<uint8_t> EncodeMobRecord(const SMobRecord& record) {
    // Starting from zeros gives a zero to every byte the record does not carry, including the rest
    // of the field after a short name.
    std::vector<uint8_t> bytes(kMobRecordSize, 0);
    StoreLE32(&bytes[0], record.vnum);
    // At most 25 bytes are copied: a 30-letter name loses its last five and has no terminator,
    // while a shorter one is followed by zero bytes.
    std::memcpy(&bytes[kNameOffset], record.name.data(), std::min(record.name.size(), kNameSize));
    bytes[54] = record.type;
    bytes[55] = record.rank;
    bytes[57] = record.level;
    StoreLE32(&bytes[67], record.exp);
    StoreLE32(&bytes[71], record.maxHP);
    StoreLE32(&bytes[83], record.raceFlags);
    bytes[91] = record.st;
    bytes[92] = record.dx;
    StoreLE32(&bytes[95], record.damageMin);
    StoreLE32(&bytes[99], record.damageMax);
    bytes[139] = record.clickEventType;
    // The float goes out as its IEEE bits, so 2.0f becomes 0x40000000.
    StoreLE32(&bytes[206], std::bit_cast<uint32_t>(record.damageMultiply));
    StoreLE32(&bytes[218], record.tintColor);
    return bytes;
}

std::vector<uint8_t> WriteMobProtoFile(std::span<const uint8_t> recordBytes, uint32_t count, const uint8_t* key) {
    const std::vector<uint8_t> block = packtool::WriteLZObject(recordBytes, key ? key : constants::kMobProtoKey);
    if (block.empty()) return {};
    std::vector<uint8_t> file(12);
    std::memcpy(file.data(), kFourCC, sizeof kFourCC);
    StoreLE32(&file[4], count);
    StoreLE32(&file[8], static_cast<uint32_t>(block.size()));
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

std::vector<uint8_t> WriteMobProto(const std::vector<SMobRecord>& records) {
    std::vector<uint8_t> bytes;
    bytes.reserve(records.size() * kMobRecordSize);
    for (const SMobRecord& record : records) {
        const std::vector<uint8_t> encoded = EncodeMobRecord(record);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return WriteMobProtoFile(bytes, static_cast<uint32_t>(records.size()));
}

bool ParseMobListing(std::string_view text, std::vector<SMobRecord>& records, std::string& error) {
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        // The last line may have no newline, and it is then taken whole.
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
        // A trailing carriage return is dropped so CRLF listings parse.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        SMobRecord record;
        size_t field = 0;
        // field ends as the index of the last field read, so a line with only a vnum leaves it at
        // 0.
        for (size_t start = 0;; ++field) {
            const size_t tab = line.find('\t', start);
            const std::string_view value = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
            // This is checked before SetField so that a sixteenth field reports the count rather
            // than a bad value.
            if (field >= kListingFields) {
                error = "line " + std::to_string(lineNumber) + ": more than 15 fields";
                return false;
            }
            if (!SetField(field, value, record)) {
                error = "line " + std::to_string(lineNumber) + ": field " + std::to_string(field + 1) + " (" +
                        std::string(value) + ") is no value of its kind";
                return false;
            }
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        if (field < 1) {
            error = "line " + std::to_string(lineNumber) + ": a vnum and a name are required";
            return false;
        }
        // Records are appended to what the vector already holds, and those of earlier lines stay
        // there when a later line fails.
        records.push_back(std::move(record));
    }
    return true;
}

}  // namespace tablestool
