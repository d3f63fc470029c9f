/*
 * Runs a snowfall of up to kMaxParticleCount flakes. Each flake is a textured quad turned to face
 * the current camera. Flakes spawn in a disc ahead of the centre along the view, then fall and
 * sway until they drop below that spawn centre or stray too far from it. Flakes come from one free
 * list shared by every field, so New and Delete recycle objects and DestroyPool frees only those
 * waiting. Create, reached through Enable, builds the buffers Render needs; Update moves, culls
 * and spawns flakes, and Render sets each quad's axes, refills the vertices and draws once.
 */
#include "world/map/SnowEnvironment.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/StateManager.h"

namespace {

// Flakes start this far ahead of the centre along the view, so the field lies where one looks.
constexpr float kSpawnAheadDistance = 3500.0f;
// A flake dies once it drops more than this below the spawn centre's height; with the centre at z
// 100 it dies below z -400.
constexpr float kDeathDepth = 500.0f;
constexpr float kDeathDistance = 70000.0f;

// Flakes given back, for reuse; flakes in a field belong to the field until it gives them back.
std::vector<CSnowParticle*>& FreeParticles() {
    // A function-local static, so the list exists from the first call and every field shares it;
    // flakes leave it last in, first out.
    static std::vector<CSnowParticle*> particles;
    return particles;
}

uint32_t CurrentMilliseconds() {
    const CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentMillisecond() : GetAppMilliseconds();
}

CCamera* CurrentCamera() {
    CCameraManager* cameras = CCameraManager::InstancePtr();
    return cameras ? cameras->GetCurrentCamera() : nullptr;
}

}  // namespace

// Reuses the most recently given-back flake when one waits, otherwise allocates one; either way
// Init must run before use.
CSnowParticle* CSnowParticle::New() {
    std::vector<CSnowParticle*>& free = FreeParticles();
    if (free.empty()) return new CSnowParticle;
    CSnowParticle* particle = free.back();
    free.pop_back();
    return particle;
}

// Null is ignored. Resetting to a default flake clears alive and both axes, so a reused flake does
// not sway until Render sets its axes again.
void CSnowParticle::Delete(CSnowParticle* particle) {
    if (!particle) return;
    *particle = CSnowParticle();
    FreeParticles().push_back(particle);
}

// Frees only flakes waiting in the list; live flakes must be given back first, as Destroy does.
void CSnowParticle::DestroyPool() {
    for (CSnowParticle* particle : FreeParticles()) delete particle;
    FreeParticles().clear();
}

// The angle is drawn in hundredths of a degree (0 to 36000, so 0° to 360°) and the radius in
// tenths (up to 7000 units), which places the flake in a disc around the centre. It starts 1500 to
// 2000 units above the centre and falls straight down at 50 to 200 units a second.
void CSnowParticle::Init(const D3DXVECTOR3& center) {
    const float angle = D3DXToRadian(RandomFloat(0.0f, 36000.0f) / 100.0f);
    const float radius = RandomFloat(0.0f, 70000.0f) / 10.0f;
    position.x = center.x + std::sin(angle) * radius;
    position.y = center.y + std::cos(angle) * radius;
    position.z = center.z + RandomFloat(1500.0f, 2000.0f);
    velocity = D3DXVECTOR3(0.0f, 0.0f, RandomFloat(-50.0f, -200.0f));
    width = height = RandomFloat(2.0f, 7.0f);
    swaySpeed = RandomFloat(1.5f, 5.0f);
    swayPhase = RandomFloat(-1.6f, 1.6f);
    alive = true;
}

void CSnowParticle::Update(float elapsed, const D3DXVECTOR3& center) {
    position += velocity * elapsed;
    // The sway moves a flake once a frame along its last quad's height axis.
    const float sway = std::sin(swayPhase) / 10.0f;
    // The offset is at most a tenth of the height axis and is not scaled by elapsed time; a flake
    // never rendered has a zero axis and does not sway.
    position.x += heightAxis.x * sway;
    position.y += heightAxis.y * sway;
    swayPhase += swaySpeed * elapsed;

    if (position.z < center.z - kDeathDepth || std::fabs(position.x - center.x) > kDeathDistance ||
        std::fabs(position.y - center.y) > kDeathDistance)
        alive = false;
}

