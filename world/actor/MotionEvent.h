#pragma once
// The timed events of a motion script: effects, screen waving, attacks, sounds, projectiles,
// show, hide, warp and effects on the target. Each record reads its own keys from the current
// group of a group-file loader (Load) and writes them back (Save); the group around a body, its
// "motioneventtype" and "startingtime" belong to the caller.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d8/D3DX8Math.h"
#include "world/actor/RaceRecords.h"

class CTextFileLoader;
namespace os {
class File;
}

namespace NMotionEvent {

enum EMotionEventType : uint32_t {
    MOTION_EVENT_TYPE_NONE = 0,
    MOTION_EVENT_TYPE_EFFECT = 1,
    MOTION_EVENT_TYPE_SCREEN_WAVING = 2,
    // 3 is not a type.
    MOTION_EVENT_TYPE_SPECIAL_ATTACKING = 4,
    MOTION_EVENT_TYPE_SOUND = 5,
    MOTION_EVENT_TYPE_FLY = 6,
    MOTION_EVENT_TYPE_CHARACTER_SHOW = 7,
    MOTION_EVENT_TYPE_CHARACTER_HIDE = 8,
    MOTION_EVENT_TYPE_WARP = 9,
    MOTION_EVENT_TYPE_EFFECT_TO_TARGET = 10,
    MOTION_EVENT_TYPE_WOLFMAN_NEW1 = 11,
    MOTION_EVENT_TYPE_WOLFMAN_NEW2 = 12,
};

// Frames count at 60 a second: the time over the single-precision 1/60, divided in single
// precision and truncated, as the motion sounds are (0.5 s is frame 29).
uint32_t StartingTimeToFrame(float startingTime);

// The id effects and projectiles are registered under: the case-insensitive CRC-32 of the
// name in its normal form, so "\" and "/" spellings of one file name one id.
uint32_t GetFileNameID(const std::string& fileName);

struct SMotionEventData {
    virtual ~SMotionEventData() = default;
    // Writes the type's keys, one line each at the indentation.
    virtual void Save(os::File& file, int indent) const = 0;
    // Reads the type's keys from the loader's current group; false when a required one is
    // missing (what was read stays).
    virtual bool Load(CTextFileLoader& loader);

    uint32_t iType = MOTION_EVENT_TYPE_NONE;
    uint32_t dwFrame = 0;
    float fStartingTime = 0.0f;
    float fDurationTime = 0.0f;
};

struct SMotionEventDataEffect : SMotionEventData {
    void Save(os::File& file, int indent) const override;
    bool Load(CTextFileLoader& loader) override;

    uint32_t isAttaching = 0;
    uint32_t isFollowing = 0;
    uint32_t isIndependent = 0;
    std::string strAttachingBoneName;
    D3DXVECTOR3 v3EffectPosition{0.0f, 0.0f, 0.0f};
    uint32_t dwEffectIndex = 0;
    std::string strEffectFileName;
};

struct SMotionEventDataScreenWaving : SMotionEventData {
    void Save(os::File& file, int indent) const override;
    bool Load(CTextFileLoader& loader) override;

    int32_t iPower = 0;
    int32_t iAffectingRange = 0;
};

struct SMotionEventDataAttack : SMotionEventData {
    void Save(os::File& file, int indent) const override;
    bool Load(CTextFileLoader& loader) override;

    NRaceData::SCollisionData CollisionData;
    NRaceData::SAttackData AttackData;
    uint32_t isEnableHitProcess = 1;
};

struct SMotionEventDataSound : SMotionEventData {
    void Save(os::File& file, int indent) const override;
    bool Load(CTextFileLoader& loader) override;

    std::string strSoundFileName;
};

struct SMotionEventDataFly : SMotionEventData {
    void Save(os::File& file, int indent) const override;
    bool Load(CTextFileLoader& loader) override;

    uint32_t isAttaching = 0;
    std::string strAttachingBoneName;
    D3DXVECTOR3 v3FlyPosition{0.0f, 0.0f, 0.0f};
    uint32_t dwFlyIndex = 0;
    std::string strFlyFileName;
};

// The events that carry nothing but their time.
struct SMotionEventDataEmpty : SMotionEventData {
    void Save(os::File&, int) const override {}
};
struct SMotionEventDataCharacterShow : SMotionEventDataEmpty {};
struct SMotionEventDataCharacterHide : SMotionEventDataEmpty {};
struct SMotionEventDataWarp : SMotionEventDataEmpty {};
struct SMotionEventWolfmanNew1 : SMotionEventDataEmpty {};
struct SMotionEventWolfmanNew2 : SMotionEventDataEmpty {};

struct SMotionEventDataEffectToTarget : SMotionEventData {
    void Save(os::File& file, int indent) const override;
    bool Load(CTextFileLoader& loader) override;

    uint32_t dwEffectIndex = 0;
    std::string strEffectFileName;
    D3DXVECTOR3 v3EffectPosition{0.0f, 0.0f, 0.0f};
    uint32_t isFollowing = 0;
    uint32_t isFishingEffect = 0;
};

// A new record of the type with its type stored; null for 0, 3 and types past 12.
std::unique_ptr<SMotionEventData> CreateMotionEventData(uint32_t type);

}  // namespace NMotionEvent
