// Reading "AreaData.txt" and "AreaAmbienceData.txt" into the area's object data.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/base/TextFileLoader.h"
#include "world/map/Area.h"
#include "world/map/PropertyManager.h"

namespace {

// The prefix that starts the ordered key scan in CollectEntries.
constexpr const char* kObjectKeyPrefix = "object";

// Parses the token as a double, then narrows it to float.
float ToFloat(const std::string& token) { return static_cast<float>(StringToDouble(token)); }

// The C library's atoi read as a float: a fractional part is ignored.
float ToIntegerFloat(std::string_view token) {
    const int64_t value = StringToInt64(token);
    // Clamping before the cast makes an out-of-range number saturate instead of wrapping. For
    // example, "3000000000" becomes INT32_MAX and "-3000000000" becomes INT32_MIN.
    return static_cast<float>(static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
}

// The keys "object%03d" for entries 0 to count - 1 that the file has, in entry order. Only the
// keys present are visited, so a huge count costs nothing.
std::vector<const CTokenVector*> CollectEntries(const CTokenVectorMap& textData, int64_t count) {
    std::vector<std::pair<int64_t, const CTokenVector*>> found;
    const std::string_view prefix = kObjectKeyPrefix;
    // The map is ordered, so every key that starts with "object" lies in one run beginning at
    // lower_bound("object"). "objectcount" is in that run too, and the digit test skips it.
    for (auto key = textData.lower_bound(std::string(prefix)); key != textData.end(); ++key) {
        const std::string& name = key->first;
        if (name.compare(0, prefix.size(), prefix) != 0) break;
        const std::string_view digits = std::string_view(name).substr(prefix.size());
        // Allowing at most ten digits keeps StringToInt64 well inside the int64 range. Only
        // decimal digits pass, so the index is never negative.
        if (digits.empty() || digits.size() > 10 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int64_t index = StringToInt64(digits);
        // Entries numbered at or past the header's count are ignored.
        if (index >= count) continue;
        // Only the key the entry's number formats to: "object1" is not entry 1's key.
        char expected[32];
        // Index 7 formats as "object007", so keys such as "object7" or "object0007" parse to 7 but
        // fail this match. Index 1234 formats as "object1234", because %03lld pads only to three
        // digits.
        std::snprintf(expected, sizeof(expected), "object%03lld", static_cast<long long>(index));
        if (name != expected) continue;
        found.emplace_back(index, &key->second);
    }
    // The map orders keys as text, so "object1000" comes before "object200". Sorting by number
    // restores entry order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const CTokenVector*> entries;
    entries.reserve(found.size());
    for (const auto& entry : found) entries.push_back(entry.second);
    return entries;
}

// Reads the file and checks its two header keys; the object count, or -1 on failure.
int64_t ReadHeader(const char* fileName, const char* method, const char* fileKey, CTokenVectorMap& textData) {
    // LoadMultipleTextData fills textData from the file.
    if (!LoadMultipleTextData(fileName, textData)) {
        TraceError(" CArea::Load File Load %s ERROR", fileName);
        return -1;
    }
    if (textData.find(fileKey) == textData.end()) {
        TraceError(" CArea::%s File Format %s ERROR 1", method, fileName);
        return -1;
    }
    const auto count = textData.find("objectcount");
    if (count == textData.end()) {
        TraceError(" CArea::%s File Format %s ERROR 2", method, fileName);
        return -1;
    }
    // An objectcount key with no value gives 0. A negative value is returned as it is, and the
    // callers treat any negative count as failure.
    return count->second.empty() ? 0 : StringToInt64(count->second[0]);
}

}  // namespace

// Splits the token at '#' signs. "45" gives (0, 0, 45), "10#20" gives (10, 20, 0) and "10#20#30"
// gives (10, 20, 30). Everything after the second '#' goes to the third value.
void CArea::ParseRotationToken(const std::string& token, float rotation[3]) {
    const size_t first = token.find('#');
    if (first == std::string::npos) {
        rotation[0] = 0.0f;
        rotation[1] = 0.0f;
        rotation[2] = ToIntegerFloat(token);
        return;
    }
    const std::string_view text = token;
    const size_t second = token.find('#', first + 1);
    rotation[0] = ToIntegerFloat(text.substr(0, first));
    if (second == std::string::npos) {
        rotation[1] = ToIntegerFloat(text.substr(first + 1));
        rotation[2] = 0.0f;
        return;
    }
    rotation[1] = ToIntegerFloat(text.substr(first + 1, second - first - 1));
    rotation[2] = ToIntegerFloat(text.substr(second + 1));
}

bool CArea::__LoadObject(const char* fileName) {
    CTokenVectorMap textData;
    const int64_t count = ReadHeader(fileName, "__LoadObject", "areadatafile", textData);
    if (count < 0) return false;
    const CPropertyManager* properties = CPropertyManager::InstancePtr();
    for (const CTokenVector* tokens : CollectEntries(textData, count)) {
        // Each entry needs x, y, z and the property crc. Shorter entries are skipped.
        if (tokens->size() < 4) continue;
        SObjectData data;
        data.position = D3DXVECTOR3(ToFloat((*tokens)[0]), ToFloat((*tokens)[1]), ToFloat((*tokens)[2]));
        // The int64 is converted modulo 2^32, so "-1" becomes 0xFFFFFFFF.
        data.crc = static_cast<uint32_t>(StringToInt64((*tokens)[3]));
        if (tokens->size() > 4) ParseRotationToken((*tokens)[4], data.rotation);
        if (tokens->size() > 5) data.heightBias = ToFloat((*tokens)[5]);
        // Tokens from index 6 fill portalIds in order, up to kPortalCount of them. Extra tokens
        // are ignored, and each id is truncated to eight bits.
        for (size_t i = 6; i < tokens->size() && i - 6 < SObjectData::kPortalCount; ++i)
            data.portalIds[i - 6] = static_cast<uint8_t>(StringToInt64((*tokens)[i]));
        CProperty* property = nullptr;
        // An object is kept only when the property manager exists and knows its crc. Unknown
        // objects are dropped without a log, unlike in __LoadAmbience.
        if (!properties || !properties->Get(data.crc, &property)) continue;
        m_objectData.push_back(data);
    }
    // Returns true even when no entry was kept.
    return true;
}

bool CArea::__LoadAmbience(const char* fileName) {
    CTokenVectorMap textData;
    const int64_t count = ReadHeader(fileName, "__LoadAmbience", "areaambiencedatafile", textData);
    if (count < 0) return false;
    const CPropertyManager* properties = CPropertyManager::InstancePtr();
    for (const CTokenVector* tokens : CollectEntries(textData, count)) {
        // An ambience entry needs position, crc and range, which is five tokens.
        if (tokens->size() < 5) continue;
        SObjectData data;
        data.position = D3DXVECTOR3(ToFloat((*tokens)[0]), ToFloat((*tokens)[1]), ToFloat((*tokens)[2]));
        data.crc = static_cast<uint32_t>(StringToInt64((*tokens)[3]));
        data.range = static_cast<uint32_t>(StringToInt64((*tokens)[4]));
        if (tokens->size() > 5) data.maxVolumeAreaPercentage = ToFloat((*tokens)[5]);
        CProperty* property = nullptr;
        if (!properties || !properties->Get(data.crc, &property)) {
            // The crc is logged as a signed 32-bit number.
            TraceError(" CArea::LoadAmbience Property(%d) Load ERROR", static_cast<int32_t>(data.crc));
            continue;
        }
        m_objectData.push_back(data);
    }
    return true;
}
