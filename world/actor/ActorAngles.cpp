/*
 * Degree helpers for actor facing: linear blends, camera-to-actor conversion, shortest-way
 * differences and turn directions, and the heading of a direction vector measured from -y toward
 * +x.
 */
#include "world/actor/ActorAngles.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d8/D3DX8Math.h"

namespace {
// 180 divided by pi, as a float.
constexpr float kDegreesPerRadian = 57.295776f;
}

float Interpolate(float a, float b, float t) { return (b - a) * t + a; }

// Camera 0 gives 540 mod 360 = 180; camera 90 gives 450 mod 360 = 90.
float CameraRotationToActorRotation(float cameraRotation) { return std::fmod(540.0f - cameraRotation, 360.0f); }

// Expects both angles in 0-360. For a = 10, b = 350: a < 180 and a < b, d = 340 > 180, so the
// result is 20.
float GetDegreeDifference(float a, float b) {
    if (a < 180.0f) {
        if (a > b) return a - b;
        const float d = b - a;
        return d > 180.0f ? 360.0f - d : d;
    }
    if (a < b) return b - a;
    const float d = a - b;
    return d > 180.0f ? 360.0f - d : d;
}

float GetDegreeBetweenPoints(float x1, float y1, float x2, float y2) {
    return GetDegreeFromDirection(x2 - x1, y2 - y1);
}

float GetDegreeFromDirection(float dx, float dy) {
    // Flooring first turns a step of -0.5 into -1.
    const D3DXVECTOR3 direction(std::floor(dx), std::floor(dy), 0.0f);
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &direction);  // a zero vector stays zero: acos(0) is 90
    const D3DXVECTOR3 south(0.0f, -1.0f, 0.0f);
    // Rounding in the normalisation may push the product a hair past 1.
    const float cosine = std::clamp(D3DXVec3Dot(&unit, &south), -1.0f, 1.0f);
    const float angle = std::acos(cosine) * kDegreesPerRadian;
    // acos only covers 0-180, so headings with negative x are mirrored into 180-360; (1, 0) gives
    // 90 and (0, 1) gives 180.
    return unit.x < 0.0f ? 360.0f - angle : angle;
}

int GetRotatingDirection(float from, float to) {
    if (from < 180.0f) {
        // From 10 to 350: 360 - 350 + 10 = 20 < 180, so the turn goes right, down through 0.
        return (from > to || 360.0f - to + from < 180.0f) ? DEGREE_DIRECTION_RIGHT : DEGREE_DIRECTION_LEFT;
    }
    return (from < to || 360.0f - from + to < 180.0f) ? DEGREE_DIRECTION_LEFT : DEGREE_DIRECTION_RIGHT;
}

float GetInterpolatedDegree(float a, float b, float t) {
    if (a < b) {
        // The way down through 0 is the shorter one when it is less than the straight way.
        const int downward = static_cast<int>(std::fabs(360.0f - b + a));
        if (static_cast<float>(downward) >= b - a) return Interpolate(a, b, t);
        // For a = 10, b = 350 the downward way is 20, less than 340, so this blends 10 toward -10
        // and adds 360, giving 370 at t = 0 and 350 at t = 1.
        return Interpolate(a, b - 360.0f, t) + 360.0f;
    }
    if (360.0f - a + b > a - b) return Interpolate(a, b, t);
    return Interpolate(a, b + 360.0f, t);
}
