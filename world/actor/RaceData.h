#pragma once
// What every actor of one race shares: its models, shapes and hair with their skins, the motion
// modes with their weighted motions, normal attacks and combo tables, the bones parts attach
// to, the race's attaching records and smoke effects. Filled by the race data file
// (LoadRaceData), the race manager's motion list and the chrmgr script module; read by actors.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "world/actor/RaceRecords.h"

class CAttributeData;
class CGraphicThing;
class CRaceMotionData;
class CTextFileLoader;

class CRaceData {
public:
    enum { SMOKE_NUM = 4 };
    // The model parts of an actor; only players use more than the body.
    enum EPart : uint32_t {
        PART_MAIN = 0,
        PART_WEAPON = 1,
        PART_HEAD = 2,
        PART_WEAPON_LEFT = 3,
        PART_HAIR = 4,
        PART_SASH = 5,
        PART_MAX_NUM = 7,
    };

    // A motion key names one sub-motion: mode in bits 24-31, motion index in bits 8-23, sub
    // index in bits 0-7.
    static uint32_t MakeMotionKey(uint16_t mode, uint16_t motionIndex, uint8_t subIndex);

    struct SMotion {
        uint8_t byPercentage = 0;
        CGraphicThing* pMotion = nullptr;
        CRaceMotionData* pMotionData = nullptr;
    };
    using TMotionVector = std::vector<SMotion>;
    using TMotionVectorMap = std::map<uint16_t, TMotionVector>;

    struct SMotionModeData {
        virtual ~SMotionModeData() = default;
        uint16_t wMotionModeIndex = 0;
        TMotionVectorMap MotionVectorMap;
    };
    using TMotionModeDataMap = std::map<uint16_t, SMotionModeData*>;
    using TMotionModeDataIterator = TMotionModeDataMap::const_iterator;

    struct SSkin {
        uint32_t m_ePart = 0;
        std::string m_stSrcFileName;  // "/" stored as "\"
        std::string m_stDstFileName;
    };
    struct SShapeData {
        std::string m_stModelFileName;
        std::vector<SSkin> m_kVct_kSkin;
    };

    using TComboData = std::vector<uint32_t>;

    CRaceData();
    virtual ~CRaceData();
    CRaceData(const CRaceData&) = delete;
    CRaceData& operator=(const CRaceData&) = delete;

    static CRaceData* New();
    // Clears the race data and gives it back to the pool.
    static void Delete(CRaceData* data);
    // Deletes every pooled race data and motion mode record; at resource shutdown.
    static void DestroyPool();

    void Destroy();

    // Registration.
    void SetRace(uint32_t race) { m_dwRaceIndex = race; }
    uint32_t GetRace() const { return m_dwRaceIndex; }
    bool LoadRaceData(const char* fileName);
    void RegisterMotionMode(uint16_t mode);
    // The model thing of the motion's animation; null when the script does not load or the
    // mode is not registered (each logged).
    CGraphicThing* RegisterMotionData(uint16_t mode, uint16_t motionIndex, const char* fileName, uint8_t percentage);
    bool SetMotionRandomWeight(uint16_t mode, uint16_t motionIndex, uint16_t subIndex, uint8_t percentage);
    void RegisterNormalAttack(uint16_t mode, uint16_t motionIndex);
    // A table of count zero entries; a count below 0 or above 65,535 (combo steps are 16-bit)
    // is refused with a line.
    bool ReserveComboAttack(uint16_t mode, uint16_t comboType, int32_t count);
    void RegisterCombo(uint16_t mode, uint16_t comboType, uint32_t index, uint32_t motionIndex);
    void RegisterAttachingBoneName(uint32_t part, const char* boneName);
    void SetShapeModel(uint32_t shape, const char* modelFileName);
    void AppendShapeSkin(uint32_t shape, uint32_t part, const char* sourceSkin, const char* targetSkin);
    void SetHairSkin(uint32_t hair, uint32_t part, const char* modelFileName, const char* sourceSkin,
                     const char* targetSkin);

