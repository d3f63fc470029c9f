// The character manager: the live map and the fading list, the per-frame passes, picking, the
// Tab cycle and the group operations of the chr and chrmgr modules.
#include "client/character/PythonCharacterManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/effect/EffectManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"

namespace {

// The shop keepers' races, hidden with the shops.
constexpr uint32_t kFirstShopRace = 30000;
constexpr uint32_t kLastShopRace = 30007;
constexpr float kShopBlendSeconds = 0.1f;

}  // namespace

// Each instance can find another by VID, and list all live ones, only through these two callbacks.
// They capture this, so they point into the manager for as long as it lives.
CPythonCharacterManager::CPythonCharacterManager() {
    CInstanceBase::SetInstanceFinder([this](uint32_t vid) { return GetInstancePtr(vid); });
    CInstanceBase::SetInstanceLister([this](std::vector<CInstanceBase*>& out) { __ListInstances(out); });
    // Leaves main, selected and picked unset, the Tab cycle at -1 and every point-effect slot at 0
    // before any instance exists.
    Clear();
}

// Destroy runs first, while the callbacks still point here, so any lookups made during teardown
// still reach this manager. Emptying the callbacks afterwards stops instances created later from
// calling into a destroyed manager.
CPythonCharacterManager::~CPythonCharacterManager() {
    Destroy();
    CInstanceBase::SetInstanceFinder({});
    CInstanceBase::SetInstanceLister({});
}

// Appends without clearing. Every caller empties its vector first, and the order is ascending VID
// because the source is a map.
void CPythonCharacterManager::__ListInstances(std::vector<CInstanceBase*>& instances) {
    for (const auto& [vid, instance] : m_liveInstances) instances.push_back(instance);
}

// ---------------------------------------------------------------------------------------------
// Creation and deletion

CInstanceBase* CPythonCharacterManager::RegisterInstance(uint32_t vid) {
    // A VID already live is refused. A VID that is only fading is not checked, so the same VID can
    // be both alive and in the fading list (see IsDeadVID).
    if (m_liveInstances.count(vid)) return nullptr;
    CInstanceBase* instance = CInstanceBase::New();
    instance->SetVirtualID(vid);
    m_liveInstances.emplace(vid, instance);
    return instance;
}

// The instance is registered before Create runs. If Create fails, DeleteCharacterInstance takes it
// out again, so the VID is free for a later attempt and the pooled object goes back.
CInstanceBase* CPythonCharacterManager::CreateInstance(const SInstanceCreateInfo& info) {
    CInstanceBase* instance = RegisterInstance(info.vid);
    if (!instance) {
        TraceError("CPythonCharacterManager::CreateInstance: VID[%u] - ALREADY EXIST\n", info.vid);
        return nullptr;
    }
    if (!instance->Create(info)) {
        TraceError("CPythonCharacterManager::CreateInstance VID[%u] Race[%u]", info.vid, info.race);
        DeleteCharacterInstance(info.vid);
        return nullptr;
    }
    // A main create record makes the instance the selected one; m_mainInstance is left as it was.
    if (info.isMain) SelectCharacterInstance(info.vid);
    return instance;
}

// Called before every removal, live or fading, so no pointer kept here outlives the instance it
// names.
void CPythonCharacterManager::__ForgetInstance(CInstanceBase* instance) {
    if (m_selectedInstance == instance) m_selectedInstance = nullptr;
    if (m_mainInstance == instance) m_mainInstance = nullptr;
    if (m_pickedInstance == instance) m_pickedInstance = nullptr;
}

// The instance goes straight back to the pool with no fade. An unknown VID is only logged.
void CPythonCharacterManager::DeleteCharacterInstance(uint32_t vid) {
    const auto found = m_liveInstances.find(vid);
    if (found == m_liveInstances.end()) {
        TraceFormat("DeleteCharacterInstance: no vid by %u\n", vid);
        return;
    }
    CInstanceBase* instance = found->second;
    __ForgetInstance(instance);
    m_liveInstances.erase(found);
    CInstanceBase::Delete(instance);
}

