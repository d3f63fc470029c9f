#pragma once
// The sphere tests every actor collision is made of. A dynamic sphere sweeps from its last
// position to its current one.
#include "engine/graphics/BaseCollisionInstance.h"
#include "platform/d3d8/D3DX8Math.h"

float GetSquaredDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// Whether the two swept spheres come within the sum of their radii anywhere along their sweeps.
bool DetectCollisionDynamicSphere(const SMovingSphere& a, const SMovingSphere& b);
// The same in the ground plane (every z taken as 0) between a capsule, the segment from start to
// end grown by its radius, and a swept sphere.
bool DetectCollisionCapsuleSphere(const D3DXVECTOR3& capsuleStart, const D3DXVECTOR3& capsuleEnd, float capsuleRadius,
                                  const SMovingSphere& sphere);