// Both are half-extents: FillVertexBuffer adds and subtracts each from the position, so a flake of
// size 4 spans 8 units along each axis.
void CSnowParticle::SetCameraVertices(const D3DXVECTOR3& up, const D3DXVECTOR3& cross) {
    widthAxis = up * width;
    heightAxis = cross * height;
}

CSnowEnvironment::CSnowEnvironment() { m_particles.reserve(kMaxParticleCount); }

CSnowEnvironment::~CSnowEnvironment() { Destroy(); }

// Destroy runs first, so repeated calls rebuild from scratch; it also drops live flakes and clears
// m_enabled, which Enable sets again afterwards. Four vertices per flake gives 12000, in a dynamic
// buffer refilled each frame.
bool CSnowEnvironment::Create() {
    Destroy();
    if (!m_vertexBuffer.Create(kMaxParticleCount * 4, kVertexFormat, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                               D3DPOOL_SYSTEMMEM)) {
        TraceError("CSnowEnvironment::Create: no vertex buffer for %u flakes", kMaxParticleCount);
        return false;
    }
    // Six 16-bit indices per flake, 18000 in all, which is enough because the highest vertex index
    // is 11999. On failure both buffers are released, and Render checks for that.
    if (!m_indexBuffer.Create(kMaxParticleCount * 6, D3DFMT_INDEX16) || !FillIndexBuffer()) {
        TraceError("CSnowEnvironment::Create: no index buffer for %u flakes", kMaxParticleCount);
        m_vertexBuffer.Destroy();
        m_indexBuffer.Destroy();
        return false;
    }

    // A missing or wrongly typed texture still lets Create succeed; Render then binds no texture.
    m_image = CGraphicImageInstance::New();
    CResourceManager* resources = CResourceManager::InstancePtr();
    CResource* resource = resources ? resources->GetResourcePointer(kTextureFileName) : nullptr;
    if (resource && resource->IsType(CGraphicImage::Type()))
        m_image->SetImagePointer(static_cast<CGraphicImage*>(resource));
    return true;
}

// Writes triangles (base, base+2, base+1) and (base+2, base+3, base+1); flake 1 has base 4 and
// gets 4,6,5,6,7,5. The indices never change after Create.
bool CSnowEnvironment::FillIndexBuffer() {
    void* data = nullptr;
    if (!m_indexBuffer.Lock(&data)) return false;
    auto* indices = static_cast<uint16_t*>(data);
    for (uint32_t i = 0; i < kMaxParticleCount; ++i) {
        const auto base = static_cast<uint16_t>(i * 4);
        uint16_t* quad = indices + static_cast<size_t>(i) * 6;
        quad[0] = base;
        quad[1] = static_cast<uint16_t>(base + 2);
        quad[2] = static_cast<uint16_t>(base + 1);
        quad[3] = static_cast<uint16_t>(base + 2);
        quad[4] = static_cast<uint16_t>(base + 3);
        quad[5] = static_cast<uint16_t>(base + 1);
    }
    m_indexBuffer.Unlock();
    return true;
}

// Live flakes go back to the pool first, so DestroyPool frees them along with the waiting ones,
// including flakes that other fields gave back.
void CSnowEnvironment::Destroy() {
    m_vertexBuffer.Destroy();
    m_indexBuffer.Destroy();
    for (CSnowParticle* particle : m_particles) CSnowParticle::Delete(particle);
    m_particles.clear();
    CSnowParticle::DestroyPool();
    CGraphicImageInstance::Delete(m_image);
    m_image = nullptr;
    m_enabled = false;
    m_particles.reserve(kMaxParticleCount);
}

// Enabling while disabled rebuilds through Create, which drops flakes still falling from before.
void CSnowEnvironment::Enable() {
    if (!m_enabled) Create();
    m_enabled = true;
}

void CSnowEnvironment::Disable() { m_enabled = false; }

void CSnowEnvironment::SetCenterPosition(const D3DXVECTOR3& center) {
    if (IsActive()) m_center = center;
}

