/*
 * Loads fly scripts into pooled CFlyingData objects. LoadScriptFile clears, loads the text, reads
 * the root keys and stops if initialvelocity or range is missing, then reads the attachdata child
 * groups. Relative effect names are resolved against the script's folder. They are registered with
 * the effect manager when one exists, and the bomb effect also gets an id from
 * NMotionEvent::GetFileNameID. Delete clears before freeing, so pooled objects come back at their
 * defaults.
 */
#include "world/actor/FlyingData.h"

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/TextFileLoader.h"
#include "engine/effect/EffectManager.h"
#include "world/actor/MotionEvent.h"

namespace {

// A flag key: non-zero is on; a missing key is off.
bool ReadFlag(const CTextFileLoader& loader, const char* key) {
    // Any non-zero value counts, so "homingflag 2" reads as on.
    int32_t value = 0;
    return loader.ReadKeyInt(key, value) && value != 0;
}

// A key that reads as zero when it is missing.
float ReadFloatOrZero(const CTextFileLoader& loader, const char* key) {
    float value = 0.0f;
    return loader.ReadKeyFloat(key, value) ? value : 0.0f;
}

void RegisterEffect(const std::string& fileName) {
    // The client always has an effect manager; readers run without one (tools, fuzzing) only
    // name the effect.
    if (CEffectManager* effects = CEffectManager::InstancePtr()) effects->RegisterEffect(fileName.c_str());
}

}  // namespace

CFlyingData::CFlyingData() = default;

CFlyingData::~CFlyingData() = default;

CFlyingData* CFlyingData::New() { return ms_pool.Alloc(); }

void CFlyingData::Delete(CFlyingData* data) {
    if (!data) return;
    data->Clear();
    ms_pool.Free(data);
}

void CFlyingData::DestroyPool() { ms_pool.Destroy(); }

void CFlyingData::Clear() {
    m_fileName.clear();
    m_spreading = false;
    m_maintainParallel = false;
    // These values match the member initialisers (200, 10, 3, 500), so a pooled object that is
    // reused and a new object start the same.
    m_initialVelocity = 200.0f;
    m_coneAngle = 0.0f;
    m_rollAngle = 0.0f;
    m_angularVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_gravity = 0.0f;
    m_bombRange = 10.0f;
    m_bombEffectFileName.clear();
    m_bombEffectId = 0;
    m_homing = false;
    m_homingMaxAngle = 3.0f;
    m_homingStartTime = 0.0f;
    m_hitOnBackground = false;
    m_hitOnAnotherMonster = false;
    m_pierceCount = 0;
    m_minimumCollisionRadius = 0.0f;
    m_range = 500.0f;
    m_acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_attachData.clear();
}

void CFlyingData::SetBombEffect(const char* fileName) {
    m_bombEffectFileName = fileName ? fileName : "";
    // A null name is stored as empty, and an empty name resets the id without registering
    // anything.
    if (m_bombEffectFileName.empty()) {
        m_bombEffectId = 0;
        return;
    }
    m_bombEffectId = NMotionEvent::GetFileNameID(m_bombEffectFileName);
    RegisterEffect(m_bombEffectFileName);
}

const SFlyAttachData* CFlyingData::GetAttachData(uint32_t index) const {
    return index < m_attachData.size() ? &m_attachData[index] : nullptr;
}

std::string CFlyingData::InScriptFolder(const std::string& name) const {
    // An empty name stays empty, which keeps "no effect" meaning none. A relative name is prefixed
    // with whatever GetFileFolder gives for the script's own name.
    if (name.empty() || IsAbsoluteFileName(name)) return name;
    std::string folder;
    GetFileFolder(m_fileName, folder);
    return folder + name;
}

bool CFlyingData::LoadScriptFile(const char* fileName) {
    Clear();
    if (!fileName) return false;
    m_fileName = fileName;
    CTextFileLoader loader;
    if (!loader.Load(m_fileName)) return false;
    if (!LoadRootKeys(loader)) return false;
    LoadAttachGroups(loader);
    return true;
}

