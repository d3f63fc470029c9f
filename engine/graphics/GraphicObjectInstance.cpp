/*
 * Keeps the placement, culling, collision, portal and height state that every world object shares,
 * and passes each render pass on to the derived class while the object is shown. The setters only
 * store values. Transform builds the plain and scaled world matrices from the rotation matrix, the
 * scale matrix and the positions, and Update moves the culling node to wherever GetBoundingSphere
 * now reports. Collision shapes come from their pools tagged with the pools' generation, and
 * shapes from an earlier generation are forgotten rather than destroyed. Initialize and Clear both
 * run ResetPlacement, which also unregisters the culling node.
 */
#include "engine/graphics/GraphicObjectInstance.h"

#include "engine/graphics/CullingManager.h"
#include "engine/graphics/SpherePack.h"

CGraphicObjectInstance::CGraphicObjectInstance() {
    D3DXMatrixIdentity(&m_rotationMatrix);
    // Inside the constructor the virtual OnInitialize resolves to this class's version, which
    // clears the portals; derived overrides do not run here.
    Initialize();
}

CGraphicObjectInstance::~CGraphicObjectInstance() {
    // As in the constructor, OnInitialize here is this class's own. Initialize unregisters the
    // culling node before the shapes go back to their pools.
    Initialize();
    DestroyCollisionInstances();
}

void CGraphicObjectInstance::ResetPlacement() {
    // The node is unregistered only while a culling manager exists; the pointer is dropped either
    // way.
    if (m_cullingNode) {
        if (CCullingManager* manager = CCullingManager::InstancePtr()) manager->Unregister(m_cullingNode);
        m_cullingNode = nullptr;
    }
    m_attributeInstance = nullptr;
    m_isShow = true;
    m_position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_scale = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_yaw = m_pitch = m_roll = 0.0f;
    D3DXMatrixIdentity(&m_worldMatrix);
    m_scalePosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXMatrixIdentity(&m_scaleMatrix);
    D3DXMatrixIdentity(&m_scaledWorldMatrix);
}

void CGraphicObjectInstance::Initialize() {
    ResetPlacement();
    D3DXMatrixIdentity(&m_rotationMatrix);
    OnInitialize();
}

void CGraphicObjectInstance::Clear() {
    ResetPlacement();
    // Clear keeps the rotation matrix and skips OnInitialize, so it clears the portals here
    // directly.
    for (uint8_t& portal : m_portals) portal = 0;
    OnClear();
}

void CGraphicObjectInstance::OnInitialize() {
    for (uint8_t& portal : m_portals) portal = 0;
}

void CGraphicObjectInstance::OnClear() {}
void CGraphicObjectInstance::OnUpdate() {}
void CGraphicObjectInstance::OnDeform() {}

bool CGraphicObjectInstance::Render() {
    if (!m_isShow) return false;
    OnRender();
    return true;
}

// A hidden object reports false without asking the derived class.
bool CGraphicObjectInstance::BlendRender() { return m_isShow && OnBlendRender(); }

void CGraphicObjectInstance::RenderToShadowMap() {
    if (m_isShow) OnRenderToShadowMap();
}

bool CGraphicObjectInstance::RenderShadow() { return m_isShow && OnRenderShadow(); }

void CGraphicObjectInstance::RenderPCBlocker() {
    if (m_isShow) OnRenderPCBlocker();
}

void CGraphicObjectInstance::Deform() {
    if (m_isShow) OnDeform();
}

void CGraphicObjectInstance::Update() {
    // There is no show check here, so a hidden object's culling node keeps following it.
    OnUpdate();
    UpdateBoundingSphere();
}

void CGraphicObjectInstance::SetRotation(float yaw, float pitch, float roll) {
    m_yaw = yaw;
    m_pitch = pitch;
    m_roll = roll;
    D3DXMatrixRotationYawPitchRoll(&m_rotationMatrix, D3DXToRadian(yaw), D3DXToRadian(pitch), D3DXToRadian(roll));
}

void CGraphicObjectInstance::SetRotation(float rotation) {
    m_yaw = 0.0f;
    m_pitch = 0.0f;
    m_roll = rotation;
    // Only roll is kept, so GetRotation returns this angle while yaw and pitch read 0.
    D3DXMatrixRotationZ(&m_rotationMatrix, D3DXToRadian(rotation));
}

void CGraphicObjectInstance::SetRotationQuaternion(const D3DXQUATERNION& rotation) {
    D3DXMatrixRotationQuaternion(&m_rotationMatrix, &rotation);
}

void CGraphicObjectInstance::SetScale(float x, float y, float z, bool rebuildMatrix) {
    m_scale = D3DXVECTOR3(x, y, z);
    // Without rebuildMatrix, the next Transform still uses the earlier scaling matrix.
    if (rebuildMatrix) D3DXMatrixScaling(&m_scaleMatrix, x, y, z);
}

