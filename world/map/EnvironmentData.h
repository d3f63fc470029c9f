#pragma once
// The environment of a map: light, material, fog, screen tint, sky box, clouds and lens flare,
// read from a group text file (".msenv"). The map manager owns the records; the map, the
// terrain renderer and the tree forest read their fields.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/SkyBox.h"
#include "platform/d3d8/D3D8Types.h"
#include "platform/d3d8/D3DX8Math.h"

class CTextFileLoader;

struct SEnvironmentData {
    enum { LIGHT_BACKGROUND, LIGHT_CHARACTER, LIGHT_COUNT };
    enum { CLOUD_COLOR_UPPER, CLOUD_COLOR_LOWER, CLOUD_COLOR_COUNT };

    uint32_t lightEnabled[LIGHT_COUNT] = {};
    D3DLIGHT8 lights[LIGHT_COUNT] = {};
    D3DMATERIAL8 material = {};

    uint32_t fogEnabled = 0;
    uint32_t fogDensityMode = 0;  // 0: linear fog between the distances; otherwise exponential
    float fogNearDistance = 0.0f;
    float fogFarDistance = 0.0f;
    D3DXCOLOR fogColor{0.0f, 0.0f, 0.0f, 0.0f};

    uint32_t filterEnabled = 0;
    D3DXCOLOR filterColor{0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t filterSourceBlend = 0;
    uint8_t filterDestinationBlend = 0;

    // Not in the file; callers may set it.
    float treeWindStrength = 0.0f;

    D3DXVECTOR3 skyBoxScale{0.0f, 0.0f, 0.0f};
    uint32_t skyBoxTextureRenderMode = 0;
    uint8_t gradientLevelUpper = 0;
    uint8_t gradientLevelLower = 0;
    // Front, back, left, right, top, bottom (the sky box's face order).
    std::string skyBoxFaceFileNames[CSkyBox::FACE_COUNT];
    D3DXVECTOR2 cloudScale{0.0f, 0.0f};
    float cloudHeight = 0.0f;
    D3DXVECTOR2 cloudTextureScale{0.0f, 0.0f};
    D3DXVECTOR2 cloudSpeed{0.0f, 0.0f};
    std::string cloudTextureFileName;
    D3DXCOLOR cloudColors[CLOUD_COLOR_COUNT] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    // One entry per band: the upper levels, then the lower levels.
    std::vector<SSkyGradientColor> skyGradient;

    uint32_t lensFlareEnabled = 0;
    D3DXCOLOR lensFlareBrightnessColor{0.0f, 0.0f, 0.0f, 0.0f};
    float lensFlareMaxBrightness = 0.0f;
    uint32_t mainFlareEnabled = 0;
    std::string mainFlareTextureFileName;
    float mainFlareSize = 0.0f;

    uint32_t reserved = 0;

    float GetFogNearDistance() const { return fogNearDistance; }
    float GetFogFarDistance() const { return fogFarDistance; }
};

// Writes every default into the record and empties the gradient list; the face file names are
// left as they are.
void InitEnvironmentData(SEnvironmentData& data);
// Reads the group file through the pack manager over the record: a key or group the file lacks,
// or a key with the wrong number of values, leaves its field alone. False only when the file
// cannot be read.
bool ReadEnvironmentData(SEnvironmentData& data, std::string_view fileName);
// The same over a loader that holds a parsed file; its cursor is left at the root.
void ReadEnvironmentData(SEnvironmentData& data, CTextFileLoader& loader);
