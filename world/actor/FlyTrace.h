#pragma once
// The trail a projectile's attached effect leaves: the positions of the last moments, each
// living for the trail's length in seconds, drawn as a camera-facing ribbon that narrows with
// age (or keeps its width) in one colour, added onto the scene. Pooled; the flying instance
// that owns one feeds it every frame and gives it back when it ends.
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/graphics/Screen.h"
#include "platform/d3d8/D3DX8Math.h"

struct SFlyAttachData;

class CFlyTrace : public CScreen {
public:
    // One ribbon vertex: position, ARGB colour, unused texture coordinates (24 bytes).
    struct SVertex {
        D3DXVECTOR3 position;
        DWORD color;
        float u, v;
    };
    static constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr uint32_t kVerticesPerSegment = 6;

    struct SPoint {
        float time;  // seconds of the game clock
        D3DXVECTOR3 position;
    };
    using TPointQueue = std::deque<SPoint>;  // newest first

    CFlyTrace();
    ~CFlyTrace() override;

    static CFlyTrace* New();
    // Clears the trail and gives it back to the pool.
    static void Delete(CFlyTrace* trace);
    static void DestroyPool();

    // Colour, length, size and shape from the attachment.
    void Create(const SFlyAttachData& data);
    // The newest point now; points older than the length drop off.
    void UpdateNewPosition(const D3DXVECTOR3& position);
    // Nothing with fewer than two points or without a camera.
    void Render();
    void Clear();

    const TPointQueue& GetPoints() const { return m_points; }
    // The segments of the points facing the camera, nearest first, six strip vertices each;
    // segments outside the view frustum are left out.
    void BuildSegments(const D3DXVECTOR3& eye, const D3DXVECTOR3& view, float now, std::vector<SVertex>& vertices);

private:
    static inline CDynamicPool<CFlyTrace> ms_pool;

    bool m_shapeRect = false;
    DWORD m_color = 0;
    float m_size = 0.0f;
    float m_length = 0.0f;
    TPointQueue m_points;

    struct SSegment {
        float depth;
        uint32_t first;  // index of its first vertex
    };
    std::vector<SSegment> m_segments;
    std::vector<SVertex> m_unsorted;
    std::vector<SVertex> m_vertices;
};