void CSnowEnvironment::Update() {
    if (!IsActive()) return;
    const uint32_t now = CurrentMilliseconds();
    // The first update measures zero elapsed time. Unsigned subtraction keeps the difference right
    // when the millisecond counter wraps.
    if (!m_hasLastTime) m_lastTime = now;
    m_hasLastTime = true;
    const float elapsed = static_cast<float>(now - m_lastTime) / 1000.0f;
    m_lastTime = now;

    const CCamera* camera = CurrentCamera();
    // m_lastTime is already updated, so a frame without a camera is skipped rather than caught up
    // later.
    if (!camera) return;
    D3DXVECTOR3 spawnCenter = m_center;
    spawnCenter.x += camera->GetView().x * kSpawnAheadDistance;
    spawnCenter.y += camera->GetView().y * kSpawnAheadDistance;

    for (CSnowParticle* particle : m_particles) particle->Update(elapsed, spawnCenter);
    // Living flakes stay at the front in their order and dead ones move behind, so the dead are
    // pooled and erased in one pass.
    const auto dead = std::stable_partition(m_particles.begin(), m_particles.end(),
                                            [](const CSnowParticle* particle) { return particle->alive; });
    for (auto it = dead; it != m_particles.end(); ++it) CSnowParticle::Delete(*it);
    m_particles.erase(dead, m_particles.end());

    if (!m_enabled) return;
    // Clamped so the subtraction cannot wrap: 2995 flakes leaves room for 5 and spawns 5, while
    // 100 flakes leaves 2900 and spawns the cap of 10.
    const uint32_t room = kMaxParticleCount - std::min<uint32_t>(GetParticleCount(), kMaxParticleCount);
    const uint32_t spawns = std::min(room, kMaxSpawnPerUpdate);
    for (uint32_t i = 0; i < spawns; ++i) {
        CSnowParticle* particle = CSnowParticle::New();
        particle->Init(spawnCenter);
        m_particles.push_back(particle);
    }
}

void CSnowEnvironment::FillVertexBuffer(uint32_t count) {
    IDirect3DVertexBuffer8* buffer = m_vertexBuffer.GetD3DVertexBuffer();
    BYTE* bytes = nullptr;
    // Locks only count quads' bytes with discard, which drops the previous contents; if the lock
    // fails, nothing is written.
    if (FAILED(buffer->Lock(0, count * 4 * sizeof(SVertex), &bytes, D3DLOCK_DISCARD))) return;
    auto* vertices = reinterpret_cast<SVertex*>(bytes);
    for (uint32_t i = 0; i < count; ++i) {
        const CSnowParticle& particle = *m_particles[i];
        const D3DXVECTOR3& p = particle.position;
        const D3DXVECTOR3& h = particle.heightAxis;
        const D3DXVECTOR3& w = particle.widthAxis;
        SVertex* quad = vertices + static_cast<size_t>(i) * 4;
        quad[0] = {p - h - w, {0.0f, 0.0f}};
        quad[1] = {p + h - w, {1.0f, 0.0f}};
        quad[2] = {p - h + w, {0.0f, 1.0f}};
        quad[3] = {p + h + w, {1.0f, 1.0f}};
    }
    buffer->Unlock();
}

void CSnowEnvironment::Render() {
    if (!IsActive()) return;
    const uint32_t count = std::min<uint32_t>(GetParticleCount(), kMaxParticleCount);
    const CCamera* camera = CurrentCamera();
    if (!camera || count == 0) return;
    // A creation that failed left no buffers to draw from.
    if (m_vertexBuffer.IsEmpty() || m_indexBuffer.IsEmpty()) return;

    for (uint32_t i = 0; i < count; ++i) m_particles[i]->SetCameraVertices(camera->GetUp(), camera->GetCross());
    FillVertexBuffer(count);

    CStateManager& states = CStateManager::Instance();
    // With depth writes off, overlapping translucent flakes do not hide each other, and with
    // culling off either winding shows. SaveRenderState keeps the old values for the restores at
    // the end; the texture stage states set next are not restored.
    states.SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);
    states.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    states.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    states.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    states.SetTexture(1, nullptr);
    const CGraphicTexture* texture = m_image ? m_image->GetTexturePointer() : nullptr;
    states.SetTexture(0, texture ? texture->GetD3DTexture() : nullptr);
    states.SetVertexShader(kVertexFormat);
    states.SetStreamSource(0, m_vertexBuffer.GetD3DVertexBuffer(), sizeof(SVertex));
    states.SetIndices(m_indexBuffer.GetD3DIndexBuffer(), 0);
    // Ten flakes, for example, draw 40 vertices as 20 triangles.
    states.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, count * 4, 0, count * 2);
    states.RestoreRenderState(D3DRS_ZWRITEENABLE);
    states.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    states.RestoreRenderState(D3DRS_SRCBLEND);
    states.RestoreRenderState(D3DRS_DESTBLEND);
    states.RestoreRenderState(D3DRS_CULLMODE);
}
