#pragma once
// The shortest rotation that turns one unit vector onto another, as a unit quaternion: identity
// when they are equal or either has no length, half a turn about an axis square to them when
// they are opposite (about z when they lie in the ground plane). Effect meshes use it to point
// along their motion; projectiles to face their flight.
#include "platform/d3d8/D3DX8Math.h"

D3DXQUATERNION* ComputeRotationArc(D3DXQUATERNION* out, const D3DXVECTOR3& from, const D3DXVECTOR3& to);
