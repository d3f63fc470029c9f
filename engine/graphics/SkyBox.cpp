/*
 * Builds and draws the sky box. The side, top and bottom faces are quads of a unit cube: in
 * gradient mode each side is a stack of colour bands, in texture mode each side is one textured
 * quad, and a flat quad serves as the cloud layer. Refresh clears and rebuilds all this geometry
 * from the render mode and the gradient levels, so colours are set with SetSkyColor and
 * SetCloudColor after it and then started with StartTransition. Update moves the world matrices
 * onto the camera eye and steps the corner colours until every one has arrived. Render draws the
 * faces with depth writes off, and RenderCloud draws the cloud with blending, its own projection
 * and a texture matrix whose scroll advances on each call.
 */
#include "engine/graphics/SkyBox.h"

#include <algorithm>

#include "engine/base/Timer.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/StateSaver.h"
#include "platform/os/Clock.h"

namespace {

// Names of the faces in enum order, front to bottom; the constructor copies them into the faces.
const char* const kFaceNames[CSkyBox::FACE_COUNT] = {"front", "back", "left", "right", "top", "bottom"};

// A side face runs along the ground from its first corner to its second (x, y). The corners are
// ordered so that every face, seen from inside the box, is wound counter-clockwise on screen.
struct SSideEdge {
    float x0, y0, x1, y1;
};
// With z up, front lies at y = -1, back at y = 1, left at x = -1 and right at x = 1.
const SSideEdge kGradientEdges[4] = {
    {1, -1, -1, -1},  // front
    {-1, 1, 1, 1},    // back
    {-1, -1, -1, 1},  // left
    {1, 1, 1, -1},    // right
};
// The textured faces put left at x = 1 and right at x = -1.
const SSideEdge kTexturedEdges[4] = {
    {1, -1, -1, -1},  // front
    {-1, 1, 1, 1},    // back
    {1, 1, 1, -1},    // left
    {-1, -1, -1, 1},  // right
};
// Texture coordinates of corners 0 to 3.
const float kCornerU[4] = {0, 0, 1, 1};
// Corners 0 and 2 take v = 1 and corners 1 and 3 take v = 0, so with SideQuad the top of the
// texture lies at the top of a face; u runs from 0 at the first edge point to 1 at the second.
const float kCornerV[4] = {1, 0, 1, 0};

// Corners 0 and 1 at (x0, y0) from z bottom to top, corners 2 and 3 at (x1, y1).
CSkyObjectQuad SideQuad(const SSideEdge& edge, float bottom, float top) {
    CSkyObjectQuad quad;
    quad.SetCorner(0, D3DXVECTOR3(edge.x0, edge.y0, bottom), kCornerU[0], kCornerV[0]);
    quad.SetCorner(1, D3DXVECTOR3(edge.x0, edge.y0, top), kCornerU[1], kCornerV[1]);
    quad.SetCorner(2, D3DXVECTOR3(edge.x1, edge.y1, bottom), kCornerU[2], kCornerV[2]);
    quad.SetCorner(3, D3DXVECTOR3(edge.x1, edge.y1, top), kCornerU[3], kCornerV[3]);
    return quad;
}

// A horizontal quad at height z with its corners given in order 0 to 3.
CSkyObjectQuad FlatQuad(const float (&corners)[4][2], float z) {
    CSkyObjectQuad quad;
    for (uint32_t c = 0; c < 4; ++c)
        quad.SetCorner(c, D3DXVECTOR3(corners[c][0], corners[c][1], z), kCornerU[c], kCornerV[c]);
    return quad;
}

// All four corners get the same transition, so the quad fades as one flat colour.
void SetQuadColor(CSkyObjectQuad& quad, const D3DXCOLOR& from, const D3DXCOLOR& to, uint32_t duration) {
    for (uint32_t c = 0; c < CSkyObjectQuad::kCornerCount; ++c) quad.SetTransition(c, from, to, duration);
}

}  // namespace

CSkyBox::CSkyBox() {
    for (int i = 0; i < FACE_COUNT; ++i) m_faces[i].name = kFaceNames[i];
}

// The base destructor runs its Destroy a second time; that does nothing because the first call
// leaves the texture map empty.
CSkyBox::~CSkyBox() { CSkyBox::Destroy(); }

