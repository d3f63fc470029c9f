/*
 * Loads a particle system element from its script and builds the update chain of each new
 * particle. OnLoadScript reads the emitterproperty group and then the particleproperty group, and
 * stops with false at the first required key that is missing. Optional keys that are absent leave
 * their fields as they were, apart from the defaults these readers set. BuildUpdateChain turns the
 * particle property's tables and settings into decorator links bound to one particle's fields. It
 * reads that particle's textureAnimationType, so that must already be set.
 */
#include "engine/effect/ParticleSystemData.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/TextFileLoader.h"
#include "engine/effect/EffectUpdateDecorator.h"
#include "engine/effect/ParticleInstance.h"

CDynamicPool<CParticleSystemData> CParticleSystemData::ms_pool;

namespace {

using namespace NEffectUpdateDecorator;

// Frame delays at or below this leave the textures unanimated.
constexpr float kMinimumFrameDelay = 0.000001f;

// Logs the key with the script's file name and returns false, so a reader can end with return
// Missing(...).
bool Missing(const CTextFileLoader& loader, const char* key) {
    TraceError("CParticleSystemData::LoadScript: required key %s missing in %s", key, loader.GetFileName().c_str());
    return false;
}

// An absent key returns false and leaves flag unchanged; any nonzero number reads as true.
bool ReadFlag(const CTextFileLoader& loader, const char* key, bool& flag) {
    uint32_t value = 0;
    if (!loader.ReadKeyDWORD(key, value)) return false;
    flag = value != 0;
    return true;
}

// A table with the default of one key (0, 0) when the script has none.
void ReadTableOrZero(const CTextFileLoader& loader, const char* key, TTimeKeyList& table) {
    // When the key is absent or unreadable, the table becomes a single key of value 0 at time 0,
    // replacing whatever it held.
    if (!ReadTimeKeyList(loader, key, table)) table.assign(1, STimeKey<float>{0.0f, 0.0f});
}

// A single value that stands for a table of one key at time 0, else the table key.
void ReadValueOrTable(const CTextFileLoader& loader, const char* valueKey, const char* tableKey, TTimeKeyList& table) {
    float value = 0.0f;
    // The single value wins: with both gravity and timeeventgravity present, the table key is
    // ignored. With neither, the table keeps its contents, and an empty table adds no link in
    // PushTableDrivenStep.
    if (loader.ReadKeyFloat(valueKey, value))
        table.assign(1, STimeKey<float>{0.0f, value});
    else
        ReadTimeKeyList(loader, tableKey, table);
}

uint32_t ChannelByte(float value) {
    // Clamps the value to 0..255 and rounds it: 0.5 gives 128 (127.5 + 0.5). NaN fails value > 0
    // and gives 0.
    if (value >= 1.0f) return 255;
    if (!(value > 0.0f)) return 0;
    return static_cast<uint32_t>(value * 255.0f + 0.5f);
}

// One colour key at every time that any channel names, each channel blended at that time.
void MergeColorTable(const TTimeKeyList& red, const TTimeKeyList& green, const TTimeKeyList& blue,
                     const TTimeKeyList& alpha, TTimeKeyColorList& colors) {
    std::vector<float> times;
    for (const TTimeKeyList* channel : {&red, &green, &blue, &alpha})
        for (const STimeKey<float>& key : *channel)
            if (!std::isnan(key.time)) times.push_back(key.time);  // a time that orders with nothing
    std::sort(times.begin(), times.end());
    // Sorting and removing duplicates means a time named by several channels gives one key. Red
    // keys at 0 and 1 with an alpha key at 0.5 give colour keys at 0, 0.5 and 1.
    times.erase(std::unique(times.begin(), times.end()), times.end());

    colors.clear();
    colors.reserve(times.size());
    for (float t : times) {
        // Packs the channels as A8R8G8B8 with alpha in the top byte: red 1, green 0.5, blue 0,
        // alpha 1 gives 0xFFFF8000.
        const DWORDCOLOR color = ChannelByte(BlendTimeKeys(t, alpha)) << 24 | ChannelByte(BlendTimeKeys(t, red)) << 16 |
                                 ChannelByte(BlendTimeKeys(t, green)) << 8 | ChannelByte(BlendTimeKeys(t, blue));
        colors.push_back({t, color});
    }
}

// A physics step driven by a table: with two keys or more the table drives the particle's
// field before the step runs; one key sets the field once; no key adds nothing.
template <typename TStep>
CBaseDecorator* PushTableDrivenStep(CBaseDecorator* head, const TTimeKeyList& table, float* field) {
    // An empty table adds no link and leaves the particle's field as it was.
    if (table.empty()) return head;
    // The step link goes in first. The table link pushed after it therefore sits in front and sets
    // the field before each step.
    head = (new TStep)->PushFront(head);
    if (table.size() == 1) {
        *field = table.front().value;
        return head;
    }
    return (new CTimeEventDecorator<float>(table, field))->PushFront(head);
}

}  // namespace

