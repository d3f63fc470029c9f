// The outdoor map's main pass (objects, trees, terrain, blended objects), the quadtree walk that
// lists the visible patches, and the settings the terrain renderers read.
#include <algorithm>
#include <cmath>

#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/StateManager.h"
#include "world/map/Area.h"
#include "world/map/EnvironmentData.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"
#include "world/map/SpeedTreeForestDirectX8.h"
#include "world/map/Terrain.h"

namespace {

// The light that casts the character shadow stands this far from the camera target.
const D3DXVECTOR3 kCharacterShadowEyeOffset(-2165.0f, -1250.0f, 4330.0f);
// Side, in world units, of the square the character shadow texture covers around the camera
// target.
constexpr float kCharacterShadowSide = 2550.0f;
// Cell size used only for the near and far patch distances below.
constexpr float kCellSize = 200.0f;

const CCamera* CurrentCamera() {
    const CCameraManager* cameras = CCameraManager::InstancePtr();
    return cameras ? cameras->GetCurrentCamera() : nullptr;
}

// Farthest from the eye first.
void SortFarToNear(std::vector<CGraphicObjectInstance*>& objects, const D3DXVECTOR3& eye) {
    std::vector<std::pair<float, CGraphicObjectInstance*>> keyed;
    keyed.reserve(objects.size());
    for (CGraphicObjectInstance* object : objects) {
        const D3DXVECTOR3 d = object->GetPosition() - eye;
        keyed.emplace_back(D3DXVec3LengthSq(&d), object);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) objects[i] = keyed[i].second;
}

}  // namespace

// The splat scale takes x by 1/kSectorSize and y by -1/kSectorSize, flipping y, and zeroes z; the
// shadow matrix starts as a copy. The character shadow scale adds 0.5 to u and v, so a point 1275
// units right of the centre maps to u = 0.5 + 1275/2550 = 1.0.
void CMapOutdoor::InitializeRenderMatrices() {
    D3DXMatrixIdentity(&m_sectorMatrix);
    D3DXMatrixIdentity(&m_inverseViewMatrix);
    D3DXMatrixScaling(&m_splatAlphaMatrix, 1.0f / kSectorSize, -1.0f / kSectorSize, 0.0f);
    m_shadowMatrix = m_splatAlphaMatrix;
    D3DXMatrixIdentity(&m_characterShadowView);
    D3DXMatrixScaling(&m_characterShadowScale, 1.0f / kCharacterShadowSide, -1.0f / kCharacterShadowSide, 1.0f);
    m_characterShadowScale._41 = 0.5f;
    m_characterShadowScale._42 = 0.5f;
    D3DXMatrixIdentity(&m_characterShadowTextureMatrix);
    // A zero or negative screen size is treated as 1, so the scale never divides by zero.
    const float width = CGraphicBase::ScreenWidth > 0 ? static_cast<float>(CGraphicBase::ScreenWidth) : 1.0f;
    const float height = CGraphicBase::ScreenHeight > 0 ? static_cast<float>(CGraphicBase::ScreenHeight) : 1.0f;
    // x / width + 0.5 on u. With a width of 800, x = 400 gives 1.0.
    D3DXMatrixScaling(&m_pcBlockerMatrix, 1.0f / width, -1.0f / height, 1.0f);
    m_pcBlockerMatrix._41 = 0.5f;
    m_pcBlockerMatrix._42 = 0.5f;
}

// Writes only the translation row. The rest of the matrix keeps what InitializeRenderMatrices set.
void CMapOutdoor::SetSectorTranslation(float x, float y, float z) {
    m_sectorMatrix._41 = x;
    m_sectorMatrix._42 = y;
    m_sectorMatrix._43 = z;
}

// part is a bit mask, so one call can set or clear several parts at once.
void CMapOutdoor::SetVisiblePart(int32_t part, bool on) {
    const uint32_t bits = static_cast<uint32_t>(part);
    if (on)
        m_visiblePartMask |= bits;
    else
        m_visiblePartMask &= ~bits;
}

// True when any bit of part is set.
bool CMapOutdoor::IsVisiblePart(int32_t part) const { return (m_visiblePartMask & static_cast<uint32_t>(part)) != 0; }

void CMapOutdoor::GetRenderedObjectCounts(uint32_t* first, uint32_t* second) const {
    if (first) *first = m_renderedObjectCounts[0];
    if (second) *second = m_renderedObjectCounts[1];
}

// A view radius of 32 gives 32 * 200 * 0.75 = 4800 here and 3200 for the near distance.
float CMapOutdoor::GetFarPatchDistance() const { return static_cast<float>(m_viewRadius) * kCellSize * 0.75f; }

float CMapOutdoor::GetNearPatchDistance() const { return static_cast<float>(m_viewRadius) * kCellSize * 0.5f; }

