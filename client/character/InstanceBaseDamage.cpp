// Damage numbers: the damage packet queues them, and each frame draws one of them as a row of
// digit effects over the character, facing the camera.
#include "client/base/PythonSystem.h"
#include "client/character/InstanceBase.h"
#include "engine/base/Log.h"
#include "engine/effect/EffectManager.h"
#include "engine/graphics/Camera.h"
#include "world/actor/ActorAngles.h"

using namespace InstanceEffectRules;

void CInstanceBase::PushDamage(uint32_t damage, uint8_t flags, bool hurtIsMain, bool hurtIsTarget) {
    const CPythonSystem* system = CPythonSystem::InstancePtr();
    if (!system || !system->IsShowDamage()) return;
    m_damageQueue.push_back(SDamageEntry{damage, flags, hurtIsMain, hurtIsTarget});
}

void CInstanceBase::ProcessDamage() {
    if (m_damageQueue.empty()) return;
    const SDamageEntry entry = m_damageQueue.front();
    m_damageQueue.pop_front();
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (!effects) return;

    D3DXVECTOR3 position;
    m_actor.GetPosition(&position);
    position.z += m_actor.GetHeight();

    // The digits face the camera: turned towards its eye and laid out along its view's x axis.
    D3DXMATRIX view, inverseView;
    D3DXMatrixIdentity(&view);
    float rotation = 0.0f;
    const CCameraManager* cameras = CCameraManager::InstancePtr();
    if (const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr) {
        const D3DXVECTOR3& target = camera->GetTarget();
        const D3DXVECTOR3& eye = camera->GetEye();
        rotation = GetDegreeBetweenPoints(target.x, target.y, eye.x, eye.y);
        view = camera->GetViewMatrix();
    }
    D3DXMatrixInverse(&inverseView, nullptr, &view);
    const D3DXVECTOR3 turn(0.0f, 0.0f, rotation);

    const SDamagePlan plan = PlanDamage(entry, m_selfDamageToggle);
    if (plan.effect == 0) return;
    const uint32_t id = GetEffectID(static_cast<int32_t>(plan.effect));
    if (plan.miss) {
        effects->CreateEffect(id, position, turn);
        return;
    }
    D3DXVECTOR3 inView;
    D3DXVec3TransformCoord(&inView, &position, &view);
    for (const SDamageDigit& digit : plan.digits) {
        effects->SetEffectTextures(id, {digit.texture});
        D3DXVECTOR3 shifted = inView, place;
        shifted.x -= digit.offset;
        D3DXVec3TransformCoord(&place, &shifted, &inverseView);
        effects->CreateEffect(id, place, turn);
    }
    // "ProcessDamage무한루프 가능성"
    if (plan.truncated) TraceError("ProcessDamage\xB9\xAB\xC7\xD1\xB7\xE7\xC7\xC1 \xB0\xA1\xB4\xC9\xBC\xBA");
}
