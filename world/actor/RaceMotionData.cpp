/*
 * Holds one race motion as read from its motion script: the animation file name and duration, an
 * optional accumulation offset, combo input times, attack data, loop settings, motion events, and
 * sound data from a matching ".mss" script. Objects come from a pool; Delete runs Destroy, which
 * clears the events and resets every field, so the next New starts from defaults. SetName turns a
 * motion index into a motion type and an attacking flag. LoadMotionData reads the top-level keys,
 * walks the child groups, and loads the sound data last.
 */
#include "world/actor/RaceMotionData.h"

#include <algorithm>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/base/TextFileLoader.h"

CDynamicPool<CRaceMotionData> CRaceMotionData::ms_kPool;

namespace {

// The data root every motion script's name begins with; its sound script lives under "sound/"
// with the rest of the name.
constexpr size_t kAssetRootLength = 13;  // "d:/dorn work/"

}  // namespace

CRaceMotionData* CRaceMotionData::New() { return ms_kPool.Alloc(); }

// Null is ignored; the reset happens before the object goes back to the pool.
void CRaceMotionData::Delete(CRaceMotionData* data) {
    if (!data) return;
    data->Destroy();
    ms_kPool.Free(data);
}

void CRaceMotionData::DestroyPool() { ms_kPool.Destroy(); }

void CRaceMotionData::__Initialize() {
    m_eType = MOTION_TYPE_NONE;
    m_eName = 0;
    m_isAttacking = 0;
    m_iLoopCount = 0;
    m_bCancelEnableSkill = 0;
    m_isAccumulationMotion = 0;
    m_accumulationPosition = {0.0f, 0.0f, 0.0f};
    m_MotionAttackData = {};
    m_strMotionFileName.clear();
    m_strSoundScriptFileName.clear();
    m_fMotionDuration = 0.0f;
    m_isComboMotion = 0;
    m_fPreInputTime = m_fDirectInputTime = m_fInputLimitTime = 0.0f;
    m_isLoopMotion = 0;
    m_fLoopStartTime = m_fLoopEndTime = 0.0f;
    m_isAttackingMotion = 0;
    m_hasSplashEvent = 0;
    m_soundData.clear();
}

// __Initialize leaves the event list alone, so it is cleared here.
void CRaceMotionData::Destroy() {
    m_motionEvents.clear();
    __Initialize();
}

void CRaceMotionData::SetAccumulationPosition(float x, float y, float z) {
    m_accumulationPosition = {x, y, z};
    m_isAccumulationMotion = 1;
}

// Checks run in order: 22 and 32 are waits, 25 (spawn) is an event, 171 is a skill. An unknown
// index such as 40 is logged and leaves the type and attacking flag unchanged, though m_eName has
// already taken the new index.
void CRaceMotionData::SetName(uint32_t motionIndex) {
    m_eName = motionIndex;
    uint32_t type;
    if (motionIndex == 0)
        type = MOTION_TYPE_NONE;
    else if (motionIndex == 1 || motionIndex == 22 || motionIndex == 32)
        type = MOTION_TYPE_WAIT;
    else if (motionIndex == 2 || motionIndex == 3)
        type = MOTION_TYPE_MOVE;
    else if (motionIndex == 13)
        type = MOTION_TYPE_ATTACK;
    else if (motionIndex >= 14 && motionIndex <= 21)
        type = MOTION_TYPE_COMBO;
    else if (motionIndex == 5 || motionIndex == 8)
        type = MOTION_TYPE_DAMAGE;
    else if (motionIndex == 6 || motionIndex == 9)
        type = MOTION_TYPE_KNOCKDOWN;
    else if (motionIndex == 11 || motionIndex == 12)
        type = MOTION_TYPE_DIE;
    else if (motionIndex >= 50 && motionIndex <= 305)
        type = MOTION_TYPE_SKILL;
    else if (motionIndex == 7 || motionIndex == 10)
        type = MOTION_TYPE_STANDUP;
    else if (motionIndex == 4 || (motionIndex >= 23 && motionIndex <= 25) || (motionIndex >= 33 && motionIndex <= 38) ||
             (motionIndex >= 306 && motionIndex <= 335) || (motionIndex >= 347 && motionIndex <= 360))
        type = MOTION_TYPE_EVENT;
    else if (motionIndex >= 26 && motionIndex <= 31)
        type = MOTION_TYPE_FISHING;
    else {
        TraceError("CRaceMotionData::SetName - UNKNOWN NAME %d", static_cast<int>(motionIndex));
        return;
    }
    m_eType = type;
    m_isAttacking = (type == MOTION_TYPE_ATTACK || type == MOTION_TYPE_COMBO || type == MOTION_TYPE_SKILL) ? 1 : 0;
}

// An index past the end returns false and leaves *data untouched; the event stays owned by this
// object.
bool CRaceMotionData::GetMotionEventDataPointer(uint32_t index, const NMotionEvent::SMotionEventData** data) const {
    if (index >= m_motionEvents.size()) return false;
    *data = m_motionEvents[index].get();
    return true;
}

