#pragma once
// The swing trail of a weapon: every update samples the weapon's base and tip in the world,
// the samples age out after a fraction of a second, and the band between the two sample paths,
// each smoothed by a cubic curve in time, is drawn as one translucent triangle strip. The actor
// owns its traces through the pool and feeds them every frame; the trace never owns the
// weapon's model instance.
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "platform/d3d8/D3DX8Math.h"

class CGraphicThingInstance;

class CWeaponTrace {
public:
    static constexpr float kLifetime = 0.18f;
    static constexpr float kSamplingStep = 0.003f;
    static constexpr const char* kTextureFileName = "lot_ade10-2.tga";

    // One strip vertex: position, ARGB colour, texture coordinates (24 bytes).
    struct STraceVertex {
        D3DXVECTOR3 position;
        DWORD color;
        float u, v;
    };
    static constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

    // A sampled point and how many seconds ago it was taken.
    struct SSample {
        float age;
        D3DXVECTOR3 position;
    };
    using TSampleQueue = std::deque<SSample>;  // newest first

    CWeaponTrace();
    virtual ~CWeaponTrace();
    CWeaponTrace(const CWeaponTrace&) = delete;
    CWeaponTrace& operator=(const CWeaponTrace&) = delete;

    static CWeaponTrace* New();
    // Clears the trace and gives it back to the pool.
    static void Delete(CWeaponTrace* trace);
    static void DestroyPool();

    // The weapon: its model instance (not owned) and the index of the weapon's model in it.
    // False when that model has no bound box.
    bool SetWeaponInstance(CGraphicThingInstance* instance, int32_t modelIndex);
    // The actor's position and facing (degrees about z), every frame.
    void SetPosition(float x, float y, float z);
    void SetRotation(float degrees);
    // Ages the samples and, while sampling is on, takes one pair; the tip lies the weapon's
    // length times the factor from its base.
    void Update(float lengthFactor);
    void TurnOn() { m_isPlaying = true; }
    void TurnOff() { m_isPlaying = false; }
    void UseTexture() { m_useTexture = true; }
    void UseAlpha() { m_useTexture = false; }
    // Holds the trail's image; the strip is drawn without binding it.
    void SetTexture();
    void Render();
    // No samples and every member as a new trace has it.
    void Clear();

    // The strip of the current samples (tip, base, tip, base, ...); false when there are fewer
    // than two samples.
    bool BuildVertex();
    const std::vector<STraceVertex>& GetVertices() const { return m_vertices; }
    const TSampleQueue& GetBaseSamples() const { return m_baseSamples; }
    const TSampleQueue& GetTipSamples() const { return m_tipSamples; }
    float GetWeaponLength() const { return m_weaponLength; }
    bool IsTextureMode() const { return m_useTexture; }

    // The tip's alpha (0 to 255) at d, the sample's age as a share of the lifetime.
    static DWORD GetTipAlpha(float d);

protected:
    void Initialize();

    TSampleQueue m_baseSamples;
    TSampleQueue m_tipSamples;

private:
    // The base and the tip of the weapon in the world now; false when the model instance
    // cannot give the bone's matrices.
    bool SampleWeapon(float lengthFactor, D3DXVECTOR3& base, D3DXVECTOR3& tip) const;
    // Ages the queue by the elapsed seconds, keeping the first sample past the lifetime and
    // dropping those older than it.
    void AgeSamples(TSampleQueue& samples, float elapsed) const;
    // Appends the vertices of the queue's curve, sampled from the newest sample to the end time.
    void AppendCurve(const TSampleQueue& samples, float endTime, bool isTip, std::vector<STraceVertex>& curve) const;

    static inline CDynamicPool<CWeaponTrace> ms_pool;

    float m_lastUpdateTime = 0.0f;
    std::vector<STraceVertex> m_vertices;
    std::vector<STraceVertex> m_baseCurve;
    std::vector<STraceVertex> m_tipCurve;
    float m_lifetime = kLifetime;
    float m_samplingStep = kSamplingStep;
    CGraphicThingInstance* m_instance = nullptr;
    int32_t m_modelIndex = 0;
    CGraphicImageInstance m_image;
    D3DXVECTOR3 m_position{0.0f, 0.0f, 0.0f};
    float m_rotation = 0.0f;
    float m_weaponLength = 0.0f;
    bool m_isPlaying = false;
    bool m_useTexture = false;
    int32_t m_boneIndex = 0;
};
