#include "engine/effect/RotationArc.h"

#include <cmath>

namespace {

// Half a turn about an axis square to the vector: z for a vector in the ground plane, else the
// axis the vector makes with x (or y, for a vector along x).
D3DXQUATERNION HalfTurnAbout(const D3DXVECTOR3& from) {
    if (from.z == 0.0f) return D3DXQUATERNION(0.0f, 0.0f, 1.0f, 0.0f);
    const D3DXVECTOR3 other = std::fabs(from.x) < 0.9f ? D3DXVECTOR3(1.0f, 0.0f, 0.0f) : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &from, &other);
    D3DXVec3Normalize(&axis, &axis);
    return D3DXQUATERNION(axis.x, axis.y, axis.z, 0.0f);
}

}  // namespace

D3DXQUATERNION* ComputeRotationArc(D3DXQUATERNION* out, const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    // Equal vectors, or one of no length (a point aimed at itself): no turn.
    if (from == to || D3DXVec3LengthSq(&from) == 0.0f || D3DXVec3LengthSq(&to) == 0.0f) {
        D3DXQuaternionIdentity(out);
        return out;
    }
    const float sum = 1.0f + D3DXVec3Dot(&from, &to);
    // Opposite, or so nearly that rounding took the dot product to -1 or below.
    if (from == -to || !(sum > 0.0f)) {
        *out = HalfTurnAbout(from);
        return out;
    }
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &from, &to);
    const float s = std::sqrt(2.0f * sum);
    *out = D3DXQUATERNION(axis.x / s, axis.y / s, axis.z / s, s / 2.0f);
    return out;
}