void CGraphicObjectInstance::Transform() {
    // D3DX rotation matrices have a zero translation row, so adding the position amounts to
    // setting it.
    m_worldMatrix = m_rotationMatrix;
    m_worldMatrix._41 += m_position.x;
    m_worldMatrix._42 += m_position.y;
    m_worldMatrix._43 += m_position.z;

    // In row-vector order a point is scaled first, then rotated, then moved. A position of (10, 0,
    // 0) with a scale position of (0, 0, 5) gives a translation of (10, 0, 5).
    m_scaledWorldMatrix = m_scaleMatrix * m_rotationMatrix;
    m_scaledWorldMatrix._41 += m_position.x + m_scalePosition.x;
    m_scaledWorldMatrix._42 += m_position.y + m_scalePosition.y;
    m_scaledWorldMatrix._43 += m_position.z + m_scalePosition.z;
}

void CGraphicObjectInstance::RegisterBoundingSphere() {
    CCullingManager* manager = CCullingManager::InstancePtr();
    if (!manager) return;
    // An earlier node is unregistered first, so the tree holds one node for this object.
    if (m_cullingNode) manager->Unregister(m_cullingNode);
    m_cullingNode = manager->Register(this);
}

void CGraphicObjectInstance::UpdateBoundingSphere() {
    if (!m_cullingNode) return;
    D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    GetBoundingSphere(centre, radius);
    // The radius is passed on only when it has changed; otherwise only the centre moves.
    if (radius != m_cullingNode->GetRadius())
        m_cullingNode->NewPosRadius(centre, radius);
    else
        m_cullingNode->NewPos(centre);
}

void CGraphicObjectInstance::SetPortal(uint32_t index, int32_t id) {
    // The id is cut to a byte: 300 is stored as 44, and -1 reads back as 255.
    if (index < kPortalCount) m_portals[index] = static_cast<uint8_t>(id);
}

int32_t CGraphicObjectInstance::GetPortal(uint32_t index) const { return index < kPortalCount ? m_portals[index] : 0; }

void CGraphicObjectInstance::AddCollision(const SCollisionShapeData* data, const D3DXMATRIX& matrix) {
    CBaseCollisionInstance* instance = CBaseCollisionInstance::BuildCollisionInstance(data, matrix);
    if (!instance) return;
    const uint32_t generation = CBaseCollisionInstance::GetSystemGeneration();
    // Shapes of pools destroyed since are gone already.
    if (generation != m_collisionGeneration) m_collisionInstances.clear();
    m_collisionGeneration = generation;
    m_collisionInstances.push_back(instance);
}

void CGraphicObjectInstance::DestroyCollisionInstances() {
    // The shapes are handed back only when they were made in the current generation; either way
    // the list ends empty.
    if (m_collisionGeneration == CBaseCollisionInstance::GetSystemGeneration())
        for (CBaseCollisionInstance* instance : m_collisionInstances) instance->Destroy();
    m_collisionInstances.clear();
}

void CGraphicObjectInstance::UpdateCollisionData(const TCollisionShapeDataVector* data) {
    DestroyCollisionInstances();
    OnUpdateCollisionData(data);
}

CBaseCollisionInstance* CGraphicObjectInstance::GetCollisionInstance(uint32_t index) const {
    return index < m_collisionInstances.size() ? m_collisionInstances[index] : nullptr;
}

bool CGraphicObjectInstance::CollisionDynamicSphere(const SMovingSphere& sphere) const {
    for (const CBaseCollisionInstance* instance : m_collisionInstances)
        if (instance->CollisionDynamicSphere(sphere)) return true;
    return false;
}

bool CGraphicObjectInstance::MovementCollisionDynamicSphere(const SMovingSphere& sphere) const {
    for (const CBaseCollisionInstance* instance : m_collisionInstances)
        if (instance->MovementCollisionDynamicSphere(sphere)) return true;
    return false;
}

D3DXVECTOR3 CGraphicObjectInstance::GetCollisionMovementAdjust(const SMovingSphere& sphere) const {
    for (const CBaseCollisionInstance* instance : m_collisionInstances)
        if (instance->MovementCollisionDynamicSphere(sphere)) return instance->GetCollisionMovementAdjust(sphere);
    return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void CGraphicObjectInstance::UpdateHeightInstance(CAttributeInstance* instance) {
    // The attachment is cleared before the derived class decides, so an object that does not
    // attach height data reads as having none afterwards.
    m_attributeInstance = nullptr;
    OnUpdateHeightInstance(instance);
}

bool CGraphicObjectInstance::GetObjectHeight(float x, float y, float* height) {
    if (!m_attributeInstance) return false;
    return OnGetObjectHeight(x, y, height);
}
