#pragma once
// How each particle of a system looks and changes over its life: blending, billboard, texture
// frames and their animation, rotation, and the tables indexed by the particle's age as a
// fraction of its lifetime (0 at birth, 1 at death).
#include <cstdint>
#include <vector>

#include "engine/effect/EffectElementBase.h"

class CGraphicImage;

enum ETextureAnimationType : uint8_t {
    TEXTURE_ANIMATION_TYPE_NONE = 0,
    TEXTURE_ANIMATION_TYPE_CW = 1,   // forward
    TEXTURE_ANIMATION_TYPE_CCW = 2,  // backward
    TEXTURE_ANIMATION_TYPE_RANDOM_FRAME = 3,
    TEXTURE_ANIMATION_TYPE_RANDOM_DIRECTION = 4,  // forward or backward, per particle
};

enum ERotationType : uint8_t {
    ROTATION_TYPE_NONE = 0,
    ROTATION_TYPE_TIME_EVENT = 1,  // speed from the rotation table
    ROTATION_TYPE_CW = 2,
    ROTATION_TYPE_CCW = 3,
    ROTATION_TYPE_RANDOM_DIRECTION = 4,
};

class CParticleProperty {
public:
    CParticleProperty() = default;
    virtual ~CParticleProperty() = default;

    // The defaults of an element that no script filled: no rotation, billboard 0, blending
    // source alpha onto one, colour modulated, frames of 0.05 s, every table empty.
    void Clear();

    // Appends the image resource of the name (no reference is taken). A name the resource
    // manager cannot make into an image is kept as an empty frame, so frame numbers still
    // match the script's list.
    void AppendTexture(const char* fileName);
    const std::vector<CGraphicImage*>& GetTextures() const { return textures; }

    uint8_t textureAnimationType = TEXTURE_ANIMATION_TYPE_NONE;
    float textureAnimationFrameDelay = 0.05f;  // seconds per frame
    bool randomStartFrame = false;
    uint8_t srcBlendType = 5;        // D3DBLEND_SRCALPHA
    uint8_t destBlendType = 2;       // D3DBLEND_ONE
    uint8_t colorOperationType = 4;  // D3DTOP_MODULATE
    uint8_t billboardType = 0;
    uint8_t rotationType = ROTATION_TYPE_NONE;
    float rotationSpeed = 0.0f;  // degrees per second
    uint16_t rotationRandomStartingBegin = 0;
    uint16_t rotationRandomStartingEnd = 0;
    bool attachEnable = false;   // particles move with the effect
    bool stretchEnable = false;  // quads stretch along their motion

    TTimeKeyList gravityTable;
    TTimeKeyList airResistanceTable;
    TTimeKeyList scaleXTable;
    TTimeKeyList scaleYTable;
    TTimeKeyColorList colorTable;
    TTimeKeyList rotationTable;
    std::vector<CGraphicImage*> textures;  // frames in script order; null for a name that is no image

    // Axis for turning the particles about the emitter; each running system sets it.
    D3DXVECTOR3 rotationAxis{0.0f, 0.0f, 1.0f};
};
