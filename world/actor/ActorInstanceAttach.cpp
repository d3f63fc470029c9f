// Effects attached to the actor or one of its bones, their lifetimes and how they follow it
// every frame, and the refresh that places the race's and the items' attaching records.
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectManager.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/ItemData.h"
#include "world/actor/ItemManager.h"
#include "world/actor/MotionEvent.h"

namespace {

// The sphere-group placement files body and defending records and leaves the others out.
bool IsCollision(const NRaceData::SAttachingData& attaching) {
    return attaching.attachingDataType == NRaceData::ATTACHING_DATA_TYPE_COLLISION_DATA && attaching.collisionData;
}

// Only a record of the effect type that also carries effect data counts, so RefreshActorInstance
// can read effectData without another check.
bool IsEffect(const NRaceData::SAttachingData& attaching) {
    return attaching.attachingDataType == NRaceData::ATTACHING_DATA_TYPE_EFFECT && attaching.effectData;
}

// Returns null for a record not bound to a bone, which makes AttachEffectByID skip the bone lookup
// and place the effect by the actor transform and offset.
const char* BoneOf(const NRaceData::SAttachingData& attaching) {
    return attaching.isAttaching ? attaching.attachingBoneName.c_str() : nullptr;
}

}  // namespace

// Smoke attaches to part 0 at the race's smoke bone, with the effect ID the race maps to
// smokeType. Without race data nothing is created and 0 comes back.
uint32_t CActorInstance::AttachSmokeEffect(uint32_t smokeType) {
    if (!m_pkCurRaceData) return 0;
    return AttachEffectByID(0, m_pkCurRaceData->GetSmokeBoneName(), m_pkCurRaceData->GetSmokeEffectID(smokeType));
}

uint32_t CActorInstance::AttachEffectByID(uint32_t part, const char* boneName, uint32_t effectId,
                                          const D3DXVECTOR3* offset) {
    // The manager's slot index is returned as the handle that DetachEffect later matches against.
    // With no manager nothing is created and 0 is returned.
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (!effects) return 0;

    SAttachedEffect entry;
    entry.effectIndex = effects->GetEmptyIndex();
    entry.life = EFFECT_LIFE_WITH_INSTANCE;
    entry.follow = true;
    entry.modelIndex = part;
    // The offset is kept as a matrix that the update applies after the bone matrix and before the
    // actor's transform each frame.
    if (offset)
        D3DXMatrixTranslation(&entry.offset, offset->x, offset->y, offset->z);
    else
        D3DXMatrixIdentity(&entry.offset);
    effects->CreateEffectInstance(entry.effectIndex, effectId);

    // A missing bone name or an unknown bone gives index -1, and the update then places the effect
    // by the actor transform alone.
    int32_t bone = -1;
    if (boneName && FindBoneIndex(static_cast<int32_t>(part), boneName, &bone))
        entry.boneIndex = bone;
    else
        entry.boneIndex = -1;
    attachedEffects.push_back(entry);
    return entry.effectIndex;
}

// The file name becomes an effect ID through NMotionEvent::GetFileNameID. A null name returns 0
// without creating anything.
uint32_t CActorInstance::AttachEffectByName(uint32_t part, const char* boneName, const char* effectFileName) {
    if (!effectFileName) return 0;
    return AttachEffectByID(part, boneName, NMotionEvent::GetFileNameID(effectFileName));
}

void CActorInstance::DetachEffect(uint32_t effectIndex) {
    CEffectManager* effects = CEffectManager::InstancePtr();
    // Every entry with the index is erased, not just the first, and the iterator comes from erase
    // so the walk stays valid.
    for (auto entry = attachedEffects.begin(); entry != attachedEffects.end();) {
        if (entry->effectIndex != effectIndex) {
            ++entry;
            continue;
        }
        if (effects) effects->DestroyEffectInstance(effectIndex);
        entry = attachedEffects.erase(entry);
    }
}

void CActorInstance::ClearAttachingEffect() {
    // Cleared so the next RefreshActorInstance creates the item effects again.
    partEffectsCreated = false;
    if (CEffectManager* effects = CEffectManager::InstancePtr())
        for (const SAttachedEffect& entry : attachedEffects) effects->DestroyEffectInstance(entry.effectIndex);
    attachedEffects.clear();
}

void CActorInstance::HideAllAttachingEffect() {
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (!effects) return;
    // Entries whose instance the manager cannot select are skipped. The list itself is left
    // unchanged.
    for (const SAttachedEffect& entry : attachedEffects)
        if (effects->SelectEffectInstance(entry.effectIndex)) effects->HideSelectedEffect();
}

void CActorInstance::ShowAllAttachingEffect() {
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (!effects) return;
    for (const SAttachedEffect& entry : attachedEffects)
        if (effects->SelectEffectInstance(entry.effectIndex)) effects->ShowSelectedEffect();
}

bool CActorInstance::GetAttachingBoneName(uint32_t part, const char** boneName) const {
    return m_pkCurRaceData && boneName && m_pkCurRaceData->GetAttachingBoneName(part, boneName);
}

