#pragma once
// A segment of a ray: where it starts and ends, its unit direction and its length. The pick
// ray of the screen and the camera's probe rays are kept in this form.
#include "platform/d3d8/D3DX8Math.h"

struct SRay {
    D3DXVECTOR3 start{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 end{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
    float length = 0.0f;

    // Normalises the direction and places the end at start + direction x length.
    void Set(const D3DXVECTOR3& from, const D3DXVECTOR3& towards, float rayLength) {
        start = from;
        D3DXVec3Normalize(&direction, &towards);
        length = rayLength;
        end = start + direction * length;
    }
};
