#pragma once
// How a particle system gives birth: where (the emitter's shape and size), how many (the rate
// and the most alive at once), how long each lives, how fast it starts and how big it is. The
// tables are indexed by the system's cycle time, seconds since the current cycle began.
#include <cstdint>

#include "engine/effect/EffectElementBase.h"

enum EEmitterShape : uint8_t {
    EMITTER_SHAPE_POINT = 0,
    EMITTER_SHAPE_ELLIPSE = 1,  // a disc in the x-y plane
    EMITTER_SHAPE_SQUARE = 2,   // a box
    EMITTER_SHAPE_SPHERE = 3,
};

enum EEmitterAdvancedType : uint8_t {
    EMITTER_ADVANCED_TYPE_FREE = 0,
    EMITTER_ADVANCED_TYPE_OUTER = 1,  // starting velocity away from the origin
    EMITTER_ADVANCED_TYPE_INNER = 2,  // toward the origin
};

class CEmitterProperty {
public:
    CEmitterProperty() = default;
    virtual ~CEmitterProperty() = default;

    // Every count, flag, size and table back to zero or empty.
    void Clear();

    float GetEmittingSize(float time) const { return BlendTimeKeys(time, emittingSizeTable); }
    float GetEmittingAngularVelocity(float time) const { return BlendTimeKeys(time, emittingAngularVelocityTable); }
    float GetEmittingDirectionX(float time) const { return BlendTimeKeys(time, emittingDirectionXTable); }
    float GetEmittingDirectionY(float time) const { return BlendTimeKeys(time, emittingDirectionYTable); }
    float GetEmittingDirectionZ(float time) const { return BlendTimeKeys(time, emittingDirectionZTable); }
    float GetEmittingVelocity(float time) const { return BlendTimeKeys(time, emittingVelocityTable); }
    float GetEmissionCountPerSecond(float time) const { return BlendTimeKeys(time, emissionCountPerSecondTable); }
    float GetLifeTime(float time) const { return BlendTimeKeys(time, lifeTimeTable); }
    float GetSizeX(float time) const { return BlendTimeKeys(time, sizeXTable); }
    float GetSizeY(float time) const { return BlendTimeKeys(time, sizeYTable); }

    int32_t maxEmissionCount = 0;  // most particles alive at once in one system
    float cycleLength = 0.0f;      // seconds
    bool cycleLoopEnable = false;
    int32_t loopCount = 0;  // cycles when looping; 0 = without end
    uint8_t emitterShape = EMITTER_SHAPE_POINT;
    uint8_t emitterAdvancedType = EMITTER_ADVANCED_TYPE_FREE;
    bool emitFromEdge = false;  // circle and sphere: births on the rim
    D3DXVECTOR3 emittingSize{0.0f, 0.0f, 0.0f};
    float emittingRadius = 0.0f;
    D3DXVECTOR3 emittingDirection{0.0f, 0.0f, 0.0f};  // spread of the starting velocity per axis

    TTimeKeyList emittingSizeTable;             // extra distance of every birth position
    TTimeKeyList emittingAngularVelocityTable;  // degrees per update about the origin
    TTimeKeyList emittingDirectionXTable;
    TTimeKeyList emittingDirectionYTable;
    TTimeKeyList emittingDirectionZTable;
    TTimeKeyList emittingVelocityTable;  // factor of the starting velocity
    TTimeKeyList emissionCountPerSecondTable;
    TTimeKeyList lifeTimeTable;  // seconds
    TTimeKeyList sizeXTable;     // quad half-sizes
    TTimeKeyList sizeYTable;
};