// The instance is read before erase, because erase invalidates the iterator.
void CPythonCharacterManager::__FadeOut(std::map<uint32_t, CInstanceBase*>::iterator live) {
    CInstanceBase* instance = live->second;
    instance->DeleteBlendOut();
    m_fadingInstances.push_back(instance);
    m_liveInstances.erase(live);
    // A fading instance is no longer a character the scripts or the player may act on: once it
    // has faded it goes back to the pool and may return under another VID.
    __ForgetInstance(instance);
    // CPythonPlayer::ClearTargetIfVID (IAbstractPlayer slot 30): the player's target is cleared
    // when it is this VID.
}

// An unknown or already fading VID does nothing.
void CPythonCharacterManager::DeleteInstanceByFade(uint32_t vid) {
    const auto found = m_liveInstances.find(vid);
    if (found != m_liveInstances.end()) __FadeOut(found);
}

// Only the live map is emptied. Fading instances keep fading until DestroyFadingInstances or their
// own fade ends.
void CPythonCharacterManager::DeleteAllInstances() {
    for (const auto& [vid, instance] : m_liveInstances) {
        __ForgetInstance(instance);
        CInstanceBase::Delete(instance);
    }
    m_liveInstances.clear();
}

void CPythonCharacterManager::DestroyFadingInstances() {
    for (CInstanceBase* instance : m_fadingInstances) CInstanceBase::Delete(instance);
    m_fadingInstances.clear();
}

// The order matters: instances are returned to the pool before the instance system is destroyed,
// and Clear then resets the references and the point-effect table.
void CPythonCharacterManager::Destroy() {
    DeleteAllInstances();
    DestroyFadingInstances();
    CInstanceBase::DestroySystem();
    Clear();
}

// Touches neither container. Called alone while instances exist, it only drops the main, selected
// and picked references.
void CPythonCharacterManager::Clear() {
    m_pointEffects.fill(0);
    m_pickedScreenX = 0.0f;
    m_pickedScreenY = 0.0f;
    m_mainInstance = nullptr;
    m_selectedInstance = nullptr;
    m_pickedInstance = nullptr;
    m_tabIndex = -1;
}

// ---------------------------------------------------------------------------------------------
// Lookup

CInstanceBase* CPythonCharacterManager::GetInstancePtr(uint32_t vid) {
    const auto found = m_liveInstances.find(vid);
    return found == m_liveInstances.end() ? nullptr : found->second;
}

// A linear scan of the fading list, so cost grows with the number of fading instances.
bool CPythonCharacterManager::IsDeadVID(uint32_t vid) const {
    return std::any_of(m_fadingInstances.begin(), m_fadingInstances.end(),
                       [vid](CInstanceBase* instance) { return instance->GetVirtualID() == vid; });
}

// An unknown VID clears the main instance and returns false.
bool CPythonCharacterManager::SetMainInstance(uint32_t vid) {
    m_mainInstance = GetInstancePtr(vid);
    return m_mainInstance != nullptr;
}

void CPythonCharacterManager::SelectCharacterInstance(uint32_t vid) {
    CInstanceBase* instance = GetInstancePtr(vid);
    if (!instance) {
        TraceFormat("SelectCharacterInstance: no vid by %u\n", vid);
        return;
    }
    m_selectedInstance = instance;
}

// On false, *vid is left untouched, so the caller has to check the result.
bool CPythonCharacterManager::GetPickedVID(uint32_t* vid) {
    if (!m_pickedInstance) return false;
    *vid = m_pickedInstance->GetVirtualID();
    return true;
}

// Unlike __UpdatePicking, this ignores CanPickInstance and distance. The first hit in ascending
// VID order wins.
int32_t CPythonCharacterManager::PickAll() {
    for (const auto& [vid, instance] : m_liveInstances)
        if (instance->TestActorPickRay()) return static_cast<int32_t>(vid);
    return -1;
}

