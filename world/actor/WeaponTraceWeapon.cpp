// The trace's view of the weapon: its length when it is set, and its base and tip every sample,
// both from the bone matrices of the weapon's model instance.
#include <algorithm>
#include <cmath>

#include "engine/model/GraphicThingInstance.h"
#include "world/actor/WeaponTrace.h"

namespace {

// Degrees to radians as the trace has always turned them.
constexpr float kRadiansPerDegree = 0.0174533f;

D3DXVECTOR3 Translation(const D3DXMATRIX& matrix) { return D3DXVECTOR3(matrix._41, matrix._42, matrix._43); }

}  // namespace

bool CWeaponTrace::SetWeaponInstance(CGraphicThingInstance* instance, int32_t modelIndex) {
    if (!instance) return false;
    instance->Update();
    instance->DeformNoSkin();

    D3DXVECTOR3 boxMin, boxMax;
    if (!instance->GetModelBoundBox(modelIndex, &boxMin, &boxMax)) return false;

    m_instance = instance;
    m_modelIndex = modelIndex;
    m_boneIndex = 0;
    m_weaponLength = 0.0f;

    const D3DXMATRIX* bone = nullptr;
    if (!instance->GetBoneMatrix(modelIndex, m_boneIndex, &bone) || !bone) return true;
    const D3DXVECTOR3 attachment = Translation(*bone);
    const D3DXVECTOR3 toMin = boxMin - attachment, toMax = boxMax - attachment;
    m_weaponLength = std::sqrt(std::max(D3DXVec3LengthSq(&toMin), D3DXVec3LengthSq(&toMax)));
    return true;
}

bool CWeaponTrace::SampleWeapon(float lengthFactor, D3DXVECTOR3& base, D3DXVECTOR3& tip) const {
    const D3DXMATRIX* composite = nullptr;
    const D3DXMATRIX* world = nullptr;
    if (!m_instance->GetCompositeBoneMatrix(m_modelIndex, m_boneIndex, &composite) || !composite) return false;
    if (!m_instance->GetBoneMatrix(m_modelIndex, m_boneIndex, &world) || !world) return false;

    // The composed bone's orientation at the bone's world place, turned with the actor.
    D3DXMATRIX bone = *composite;
    bone._41 = world->_41;
    bone._42 = world->_42;
    bone._43 = world->_43;
    D3DXMATRIX rotation, length;
    D3DXMatrixRotationZ(&rotation, m_rotation * kRadiansPerDegree);
    D3DXMatrixTranslation(&length, 0.0f, 0.0f, m_weaponLength * lengthFactor);
    const D3DXMATRIX turned = bone * rotation;
    const D3DXMATRIX tipMatrix = length * turned;
    base = Translation(turned) + m_position;
    tip = Translation(tipMatrix) + m_position;
    return true;
}
