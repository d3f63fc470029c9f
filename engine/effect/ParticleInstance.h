#pragma once
// One live particle of a running particle system: where it is and how it moves, how it looks,
// how long it has left, and the head of its update chain, whose links drive the fields below
// over its life. Its birth, motion and quads belong to the running system.
#include <cstdint>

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
    CParticleInstance() = default;
    virtual ~CParticleInstance() = default;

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
};
