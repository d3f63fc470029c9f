#pragma once
// One live particle of a running particle system: where it is and how it moves, how it looks,
// how long it has left, and the head of its update chain, whose links drive the fields below
// over its life. Its birth belongs to the running system; its step and its quads are its own.
#include <cstdint>

#include "engine/base/DynamicPool.h"
#include "engine/effect/EffectElementBase.h"
#include "platform/d3d8/D3DX8Math.h"

class CEmitterProperty;
class CParticleProperty;

namespace NEffectUpdateDecorator {
class CBaseDecorator;
}

// A drawing vertex of position and one texture coordinate (FVF 0x102, 20 bytes).
struct SPTVertex {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR2 texCoord{0.0f, 0.0f};
};
static_assert(sizeof(SPTVertex) == 20, "drawn as 20-byte vertices");

class CParticleInstance {
public:
    // Pooled: New takes a reset particle; ReturnToPool deletes its chain, resets it and gives it
    // back. DestroySystem (shutdown) deletes every particle the pool made.
    static CParticleInstance* New();
    static void DestroySystem();
    // Particles taken from the pool and not given back.
    static size_t GetPoolUsedCount();
    // Particles the pool has made so far (the effect statistics).
    static uint32_t GetPoolCreatedCount();

    CParticleInstance() = default;
    virtual ~CParticleInstance() = default;

    void ReturnToPool();

    // One step of `elapsed` seconds: the chain, the move, and the turn about the origin by
    // `angle` degrees (attached particles in the x-y plane, the others about `axis`, a unit
    // vector in world space). False once the particle's life is over.
    bool Update(float elapsed, float angle, const D3DXVECTOR3& axis);
    // The four strip corners of the particle's quad, with the texture factor set to its colour.
    // `matrix` is the effect's placement for attached particles, else null.
    void BuildQuad(const D3DXMATRIX* matrix);
    // As BuildQuad, with both axes turned about the world z axis by `angle` radians first.
    void BuildQuadTilted(const D3DXMATRIX* matrix, float angle);
    float GetCullRadius() const { return size.x * scale.x + size.y * scale.y; }

    D3DXVECTOR3 origin{0.0f, 0.0f, 0.0f};  // where the emitter stood at the birth
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 lastPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};  // units per second
    D3DXVECTOR2 size{0.0f, 0.0f};            // half-extents
    D3DXVECTOR2 scale{1.0f, 1.0f};
    float rotation = 0.0f;  // degrees
    DWORDCOLOR color = 0xFFFFFFFFu;
    uint8_t textureAnimationType = 0;  // the property's, resolved at birth
    uint8_t frame = 0;                 // texture frame shown
    float lifeTime = 0.0f;             // seconds
    float lifeLeft = 0.0f;
    const CParticleProperty* particleProperty = nullptr;
    const CEmitterProperty* emitterProperty = nullptr;
    float airResistance = 0.0f;
    float rotationSpeed = 0.0f;  // degrees per second
    float gravity = 0.0f;
    NEffectUpdateDecorator::CBaseDecorator* chainHead = nullptr;
    SPTVertex quad[4] = {{{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f}},
                         {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f}},
                         {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f}},
                         {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f}}};

private:
    // Every field back to its value before the birth, the chain deleted.
    void Reset();
    // The quad's two axes before scaling, by the property's stretch and billboard settings.
    void ComputeAxes(const D3DXMATRIX* matrix, D3DXVECTOR3& up, D3DXVECTOR3& side) const;
    void FillQuad(const D3DXMATRIX* matrix, const D3DXVECTOR3& up, const D3DXVECTOR3& side);

    static CDynamicPool<CParticleInstance> ms_pool;
};
