/*
 * Reads and writes the data of events attached to motions. Each event kind loads its fields by key
 * from a text loader and saves them back as indented key lines. CreateMotionEventData makes an
 * empty object for a type number and stamps the type on it; Load then fills it. Effect, fly and
 * effect-to-target events also turn their file name into an index and register the file with the
 * effect or flying manager when that singleton exists.
 */
#include "world/actor/MotionEvent.h"

#include <cstdint>

#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/TextFileLoader.h"
#include "engine/effect/EffectManager.h"
#include "platform/os/File.h"
#include "world/actor/FlyingManager.h"

namespace NMotionEvent {

// Converts a start time into a frame number by dividing it by a fixed step.
uint32_t StartingTimeToFrame(float startingTime) {
    // volatile keeps the quotient in single precision whatever the compiler would fold.
    volatile float quotient = startingTime / 0.016666668f;
    const float frame = quotient;
    if (!(frame >= 0.0f)) return 0;  // negative times and NaN
    // A float cast to uint32 beyond its range is undefined, so 2^32 and above saturate. The
    // largest float below 2^32 still fits in 32 bits.
    if (frame >= 4294967296.0f) return UINT32_MAX;
    // The cast truncates toward zero, so a time partway into a frame gives that frame's number.
    return static_cast<uint32_t>(frame);
}

uint32_t GetFileNameID(const std::string& fileName) {
    std::string normalized;
    // The ID is the CRC of the normalized path, so two spellings that normalize alike map to one
    // ID.
    NormalizePathCopy(fileName, normalized);
    return GetCaseCRC32(normalized.data(), normalized.size());
}

// The base reads no keys and always succeeds.
bool SMotionEventData::Load(CTextFileLoader&) { return true; }

namespace {

uint32_t ReadFlag(const CTextFileLoader& loader, const char* key, uint32_t absent) {
    uint32_t value = absent;
    // The default is written again on failure, so nothing the loader left in value after a missing
    // key is ever returned.
    if (!loader.ReadKeyDWORD(key, value)) value = absent;
    return value;
}

}  // namespace

bool SMotionEventDataEffect::Load(CTextFileLoader& loader) {
    // independentflag and followingenable are optional and default to 0. The four keys after the
    // first line are required; a missing one returns false with the fields before it already set.
    isIndependent = ReadFlag(loader, "independentflag", 0);
    if (!loader.ReadKeyDWORD("attachingenable", isAttaching)) return false;
    if (!loader.ReadKeyString("attachingbonename", strAttachingBoneName)) return false;
    if (!loader.ReadKeyString("effectfilename", strEffectFileName)) return false;
    if (!loader.ReadKeyPosition("effectposition", v3EffectPosition)) return false;
    isFollowing = ReadFlag(loader, "followingenable", 0);
    dwEffectIndex = GetFileNameID(strEffectFileName);
    // The client always has an effect manager; readers run without one (tools, tests) only name it.
    if (CEffectManager* effects = CEffectManager::InstancePtr()) effects->RegisterEffect(strEffectFileName.c_str());
    return true;
}

void SMotionEventDataEffect::Save(os::File& file, int indent) const {
    // A blank line opens each event's block in the saved text.
    FilePrintIndented(file, indent, "\n");
    FilePrintIndented(file, indent, "IndependentFlag      %d\n", static_cast<int>(isIndependent));
    FilePrintIndented(file, indent, "AttachingEnable      %d\n", static_cast<int>(isAttaching));
    FilePrintIndented(file, indent, "AttachingBoneName    \"%s\"\n", strAttachingBoneName.c_str());
    FilePrintIndented(file, indent, "FollowingEnable      %d\n", static_cast<int>(isFollowing));
    FilePrintIndented(file, indent, "EffectFileName       \"%s\"\n", strEffectFileName.c_str());
    FilePrintIndented(file, indent, "EffectPosition       %f %f %f\n", v3EffectPosition.x, v3EffectPosition.y,
                      v3EffectPosition.z);
}

bool SMotionEventDataScreenWaving::Load(CTextFileLoader& loader) {
    // duringtime and power are required. A missing affectingrange becomes 0, which the
    // screen-shake check treats as reaching only the centre itself.
    if (!loader.ReadKeyFloat("duringtime", fDurationTime)) return false;
    if (!loader.ReadKeyInt("power", iPower)) return false;
    if (!loader.ReadKeyInt("affectingrange", iAffectingRange)) iAffectingRange = 0;
    return true;
}

void SMotionEventDataScreenWaving::Save(os::File& file, int indent) const {
    FilePrintIndented(file, indent, "\n");
    FilePrintIndented(file, indent, "DuringTime           %f\n", fDurationTime);
    FilePrintIndented(file, indent, "Power                %d\n", iPower);
    FilePrintIndented(file, indent, "AffectingRange       %d\n", iAffectingRange);
}

bool SMotionEventDataAttack::Load(CTextFileLoader& loader) {
    if (!loader.ReadKeyFloat("duringtime", fDurationTime)) return false;
    // Hit processing is on unless the file turns it off.
    isEnableHitProcess = ReadFlag(loader, "enablehitprocess", 1);
    // Attack data is read, then collision data; the first failure ends the load.
    if (!NRaceData::LoadAttackData(loader, AttackData)) return false;
    return NRaceData::LoadCollisionData(loader, CollisionData);
}

void SMotionEventDataAttack::Save(os::File& file, int indent) const {
    // Unlike the other Save methods, the blank line comes after the first two keys, just before
    // the attack and collision blocks.
    FilePrintIndented(file, indent, "DuringTime           %f\n", fDurationTime);
    FilePrintIndented(file, indent, "EnableHitProcess     %d\n", static_cast<int>(isEnableHitProcess));
    FilePrintIndented(file, indent, "\n");
    NRaceData::SaveAttackData(file, indent, AttackData);
    NRaceData::SaveCollisionData(file, indent, CollisionData);
}

bool SMotionEventDataSound::Load(CTextFileLoader& loader) {
    // The single key; its result is the result of the load.
    return loader.ReadKeyString("soundfilename", strSoundFileName);
}

void SMotionEventDataSound::Save(os::File& file, int indent) const {
    FilePrintIndented(file, indent, "\n");
    FilePrintIndented(file, indent, "SoundFileName        \"%s\"\n", strSoundFileName.c_str());
}

bool SMotionEventDataFly::Load(CTextFileLoader& loader) {
    if (!loader.ReadKeyDWORD("attachingenable", isAttaching)) return false;
    if (!loader.ReadKeyString("attachingbonename", strAttachingBoneName)) return false;
    if (!loader.ReadKeyString("flyfilename", strFlyFileName)) return false;
    if (!loader.ReadKeyPosition("flyposition", v3FlyPosition)) return false;
    dwFlyIndex = GetFileNameID(strFlyFileName);
    // The client always has a flying manager; registered, the script is kept under dwFlyIndex.
    if (CFlyingManager* flying = CFlyingManager::InstancePtr()) flying->RegisterFlyingData(strFlyFileName.c_str());
    return true;
}

void SMotionEventDataFly::Save(os::File& file, int indent) const {
    FilePrintIndented(file, indent, "\n");
    FilePrintIndented(file, indent, "AttachingEnable      %d\n", static_cast<int>(isAttaching));
    FilePrintIndented(file, indent, "AttachingBoneName    \"%s\"\n", strAttachingBoneName.c_str());
    FilePrintIndented(file, indent, "FlyFileName       \"%s\"\n", strFlyFileName.c_str());
    FilePrintIndented(file, indent, "FlyPosition       %f %f %f\n", v3FlyPosition.x, v3FlyPosition.y, v3FlyPosition.z);
}

bool SMotionEventDataEffectToTarget::Load(CTextFileLoader& loader) {
    if (!loader.ReadKeyString("effectfilename", strEffectFileName)) return false;
    if (!loader.ReadKeyPosition("effectposition", v3EffectPosition)) return false;
    // followingenable and fishingeffectflag are optional and default to 0.
    isFollowing = ReadFlag(loader, "followingenable", 0);
    isFishingEffect = ReadFlag(loader, "fishingeffectflag", 0);
    dwEffectIndex = GetFileNameID(strEffectFileName);
    // The client always has an effect manager; readers run without one (tools, tests) only name it.
    if (CEffectManager* effects = CEffectManager::InstancePtr()) effects->RegisterEffect(strEffectFileName.c_str());
    return true;
}

void SMotionEventDataEffectToTarget::Save(os::File& file, int indent) const {
    FilePrintIndented(file, indent, "\n");
    FilePrintIndented(file, indent, "EffectFileName       \"%s\"\n", strEffectFileName.c_str());
    FilePrintIndented(file, indent, "EffectPosition       %f %f %f\n", v3EffectPosition.x, v3EffectPosition.y,
                      v3EffectPosition.z);
    FilePrintIndented(file, indent, "FollowingEnable      %d\n", static_cast<int>(isFollowing));
    FilePrintIndented(file, indent, "FishingEffectFlag    %d\n", static_cast<int>(isFishingEffect));
}

// Each known type gets its own struct. An unknown type returns null, and no object is made.
std::unique_ptr<SMotionEventData> CreateMotionEventData(uint32_t type) {
    std::unique_ptr<SMotionEventData> data;
    switch (type) {
        case MOTION_EVENT_TYPE_EFFECT:
            data = std::make_unique<SMotionEventDataEffect>();
            break;
        case MOTION_EVENT_TYPE_SCREEN_WAVING:
            data = std::make_unique<SMotionEventDataScreenWaving>();
            break;
        case MOTION_EVENT_TYPE_SPECIAL_ATTACKING:
            data = std::make_unique<SMotionEventDataAttack>();
            break;
        case MOTION_EVENT_TYPE_SOUND:
            data = std::make_unique<SMotionEventDataSound>();
            break;
        case MOTION_EVENT_TYPE_FLY:
            data = std::make_unique<SMotionEventDataFly>();
            break;
        case MOTION_EVENT_TYPE_CHARACTER_SHOW:
            data = std::make_unique<SMotionEventDataCharacterShow>();
            break;
        case MOTION_EVENT_TYPE_CHARACTER_HIDE:
            data = std::make_unique<SMotionEventDataCharacterHide>();
            break;
        case MOTION_EVENT_TYPE_WARP:
            data = std::make_unique<SMotionEventDataWarp>();
            break;
        case MOTION_EVENT_TYPE_EFFECT_TO_TARGET:
            data = std::make_unique<SMotionEventDataEffectToTarget>();
            break;
        case MOTION_EVENT_TYPE_WOLFMAN_NEW1:
            data = std::make_unique<SMotionEventWolfmanNew1>();
            break;
        case MOTION_EVENT_TYPE_WOLFMAN_NEW2:
            data = std::make_unique<SMotionEventWolfmanNew2>();
            break;
        default:
            return nullptr;
    }
    // Stamped after the switch, so every created object reports the type it was made for.
    data->iType = type;
    return data;
}

}  // namespace NMotionEvent
