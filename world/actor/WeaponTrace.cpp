/*
 * Keeps two queues of world positions, one for the weapon's base and one for its tip, newest
 * first, and turns them into a translucent band. Update advances a clock, ages every sample by the
 * elapsed seconds, trims each queue just past the lifetime and, while the trace is on, pushes a
 * new pair at age zero. BuildVertex fits a cubic curve through each queue with SolveTangents,
 * samples both curves at the same fixed time steps and interleaves tip and base vertices; Render
 * builds that strip and draws it under its own render states. Sampling needs a weapon instance
 * first; without one, Update only moves the clock.
 */
#include "world/actor/WeaponTrace.h"

#include <algorithm>
#include <cmath>

#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/StateManager.h"
#include "engine/graphics/StateSaver.h"

namespace {

// The low 24 bits of every vertex colour; AppendCurve puts the alpha in the top byte.
constexpr DWORD kTraceRGB = 0x004DCCFF;

float CurrentSecond() {
    CTimer* timer = CTimer::InstancePtr();
    // Without a timer instance, the application's milliseconds are used as seconds.
    return timer ? timer->GetCurrentSecond() : static_cast<float>(GetAppMilliseconds()) / 1000.0f;
}

// Tangents of the cubic through the points over the spacings (n + 1 points, n >= 1):
// 2 m0 + m1 = D0, m(i-1) + 4 mi + m(i+1) = D(i-1) + Di, m(n-1) + 2 mn = D(n-1), with
// Di = 3 (P(i+1) - Pi) / hi; forward elimination, then back substitution.
void SolveTangents(const std::vector<D3DXVECTOR3>& points, const std::vector<float>& spacings,
                   std::vector<D3DXVECTOR3>& tangents, std::vector<float>& pivots) {
    // n is the number of segments, so at least two points are needed; BuildVertex calls only with
    // two or more samples in each queue.
    const size_t n = points.size() - 1;
    tangents.assign(n + 1, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pivots.assign(n + 1, 0.0f);
    // The slope divides by the spacing, which is never zero because Update takes no sample when no
    // time has passed; since every sample ages by the same amount, a spacing stays the time
    // between the two updates that took its samples.
    auto slope = [&](size_t i) { return (points[i + 1] - points[i]) * (3.0f / spacings[i]); };

    // The first row, 2 m0 + m1 = D0, divided by 2 gives the pivot 0.5 and the right side D0 / 2.
    pivots[0] = 0.5f;
    tangents[0] = slope(0) * 0.5f;
    for (size_t i = 1; i < n; ++i) {
        // Each pivot is the reciprocal of the diagonal left after eliminating the row above, and
        // back substitution reuses it as the factor of the next tangent.
        pivots[i] = 1.0f / (4.0f - pivots[i - 1]);
        tangents[i] = (slope(i - 1) + slope(i) - tangents[i - 1]) * pivots[i];
    }
    pivots[n] = 1.0f / (2.0f - pivots[n - 1]);
    tangents[n] = (slope(n - 1) - tangents[n - 1]) * pivots[n];
    // Example with two points: tangents[0] = D0/2, pivots[1] = 2/3, tangents[1] = D0/3, then
    // tangents[0] = D0/2 - D0/6 = D0/3, so both tangents equal (P1 - P0) / h and the curve is a
    // straight line.
    for (size_t i = n; i-- > 0;) tangents[i] -= tangents[i + 1] * pivots[i];
}

}  // namespace

CWeaponTrace::CWeaponTrace() { Initialize(); }

CWeaponTrace::~CWeaponTrace() = default;

CWeaponTrace* CWeaponTrace::New() { return ms_pool.Alloc(); }

void CWeaponTrace::Delete(CWeaponTrace* trace) {
    // Delete ignores null; clearing before Free drops the samples and the instance pointer.
    if (!trace) return;
    trace->Clear();
    ms_pool.Free(trace);
}

void CWeaponTrace::DestroyPool() { ms_pool.Destroy(); }

void CWeaponTrace::Initialize() {
    m_instance = nullptr;
    m_modelIndex = 0;
    m_position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_rotation = 0.0f;
    m_lifetime = kLifetime;
    m_samplingStep = kSamplingStep;
    m_isPlaying = false;
    m_useTexture = false;
    m_boneIndex = 0;
    // The clock starts now, so the first Update measures its elapsed time from initialization.
    m_lastUpdateTime = CurrentSecond();
}

void CWeaponTrace::Clear() {
    m_baseSamples.clear();
    m_tipSamples.clear();
    m_vertices.clear();
    Initialize();
}

void CWeaponTrace::SetPosition(float x, float y, float z) { m_position = D3DXVECTOR3(x, y, z); }

void CWeaponTrace::SetRotation(float degrees) { m_rotation = degrees; }

void CWeaponTrace::SetTexture() {
    CResourceManager* resources = CResourceManager::InstancePtr();
    CResource* resource = resources ? resources->GetResourcePointer(kTextureFileName) : nullptr;
    // Without a resource manager, or when the resource is not a graphic image, the image is left
    // as it was.
    if (resource && resource->IsType(CGraphicImage::Type()))
        m_image.SetImagePointer(static_cast<CGraphicImage*>(resource));
}

void CWeaponTrace::AgeSamples(TSampleQueue& samples, float elapsed) const {
    // Every sample gets the same elapsed time, so ages keep growing toward the back, and the first
    // one past the lifetime has only older samples after it; with a lifetime of 0.18, ages of
    // 0.05, 0.12, 0.19 and 0.26 keep the first three.
    for (auto sample = samples.begin(); sample != samples.end(); ++sample) {
        sample->age += elapsed;
        if (sample->age > m_lifetime) {
            // This one stays, so the curve reaches exactly the lifetime.
            samples.erase(sample + 1, samples.end());
            // The erase invalidates the iterator, so the walk stops here.
            return;
        }
    }
}

void CWeaponTrace::Update(float lengthFactor) {
    const float now = CurrentSecond();
    const float elapsed = now - m_lastUpdateTime;
    m_lastUpdateTime = now;
    // The clock is advanced before this check, so each elapsed time spans only the time since the
    // previous call, with or without an instance.
    if (!m_instance) return;

    AgeSamples(m_baseSamples, elapsed);
    AgeSamples(m_tipSamples, elapsed);

    // Two samples of one age would make a curve segment of no length, which the curve divides
    // by: an update that finds no time passed takes none.
    if (!m_isPlaying || m_position.z < 0.0001f || elapsed <= 0.0f) return;
    D3DXVECTOR3 base, tip;
    if (!SampleWeapon(lengthFactor, base, tip)) return;
    m_baseSamples.push_front(SSample{0.0f, base});
    m_tipSamples.push_front(SSample{0.0f, tip});
}

DWORD CWeaponTrace::GetTipAlpha(float d) {
    d = std::clamp(d, 0.0f, 1.0f);
    // Example: d = 0 gives 1 / 2.5 - 0.1 = 0.3, which is 77 after rounding; the alpha reaches 0 at
    // d = 0.5, half the lifetime, and stays 0 beyond it.
    const float alpha = std::clamp((1.0f - d) * (1.0f - d) / 2.5f - 0.1f, 0.0f, 1.0f);
    return static_cast<DWORD>(std::lround(alpha * 255.0f));
}

void CWeaponTrace::AppendCurve(const TSampleQueue& samples, float endTime, bool isTip,
                               std::vector<STraceVertex>& curve) const {
    curve.clear();
    const size_t n = samples.size() - 1;
    std::vector<D3DXVECTOR3> points(n + 1), tangents;
    std::vector<float> spacings(n), pivots;
    for (size_t i = 0; i <= n; ++i) points[i] = samples[i].position;
    for (size_t i = 0; i < n; ++i) spacings[i] = samples[i + 1].age - samples[i].age;
    SolveTangents(points, spacings, tangents, pivots);

    // The newest sample has already aged by the last update, so curve times are measured relative
    // to it.
    const float newest = samples[0].age;
    size_t segment = 0;
    // s runs 0, one step, two steps and so on; with the default 0.003 step and an end time of 0.18
    // that is about 61 vertices.
    for (uint32_t step = 0;; ++step) {
        const float s = static_cast<float>(step) * m_samplingStep;
        if (s > endTime) break;
        // Times are measured from the newest sample; segment k ends at sample k + 1.
        while (segment < n && s > samples[segment + 1].age - newest) ++segment;
        // The curve stops once s passes the oldest sample, even before the end time.
        if (segment == n) break;

        const float h = spacings[segment];
        const D3DXVECTOR3& p = points[segment];
        const D3DXVECTOR3 delta = points[segment + 1] - p;
        const D3DXVECTOR3& m0 = tangents[segment];
        const D3DXVECTOR3& m1 = tangents[segment + 1];
        // Power-form coefficients of the segment's cubic: at t = 0 it gives p with slope m0, and
        // at t = h the next point with slope m1.
        const D3DXVECTOR3 c = (delta * 3.0f - (m1 + m0 * 2.0f) * h) / (h * h);
        const D3DXVECTOR3 d = (delta * -2.0f + (m0 + m1) * h) / (h * h * h);
        const float t = s - (samples[segment].age - newest);

        STraceVertex vertex;
        vertex.position = p + m0 * t + c * (t * t) + d * (t * t * t);
        // u runs from 0 toward endTime / lifetime along the band; v is 0 on the tip edge and 1 on
        // the base edge.
        vertex.u = s / m_lifetime;
        vertex.v = isTip ? 0.0f : 1.0f;
        // Base vertices get alpha 0, so the band fades across its width toward the base; the tip's
        // alpha uses the full age, newest plus s.
        const DWORD alpha = isTip ? GetTipAlpha((newest + s) / m_lifetime) : 0;
        vertex.color = (alpha << 24) | kTraceRGB;
        curve.push_back(vertex);
    }
}

bool CWeaponTrace::BuildVertex() {
    m_vertices.clear();
    if (m_tipSamples.size() < 2 || m_baseSamples.size() < 2) return false;
    // Limiting the end time by the oldest tip sample keeps both curves sampled within their data.
    const float endTime = std::min(m_lifetime, m_tipSamples.back().age);
    AppendCurve(m_baseSamples, endTime, false, m_baseCurve);
    AppendCurve(m_tipSamples, endTime, true, m_tipCurve);
    // Both curves use the same end time and step, so vertex i of each lies at the same s; the
    // shorter curve sets the count.
    const size_t count = std::min(m_baseCurve.size(), m_tipCurve.size());
    m_vertices.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        m_vertices.push_back(m_tipCurve[i]);
        m_vertices.push_back(m_baseCurve[i]);
    }
    return true;
}