    // Queries.
    CGraphicThing* GetBaseModelThing();
    CGraphicThing* GetLODModelThing();
    CAttributeData* GetAttributeDataPointer();
    const char* GetTreeFileName() const { return m_strTreeFileName.c_str(); }
    bool IsTree() const { return !m_strTreeFileName.empty(); }
    const char* GetMotionListFileName() const { return m_strMotionListFileName.c_str(); }
    const char* GetSmokeBoneName() const { return m_strSmokeBoneName.c_str(); }
    const char* GetBaseModelFileName() const { return m_strBaseModelFileName.c_str(); }
    const char* GetAttributeFileName() const { return m_strAttributeFileName.c_str(); }
    uint32_t GetSmokeEffectID(uint32_t smoke) const;
    SShapeData* GetShapeDataPointer(uint32_t shape);
    SShapeData* GetHairDataPointer(uint32_t hair);
    uint32_t GetShapeDataCount() const { return static_cast<uint32_t>(m_kMap_dwShapeKey_kShapeData.size()); }
    uint32_t GetHairDataCount() const { return static_cast<uint32_t>(m_kMap_dwHairKey_kHairData.size()); }
    bool GetAttachingBoneName(uint32_t part, const char** boneName) const;
    uint32_t GetAttachingDataCount() const { return static_cast<uint32_t>(m_AttachingDataVector.size()); }
    bool GetAttachingDataPointer(uint32_t index, const NRaceData::SAttachingData** data) const;
    bool GetMotionModeDataPointer(uint16_t mode, SMotionModeData** data) const;
    bool GetMotionVectorPointer(uint16_t mode, uint16_t motionIndex, const TMotionVector** motions) const;
    bool GetMotionDataPointer(uint16_t mode, uint16_t motionIndex, uint16_t subIndex, CRaceMotionData** data) const;
    bool GetMotionDataPointerByKey(uint32_t motionKey, CRaceMotionData** data) const;
    // The key of the motion in the mode, or in the fallback mode (10 for the riding modes 11 to
    // 17, else 1) when the mode lacks it; false when neither has it or the mode is unknown.
    bool GetMotionKey(uint16_t mode, uint16_t motionIndex, uint32_t* motionKey) const;
    bool GetNormalAttackIndex(uint16_t mode, uint16_t* motionIndex) const;
    bool GetComboDataPointer(uint16_t mode, uint16_t comboType, const TComboData** comboData) const;
    bool CreateMotionModeIterator(TMotionModeDataIterator& iterator) const;
    bool NextMotionModeIterator(TMotionModeDataIterator& iterator) const;

private:
    void __Initialize();
    bool LoadSmokeEffects(const CTextFileLoader& loader);
    void LoadShapeData(CTextFileLoader& loader);
    void LoadHairData(CTextFileLoader& loader);
    CGraphicThing* __AddMotion(uint16_t mode, uint16_t motionIndex, CRaceMotionData* motionData, uint8_t percentage);

    uint32_t m_dwRaceIndex = 0;
    uint32_t m_adwSmokeEffectID[SMOKE_NUM] = {};
    CGraphicThing* m_pBaseModelThing = nullptr;
    CGraphicThing* m_pLODModelThing = nullptr;
    std::string m_strBaseModelFileName;
    std::string m_strTreeFileName;
    std::string m_strAttributeFileName;
    std::string m_strMotionListFileName = "motlist.txt";
    std::string m_strSmokeBoneName;
    TMotionModeDataMap m_pMotionModeDataMap;
    std::map<uint32_t, std::string> m_AttachingBoneNameMap;
    std::map<uint32_t, TComboData> m_ComboAttackDataMap;
    std::map<uint16_t, uint16_t> m_NormalAttackIndexMap;
    std::map<uint32_t, SShapeData> m_kMap_dwHairKey_kHairData;
    std::map<uint32_t, SShapeData> m_kMap_dwShapeKey_kShapeData;
    NRaceData::TAttachingDataVector m_AttachingDataVector;

    static CDynamicPool<CRaceData> ms_kPool;
    static CDynamicPool<SMotionModeData> ms_MotionModeDataPool;
};