CParticleSystemData* CParticleSystemData::New() { return ms_pool.Alloc(); }

void CParticleSystemData::Delete(CParticleSystemData* data) {
    if (!data) return;
    // Cleared before it goes back, so a later New does not get the last script's properties.
    data->Clear();
    ms_pool.Free(data);
}

void CParticleSystemData::DestroyPool() { ms_pool.Destroy(); }

uint32_t CParticleSystemData::GetPoolCreatedCount() { return ms_pool.GetCreatedCount(); }

void CParticleSystemData::OnClear() {
    m_emitterProperty.Clear();
    m_particleProperty.Clear();
}

bool CParticleSystemData::OnLoadScript(CTextFileLoader& loader) {
    // The particle group is read only after the emitter group succeeds. Fields read before a
    // failure stay filled.
    return LoadEmitterProperty(loader) && LoadParticleProperty(loader);
}

bool CParticleSystemData::LoadEmitterProperty(CTextFileLoader& loader) {
    if (!loader.EnterChildNode("emitterproperty")) return Missing(loader, "group emitterproperty");
    CTextFileLoaderNodeGuard leave(loader);
    CEmitterProperty& e = m_emitterProperty;

    if (!loader.ReadKeyInt("maxemissioncount", e.maxEmissionCount)) return Missing(loader, "maxemissioncount");
    // cyclelength falls back to 0.05 s on each load rather than to the value it held before.
    e.cycleLength = 0.05f;
    loader.ReadKeyFloat("cyclelength", e.cycleLength);
    ReadFlag(loader, "cycleloopenable", e.cycleLoopEnable);
    uint32_t loopCount = 0;
    // The value is read unsigned and then cast, so a script value above 2147483647 becomes
    // negative.
    if (loader.ReadKeyDWORD("loopcount", loopCount)) e.loopCount = static_cast<int32_t>(loopCount);
    if (!loader.ReadKeyByte("emittershape", e.emitterShape)) return Missing(loader, "emittershape");
    loader.ReadKeyByte("emitteradvancedtype", e.emitterAdvancedType);
    loader.ReadKeyVector3("emittingsize", e.emittingSize);
    loader.ReadKeyFloat("emittingradius", e.emittingRadius);
    ReadFlag(loader, "emitteremitfromedgeflag", e.emitFromEdge);
    loader.ReadKeyVector3("emittingdirection", e.emittingDirection);

    // These six tables fall back to a single zero key; the four tables after them are required.
    ReadTableOrZero(loader, "timeeventemittingsize", e.emittingSizeTable);
    ReadTableOrZero(loader, "timeeventemittingangularvelocity", e.emittingAngularVelocityTable);
    ReadTableOrZero(loader, "timeeventemittingdirectionx", e.emittingDirectionXTable);
    ReadTableOrZero(loader, "timeeventemittingdirectiony", e.emittingDirectionYTable);
    ReadTableOrZero(loader, "timeeventemittingdirectionz", e.emittingDirectionZTable);
    ReadTableOrZero(loader, "timeeventemittingvelocity", e.emittingVelocityTable);
    if (!ReadTimeKeyList(loader, "timeeventemissioncountpersecond", e.emissionCountPerSecondTable))
        return Missing(loader, "timeeventemissioncountpersecond");
    if (!ReadTimeKeyList(loader, "timeeventlifetime", e.lifeTimeTable)) return Missing(loader, "timeeventlifetime");
    if (!ReadTimeKeyList(loader, "timeeventsizex", e.sizeXTable)) return Missing(loader, "timeeventsizex");
    if (!ReadTimeKeyList(loader, "timeeventsizey", e.sizeYTable)) return Missing(loader, "timeeventsizey");
    return true;
}

