// The character instance's side of the character manager's frame: update, transform, deform,
// render (with its direction line and debug shapes), the fade-out of a deleted character, the
// drawing order, picking and the distance helpers.
#include <cmath>
#include <cstdio>
#include <tuple>

#include "client/character/ActorInstanceBackground.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonTextTail.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/GrannyLODController.h"
#include "engine/script/AbstractApplication.h"
#include "engine/script/AbstractPlayer.h"
#include "world/map/MapManager.h"

namespace {

// Only characters this near the main instance cast a shadow.
constexpr float kShadowDistance = 2500.0f;
// A fading character loses this much alpha a second: gone in two thirds of a second.
constexpr float kFadeOutPerSecond = 1.5f;
// The frame's movement counts as moving beyond this length in the ground plane.
constexpr float kMovingLength = 1.0f;

float GroundDistance(float ax, float ay, float bx, float by) {
    const float dx = ax - bx, dy = ay - by;
    // This ignores height, like the combat file's GroundDistance.
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void CInstanceBase::Update() {
    ++ms_updateCount;
    // The order matters: state and physics first, then rotation and combo, then the motion
    // movement that the moving branch below reads.
    StateProcess();
    m_actor.UpdatePushPhysics();
    m_actor.UpdateRotation();
    m_actor.ProcessComboAttack();
    m_actor.AccumulateMotionMovement();

    if (m_actor.IsMoving()) {
        m_lastMoveTime = GetFrameMilliseconds();
        D3DXVECTOR3 position = m_actor.GetPixelPositionRef();
        // While moving, the height is snapped to the ground, and the colour is tinted from the
        // shadow map at the new x and y.
        position.z = __GetBackgroundHeight(position.x, position.y);
        m_actor.SetPixelPosition(position);
        if (CMapManager* map = CActorInstanceBackground::GetMapManager())
            m_actor.SetMaterialColor(map->GetShadowMapColor(position.x, position.y));
    }

    m_actor.UpdateAdvancingPointInstance();
    MovementProcess();
    m_actor.UpdateMotion(IsPC());
    // The mount's motion is updated only while it is ridden.
    if (IsMountingHorse() && m_mount.actor) m_mount.actor->UpdateMotionLoop(false);
    // At most one queued damage number is drawn per update.
    ProcessDamage();
}

void CInstanceBase::Transform() {
    if (!m_actor.IsResistingMovement() && (IsWalking() || IsUsingSkill137())) {
        const D3DXVECTOR3& movement = m_actor.GetMovementVectorRef();
        // Only the ground-plane length counts. A movement of (0.6, 0.6) is about 0.85 long, so the
        // actor counts as waiting.
        const float length = std::sqrt(movement.x * movement.x + movement.y * movement.y);
        if (length > kMovingLength)
            m_actor.__OnMoving();
        else
            m_actor.__OnWaiting();
    }
    m_actor.Transform();
}

void CInstanceBase::Deform() {
    if (!IsShowing()) return;
    // Hidden characters are neither deformed nor counted.
    ++ms_deformCount;
    m_actor.Deform();
    if (IsMountingHorse() && m_mount.actor) m_mount.actor->Deform();
}

void CInstanceBase::Render() {
    if (!IsShowing()) return;
    ++ms_renderCount;
    // The mount is drawn before its rider.
    if (IsMountingHorse() && m_mount.actor) m_mount.actor->Render();
    m_actor.Render();
    __RenderDirectionLine();
}

void CInstanceBase::__RenderDirectionLine() {
    if (!CActorInstance::IsShowDirectionLine()) return;
    const D3DXVECTOR3& destination = m_actor.GetDestinationPixelPositionRef();
    // A destination x of 0 is taken to mean there is no destination.
    if (destination.x == 0.0f) return;
    D3DXVECTOR3 position;
    m_actor.GetPosition(&position);

    CStateManager& states = CStateManager::Instance();
    // The line is drawn in blue over everything, with depth, fog and lighting off.
    states.SaveRenderState(D3DRS_ZENABLE, FALSE);
    states.SetRenderState(D3DRS_FOGENABLE, FALSE);
    states.SetRenderState(D3DRS_LIGHTING, FALSE);
    states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    CScreen::SetDiffuseColor(0.0f, 0.0f, 1.0f, 1.0f);
    // The destination's pixel y is negated to world space. The line stays at the character's own
    // height.
    CScreen::RenderLine3d(position.x, position.y, position.z, destination.x, -destination.y, position.z);
    states.RestoreRenderState(D3DRS_ZENABLE);
    // Fog and lighting are set back to on rather than restored to what they were before.
    states.SetRenderState(D3DRS_FOGENABLE, TRUE);
    states.SetRenderState(D3DRS_LIGHTING, TRUE);
}

void CInstanceBase::RenderTrace() {
    if (IsShowing()) m_actor.RenderTrace();
}

void CInstanceBase::RenderToShadowMap() {
    if (IsDoor() || IsBuilding() || !IsShowing()) return;
    CInstanceBase* main = GetMainInstancePtr();
    // Without a main instance, nothing casts a shadow.
    if (!main || main->GetDistance(*this) >= kShadowDistance) return;
    m_actor.RenderToShadowMap();
}

void CInstanceBase::RenderCollision() { m_actor.RenderCollisionData(); }

// m_alwaysRender shows the character even while hidden or invisible.
bool CInstanceBase::IsShowing() const { return m_alwaysRender || (m_actor.IsShow() && !IsInvisibility()); }

bool CInstanceBase::IntersectBody() {
    float u = 0.0f, v = 0.0f, distance = 0.0f;
    return m_actor.Intersect(&u, &v, &distance);
}

void CInstanceBase::GetBoundBoxOnlyXY(float* minX, float* minY, float* maxX, float* maxY) {
    D3DXVECTOR3 min(0.0f, 0.0f, 0.0f), max(0.0f, 0.0f, 0.0f);
    // All four out pointers must be valid; none is checked.
    m_actor.GetBoundingBox(&min, &max);
    *minX = min.x;
    *minY = min.y;
    *maxX = max.x;
    *maxY = max.y;
}

// ---------------------------------------------------------------------------------------------
// Fading out

void CInstanceBase::DeleteBlendOut() {
    m_actor.SetBlendRenderMode();
    m_actor.SetAlphaValue(1.0f);
    DetachTextTail();
    // The VID is let go now, not when the fade ends: a line said while the label was detached
    // (invisible) goes with it, or it would follow whoever takes the VID next.
    if (CPythonTextTail* tails = CPythonTextTail::InstancePtr()) tails->DeleteChatTextTail(GetVirtualID());
    // The player lets go of the VID if it is its own character's.
    if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) player->NotifyCharacterDestroy(GetVirtualID());
}

bool CInstanceBase::UpdateDeleting() {
    Update();
    Transform();
    IAbstractApplication* application = IAbstractApplication::InstancePtr();
    const float elapsed = application ? application->GetGlobalElapsedTime() : 0.0f;
    // Example: alpha 1 with 0.1 s elapsed becomes 0.85. Without an application, elapsed is 0 and
    // the alpha never falls.
    const float alpha = m_actor.GetAlphaValue() - kFadeOutPerSecond * elapsed;
    m_actor.SetAlphaValue(alpha);
    // The result turns false once the alpha drops below 0, which marks the fade as finished.
    return alpha >= 0.0f;
}

void CInstanceBase::SetBlendRenderModeAlpha(float alpha) {
    m_actor.SetBlendRenderMode();
    m_actor.SetAlphaValue(alpha);
}

// ---------------------------------------------------------------------------------------------
// Drawing order

uint8_t CInstanceBase::GetLODIndex() const {
    const CGrannyLODController* controller = m_actor.GetLODControllerPointer(0);
    // The level of the first LOD controller is used, or 0 if there is none.
    return controller ? controller->GetLODLevel() : 0;
}

bool CInstanceBase::LessRenderOrder(CInstanceBase& other) {
    const auto keys = [](CInstanceBase& instance) {
        const uint32_t translucent = instance.GetAlpha() < 1.0f ? 1 : 0;
        return std::tuple(translucent, instance.GetRace(), instance.GetShape(), instance.GetLODIndex(),
                          instance.GetPartItemID(PART_WEAPON));
    };
    // The keys are compared in order: opaque instances sort before translucent ones, then by race,
    // shape, LOD and weapon, which keeps alike models together.
    return keys(*this) < keys(other);
}

// ---------------------------------------------------------------------------------------------
// Distances

float CInstanceBase::GetDistance(CInstanceBase& other) {
    D3DXVECTOR3 own, others;
    m_actor.GetPosition(&own);
    other.m_actor.GetPosition(&others);
    // This uses the actors' world positions, whereas the two functions below use pixel positions.
    return GroundDistance(own.x, own.y, others.x, others.y);
}

float CInstanceBase::GetDistanceToWorldPosition(const D3DXVECTOR3& position) const {
    D3DXVECTOR3 own;
    m_actor.GetPosition(&own);
    return GroundDistance(own.x, own.y, position.x, position.y);
}

float CInstanceBase::GetDistanceToPixelPosition(const D3DXVECTOR3& position) {
    const D3DXVECTOR3 own = GetPixelPosition();
    return GroundDistance(own.x, own.y, position.x, position.y);
}

float CInstanceBase::GetSquaredPixelDistance(const D3DXVECTOR3& position) {
    const D3DXVECTOR3 own = GetPixelPosition();
    const D3DXVECTOR3 d = own - position;
    // This includes height and skips the square root, so it suits comparisons but not ranges given
    // as plain lengths.
    return D3DXVec3LengthSq(&d);
}

// ---------------------------------------------------------------------------------------------
// Counters

void CInstanceBase::ResetPerformanceCounter() {
    // The counters are static and shared by all instances until reset.
    ms_updateCount = 0;
    ms_renderCount = 0;
    ms_deformCount = 0;
}

void CInstanceBase::GetInfo(std::string* text) {
    char line[96];
    // Output longer than 95 characters is cut off by snprintf.
    std::snprintf(line, sizeof line, "Update %u, Render %u, Deform %u", ms_updateCount, ms_renderCount, ms_deformCount);
    text->append(line);
}
