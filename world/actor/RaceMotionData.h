#pragma once
// One motion of a race as its motion script (".msa") says: the animation it plays and for how
// long, how far it carries the actor, its combo input and loop windows, its hit windows, its
// timed events and its sounds. Scripts come through the group-file loader cache, so each is
// parsed once however many races use it. The race data names each motion with its index, which
// fixes the motion's type.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/sound/SoundScript.h"
#include "platform/d3d8/D3DX8Math.h"
#include "world/actor/MotionEvent.h"
#include "world/actor/RaceRecords.h"

class CTextFileLoader;

class CRaceMotionData {
public:
    enum EMotionType : uint32_t {
        MOTION_TYPE_NONE,
        MOTION_TYPE_WAIT,
        MOTION_TYPE_MOVE,
        MOTION_TYPE_ATTACK,
        MOTION_TYPE_COMBO,
        MOTION_TYPE_DAMAGE,
        MOTION_TYPE_KNOCKDOWN,
        MOTION_TYPE_DIE,
        MOTION_TYPE_SKILL,
        MOTION_TYPE_STANDUP,
        MOTION_TYPE_EVENT,
        MOTION_TYPE_FISHING,
    };

    using TMotionEventDataVector = std::vector<std::unique_ptr<NMotionEvent::SMotionEventData>>;

    CRaceMotionData() = default;
    virtual ~CRaceMotionData() = default;
    CRaceMotionData(const CRaceMotionData&) = delete;
    CRaceMotionData& operator=(const CRaceMotionData&) = delete;

    static CRaceMotionData* New();
    // Clears the record and gives it back to the pool.
    static void Delete(CRaceMotionData* data);
    static void DestroyPool();

    // Reads the script and its sound script ("sound/" and the script's name past the asset
    // root, with ".mss"). False, without a line, when the script or a required key or group is
    // missing or an event type is unknown; events read before stay.
    bool LoadMotionData(const char* fileName);
    // Stores the index and derives the motion type and the attack flag from it.
    void SetName(uint32_t motionIndex);
    void SetAccumulationPosition(float x, float y, float z);
    void Destroy();

    const char* GetMotionFileName() const { return m_strMotionFileName.c_str(); }
    const std::string& GetSoundScriptFileName() const { return m_strSoundScriptFileName; }
    float GetMotionDuration() const { return m_fMotionDuration; }

    float GetPreInputTime() const { return m_fPreInputTime; }
    float GetDirectInputTime() const { return m_fDirectInputTime; }
    float GetInputLimitTime() const { return m_fInputLimitTime; }
    bool HasComboInputData() const { return m_isComboMotion != 0; }

    float GetLoopStartTime() const { return m_fLoopStartTime; }
    float GetLoopEndTime() const { return m_fLoopEndTime; }
    bool IsLoopMotion() const { return m_isLoopMotion != 0; }

    bool HasAttackingData() const { return m_isAttackingMotion != 0; }
    bool HasAttackEvent() const { return m_hasSplashEvent != 0; }

    uint32_t GetMotionEventDataCount() const { return static_cast<uint32_t>(m_motionEvents.size()); }
    bool GetMotionEventDataPointer(uint32_t index, const NMotionEvent::SMotionEventData** data) const;

    const TSoundDataVector& GetSoundDataVector() const { return m_soundData; }

    // Read by the actor directly.
    uint32_t m_eType = MOTION_TYPE_NONE;
    uint32_t m_eName = 0;  // the motion index
    uint32_t m_isAttacking = 0;
    int32_t m_iLoopCount = 0;
    uint32_t m_bCancelEnableSkill = 0;  // "loopcancelenable"
    uint32_t m_isAccumulationMotion = 0;
    D3DXVECTOR3 m_accumulationPosition{0.0f, 0.0f, 0.0f};
    NRaceData::SMotionAttackData m_MotionAttackData;

private:
    void __Initialize();
    bool LoadMotionEvents(CTextFileLoader& loader);
    void LoadSoundData(const std::string& scriptFileName);

    std::string m_strMotionFileName;
    std::string m_strSoundScriptFileName;
    float m_fMotionDuration = 0.0f;
    uint32_t m_isComboMotion = 0;
    float m_fPreInputTime = 0.0f;
    float m_fDirectInputTime = 0.0f;
    float m_fInputLimitTime = 0.0f;
    uint32_t m_isLoopMotion = 0;
    float m_fLoopStartTime = 0.0f;
    float m_fLoopEndTime = 0.0f;
    uint32_t m_isAttackingMotion = 0;
    uint32_t m_hasSplashEvent = 0;
    TMotionEventDataVector m_motionEvents;
    TSoundDataVector m_soundData;

    static CDynamicPool<CRaceMotionData> ms_kPool;
};