void CWeaponTrace::Render() {
    CStateManager* states = CStateManager::InstancePtr();
    // A strip needs four vertices, one tip-base pair at each end, to make two triangles.
    if (!states || !BuildVertex() || m_vertices.size() < 4) return;

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // With UseAlpha, SELECTARG1 picks the diffuse argument, so the vertex colour and alpha are
    // used alone.
    const DWORD selectedOp = m_useTexture ? D3DTOP_SELECTARG2 : D3DTOP_SELECTARG1;
    {
        CStateSaver saver(*states);
        saver.Transform(D3DTS_WORLD, &identity);
        saver.VertexShader(kVertexFormat);
        saver.RenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        saver.RenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        saver.RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        saver.RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        saver.RenderState(D3DRS_ALPHATESTENABLE, FALSE);
        saver.RenderState(D3DRS_ALPHAREF, 0x11);
        saver.RenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        saver.RenderState(D3DRS_ZENABLE, TRUE);
        saver.RenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        saver.RenderState(D3DRS_ZWRITEENABLE, FALSE);
        saver.StageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        saver.StageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
        saver.StageState(0, D3DTSS_COLOROP, selectedOp);
        saver.StageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        saver.StageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
        saver.StageState(0, D3DTSS_ALPHAOP, selectedOp);
        saver.StageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        saver.StageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        states->SetRenderState(D3DRS_LIGHTING, FALSE);
        states->SetTexture(0, nullptr);
        states->SetTexture(1, nullptr);
        // A triangle strip of v vertices holds v - 2 triangles.
        states->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, static_cast<UINT>(m_vertices.size() - 2), m_vertices.data(),
                                sizeof(STraceVertex));
    }
    // Lighting is left on, whatever it was before.
    states->SetRenderState(D3DRS_LIGHTING, TRUE);
}
