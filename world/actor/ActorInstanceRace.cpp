// Binding the actor to its race: the race data, its attribute (height and collision) data, the
// model parts reserved and every motion of the race registered under its key.
#include "engine/base/Log.h"
#include "engine/graphics/AttributeData.h"
#include "engine/graphics/AttributeInstance.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/RaceManager.h"

void CActorInstance::__ReleaseAttributeInstance() {
    if (!attributeInstance) return;
    // The graphic object may hold it as its height instance: forget it there first.
    if (GetAttributeInstance() == attributeInstance) SetAttributeInstance(nullptr);
    CAttributeInstance::Delete(attributeInstance);
    attributeInstance = nullptr;
}

bool CActorInstance::SetRace(uint32_t raceIndex) {
    CRaceManager* manager = CRaceManager::InstancePtr();
    CRaceData* data = nullptr;
    if (!manager || !manager->GetRaceDataPointer(raceIndex, &data) || !data) {
        race = 0;
        m_pkCurRaceData = nullptr;
        return false;
    }
    race = raceIndex;
    m_pkCurRaceData = data;

    // An actor bound again gives the old race's attribute instance back before it takes one.
    __ReleaseAttributeInstance();
    if (CAttributeData* attribute = data->GetAttributeDataPointer()) {
        attributeInstance = CAttributeInstance::New();
        attributeInstance->SetAttributeData(attribute);
        if (attribute->IsEmpty()) {
            CAttributeInstance::Delete(attributeInstance);
            attributeInstance = nullptr;
        } else {
            collisionStale = true;
        }
    }

    for (uint32_t& vnum : partItems) vnum = 0;
    ClearAttachingEffect();
    CGraphicObjectInstance::Clear();

    const int32_t parts = actorType == INSTANCE_TYPE_PLAYER ? static_cast<int32_t>(CRaceData::PART_MAX_NUM) : 1;
    ReserveModelThing(parts);
    ReserveModelInstance(parts);

    CRaceData::TMotionModeDataIterator mode;
    if (data->CreateMotionModeIterator(mode)) {
        do {
            const CRaceData::SMotionModeData* modeData = mode->second;
            for (const auto& [motionIndex, motions] : modeData->MotionVectorMap) {
                for (size_t variant = 0; variant < motions.size() && variant <= 0xFF; ++variant) {
                    const uint32_t key = CRaceData::MakeMotionKey(modeData->wMotionModeIndex, motionIndex,
                                                                  static_cast<uint8_t>(variant));
                    if (motions[variant].pMotion) RegisterMotionThing(key, motions[variant].pMotion);
                }
            }
        } while (data->NextMotionModeIterator(mode));
    }
    return true;
}