// Candidates are the live instances nearer than 1500, in VID order, and m_tabIndex steps through
// them, wrapping to the start. Example with 3 candidates: the index goes -1→0, 0→1, 1→2, then 2 is
// at least size-1, so it resets to -1 and becomes 0. If the candidate count shrinks between
// presses, an index past the new end also wraps to 0.
CInstanceBase* CPythonCharacterManager::GetNextTabTarget(CInstanceBase* mainInstance) {
    if (!mainInstance) {
        m_tabIndex = -1;
        return nullptr;
    }
    std::vector<CInstanceBase*> candidates;
    for (const auto& [vid, instance] : m_liveInstances)
        if (instance->GetDistance(*mainInstance) < kTabDistance) candidates.push_back(instance);
    if (candidates.empty()) {
        m_tabIndex = -1;
        return nullptr;
    }
    // The reset to -1 before the increment keeps the index inside the vector even when it is stale
    // from a larger list.
    if (m_tabIndex >= static_cast<int32_t>(candidates.size()) - 1) m_tabIndex = -1;
    ++m_tabIndex;
    return candidates[static_cast<size_t>(m_tabIndex)];
}

// ---------------------------------------------------------------------------------------------
// Per frame

void CPythonCharacterManager::Update() {
    // The live pass comes first: update, then fade out anything too far away. Collisions and
    // transforms use the survivors. After that the fading list is stepped, and picking runs last
    // on the final live set.
    CInstanceBase::ResetPerformanceCounter();

    for (auto live = m_liveInstances.begin(); live != m_liveInstances.end();) {
        // The iterator is advanced before __FadeOut can erase current. Erasing from a map leaves
        // all other iterators valid, so the loop continues.
        const auto current = live++;
        CInstanceBase* instance = current->second;
        instance->Update();
        // Without a main instance nothing is pruned. Immobile instances are never pruned by
        // distance.
        if (!m_mainInstance || instance->IsImmobileInstance()) continue;
        // The distance is truncated to an integer before the comparison. Example: 20010.9 becomes
        // 20010, which stays; 20011 fades out.
        if (static_cast<int32_t>(instance->GetDistance(*m_mainInstance)) > kPruneDistance) __FadeOut(current);
    }

    if (m_mainInstance) {
        m_advancingInstances.clear();
        // The vector is rebuilt after pruning, so only instances still live check their advance
        // against each other.
        __ListInstances(m_advancingInstances);
        for (CInstanceBase* instance : m_advancingInstances) {
            instance->CheckAdvancing(m_advancingInstances);
            // CPythonBackground::CheckAdvancing (instance): the map's objects push back an
            // instance that is being pushed (instance->IsPushing()).
        }
        // CPythonBackground::CheckAdvancing (main instance): the map's objects push it back.
    }
    for (const auto& [vid, instance] : m_liveInstances) instance->Transform();

    // Each fading instance steps its fade. When UpdateDeleting reports false, it is returned to
    // the pool and dropped from the list.
    for (auto fading = m_fadingInstances.begin(); fading != m_fadingInstances.end();) {
        CInstanceBase* instance = *fading;
        if (instance->UpdateDeleting()) {
            ++fading;
            continue;
        }
        CInstanceBase::Delete(instance);
        fading = m_fadingInstances.erase(fading);
    }

    __UpdatePicking();
}

void CPythonCharacterManager::__UpdatePicking() {
    // Candidates are the live instances that allow picking and that the pick ray meets.
    m_pickCandidates.clear();
    for (const auto& [vid, instance] : m_liveInstances)
        if (instance->CanPickInstance() && instance->TestActorPickRay()) m_pickCandidates.push_back(instance);

    D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
    if (CCameraManager* cameras = CCameraManager::InstancePtr())
        if (CCamera* camera = cameras->GetCurrentCamera()) eye = camera->GetEye();
    // The camera eye is negated in y to match the pixel-position space of GetSquaredPixelDistance.
    // With no camera, the origin is used.
    const D3DXVECTOR3 pixelEye(eye.x, -eye.y, eye.z);
    std::sort(m_pickCandidates.begin(), m_pickCandidates.end(), [&pixelEye](CInstanceBase* a, CInstanceBase* b) {
        return a->GetSquaredPixelDistance(pixelEye) < b->GetSquaredPixelDistance(pixelEye);
    });

    // Preference order: the nearest non-main candidate whose body intersects; otherwise the
    // nearest non-main candidate; otherwise the main instance if it was hit.
    CInstanceBase* picked = nullptr;
    for (CInstanceBase* candidate : m_pickCandidates) {
        if (candidate != m_mainInstance && candidate->IntersectBody()) {
            picked = candidate;
            break;
        }
    }
    if (!picked) {
        for (CInstanceBase* candidate : m_pickCandidates) {
            if (candidate != m_mainInstance) {
                picked = candidate;
                break;
            }
        }
    }
    if (!picked && m_mainInstance &&
        std::find(m_pickCandidates.begin(), m_pickCandidates.end(), m_mainInstance) != m_pickCandidates.end())
        picked = m_mainInstance;

    // Only the previous pick loses its marker, and only when the pick changes. The new pick's
    // marker is shown again every frame.
    if (picked) {
        if (m_pickedInstance && m_pickedInstance != picked) m_pickedInstance->HideSelectionMarker();
        m_pickedInstance = picked;
        picked->ShowSelectionMarker();
    } else {
        if (m_pickedInstance) m_pickedInstance->HideSelectionMarker();
        m_pickedInstance = nullptr;
    }
}

