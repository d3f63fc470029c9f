#pragma once
// What the sky and lens-flare tests share: the draws one piece of drawing makes inside a
// scene of the recording device, and the light direction that puts the sun behind a pixel.
#include <cmath>
#include <vector>

#include "engine/graphics/Screen.h"
#include "platform/d3d8/RecordingDevice.h"

namespace graphicstest {

// Copies of the DrawPrimitive calls `draw` makes between Begin and End.
template <typename Draw>
std::vector<RecordedCall> DrawsInScene(RecordingDevice& device, Draw draw) {
    CScreen::Begin();
    device.ClearCalls();
    draw();
    CScreen::End();
    std::vector<RecordedCall> draws;
    for (const RecordedCall* call : device.CallsOf(D3DCall::DrawPrimitive)) draws.push_back(*call);
    return draws;
}

// The light direction that puts the sun behind pixel (x, y) of a width x height screen for a
// camera looking along +y with z up, through a perspective of `fovDegrees` vertically.
inline D3DXVECTOR3 LightTowardsPixel(float x, float y, float fovDegrees, float width, float height) {
    const float t = std::tan(D3DXToRadian(fovDegrees) / 2.0f);
    const D3DXVECTOR3 through((2.0f * x / width - 1.0f) * t * width / height, 1.0f, (1.0f - 2.0f * y / height) * t);
    D3DXVECTOR3 light;
    const D3DXVECTOR3 back = -through;
    D3DXVec3Normalize(&light, &back);
    return light;
}

}  // namespace graphicstest
