/*
 * Provides what the sky box builds on: per-corner colour transitions, quads of four vertices, a
 * texture cache keyed by file name, and camera following. A quad keeps one transition per corner.
 * SetTransition stores the colours and the duration, StartTransition stamps the start tick, and
 * each StepTransition interpolates and writes the packed colour into that corner's vertex.
 * RenderQuads draws a face's quads as two-triangle strips, and FollowCamera moves the sky and
 * cloud world matrices onto the eye.
 */
#include "engine/graphics/SkyObject.h"

#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/StateManager.h"

// ---------------------------------------------------------------------------------------------
// Colour transitions

void SSkyColorTransition::Start(uint32_t now) {
    startTick = now;
    active = true;
}

bool SSkyColorTransition::Step(uint32_t now) {
    // A zero duration would divide by zero: it arrives at once.
    float f = duration == 0 ? 1.0f : static_cast<float>(now - startTick) / static_cast<float>(duration);
    // The clamp also turns a NaN into 0. With from.r = 0, to.r = 1, duration 1000 and 250 ms gone,
    // f = 0.25 and r = 0.25.
    if (!(f > 0.0f)) f = 0.0f;
    if (f >= 1.0f) {
        // On arrival the channels take the target itself: from + (to - from) can miss it by a
        // rounding step, and the transition would then never end.
        current = CGraphicBase::GetColor(to.r, to.g, to.b, to.a);
        active = false;
        return true;
    }
    const D3DXCOLOR c(from.r + (to.r - from.r) * f, from.g + (to.g - from.g) * f, from.b + (to.b - from.b) * f,
                      from.a + (to.a - from.a) * f);
    current = CGraphicBase::GetColor(c.r, c.g, c.b, c.a);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Quads

void CSkyObjectQuad::SetCorner(uint32_t corner, const D3DXVECTOR3& position, float u, float v) {
    // An out-of-range corner is ignored; the vertex colour is written only by StepTransition.
    if (corner >= kCornerCount) return;
    SPDTVertex& vertex = m_vertices[VertexOf(corner)];
    vertex.position = position;
    vertex.texCoord = D3DXVECTOR2(u, v);
}

void CSkyObjectQuad::SetTransition(uint32_t corner, const D3DXCOLOR& from, const D3DXCOLOR& to, uint32_t duration) {
    if (corner >= kCornerCount) return;
    SSkyColorTransition& transition = m_transitions[corner];
    // The transition is only stored; nothing moves until StartTransition sets the start tick.
    transition.from = from;
    transition.to = to;
    transition.duration = duration;
}

void CSkyObjectQuad::StartTransition(uint32_t now) {
    for (SSkyColorTransition& transition : m_transitions) transition.Start(now);
}

bool CSkyObjectQuad::StepTransition(uint32_t now) {
    bool finished = true;
    for (uint32_t corner = 0; corner < kCornerCount; ++corner) {
        SSkyColorTransition& transition = m_transitions[corner];
        // Every corner is stepped and written even after one is found unfinished, and a finished
        // corner keeps writing its target colour.
        if (!transition.Step(now)) finished = false;
        m_vertices[VertexOf(corner)].diffuse = transition.current;
    }
    return finished;
}

// ---------------------------------------------------------------------------------------------
// The sky object

CSkyObject::CSkyObject() {
    D3DXMatrixIdentity(&m_cloudWorldMatrix);
    D3DXMatrixIdentity(&m_cloudTextureMatrix);
    D3DXMatrixIdentity(&m_skyWorldMatrix);
    m_lastUpdateTime = GetAppMilliseconds();
}

CSkyObject::~CSkyObject() { CSkyObject::Destroy(); }

void CSkyObject::Destroy() {
    // Each cached instance is deleted and the map emptied, so a second call does nothing.
    for (auto& entry : m_textures) CGraphicImageInstance::Delete(entry.second);
    m_textures.clear();
}

CGraphicImageInstance* CSkyObject::GetTexture(const std::string& name) const {
    const auto found = m_textures.find(name);
    return found == m_textures.end() ? nullptr : found->second;
}

void CSkyObject::GenerateTexture(const std::string& name) {
    // A name already looked up, even one that failed, is not tried again.
    if (m_textures.count(name)) return;
    CGraphicImageInstance* instance = nullptr;
    CResourceManager* manager = CResourceManager::InstancePtr();
    CResource* resource = manager ? manager->GetResourcePointer(name.c_str()) : nullptr;
    if (resource && resource->IsType(CGraphicImage::Type())) {
        instance = CGraphicImageInstance::New();
        instance->SetImagePointer(static_cast<CGraphicImage*>(resource));
    } else {
        TraceError("CSkyObject::GenerateTexture: not an image [%s]", name.c_str());
    }
    // A failed name still gets an entry, null, so GetTexture returns null for it and callers skip
    // drawing.
    m_textures[name] = instance;
}

void CSkyObject::RenderQuads(const SSkyObjectFace& face) {
    CStateManager* stateManager = CStateManager::InstancePtr();
    if (!stateManager) return;
    for (const CSkyObjectQuad& quad : face.quads) {
        // A quad whose vertices cannot be set as the stream is skipped.
        if (SetPDTStream(quad.GetVertices(), CSkyObjectQuad::kCornerCount))
            stateManager->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
}

void CSkyObject::FollowCamera() {
    CCameraManager* cameras = CCameraManager::InstancePtr();
    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    if (!camera) return;
    const D3DXVECTOR3& eye = camera->GetEye();
    // Nothing is rewritten while the eye stays put, unless a new sky box scale has cleared the
    // translation.
    if (eye == m_lastEye && !m_scaleChanged) return;
    m_lastEye = eye;
    // Only the fourth row is written, so the diagonal scale stays: the box is scaled about its
    // centre, then centred on the eye.
    m_skyWorldMatrix._41 = eye.x;
    m_skyWorldMatrix._42 = eye.y;
    m_skyWorldMatrix._43 = eye.z;
    m_cloudWorldMatrix._41 = eye.x;
    m_cloudWorldMatrix._42 = eye.y;
    m_cloudWorldMatrix._43 = eye.z + m_cloudHeight;
    m_scaleChanged = false;
}