// Level 0 is counted as connected triangles, indexCount - 2 (10 indices give 8); other levels as
// separate triangles, indexCount / 3 (12 give 4). With no buffer for the level, returns false,
// binds nothing and leaves the outputs unset.
bool CMapOutdoor::SelectIndexBuffer(uint8_t level, uint32_t* primitiveCount, D3DPRIMITIVETYPE* primitiveType) {
    CGraphicIndexBuffer* buffer = m_indexBuffers.GetIndexBuffer(level);
    if (!buffer) return false;
    const uint32_t indexCount = m_indexBuffers.GetIndexCount(level);
    if (primitiveCount) {
        if (level == 0)
            *primitiveCount = indexCount >= 2 ? indexCount - 2 : 0;
        else
            *primitiveCount = indexCount / 3;
    }
    if (primitiveType) *primitiveType = CTerrainIndexBuffers::GetPrimitiveType(level);
    if (CStateManager* states = CStateManager::InstancePtr()) states->SetIndices(buffer->GetD3DIndexBuffer(), 0);
    return true;
}

// An out-of-range index, an unused proxy or an empty terrain slot draws nothing. Otherwise the
// patch is drawn as a white wireframe via the texture factor, with fog off and both textures
// unbound. The saved states are restored in reverse order.
void CMapOutdoor::RenderPatchWireframe(int32_t proxyIndex, uint32_t primitiveCount, D3DPRIMITIVETYPE primitiveType) {
    if (proxyIndex < 0 || static_cast<size_t>(proxyIndex) >= m_patchProxies.size()) return;
    const CTerrainPatchProxy& proxy = m_patchProxies[static_cast<size_t>(proxyIndex)];
    if (!proxy.isUsed() || proxy.GetTerrainNum() >= kWindowSlotCount || !m_terrainSlots[proxy.GetTerrainNum()]) return;
    CGraphicVertexBuffer* vertices = proxy.GetTerrainVertexBuffer();
    CStateManager* states = CStateManager::InstancePtr();
    if (!vertices || !states) return;
    states->SaveRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    states->SaveRenderState(D3DRS_FOGENABLE, FALSE);
    states->SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states->SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    states->SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    states->SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    states->SaveRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    states->SetTexture(0, nullptr);
    states->SetTexture(1, nullptr);
    states->SetStreamSource(0, vertices->GetD3DVertexBuffer(), vertices->GetVertexStride());
    states->DrawIndexedPrimitive(primitiveType, 0, kPatchVertexCount, 0, primitiveCount);
    states->RestoreRenderState(D3DRS_TEXTUREFACTOR);
    states->RestoreTextureStageState(1, D3DTSS_COLOROP);
    states->RestoreTextureStageState(0, D3DTSS_ALPHAOP);
    states->RestoreTextureStageState(0, D3DTSS_COLORARG1);
    states->RestoreTextureStageState(0, D3DTSS_COLOROP);
    states->RestoreRenderState(D3DRS_FOGENABLE);
    states->RestoreRenderState(D3DRS_FILLMODE);
}

// --- Main pass ---------------------------------------------------------------------------------

void CMapOutdoor::OnRender() {
    // The shadow matrices are updated first because RenderObjects uses them for the shadow
    // receivers. Terrain is skipped on dungeon maps.
    UpdateCharacterShadowMatrices();
    SetBlendOperation();
    RenderObjects();
    RenderTrees();
    if (!m_isDungeon) RenderTerrain();
    RenderBlendedObjects();
}

// The shadow view looks from target + offset at the target with z up. The texture matrix is
// inverse view × shadow view × scale, so a camera-space position goes back to world space, into
// the light's view, then into the 0..1 square. With no camera, every matrix keeps its last value.
void CMapOutdoor::UpdateCharacterShadowMatrices() {
    const CCamera* camera = CurrentCamera();
    if (!camera) return;
    m_inverseViewMatrix = camera->GetInverseViewMatrix();
    const D3DXVECTOR3& target = camera->GetTarget();
    const D3DXVECTOR3 eye = target + kCharacterShadowEyeOffset;
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    D3DXMatrixLookAtRH(&m_characterShadowView, &eye, &target, &up);
    D3DXMATRIX viewed;
    D3DXMatrixMultiply(&viewed, &m_inverseViewMatrix, &m_characterShadowView);
    D3DXMatrixMultiply(&m_characterShadowTextureMatrix, &viewed, &m_characterShadowScale);
}

