/*
 * Records timed positions newest first and trims those older than the trail length. Each Render
 * turns consecutive pairs of points into camera-facing quads, sorts them by depth and draws each
 * as its own six-vertex strip with additive blending. Traces come from a static pool and go back
 * to it. Delete clears a trace first, so a reused trace starts with no points and zero settings.
 */
#include "world/actor/FlyTrace.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/StateManager.h"
#include "engine/graphics/StateSaver.h"
#include "world/actor/FlyingData.h"

namespace {

// Without a timer singleton, the application clock in milliseconds is used instead; for example,
// 1500 ms reads as 1.5 s.
float CurrentSecond() {
    CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentSecond() : static_cast<float>(GetAppMilliseconds()) / 1000.0f;
}

}  // namespace

CFlyTrace::CFlyTrace() = default;

CFlyTrace::~CFlyTrace() = default;

CFlyTrace* CFlyTrace::New() { return ms_pool.Alloc(); }

void CFlyTrace::Delete(CFlyTrace* trace) {
    if (!trace) return;
    trace->Clear();
    ms_pool.Free(trace);
}

void CFlyTrace::DestroyPool() { ms_pool.Destroy(); }

void CFlyTrace::Create(const SFlyAttachData& data) {
    m_color = data.tailColor;
    m_length = data.tailLength;
    m_size = data.tailSize;
    m_shapeRect = data.tailShapeRect;
}

void CFlyTrace::Clear() {
    m_points.clear();
    m_shapeRect = false;
    m_color = 0;
    m_size = 0.0f;
    m_length = 0.0f;
}

void CFlyTrace::UpdateNewPosition(const D3DXVECTOR3& position) {
    const float now = CurrentSecond();
    // Points are dropped from the old end once their time plus the length falls below now. With
    // length 0.5 at now 10.0, a point stamped 9.4 goes and one stamped 9.5 stays.
    m_points.push_front(SPoint{now, position});
    while (!m_points.empty() && m_points.back().time + m_length < now) m_points.pop_back();
}

void CFlyTrace::BuildSegments(const D3DXVECTOR3& eye, const D3DXVECTOR3& view, float now,
                              std::vector<SVertex>& vertices) {
    m_segments.clear();
    m_unsorted.clear();
    vertices.clear();
    // A trail of no length would divide by it; its points are all as old as it allows.
    const float length = m_length > 0.0f ? m_length : 1.0f;
    // Width shrinks linearly with age unless the shape is rectangular. For example, with size 4
    // and length 2, a point 0.5 s old gets 4 × (1 − 0.25) = 3.
    auto halfWidth = [&](float time) { return m_shapeRect ? m_size : m_size * (1.0f - (now - time) / length); };
    for (size_t i = 0; i + 1 < m_points.size(); ++i) {
        const SPoint& a = m_points[i];
        const SPoint& b = m_points[i + 1];
        const D3DXVECTOR3 d = b.position - a.position;
        const D3DXVECTOR3 centre = a.position + d * 0.5f;
        // The culling radius is half the largest absolute component of the step; for example, d =
        // (6,8,0) gives 4. A culled segment contributes no vertices.
        const float radius = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}) * 0.5f;
        if (ViewFrustum.TestSphere(centre, radius) == Frustum::VS_OUTSIDE) continue;

        const float wa = halfWidth(a.time);
        const float wb = halfWidth(b.time);
        const D3DXVECTOR3 e = eye - a.position;
        D3DXVECTOR3 across, m, s;
        // across is perpendicular to the step and to the direction to the eye. m is the unit
        // vector perpendicular to both view and across. s is perpendicular to view and m, so the
        // ribbon lies across the view.
        D3DXVec3Cross(&across, &d, &e);
        D3DXVec3Cross(&m, &view, &across);
        D3DXVec3Normalize(&m, &m);
        D3DXVec3Cross(&s, &view, &m);

        // Depth is the distance of the segment's first point along the view direction. first
        // records where the segment's six vertices start in m_unsorted, before they are pushed.
        m_segments.push_back(SSegment{-D3DXVec3Dot(&view, &e), static_cast<uint32_t>(m_unsorted.size())});
        // The order is a tip at +m, a pair at ±s around a, a pair at ±s around b, and a tip at −m.
        // This order is what makes the six vertices form a triangle strip.
        for (const D3DXVECTOR3& p : {a.position + m * wa, a.position - s * wa, a.position + s * wa, b.position - s * wb,
                                     b.position + s * wb, b.position - m * wb})
            m_unsorted.push_back(SVertex{p, m_color, 0.0f, 0.0f});
    }
    // A stable sort keeps segments of equal depth in their point order. Ascending depth puts the
    // nearest segment first.
    std::stable_sort(m_segments.begin(), m_segments.end(),
                     [](const SSegment& x, const SSegment& y) { return x.depth < y.depth; });
    vertices.reserve(m_unsorted.size());
    for (const SSegment& segment : m_segments)
        vertices.insert(vertices.end(), m_unsorted.begin() + segment.first,
                        m_unsorted.begin() + segment.first + kVerticesPerSegment);
}

void CFlyTrace::Render() {
    // A single point makes no segment.
    if (m_points.size() <= 1) return;
    CStateManager* states = CStateManager::InstancePtr();
    CCameraManager* cameras = CCameraManager::InstancePtr();
    if (!states) return;

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    CStateSaver saver(*states);
    saver.RenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    saver.Transform(D3DTS_WORLD, &identity);
    saver.VertexShader(kVertexFormat);
    saver.RenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    saver.RenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    saver.RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    // Source alpha added onto the destination brightens the scene. The alpha test with reference 0
    // and GREATER drops fully transparent vertices.
    saver.RenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    saver.RenderState(D3DRS_ALPHATESTENABLE, TRUE);
    saver.RenderState(D3DRS_ALPHAREF, 0);
    saver.RenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    saver.RenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    saver.StageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    saver.StageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    saver.StageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    saver.StageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    saver.StageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    saver.StageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    saver.RenderState(D3DRS_LIGHTING, FALSE);
    states->SetTexture(0, nullptr);
    states->SetTexture(1, nullptr);

    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    if (!camera) return;
    BuildSegments(camera->GetEye(), camera->GetView(), CurrentSecond(), m_vertices);
    // Each segment is a separate strip of four triangles (6 − 2), so separate segments are never
    // joined.
    for (size_t first = 0; first < m_vertices.size(); first += kVerticesPerSegment)
        states->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, kVerticesPerSegment - 2, &m_vertices[first], sizeof(SVertex));
}