bool CFlyingData::LoadRootKeys(const CTextFileLoader& loader) {
    m_spreading = ReadFlag(loader, "spreadingflag");
    m_maintainParallel = ReadFlag(loader, "maintainparallelflag");
    if (!loader.ReadKeyFloat("initialvelocity", m_initialVelocity)) return false;
    loader.ReadKeyFloat("coneangle", m_coneAngle);
    loader.ReadKeyFloat("rollangle", m_rollAngle);
    loader.ReadKeyVector3("angularvelocity", m_angularVelocity);
    loader.ReadKeyFloat("gravity", m_gravity);
    loader.ReadKeyFloat("bombrange", m_bombRange);

    std::string bombEffect;
    loader.ReadKeyString("bombeffect", bombEffect);
    SetBombEffect(InScriptFolder(bombEffect).c_str());

    m_homing = ReadFlag(loader, "homingflag");
    // Unlike Clear's default of 3, a script without homingmaxangle ends up with 0.
    m_homingMaxAngle = ReadFloatOrZero(loader, "homingmaxangle");
    m_homingStartTime = ReadFloatOrZero(loader, "homingstarttime");
    m_hitOnBackground = ReadFlag(loader, "hitonbackground");
    m_hitOnAnotherMonster = ReadFlag(loader, "hitonanothermonster");
    // A missing piercecount is set back to 0 explicitly.
    if (!loader.ReadKeyInt("piercecount", m_pierceCount)) m_pierceCount = 0;
    // By the time range is checked, the bomb effect has already been set and registered, even if
    // this check then fails.
    if (!loader.ReadKeyFloat("range", m_range)) return false;
    if (!loader.ReadKeyVector3("acceleration", m_acceleration)) m_acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return true;
}

void CFlyingData::LoadAttachGroups(CTextFileLoader& loader) {
    for (uint32_t i = 0; i < loader.GetChildNodeCount(); ++i) {
        // A child node that cannot be entered is skipped silently.
        if (!loader.EnterChildNodeByIndex(i)) continue;
        CTextFileLoaderNodeGuard back(loader);
        std::string name;
        loader.GetCurrentNodeName(name);
        // A group with another name is logged and skipped; it does not fail the load.
        if (name != "attachdata") {
            TraceError("CFlyingData::LoadScriptFile Wrong Data : %s", m_fileName.c_str());
            continue;
        }
        // Every record starts from zeros, so an omitted key never carries a value over.
        SFlyAttachData data;
        // A group without a type is dropped entirely, so later records take lower indices than
        // their place in the file.
        if (!loader.ReadKeyDWORD("type", data.type)) continue;
        loader.ReadKeyDWORD("flytype", data.flyType);
        uint32_t flag = 0;
        if (loader.ReadKeyDWORD("tailflag", flag)) data.hasTail = flag != 0;
        // Tail keys are read only when tailflag is non-zero; otherwise the tail fields stay zero
        // even if the script has them.
        if (data.hasTail) {
            loader.ReadKeyDWORD("tailcolor", data.tailColor);
            loader.ReadKeyFloat("taillength", data.tailLength);
            loader.ReadKeyFloat("tailsize", data.tailSize);
            flag = 0;
            if (loader.ReadKeyDWORD("tailshaperect", flag)) data.tailShapeRect = flag != 0;
        }
        loader.ReadKeyFloat("roll", data.roll);
        loader.ReadKeyFloat("distance", data.distance);
        loader.ReadKeyFloat("period", data.period);
        loader.ReadKeyFloat("amplitude", data.amplitude);
        loader.ReadKeyString("attachfile", data.fileName);
        data.fileName = InScriptFolder(data.fileName);
        // A record with no attachfile is still kept, but no effect is registered for it.
        if (!data.fileName.empty()) RegisterEffect(data.fileName);
        m_attachData.push_back(std::move(data));
    }
}
