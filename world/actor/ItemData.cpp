/*
 * Reads item table records from raw bytes and holds the data of one item kind. CItemData objects
 * come from a static pool through New and go back through Delete, which clears them first. The
 * item manager fills each item with the defaults, the table record, the texts and the scales.
 * Models are looked up in the resource manager when the defaults are set. The icon is looked up
 * lazily, on the first GetIconImage that finds its file in the packs.
 */
#include "world/actor/ItemData.h"

#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/model/GraphicThing.h"
#include "platform/os/ByteReader.h"

namespace {

// A 25-byte name field; whatever follows a zero, or the whole field without one, is cut so
// the kept name always ends inside its field.
void ReadName(CByteReader& reader, char (&name)[SItemTable::kNameFieldSize + 1]) {
    // Exactly 25 bytes are copied, zeros included. The terminator at index 25 is written here, so
    // a name that fills its whole field still ends.
    reader.ReadBytes(name, SItemTable::kNameFieldSize);
    name[SItemTable::kNameFieldSize] = '\0';
}

// The resource of the file when the manager makes it with the class asked for.
template <typename T>
T* FindResource(const char* fileName) {
    // The result is null when there is no manager or the name is empty. It is also null when the
    // resource exists with another type; the IsType check guards the static_cast.
    CResourceManager* resources = CResourceManager::InstancePtr();
    if (!resources || !fileName[0]) return nullptr;
    CResource* resource = resources->GetResourcePointer(fileName);
    return resource && resource->IsType(T::Type()) ? static_cast<T*>(resource) : nullptr;
}

// Also false when there is no pack manager, not only when the file is missing.
bool IsFileInPacks(const char* fileName) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    return packs && packs->IsExist(fileName);
}

}  // namespace

bool SItemTable::Read(CByteReader& reader, SItemTable& table) {
    // One size check covers the whole record. The fields add up to 156: two u32 (8), two names
    // (50), four bytes (4), six u32 (24), two limits and three applies of 5 bytes each (25), nine
    // i32 (36), then 4 + 2 + 3.
    if (reader.Remaining() < kRecordSize) return false;
    // Every read below fits: the whole record is there.
    reader.ReadU32(table.dwVnum);
    reader.ReadU32(table.dwVnumRange);
    ReadName(reader, table.szName);
    ReadName(reader, table.szLocaleName);
    reader.ReadU8(table.bType);
    reader.ReadU8(table.bSubType);
    reader.ReadU8(table.bUnused60);
    reader.ReadU8(table.bSize);
    reader.ReadU32(table.dwAntiFlags);
    reader.ReadU32(table.dwFlags);
    reader.ReadU32(table.dwWearFlags);
    reader.ReadU32(table.dwUnused74);
    reader.ReadU32(table.dwIBuyItemPrice);
    reader.ReadU32(table.dwISellItemPrice);
    // On disk each limit and apply is 5 bytes, a type byte then its value, with no padding between
    // them as the in-memory struct has.
    for (SItemLimit& limit : table.aLimits) {
        reader.ReadU8(limit.bType);
        reader.ReadI32(limit.lValue);
    }
    for (SItemApply& apply : table.aApplies) {
        reader.ReadU8(apply.bType);
        reader.ReadI32(apply.lValue);
    }
    for (int32_t& value : table.alValues) reader.ReadI32(value);
    for (int32_t& socket : table.alSockets) reader.ReadI32(socket);
    reader.ReadU32(table.dwRefinedVnum);
    reader.ReadU16(table.wUnused151);
    reader.ReadU8(table.bUnused153);
    reader.ReadU8(table.bSpecular);
    reader.ReadU8(table.bEffectLevelBonus);
    return true;
}

CItemData::CItemData() = default;

CItemData::~CItemData() = default;

// Callers clear the item after New before filling it; the item manager does so at both of its call
// sites.
CItemData* CItemData::New() { return ms_pool.Alloc(); }

void CItemData::Delete(CItemData* item) {
    if (!item) return;
    // Cleared before going back, so an idle pooled object holds no strings and no resource
    // pointers.
    item->Clear();
    ms_pool.Free(item);
}

void CItemData::DestroyPool() { ms_pool.Destroy(); }

void CItemData::Clear() {
    // A value-initialised record: every number is zero and both names are empty.
    m_table = SItemTable{};
    m_modelFileName.clear();
    m_dropModelFileName.clear();
    m_iconFileName.clear();
    m_description.clear();
    m_summary.clear();
    m_modelThing = nullptr;
    m_dropModelThing = nullptr;
    m_iconImage = nullptr;
    for (SScale& scale : m_scales) scale = SScale{};
}

void CItemData::SetDefaultItemData(const char* iconFileName, const char* modelFileName) {
    // A named model serves both in hand and on the ground. A null model leaves no hand model but
    // gives the ground the bag model.
    if (modelFileName) {
        m_modelFileName = modelFileName;
        m_dropModelFileName = modelFileName;
    } else {
        m_modelFileName.clear();
        m_dropModelFileName = kItemBagModelFileName;
    }
    m_iconFileName = iconFileName ? iconFileName : "";
    m_description.clear();
    m_summary.clear();
    // Only the record's sockets are reset; the rest of m_table keeps what was set.
    for (int32_t& socket : m_table.alSockets) socket = 0;

    // An empty model name returns null without asking the resource manager, so an item without a
    // model has a null model thing.
    m_modelThing = FindResource<CGraphicThing>(m_modelFileName.c_str());
    m_dropModelThing = FindResource<CGraphicThing>(m_dropModelFileName.c_str());
}