void CPythonCharacterManager::Deform() {
    for (const auto& [vid, instance] : m_liveInstances) instance->Deform();
    // Fading instances are deformed too, since they are still drawn while they fade.
    for (CInstanceBase* instance : m_fadingInstances) instance->Deform();
}

// Sorted with LessRenderOrder. Traces are drawn in a second pass, after every body in the list.
void CPythonCharacterManager::__RenderSorted(std::vector<CInstanceBase*>& instances, bool withTraces) {
    std::sort(instances.begin(), instances.end(),
              [](CInstanceBase* a, CInstanceBase* b) { return a->LessRenderOrder(*b); });
    for (CInstanceBase* instance : instances) instance->Render();
    if (!withTraces) return;
    for (CInstanceBase* instance : instances) instance->RenderTrace();
}

void CPythonCharacterManager::Render() {
    // Stage 0 modulates the texture colour with the current colour and takes alpha from the
    // texture alone. Stage 1 is switched off for both colour and alpha.
    CStateManager& states = CStateManager::Instance();
    states.SetTexture(0, nullptr);
    states.SetTexture(1, nullptr);
    states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    m_renderInstances.clear();
    __ListInstances(m_renderInstances);
    // Live instances draw their traces; fading ones, drawn after them, do not.
    __RenderSorted(m_renderInstances, true);

    m_renderInstances.clear();
    m_renderInstances.insert(m_renderInstances.end(), m_fadingInstances.begin(), m_fadingInstances.end());
    __RenderSorted(m_renderInstances, false);

    // The picked instance's world position is projected to screen each frame, and
    // GetPickedScreenPosition reports the result. With no pick, the last projected value remains.
    if (m_pickedInstance) {
        D3DXVECTOR3 position;
        m_pickedInstance->GetGraphicThingInstanceRef().GetPosition(&position);
        CScreen::ProjectPosition(position.x, position.y, position.z, &m_pickedScreenX, &m_pickedScreenY);
    }
}

void CPythonCharacterManager::RenderCollision() {
    for (const auto& [vid, instance] : m_liveInstances) instance->RenderCollision();
}

void CPythonCharacterManager::RenderShadowMainInstance() {
    if (m_mainInstance) m_mainInstance->RenderToShadowMap();
}

void CPythonCharacterManager::RenderShadowAllInstances() {
    for (const auto& [vid, instance] : m_liveInstances) instance->RenderToShadowMap();
}

// ---------------------------------------------------------------------------------------------
// Group operations

void CPythonCharacterManager::RefreshAllPCTextTail() {
    for (const auto& [vid, instance] : m_liveInstances)
        if (instance->IsPC()) instance->RefreshTextTailTitle();
}

void CPythonCharacterManager::RefreshAllGuildMarks() {
    for (const auto& [vid, instance] : m_liveInstances) {
        if (!instance->IsPC()) continue;
        // Setting the same guild and role again makes each PC rebuild its guild mark before its
        // title is refreshed.
        instance->SetGuild(instance->GetGuildID(), instance->GetGuildRole());
        instance->RefreshTextTailTitle();
    }
}

// Matching is by guild ID, so one pass refreshes both sides of a guild pair.
void CPythonCharacterManager::RefreshGuildTitles(uint32_t guildA, uint32_t guildB) {
    for (const auto& [vid, instance] : m_liveInstances) {
        const uint32_t guild = instance->GetGuildID();
        if (guild == guildA || guild == guildB) instance->RefreshTextTailTitle();
    }
}