void CMapOutdoor::RenderObjects() {
    if (!IsVisiblePart(PART_OBJECT)) return;
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;
    m_renderedObjectCounts[0] = m_renderedObjectCounts[1] = 0;
    for (CArea* area : m_areaSlots)
        if (area) area->RenderDungeon();

    for (CGraphicObjectInstance* blocker : m_pcBlockers) blocker->Hide();
    const bool shadows = m_drawShadow && m_drawCharacterShadow;
    // The same flag decides whether receivers are shadowed and hidden here and shown again at the
    // end of the pass.
    if (shadows) RenderShadowReceivers();

    states->SaveRenderState(D3DRS_ZWRITEENABLE, TRUE);
    std::vector<CGraphicObjectInstance*> objects;
    for (CArea* area : m_areaSlots)
        if (area) area->CollectRenderObject(objects);
    // With no camera, objects draw in collection order.
    if (const CCamera* camera = CurrentCamera()) SortFarToNear(objects, camera->GetEye());
    for (CGraphicObjectInstance* object : objects) object->Render();
    states->RestoreRenderState(D3DRS_ZWRITEENABLE);

    if (shadows)
        for (CGraphicObjectInstance* receiver : m_shadowReceivers) receiver->Show();
}

void CMapOutdoor::RenderShadowReceivers() {
    CStateManager& states = CStateManager::Instance();
    const SEnvironmentData* environment = GetEnvironmentData();
    // The fog colour is white while receivers draw and is set back to the environment's fog
    // afterwards. With no environment, the fog colour is touched neither time.
    if (environment) states.SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    states.SaveTransform(D3DTS_TEXTURE1, &m_characterShadowTextureMatrix);
    // Stage 1 takes texture coordinates from the camera-space position through the texture matrix,
    // using two components. Border addressing with a white border leaves points outside the shadow
    // square modulated by white, so unchanged.
    states.SaveTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    states.SaveTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    states.SaveTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
    states.SaveTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
    states.SaveTextureStageState(1, D3DTSS_BORDERCOLOR, 0xFFFFFFFF);
    states.SaveTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SaveTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    states.SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SetTexture(1, GetCharacterShadowTexture());
    for (CGraphicObjectInstance* receiver : m_shadowReceivers) {
        receiver->RenderShadow();
        receiver->Hide();
    }
    // The shadow texture is unbound before the stage states are restored in reverse order.
    states.SetTexture(1, nullptr);
    states.RestoreTextureStageState(1, D3DTSS_COLOROP);
    states.RestoreTextureStageState(1, D3DTSS_COLORARG2);
    states.RestoreTextureStageState(1, D3DTSS_COLORARG1);
    states.RestoreTextureStageState(1, D3DTSS_BORDERCOLOR);
    states.RestoreTextureStageState(1, D3DTSS_ADDRESSV);
    states.RestoreTextureStageState(1, D3DTSS_ADDRESSU);
    states.RestoreTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS);
    states.RestoreTextureStageState(1, D3DTSS_TEXCOORDINDEX);
    states.RestoreTransform(D3DTS_TEXTURE1);
    if (environment) states.SetRenderState(D3DRS_FOGCOLOR, CMapManager::PackFogColor(environment->fogColor));
}

void CMapOutdoor::RenderTrees() {
    if (!IsVisiblePart(PART_TREE)) return;
    if (CSpeedTreeForestDirectX8* forest = CSpeedTreeForestDirectX8::InstancePtr())
        forest->Render(CSpeedTreeForestDirectX8::kRenderAll);
}

// Drawn last, sorted far to near so each alpha blend (source × alpha + destination × (1 − alpha))
// lands over what lies behind it. Nothing is set when no object was collected.
void CMapOutdoor::RenderBlendedObjects() {
    if (!IsVisiblePart(PART_OBJECT)) return;
    std::vector<CGraphicObjectInstance*> objects;
    for (CArea* area : m_areaSlots)
        if (area) area->CollectBlendRenderObject(objects);
    CStateManager* states = CStateManager::InstancePtr();
    if (objects.empty() || !states) return;
    if (const CCamera* camera = CurrentCamera()) SortFarToNear(objects, camera->GetEye());

    states->SaveRenderState(D3DRS_ZWRITEENABLE, TRUE);
    states->SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    states->SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states->SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    states->SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Stage 0 takes colour and alpha from the texture alone, and stage 1 passes the result
    // through.
    states->SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states->SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states->SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states->SaveTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    states->SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states->SaveTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    for (CGraphicObjectInstance* object : objects) object->BlendRender();
    states->RestoreTextureStageState(1, D3DTSS_ALPHAOP);
    states->RestoreTextureStageState(1, D3DTSS_COLOROP);
    states->RestoreTextureStageState(1, D3DTSS_COLORARG1);
    states->RestoreTextureStageState(0, D3DTSS_ALPHAOP);
    states->RestoreTextureStageState(0, D3DTSS_ALPHAARG1);
    states->RestoreTextureStageState(0, D3DTSS_COLOROP);
    states->RestoreTextureStageState(0, D3DTSS_COLORARG1);
    states->RestoreRenderState(D3DRS_DESTBLEND);
    states->RestoreRenderState(D3DRS_SRCBLEND);
    states->RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    states->RestoreRenderState(D3DRS_ZWRITEENABLE);
}