bool CParticleSystemData::LoadParticleProperty(CTextFileLoader& loader) {
    if (!loader.EnterChildNode("particleproperty")) return Missing(loader, "group particleproperty");
    CTextFileLoaderNodeGuard leave(loader);
    CParticleProperty& p = m_particleProperty;

    loader.ReadKeyByte("srcblendtype", p.srcBlendType);
    loader.ReadKeyByte("destblendtype", p.destBlendType);
    loader.ReadKeyByte("coloroperationtype", p.colorOperationType);
    // Apart from the three blending keys, attachenable, gravity and airresistance, every key in
    // this group is required.
    if (!loader.ReadKeyByte("billboardtype", p.billboardType)) return Missing(loader, "billboardtype");
    if (!loader.ReadKeyByte("rotationtype", p.rotationType)) return Missing(loader, "rotationtype");
    if (!loader.ReadKeyFloat("rotationspeed", p.rotationSpeed)) return Missing(loader, "rotationspeed");
    if (!loader.ReadKeyWord("rotationrandomstartingbegin", p.rotationRandomStartingBegin))
        return Missing(loader, "rotationrandomstartingbegin");
    if (!loader.ReadKeyWord("rotationrandomstartingend", p.rotationRandomStartingEnd))
        return Missing(loader, "rotationrandomstartingend");
    ReadFlag(loader, "attachenable", p.attachEnable);
    if (!ReadFlag(loader, "stretchenable", p.stretchEnable)) return Missing(loader, "stretchenable");
    if (!loader.ReadKeyByte("texanitype", p.textureAnimationType)) return Missing(loader, "texanitype");
    if (!loader.ReadKeyFloat("texanidelay", p.textureAnimationFrameDelay)) return Missing(loader, "texanidelay");
    if (!ReadFlag(loader, "texanirandomstartframeenable", p.randomStartFrame))
        return Missing(loader, "texanirandomstartframeenable");

    ReadValueOrTable(loader, "gravity", "timeeventgravity", p.gravityTable);
    ReadValueOrTable(loader, "airresistance", "timeeventairresistance", p.airResistanceTable);
    if (!ReadTimeKeyList(loader, "timeeventscalex", p.scaleXTable)) return Missing(loader, "timeeventscalex");
    if (!ReadTimeKeyList(loader, "timeeventscaley", p.scaleYTable)) return Missing(loader, "timeeventscaley");

    TTimeKeyList red;
    TTimeKeyList green;
    TTimeKeyList blue;
    TTimeKeyList alpha;
    if (!ReadTimeKeyList(loader, "timeeventcolorred", red)) return Missing(loader, "timeeventcolorred");
    if (!ReadTimeKeyList(loader, "timeeventcolorgreen", green)) return Missing(loader, "timeeventcolorgreen");
    if (!ReadTimeKeyList(loader, "timeeventcolorblue", blue)) return Missing(loader, "timeeventcolorblue");
    if (!ReadTimeKeyList(loader, "timeeventalpha", alpha)) return Missing(loader, "timeeventalpha");
    // The four channel tables exist only during loading; after merging, the property keeps just
    // the packed colour table.
    MergeColorTable(red, green, blue, alpha, p.colorTable);

    if (!ReadTimeKeyList(loader, "timeeventrotation", p.rotationTable)) return Missing(loader, "timeeventrotation");

    const CTokenVector* names = nullptr;
    if (!loader.FindKeyValues("texturefiles", &names)) return Missing(loader, "texturefiles");
    // Relative names are joined directly onto the folder that GetFileFolderStatic returns;
    // absolute names are used as written.
    const std::string folder = GetFileFolderStatic(loader.GetFileName());
    for (const std::string& name : *names) {
        if (IsAbsoluteFileName(name))
            p.AppendTexture(name.c_str());
        else
            p.AppendTexture((folder + name).c_str());
    }
    return true;
}