void CPythonCharacterManager::InsertPVPKey(uint32_t vidA, uint32_t vidB) {
    // The key is recorded in the shared PVP set before the titles are refreshed, so both sides'
    // titles reflect the change. A VID that is not live is skipped.
    CInstanceBase::InsertPVPKey(vidA, vidB);
    for (uint32_t vid : {vidA, vidB})
        if (CInstanceBase* instance = GetInstancePtr(vid)) instance->RefreshTextTailTitle();
}

void CPythonCharacterManager::RemovePVPKey(uint32_t vidA, uint32_t vidB) {
    CInstanceBase::RemovePVPKey(vidA, vidB);
    for (uint32_t vid : {vidA, vidB})
        if (CInstanceBase* instance = GetInstancePtr(vid)) instance->RefreshTextTailTitle();
}

void CPythonCharacterManager::SetHideShopInstances(bool hide) {
    const float alpha = hide ? 0.0f : 1.0f;
    std::vector<uint32_t> vids;
    for (const auto& [vid, instance] : m_liveInstances) {
        if (instance == m_mainInstance) continue;
        vids.push_back(vid);
        const uint32_t race = instance->GetRace();
        if (race < kFirstShopRace || race > kLastShopRace) continue;
        CActorInstance& actor = instance->GetGraphicThingInstanceRef();
        actor.SetAlphaValue(alpha);
        actor.BlendAlphaValue(alpha, kShopBlendSeconds);
    }
    for (uint32_t vid : vids) SetAffect(vid, CInstanceBase::AFFECT_INVISIBILITY, hide);
}

void CPythonCharacterManager::SetAffect(uint32_t vid, int32_t affect, bool on) {
    // kSelfVID means the selected instance here, not the main one.
    CInstanceBase* instance = vid == kSelfVID ? m_selectedInstance : GetInstancePtr(vid);
    if (instance) instance->SetAffect(affect, on);
}

bool CPythonCharacterManager::RegisterPointEffect(int32_t index, const char* fileName) {
    // Negative indexes are refused as the ones past the table are.
    if (index < 0 || index >= static_cast<int32_t>(kPointEffectCount)) return false;
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (!effects) return false;
    // The effect manager writes the registered effect's ID into the slot, which GetPointEffectID
    // then returns. Unregistered slots stay 0.
    effects->RegisterEffect2(fileName, &m_pointEffects[static_cast<size_t>(index)]);
    return true;
}

void CPythonCharacterManager::ShowPointEffect(uint32_t pointType, uint32_t vid) {
    // Here kSelfVID means the main instance. Any point type other than 1 (level) or 25 (skill
    // level) is ignored.
    CInstanceBase* instance = vid == kSelfVID ? m_mainInstance : GetInstancePtr(vid);
    if (!instance) return;
    if (pointType == POINT_LEVEL)
        instance->LevelUp();
    else if (pointType == POINT_SKILL_LEVEL)
        instance->SkillUp();
}

void CPythonCharacterManager::GetInfo(std::string* text) {
    text->append("Actor: ");
    CInstanceBase::GetInfo(text);
    char line[64];
    // The buffer is 64 bytes; a longer line is cut short by snprintf.
    std::snprintf(line, sizeof line, "Container - Live %zu, Dead %zu", m_liveInstances.size(),
                  m_fadingInstances.size());
    text->append(line);
}

// Only a PC actor is checked, and only against live actors that are none of PC, NPC or enemy,
// itself excluded. At the first collision it slides to its own current position and the check
// stops.
void CPythonCharacterManager::ResolveActorCollision(CActorInstance* actor) {
    if (!actor || !actor->IsPC()) return;
    for (const auto& [vid, instance] : m_liveInstances) {
        CActorInstance& other = instance->GetGraphicThingInstanceRef();
        if (&other == actor || other.IsPC() || other.IsNPC() || other.IsEnemy()) continue;
        if (!actor->TestActorCollision(other)) continue;
        D3DXVECTOR3 position;
        actor->GetPosition(&position);
        actor->SlideToPosition(position, 1.0f);
        return;
    }
}
