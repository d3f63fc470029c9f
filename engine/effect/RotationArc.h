#pragma once
// The shortest rotation that turns one unit vector onto another, as a quaternion: identity when
// they are equal, half a turn about z when they are opposite. Effect meshes use it to point
// along their motion; projectiles to face their flight.
#include "platform/d3d8/D3DX8Math.h"

D3DXQUATERNION* ComputeRotationArc(D3DXQUATERNION* out, const D3DXVECTOR3& from, const D3DXVECTOR3& to);