void CItemData::SetItemTableData(const SItemTable& table) { m_table = table; }

void CItemData::SetDescription(const char* description) { m_description = description ? description : ""; }

void CItemData::SetSummary(const char* summary) { m_summary = summary ? summary : ""; }

uint32_t CItemData::GetScaleIndex(const std::string& jobName, const std::string& sex) {
    // Names compare exactly, case included. JOB_SURA with "F" gives 3 + 5 = 8; an unknown job
    // gives 5 with "M" and 10 with "F". Every result lies in 1 to 10, matching kScaleCount.
    static constexpr const char* kJobNames[] = {"JOB_WARRIOR", "JOB_ASSASSIN", "JOB_SURA", "JOB_SHAMAN"};
    uint32_t job = 5;
    for (uint32_t i = 0; i < 4; ++i) {
        if (jobName == kJobNames[i]) job = i + 1;
    }
    return sex == "F" ? job + 5 : job;
}

void CItemData::SetItemScale(const std::string& jobName, const std::string& sex, const std::string (&numbers)[6]) {
    // GetScaleIndex returns 1 to 10, so subtracting 1 stays inside m_scales for any job or sex
    // text.
    SScale& scale = m_scales[GetScaleIndex(jobName, sex) - 1];
    auto number = [&](int i) { return static_cast<float>(StringToDouble(numbers[i])); };
    // Scales are stored as fractions and positions are multiplied by 100: "150" gives a scale of
    // 1.5, and "0.25" gives a position of 25.
    scale.fScaleX = number(0) / 100.0f;
    scale.fScaleY = number(1) / 100.0f;
    scale.fScaleZ = number(2) / 100.0f;
    scale.fPositionX = number(3) * 100.0f;
    scale.fPositionY = number(4) * 100.0f;
    scale.fPositionZ = number(5) * 100.0f;
}

bool CItemData::GetItemScale(uint32_t scaleIndex, SScale& scale) const {
    // Indexes are 1-based like GetScaleIndex's results, so 0 is rejected along with anything above
    // 10.
    if (scaleIndex < 1 || scaleIndex > kScaleCount) return false;
    scale = m_scales[scaleIndex - 1];
    return true;
}

bool CItemData::GetLimit(uint8_t index, SItemTable::SItemLimit* limit) const {
    // The index is checked against the count (2 limits, 3 applies in GetApply) before the pointer.
    // Either failure returns false with nothing written.
    if (index >= SItemTable::kLimitCount || !limit) return false;
    *limit = m_table.aLimits[index];
    return true;
}

bool CItemData::GetApply(uint8_t index, SItemTable::SItemApply* apply) const {
    if (index >= SItemTable::kApplyCount || !apply) return false;
    *apply = m_table.aApplies[index];
    return true;
}

int32_t CItemData::GetValue(uint8_t index) const {
    return index < SItemTable::kValueCount ? m_table.alValues[index] : 0;
}

int32_t CItemData::GetSocket(uint8_t index) const {
    // Returns -1 rather than 0 for an index past the sockets, so a caller can tell it from a
    // zeroed socket.
    return index < SItemTable::kSocketCount ? m_table.alSockets[index] : -1;
}

const char* CItemData::GetUseTypeString() const {
    // Only use items get a sub type name. Any sub type not listed, including values between listed
    // ones, gives USE_UNKNOWN_TYPE.
    if (m_table.bType != ITEM_TYPE_USE) return "NOT_USE_TYPE";
    switch (m_table.bSubType) {
        case 2:
            return "USE_TUNING";
        case 14:
            return "USE_DETACHMENT";
        case 17:
            return "USE_CLEAN_SOCKET";
        case 18:
            return "USE_CHANGE_ATTRIBUTE";
        case 19:
            return "USE_ADD_ATTRIBUTE";
        case 20:
            return "USE_ADD_ACCESSORY_SOCKET";
        case 21:
            return "USE_PUT_INTO_ACCESSORY_SOCKET";
        case 22:
            return "USE_ADD_ATTRIBUTE2";
        case 27:
            return "USE_PUT_INTO_BELT_SOCKET";
        case 28:
            return "USE_PUT_INTO_RING_SOCKET";
        case 29:
            return "USE_BIND";
        case 30:
            return "USE_UNBIND";
        case 31:
            return "USE_COSTUME_ENCHANT";
        case 32:
            return "USE_COSTUME_TRANSFORM";
        default:
            return "USE_UNKNOWN_TYPE";
    }
}

CGraphicImage* CItemData::GetIconImage() {
    // An empty icon name never triggers a lookup and gives null. A found image is cached by this
    // test.
    if (!m_iconImage && !m_iconFileName.empty()) __SetIconImage(m_iconFileName.c_str());
    return m_iconImage;
}

void CItemData::__SetIconImage(const char* fileName) {
    if (!IsFileInPacks(fileName)) {
        // The next request looks again.
        // "%s 파일이 없습니다.CItemData::__SetIconImage"
        TraceError("%s \xC6\xC4\xC0\xCF\xC0\xCC \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9.CItemData::__SetIconImage", fileName);
        m_iconImage = nullptr;
        return;
    }
    // The image can still be null when the resource manager has none of this type; the next call
    // then looks again.
    m_iconImage = FindResource<CGraphicImage>(fileName);
}