bool CParticleSystemData::ReplaceTexture(const char* fileName) {
    // Data with two or more textures keeps its frames and the call returns false. With one texture
    // or none, the list ends up holding only the new image.
    if (m_particleProperty.textures.size() >= 2) return false;
    m_particleProperty.textures.clear();
    m_particleProperty.AppendTexture(fileName);
    return true;
}

void CParticleSystemData::BuildUpdateChain(CParticleInstance* particle) const {
    const CParticleProperty& p = m_particleProperty;
    // Any chain the particle still holds is deleted first, so building twice leaves the particle
    // with one chain.
    DeleteChain(particle->chainHead);

    // Each link goes in front of those made before it, so the chain runs from the last made.
    CBaseDecorator* head = new CNullDecorator;
    head = PushTableDrivenStep<CAirResistanceDecorator>(head, p.airResistanceTable, &particle->airResistance);
    head = PushTableDrivenStep<CGravityDecorator>(head, p.gravityTable, &particle->gravity);
    // The colour and scale links are added whatever their tables hold.
    head = (new CTimeEventDecorator<DWORDCOLOR>(p.colorTable, &particle->color))->PushFront(head);
    head = (new CTimeEventDecorator<float>(p.scaleXTable, &particle->scale.x))->PushFront(head);
    head = (new CTimeEventDecorator<float>(p.scaleYTable, &particle->scale.y))->PushFront(head);

    // Animation needs at least two frames and a delay above kMinimumFrameDelay. A frame count
    // above 255 is passed as 255.
    if (p.textures.size() >= 2 && p.textureAnimationFrameDelay > kMinimumFrameDelay) {
        const uint8_t frames = static_cast<uint8_t>(std::min<size_t>(p.textures.size(), 255));
        const float delay = p.textureAnimationFrameDelay;
        // The switch reads the particle's own type, not the property's. A particle still holding
        // RANDOM_DIRECTION, NONE or any other value gets no animation link.
        switch (particle->textureAnimationType) {
            case TEXTURE_ANIMATION_TYPE_CW:
                head = (new CTextureAnimationCWDecorator(frames, delay))->PushFront(head);
                break;
            case TEXTURE_ANIMATION_TYPE_CCW:
                head = (new CTextureAnimationCCWDecorator(frames, delay))->PushFront(head);
                break;
            case TEXTURE_ANIMATION_TYPE_RANDOM_FRAME:
                head = (new CTextureAnimationRandomDecorator(frames, delay))->PushFront(head);
                break;
            default:
                break;
        }
    }

    uint8_t rotationType = p.rotationType;
    // Rotation links are made only for a nonzero speed or the time event type. A zero speed with
    // CW adds nothing and leaves rotationSpeed unchanged.
    if (p.rotationSpeed != 0.0f || rotationType == ROTATION_TYPE_TIME_EVENT) {
        if (rotationType == ROTATION_TYPE_RANDOM_DIRECTION)
            rotationType = (GenerateRandom() & 1) ? ROTATION_TYPE_CW : ROTATION_TYPE_CCW;
        switch (rotationType) {
            case ROTATION_TYPE_TIME_EVENT:
                head = (new CRotationDecorator)->PushFront(head);
                // The time event link is pushed after the rotation link, so it runs first and sets
                // rotationSpeed from the table before each turn.
                head = (new CTimeEventDecorator<float>(p.rotationTable, &particle->rotationSpeed))->PushFront(head);
                break;
            case ROTATION_TYPE_CW:
                particle->rotationSpeed = p.rotationSpeed;
                head = (new CRotationDecorator)->PushFront(head);
                break;
            case ROTATION_TYPE_CCW:
                // Anticlockwise is the script speed negated: a script speed of 90 gives −90
                // degrees per second.
                particle->rotationSpeed = -p.rotationSpeed;
                head = (new CRotationDecorator)->PushFront(head);
                break;
            default:
                break;
        }
    }

    // The header link is what the particle keeps as chainHead, and RunChain in Update starts from
    // it.
    particle->chainHead = (new CHeaderDecorator)->PushFront(head);
}