// On any false return the fields read so far stay set; the caller gets no rollback.
bool CRaceMotionData::LoadMotionData(const char* fileName) {
    CTextFileLoader* loader = CTextFileLoader::GetCachedLoader(fileName);
    if (!loader || loader->IsEmpty()) return false;
    // The cached loader is shared: every path leaves its cursor at the top.
    loader->ResetToRootNode();

    if (!loader->ReadKeyString("motionfilename", m_strMotionFileName)) return false;
    if (!loader->ReadKeyFloat("motionduration", m_fMotionDuration)) return false;

    const CTokenVector* accumulation = nullptr;
    // Accumulation is optional, but when present it needs exactly three numbers.
    if (loader->FindKeyValues("accumulation", &accumulation)) {
        if (accumulation->size() != 3) {
            TraceError("CRaceMotioNData::LoadMotionData : syntax error on accumulation, vector size %d",
                       static_cast<int>(accumulation->size()));
            return false;
        }
        SetAccumulationPosition(static_cast<float>(StringToDouble((*accumulation)[0])),
                                static_cast<float>(StringToDouble((*accumulation)[1])),
                                static_cast<float>(StringToDouble((*accumulation)[2])));
    }

    const uint32_t groupCount = loader->GetChildNodeCount();
    for (uint32_t i = 0; i < groupCount; ++i) {
        if (!loader->EnterChildNodeByIndex(i)) return false;
        // The guard returns the loader to the parent node when the iteration ends, so the next
        // child index is taken from the script's top again; groups with other names are skipped.
        CTextFileLoaderNodeGuard back(*loader);
        std::string name;
        loader->GetCurrentNodeName(name);
        if (name == "comboinputdata") {
            m_isComboMotion = 1;
            if (!loader->ReadKeyFloat("preinputtime", m_fPreInputTime)) return false;
            if (!loader->ReadKeyFloat("directinputtime", m_fDirectInputTime)) return false;
            if (!loader->ReadKeyFloat("inputlimittime", m_fInputLimitTime)) return false;
        } else if (name == "attackingdata") {
            m_isAttackingMotion = 1;
            if (!NRaceData::LoadMotionAttackData(*loader, m_MotionAttackData)) return false;
        } else if (name == "loopdata") {
            m_isLoopMotion = 1;
            // A missing loop count means -1 and a missing cancel flag means 0; only the loop start
            // and end times are required.
            if (!loader->ReadKeyInt("motionloopcount", m_iLoopCount)) m_iLoopCount = -1;
            if (!loader->ReadKeyDWORD("loopcancelenable", m_bCancelEnableSkill)) m_bCancelEnableSkill = 0;
            if (!loader->ReadKeyFloat("loopstarttime", m_fLoopStartTime)) return false;
            if (!loader->ReadKeyFloat("loopendtime", m_fLoopEndTime)) return false;
        } else if (name == "motioneventdata") {
            if (!LoadMotionEvents(*loader)) return false;
        }
    }

    // Called once the script loaded; a missing sound script does not fail the motion.
    LoadSoundData(fileName);
    return true;
}

bool CRaceMotionData::LoadMotionEvents(CTextFileLoader& loader) {
    uint32_t count = 0;
    // Without the count key the motion simply has no events.
    if (!loader.ReadKeyDWORD("motioneventdatacount", count)) return true;

    // Room for the events the group can hold, not for the count: a larger count fails at the
    // first missing event.
    m_motionEvents.clear();
    // A count of 1000 in a group with 3 children reserves 3.
    m_motionEvents.reserve(std::min(count, loader.GetChildNodeCount()));
    for (uint32_t i = 0; i < count; ++i) {
        if (!loader.EnterIndexedChildNode("event", i)) return false;
        CTextFileLoaderNodeGuard back(loader);
        uint32_t type = 0;
        if (!loader.ReadKeyDWORD("motioneventtype", type)) return false;
        std::unique_ptr<NMotionEvent::SMotionEventData> event = NMotionEvent::CreateMotionEventData(type);
        // An event type that CreateMotionEventData does not know fails the whole load.
        if (!event) return false;
        if (type == NMotionEvent::MOTION_EVENT_TYPE_SPECIAL_ATTACKING) m_hasSplashEvent = 1;
        // The reference is taken before the move, so it still reaches the event once the vector
        // owns it; the event stays in the list even if its starting time is missing below.
        NMotionEvent::SMotionEventData& record = *event;
        m_motionEvents.push_back(std::move(event));
        // A type's own keys may be incomplete; the event is kept with what it read.
        record.Load(loader);
        record.iType = type;
        if (!loader.ReadKeyFloat("startingtime", record.fStartingTime)) return false;
        record.dwFrame = NMotionEvent::StartingTimeToFrame(record.fStartingTime);
    }
    return true;
}

void CRaceMotionData::LoadSoundData(const std::string& scriptFileName) {
    // A script "<root>npc/wolf/wait.msa" gives the sound script "sound/npc/wolf/wait.mss".
    const std::string soundScript = RemoveFileExtension(scriptFileName) + ".mss";
    // A name no longer than the root leaves the sound script name empty and loads nothing.
    if (soundScript.size() <= kAssetRootLength) return;
    m_strSoundScriptFileName = "sound/" + soundScript.substr(kAssetRootLength);
    TSoundDataVector loaded;
    // When the sound script does not load, m_soundData keeps what it held, which is empty after
    // __Initialize.
    if (!LoadSoundDataScript(m_strSoundScriptFileName, loaded)) return;
    ConvertSoundDataToFrames(loaded, m_soundData);
}
