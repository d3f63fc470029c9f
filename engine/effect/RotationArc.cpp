#include "engine/effect/RotationArc.h"

#include <cmath>

D3DXQUATERNION* ComputeRotationArc(D3DXQUATERNION* out, const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    if (from == to) {
        D3DXQuaternionIdentity(out);
        return out;
    }
    const float sum = 1.0f + D3DXVec3Dot(&from, &to);
    // Opposite, or so nearly that rounding took the dot product to -1 or below.
    if (from == -to || !(sum > 0.0f)) {
        // Half a turn about z: (0, 0, sin 90, cos 90).
        *out = D3DXQUATERNION(0.0f, 0.0f, 1.0f, 0.0f);
        return out;
    }
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &from, &to);
    const float s = std::sqrt(2.0f * sum);
    *out = D3DXQUATERNION(axis.x / s, axis.y / s, axis.z / s, s / 2.0f);
    return out;
}