// Only the cached textures go; the quads stay in the faces.
void CSkyBox::Destroy() { CSkyObject::Destroy(); }

// ---------------------------------------------------------------------------------------------
// Configuration

void CSkyBox::SetSkyBoxScale(const D3DXVECTOR3& scale) {
    m_skyBoxScale = scale;
    // A scaling matrix has no translation, so the flag makes the next FollowCamera write the eye
    // back into the fourth row even when the camera has not moved.
    D3DXMatrixScaling(&m_skyWorldMatrix, scale.x, scale.y, scale.z);
    m_scaleChanged = true;
}

// The new levels take effect only at the next Refresh.
void CSkyBox::SetGradientLevel(uint8_t upper, uint8_t lower) {
    m_upperGradientLevel = upper;
    m_lowerGradientLevel = lower;
}

void CSkyBox::SetFaceTexture(const char* fileName, uint32_t faceIndex) {
    if (faceIndex >= FACE_COUNT || !fileName) return;
    // Every face takes its name, also when another face already uses the same file; the
    // cache shares one image between them.
    m_faces[faceIndex].textureName = fileName;
    GenerateTexture(fileName);
}

void CSkyBox::SetCloudTexture(const char* fileName) {
    if (!fileName) return;
    m_cloudFace.textureName = fileName;
    GenerateTexture(fileName);
}

void CSkyBox::SetCloudScale(const D3DXVECTOR2& scale) {
    m_cloudScale = scale;
    // z is not scaled, so the flat cloud quad at z = 0 stays flat.
    D3DXMatrixScaling(&m_cloudWorldMatrix, scale.x, scale.y, 1.0f);
}

// FollowCamera places the cloud this far above the eye.
void CSkyBox::SetCloudHeight(float height) { m_cloudHeight = height; }

void CSkyBox::SetCloudTextureScale(const D3DXVECTOR2& scale) {
    m_cloudTextureScale = scale;
    // Only the diagonal is written, so the scroll offsets that RenderCloud keeps in the third row
    // survive a change of scale.
    m_cloudTextureMatrix._11 = scale.x;
    m_cloudTextureMatrix._22 = scale.y;
}

void CSkyBox::SetCloudScrollSpeed(const D3DXVECTOR2& speed) { m_cloudScrollSpeed = speed; }

// ---------------------------------------------------------------------------------------------
// Geometry

void CSkyBox::ClearGeometry() {
    // The texture cache and the face names stay; only the quads go.
    for (SSkyObjectFace& face : m_faces) face.quads.clear();
    m_cloudFace.quads.clear();
}

void CSkyBox::Refresh() {
    ClearGeometry();
    if (m_renderMode == RENDER_MODE_TEXTURE) {
        BuildTexturedFaces();
    } else {
        // With no bands at all in gradient mode nothing is built, not even the top, bottom or
        // cloud, so neither Render nor RenderCloud has a quad to draw.
        if (m_upperGradientLevel == 0 && m_lowerGradientLevel == 0) return;
        BuildGradientFaces();
    }
    BuildTopAndBottom();
    BuildCloud();
}

void CSkyBox::BuildGradientFaces() {
    // A level of zero never becomes a divisor, because its loop then does not run.
    const float upper = m_upperGradientLevel;
    const float lower = m_lowerGradientLevel;
    for (int side = 0; side < 4; ++side) {
        std::vector<CSkyObjectQuad>& quads = m_faces[side].quads;
        // With upper = 2 and lower = 2 the bands run over z 0.5..1, 0..0.5, -0.5..0 and -1..-0.5,
        // so each side's quads go from the top down.
        for (int j = 0; j < m_upperGradientLevel; ++j)
            quads.push_back(SideQuad(kGradientEdges[side], 1.0f - (j + 1) / upper, 1.0f - j / upper));
        for (int j = 0; j < m_lowerGradientLevel; ++j)
            quads.push_back(SideQuad(kGradientEdges[side], -(j + 1) / lower, -j / lower));
    }
}

void CSkyBox::BuildTexturedFaces() {
    // One quad per side over the full height, so SetSkyColor colours it with entry 0 alone.
    for (int side = 0; side < 4; ++side) m_faces[side].quads.push_back(SideQuad(kTexturedEdges[side], -1.0f, 1.0f));
}