void CActorInstance::__UpdateAttachingEffects() {
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (!effects) return;
    const uint32_t now = GetAppMilliseconds();
    for (auto entry = attachedEffects.begin(); entry != attachedEffects.end();) {
        // Infinite effects are neither expired nor moved here; they stay until detached or
        // cleared.
        if (entry->life == EFFECT_LIFE_INFINITE) {
            ++entry;
            continue;
        }
        // For example, an end time of 5000 ms is removed at 5001 ms. Any non-infinite entry whose
        // instance the manager reports dead is removed too.
        const bool expired = entry->life == EFFECT_LIFE_WITH_END_TIME && now > entry->endTime;
        if (expired || !effects->IsAliveEffect(entry->effectIndex)) {
            effects->DestroyEffectInstance(entry->effectIndex);
            entry = attachedEffects.erase(entry);
            continue;
        }
        if (entry->follow) {
            D3DXMATRIX matrix;
            // Without a bone, the effect is its offset placed in the actor's space: offset times
            // transform.
            if (entry->boneIndex == -1) {
                D3DXMatrixMultiply(&matrix, &entry->offset, &GetTransform());
            } else {
                const D3DXMATRIX* bone = nullptr;
                if (!GetBoneMatrix(static_cast<int32_t>(entry->modelIndex), entry->boneIndex, &bone)) {
                    // Not posed yet: the effect stays where it was this frame.
                    ++entry;
                    continue;
                }
                // Row-vector order: bone, then offset, then the actor transform, so the effect
                // moves with the posed bone.
                D3DXMatrixMultiply(&matrix, bone, &entry->offset);
                D3DXMatrixMultiply(&matrix, &matrix, &GetTransform());
            }
            if (effects->SelectEffectInstance(entry->effectIndex)) effects->SetEffectInstanceGlobalMatrix(matrix);
        }
        ++entry;
    }
}

// The sphere lists are rebuilt from scratch on every call. Race effects are attached on each call,
// while item effects are created only while partEffectsCreated is false.
void CActorInstance::RefreshActorInstance() {
    if (!m_pkCurRaceData) {
        TraceError("void CActorInstance::RefreshActorInstance() - m_pkCurRaceData=NULL");
        return;
    }
    bodySpheres.clear();
    defendingSpheres.clear();

    for (uint32_t i = 0; i < m_pkCurRaceData->GetAttachingDataCount(); ++i) {
        const NRaceData::SAttachingData* attaching = nullptr;
        if (!m_pkCurRaceData->GetAttachingDataPointer(i, &attaching)) continue;
        // Race records go to the main part. An effect record bound to a bone attaches there;
        // otherwise it attaches at the actor origin.
        if (IsCollision(*attaching))
            __AddCollisionSphereGroup(CRaceData::PART_MAIN, *attaching);
        else if (IsEffect(*attaching))
            AttachEffectByName(CRaceData::PART_MAIN, BoneOf(*attaching),
                               attaching->effectData->effectScriptName.c_str());
    }

    CItemManager* items = CItemManager::InstancePtr();
    CEffectManager* effects = CEffectManager::InstancePtr();
    for (uint32_t part = 0; part < CRaceData::PART_MAX_NUM; ++part) {
        // A zero item ID marks an empty part slot.
        if (partItems[part] == 0) continue;
        CItemData* item = nullptr;
        // A missing item manager or item data leaves the function at once, before
        // partEffectsCreated is set.
        if (!items || !items->GetItemDataPointer(partItems[part], &item) || !item) return;
        for (uint32_t i = 0; i < item->GetAttachingDataCount(); ++i) {
            const void* record = nullptr;
            if (!item->GetAttachingDataPointer(i, &record) || !record) continue;
            const auto& attaching = *static_cast<const NRaceData::SAttachingData*>(record);
            // Item collision records are added on every refresh, since the sphere lists were
            // cleared above.
            if (IsCollision(attaching)) {
                __AddCollisionSphereGroup(part, attaching);
                continue;
            }
            // Once item effects exist they are not created again until ClearAttachingEffect resets
            // the flag.
            if (partEffectsCreated || !IsEffect(attaching) || !effects) continue;
            SAttachedEffect entry;
            entry.effectIndex = effects->GetEmptyIndex();
            entry.life = EFFECT_LIFE_WITH_INSTANCE;
            entry.follow = true;
            entry.modelIndex = part;
            effects->CreateEffectInstance(entry.effectIndex,
                                          NMotionEvent::GetFileNameID(attaching.effectData->effectScriptName));
            int32_t bone = -1;
            // The bone is looked up by name whether or not the record is marked as attaching. A
            // failed lookup is logged, and the effect then follows the actor origin.
            if (FindBoneIndex(static_cast<int32_t>(part), attaching.attachingBoneName.c_str(), &bone)) {
                entry.boneIndex = bone;
            } else {
                TraceError("Cannot get Bone Index");
                entry.boneIndex = -1;
            }
            TracenFormat("Creating %p %d %d", static_cast<void*>(this), static_cast<int>(part), static_cast<int>(i));
            attachedEffects.push_back(entry);
        }
    }
    partEffectsCreated = true;
}
