#pragma once
// One item kind (vnum): its record from the item table, icon, model and ground model, the
// description texts and the per-job display scales. Items come from a pool and are filled by
// the item manager; everything else only reads them.
#include <cstdint>
#include <string>

#include "engine/base/DynamicPool.h"

class CByteReader;
class CGraphicImage;
class CGraphicThing;

// The item table record, as "item_proto" stores it: 156 packed little-endian bytes. The two
// names are 25-byte fields that need not end in a zero; they are kept here with one.
struct SItemTable {
    static constexpr uint32_t kRecordSize = 156;
    static constexpr uint32_t kNameFieldSize = 25;
    static constexpr uint32_t kLimitCount = 2;
    static constexpr uint32_t kApplyCount = 3;
    static constexpr uint32_t kValueCount = 6;
    static constexpr uint32_t kSocketCount = 3;

    struct SItemLimit {
        uint8_t bType;
        int32_t lValue;
    };
    struct SItemApply {
        uint8_t bType;
        int32_t lValue;
    };

    uint32_t dwVnum;
    uint32_t dwVnumRange;
    char szName[kNameFieldSize + 1];
    char szLocaleName[kNameFieldSize + 1];
    uint8_t bType;
    uint8_t bSubType;
    uint8_t bUnused60;
    uint8_t bSize;
    uint32_t dwAntiFlags;
    uint32_t dwFlags;
    uint32_t dwWearFlags;
    uint32_t dwUnused74;
    uint32_t dwIBuyItemPrice;
    uint32_t dwISellItemPrice;
    SItemLimit aLimits[kLimitCount];
    SItemApply aApplies[kApplyCount];
    int32_t alValues[kValueCount];
    int32_t alSockets[kSocketCount];
    uint32_t dwRefinedVnum;
    uint16_t wUnused151;
    uint8_t bUnused153;
    uint8_t bSpecular;
    uint8_t bEffectLevelBonus;

    // Reads one whole record; false, with nothing taken, when fewer than 156 bytes remain.
    static bool Read(CByteReader& reader, SItemTable& table);
};

class CItemData {
public:
    static constexpr uint32_t kScaleCount = 10;
    // The ground model of an item without a model of its own.
    static constexpr const char* kItemBagModelFileName = "d:/dorn work/item/etc/item_bag.gr2";

    // The record's type byte: weapons and armour count as equipment, use items name their
    // sub type.
    enum EItemType : uint8_t { ITEM_TYPE_WEAPON = 1, ITEM_TYPE_ARMOR = 2, ITEM_TYPE_USE = 3 };

    struct SScale {
        float fScaleX, fScaleY, fScaleZ;
        float fPositionX, fPositionY, fPositionZ;
    };

    CItemData();
    virtual ~CItemData();
    CItemData(const CItemData&) = delete;
    CItemData& operator=(const CItemData&) = delete;

    static CItemData* New();
    // Clears the item and gives it back to the pool.
    static void Delete(CItemData* item);
    // Deletes every pooled item, at resource shutdown.
    static void DestroyPool();

    // Every string empty, no resources, record and scales zero.
    void Clear();
    // The icon, and the model (none: no model, the item bag on the ground); description and
    // summary emptied, sockets zeroed, and the models looked up.
    void SetDefaultItemData(const char* iconFileName, const char* modelFileName = nullptr);
    void SetItemTableData(const SItemTable& table);
    void SetDescription(const char* description);
    void SetSummary(const char* summary);
    // One line of the scale file: the entry of the job and sex, from six decimal texts (scales
    // in percent, positions in hundredths).
    void SetItemScale(const std::string& jobName, const std::string& sex, const std::string (&numbers)[6]);

    uint32_t GetIndex() const { return m_table.dwVnum; }
    const char* GetName() const { return m_table.szLocaleName; }
    const SItemTable& GetTable() const { return m_table; }
    uint8_t GetType() const { return m_table.bType; }
    uint8_t GetSubType() const { return m_table.bSubType; }
    uint8_t GetSize() const { return m_table.bSize; }
    uint32_t GetWeaponType() const { return m_table.bSubType; }
    bool IsEquipment() const { return m_table.bType == ITEM_TYPE_WEAPON || m_table.bType == ITEM_TYPE_ARMOR; }
    bool IsAntiFlag(uint32_t mask) const { return (m_table.dwAntiFlags & mask) != 0; }
    bool IsFlag(uint32_t mask) const { return (m_table.dwFlags & mask) != 0; }
    bool IsWearableFlag(uint32_t mask) const { return (m_table.dwWearFlags & mask) != 0; }
    uint32_t GetWearFlags() const { return m_table.dwWearFlags; }
    uint32_t GetIBuyItemPrice() const { return m_table.dwIBuyItemPrice; }
    uint32_t GetISellItemPrice() const { return m_table.dwISellItemPrice; }
    bool GetLimit(uint8_t index, SItemTable::SItemLimit* limit) const;
    bool GetApply(uint8_t index, SItemTable::SItemApply* apply) const;
    // 0 past the six values.
    int32_t GetValue(uint8_t index) const;
    // -1 past the three sockets.
    int32_t GetSocket(uint8_t index) const;
    bool HasRefinedVnum() const { return m_table.dwRefinedVnum != 0; }
    uint32_t GetRefineLevel() const { return m_table.dwVnum % 10; }
    float GetSpecularPower() const { return static_cast<float>(m_table.bSpecular) / 100.0f; }
    uint8_t GetEffectLevelBonus() const { return m_table.bEffectLevelBonus; }
    const char* GetUseTypeString() const;

    const char* GetDescription() const { return m_description.c_str(); }
    const char* GetSummary() const { return m_summary.c_str(); }
    const char* GetIconFileName() const { return m_iconFileName.c_str(); }
    const char* GetModelFileName() const { return m_modelFileName.c_str(); }
    const char* GetDropModelFileName() const { return m_dropModelFileName.c_str(); }
    // Looked up on the first call that finds the file; null while it is missing.
    CGraphicImage* GetIconImage();
    CGraphicThing* GetModelThing() const { return m_modelThing; }
    CGraphicThing* GetDropModel() const { return m_dropModelThing; }
    // The entry of scale index 1 to 10; false for another index.
    bool GetItemScale(uint32_t scaleIndex, SScale& scale) const;

    // Nothing fills the detail models and attaching records of items: both lists are empty.
    uint32_t GetLODModelThingCount() const { return 0; }
    bool GetLODModelThingPointer(uint32_t, CGraphicThing**) const { return false; }
    uint32_t GetAttachingDataCount() const { return 0; }
    bool GetAttachingDataPointer(uint32_t, const void**) const { return false; }

    // The job number of a job name (1 to 4, 5 for any other), plus 5 when sex is exactly "F".
    static uint32_t GetScaleIndex(const std::string& jobName, const std::string& sex);

private:
    void __SetIconImage(const char* fileName);

    static inline CDynamicPool<CItemData> ms_pool;

    SItemTable m_table{};
    std::string m_modelFileName;
    std::string m_dropModelFileName;
    std::string m_iconFileName;
    std::string m_description;
    std::string m_summary;
    // Resources live until the resource manager's teardown, after every item is gone; the
    // item only points at them, and whoever draws them takes the references.
    CGraphicThing* m_modelThing = nullptr;
    CGraphicThing* m_dropModelThing = nullptr;
    CGraphicImage* m_iconImage = nullptr;
    SScale m_scales[kScaleCount]{};
};