// --- Terrain pass ------------------------------------------------------------------------------

bool CMapOutdoor::BuildFrustum() {
    const CCamera* camera = CurrentCamera();
    if (!camera) return false;
    D3DXMATRIX viewProjection;
    // Each plane below combines columns of the view × projection matrix. Normalising them makes
    // D3DXPlaneDotCoord return distances in world units, with positive values inside.
    D3DXMatrixMultiply(&viewProjection, &camera->GetViewMatrix(), &CGraphicBase::ProjectionMatrix);
    const D3DXMATRIX& m = viewProjection;
    // Near, far, left, right, bottom, top, with z in 0..1 as the device clips.
    const D3DXPLANE planes[6] = {
        {m._13, m._23, m._33, m._43},
        {m._14 - m._13, m._24 - m._23, m._34 - m._33, m._44 - m._43},
        {m._14 + m._11, m._24 + m._21, m._34 + m._31, m._44 + m._41},
        {m._14 - m._11, m._24 - m._21, m._34 - m._31, m._44 - m._41},
        {m._14 + m._12, m._24 + m._22, m._34 + m._32, m._44 + m._42},
        {m._14 - m._12, m._24 - m._22, m._34 - m._32, m._44 - m._42},
    };
    for (int i = 0; i < 6; ++i) D3DXPlaneNormalize(&m_frustumPlanes[i], &planes[i]);
    const D3DXVECTOR3& eye = camera->GetEye();
    // The eye is stored negated. CollectVisiblePatches undoes x and reads y as the eye's map y.
    m_negatedEye = D3DXVECTOR2(-eye.x, -eye.y);
    return true;
}

// A node whose sphere lies at or beyond -radius on any plane is dropped with its whole subtree.
// One within radius of a plane straddles it, so its children are tested again. Once a node is
// wholly inside, inside = true passes down and the tests are skipped. Centres are kept with map y,
// so y is negated for the test.
void CMapOutdoor::CollectVisibleLeaves(const CTerrainQuadtreeNode* node, bool inside,
                                       std::vector<const CTerrainQuadtreeNode*>* leaves) const {
    if (!node) return;
    if (!inside) {
        const D3DXVECTOR3 centre(node->center.x, -node->center.y, node->center.z);
        bool allInside = true;
        for (const D3DXPLANE& plane : m_frustumPlanes) {
            const float distance = D3DXPlaneDotCoord(&plane, &centre);
            if (distance <= -node->radius) return;
            if (distance <= node->radius) allInside = false;
        }
        inside = allInside;
    }
    if (node->IsLeaf()) {
        leaves->push_back(node);
        return;
    }
    for (const auto& child : node->children) CollectVisibleLeaves(child.get(), inside, leaves);
}

// Leaves with a PatchNum outside the proxy grid, or with an unused proxy, are skipped. Distance is
// the larger axis gap: with the eye at (1000, 500) and a centre at (1300, 900) it is max(300, 400)
// = 400. The sort puts the nearest first, ties broken by patch number.
void CMapOutdoor::CollectVisiblePatches() {
    m_visiblePatches.clear();
    std::vector<const CTerrainQuadtreeNode*> leaves;
    CollectVisibleLeaves(m_quadTreeRoot.get(), false, &leaves);
    const float eyeX = -m_negatedEye.x;
    const float eyeMapY = m_negatedEye.y;
    for (const CTerrainQuadtreeNode* leaf : leaves) {
        if (leaf->PatchNum < 0 || static_cast<size_t>(leaf->PatchNum) >= m_patchProxies.size()) continue;
        CTerrainPatchProxy& proxy = m_patchProxies[static_cast<size_t>(leaf->PatchNum)];
        if (!proxy.isUsed()) continue;
        proxy.SetCenterPosition(leaf->center);
        const float distance = std::max(std::fabs(leaf->center.x - eyeX), std::fabs(leaf->center.y - eyeMapY));
        m_visiblePatches.emplace_back(distance, leaf->PatchNum);
    }
    std::sort(m_visiblePatches.begin(), m_visiblePatches.end());
}

// Stops when terrain is switched off or there are no proxies. It also stops when there is no
// camera, because BuildFrustum fails. The patch list is rebuilt before either drawing path runs.
void CMapOutdoor::RenderTerrain() {
    if (!IsVisiblePart(PART_TERRAIN) || !m_terrainVisible || m_patchProxies.empty()) return;
    if (!BuildFrustum()) return;
    CollectVisiblePatches();
    if (CTerrainPatch::IsSoftwareTiling())
        DrawTerrainSoftware();
    else
        DrawTerrainHardware();
}