void CSkyBox::BuildTopAndBottom() {
    static const float top[4][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    static const float bottom[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    m_faces[FACE_TOP].quads.push_back(FlatQuad(top, 1.0f));
    m_faces[FACE_BOTTOM].quads.push_back(FlatQuad(bottom, -1.0f));
}

void CSkyBox::BuildCloud() {
    // The cloud quad lies at z = 0 of its own world matrix; FollowCamera lifts it to the cloud
    // height above the eye.
    static const float corners[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    m_cloudFace.quads.push_back(FlatQuad(corners, 0.0f));
}

// ---------------------------------------------------------------------------------------------
// Colours

void CSkyBox::SetSkyColor(const std::vector<SSkyGradientColor>& from, const std::vector<SSkyGradientColor>& to,
                          uint32_t duration) {
    // Only as many bands as both lists have entries get new transitions; any further bands keep
    // the transitions they had, and any surplus entries are unused.
    const size_t entries = std::min(from.size(), to.size());
    for (int side = 0; side < 4; ++side) {
        std::vector<CSkyObjectQuad>& bands = m_faces[side].quads;
        for (size_t i = 0; i < bands.size() && i < entries; ++i) {
            // SideQuad puts corners 0 and 2 at a band's bottom and 1 and 3 at its top, so each
            // band shades from its lower to its upper colour.
            bands[i].SetTransition(0, from[i].lower, to[i].lower, duration);
            bands[i].SetTransition(2, from[i].lower, to[i].lower, duration);
            bands[i].SetTransition(1, from[i].upper, to[i].upper, duration);
            bands[i].SetTransition(3, from[i].upper, to[i].upper, duration);
        }
    }
    // With an empty list the top and bottom are left alone, since front() and back() need an
    // entry.
    if (from.empty() || to.empty()) return;
    for (CSkyObjectQuad& quad : m_faces[FACE_TOP].quads)
        SetQuadColor(quad, from.front().upper, to.front().upper, duration);
    for (CSkyObjectQuad& quad : m_faces[FACE_BOTTOM].quads)
        SetQuadColor(quad, from.back().lower, to.back().lower, duration);
}

void CSkyBox::SetCloudColor(const D3DXCOLOR& from, const D3DXCOLOR& to, uint32_t duration) {
    for (CSkyObjectQuad& quad : m_cloudFace.quads) SetQuadColor(quad, from, to, duration);
}

void CSkyBox::StartTransition() {
    m_transitionRunning = true;
    // Every quad starts from the same tick of the clock that Update steps with, so all corners
    // move in step.
    const uint32_t now = os::GetMilliseconds();
    for (SSkyObjectFace& face : m_faces)
        for (CSkyObjectQuad& quad : face.quads) quad.StartTransition(now);
    for (CSkyObjectQuad& quad : m_cloudFace.quads) quad.StartTransition(now);
}

bool CSkyBox::ForEachQuadStep(uint32_t now) {
    bool finished = true;
    for (SSkyObjectFace& face : m_faces)
        for (CSkyObjectQuad& quad : face.quads) finished = quad.StepTransition(now) && finished;
    for (CSkyObjectQuad& quad : m_cloudFace.quads) finished = quad.StepTransition(now) && finished;
    return finished;
}

// ---------------------------------------------------------------------------------------------
// Per frame

void CSkyBox::Update() {
    FollowCamera();
    // Once every corner has arrived, stepping stops until the next StartTransition.
    if (m_transitionRunning) m_transitionRunning = !ForEachQuadStep(os::GetMilliseconds());
}

void CSkyBox::Render() {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;
    const bool textured = m_renderMode == RENDER_MODE_TEXTURE;

    CStateSaver saved(*states);
    saved.RenderState(D3DRS_ZENABLE, TRUE);
    // Depth is tested but not written, so the sky leaves the depth buffer unchanged for whatever
    // is drawn after it.
    saved.RenderState(D3DRS_ZWRITEENABLE, FALSE);
    saved.RenderState(D3DRS_LIGHTING, FALSE);
    saved.RenderState(D3DRS_FOGENABLE, FALSE);
    saved.RenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    saved.StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    saved.StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Textured faces take the texture colour, gradient faces the diffuse colour that the
    // transitions wrote; alpha is not used.
    saved.StageState(0, D3DTSS_COLOROP, textured ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2);
    saved.StageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    if (textured) {
        // Clamping keeps the edge texels of a face from wrapping in texels from its opposite edge.
        saved.StageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        saved.StageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    saved.StageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    saved.StageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    saved.VertexShader(PDT_VERTEX_FVF);
    saved.Transform(D3DTS_WORLD, &m_skyWorldMatrix);
    states->SetTexture(1, nullptr);

    if (!textured) {
        // Gradient faces are drawn untextured, all six in enum order.
        states->SetTexture(0, nullptr);
        for (const SSkyObjectFace& face : m_faces) RenderQuads(face);
        return;
    }
    for (const SSkyObjectFace& face : m_faces) {
        const CGraphicImageInstance* image = GetTexture(face.textureName);
        // The faces are drawn in order up to the first without an image.
        if (!image) break;
        const CGraphicTexture* texture = image->GetTexturePointer();
        states->SetTexture(0, texture ? texture->GetD3DTexture() : nullptr);
        RenderQuads(face);
    }
}

void CSkyBox::RenderCloud() {
    // No name set, or an image that failed to load, gives no instance; then nothing is drawn and
    // the scroll clock does not move.
    const CGraphicImageInstance* image = GetTexture(m_cloudFace.textureName);
    if (!image) return;
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;

    CStateSaver saved(*states);
    saved.RenderState(D3DRS_ZENABLE, TRUE);
    saved.RenderState(D3DRS_ZWRITEENABLE, FALSE);
    saved.RenderState(D3DRS_LIGHTING, FALSE);
    saved.RenderState(D3DRS_FOGENABLE, FALSE);
    saved.RenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Blending gives cloud + sky × (1 − cloud colour), so a black texel leaves the sky unchanged.
    saved.RenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    saved.RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    // Two texture coordinates pass through the texture matrix set below.
    saved.StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);

    // The layer is drawn with this frame's offsets, then they move on by the time since the
    // last cloud drawing.
    m_cloudTextureMatrix._31 = m_cloudScrollOffset.x;
    m_cloudTextureMatrix._32 = m_cloudScrollOffset.y;
    saved.Transform(D3DTS_TEXTURE0, &m_cloudTextureMatrix);
    const uint32_t now = GetAppMilliseconds();
    // Unsigned subtraction keeps the elapsed time right across a wrap of the counter; the first
    // call counts from construction, where the time was first read.
    const float elapsed = static_cast<float>(now - m_lastUpdateTime);
    m_lastUpdateTime = now;
    auto scroll = [elapsed](float& offset, float speed) {
        // Speeds are per second and elapsed time is in milliseconds: at 0.05 and 20 ms the offset
        // grows by 0.001; at 1 or more it drops back to 0.
        offset += speed * elapsed * 0.001f;
        if (offset >= 1.0f) offset = 0.0f;
    };
    scroll(m_cloudScrollOffset.x, m_cloudScrollSpeed.x);
    scroll(m_cloudScrollOffset.y, m_cloudScrollSpeed.y);

    saved.StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    saved.StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Colour = texture colour + diffuse × (1 − texture alpha); alpha comes from the texture alone.
    saved.StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATEINVALPHA_ADDCOLOR);
    saved.StageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    saved.StageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    saved.StageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    saved.StageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    D3DXMATRIX projection;
    // A fixed right-handed perspective of π/4, aspect 1.33333, near 50 and far 999999 replaces the
    // scene's projection, so the depth range of the layer does not depend on the scene's far
    // plane.
    D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 4.0f, 1.33333f, 50.0f, 999999.0f);
    saved.Transform(D3DTS_PROJECTION, &projection);
    saved.Transform(D3DTS_WORLD, &m_cloudWorldMatrix);
    saved.VertexShader(PDT_VERTEX_FVF);
    const CGraphicTexture* texture = image->GetTexturePointer();
    states->SetTexture(0, texture ? texture->GetD3DTexture() : nullptr);
    states->SetTexture(1, nullptr);
    RenderQuads(m_cloudFace);
}
