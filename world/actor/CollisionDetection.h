#pragma once
// The sphere tests every actor collision is made of. A dynamic sphere sweeps from its last
// position to its current one.
#include <cstdint>
#include <string>

#include "engine/graphics/BaseCollisionInstance.h"
#include "platform/d3d8/D3DX8Math.h"

float GetSquaredDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// Whether the two swept spheres come within the sum of their radii anywhere along their sweeps.
bool DetectCollisionDynamicSphere(const SMovingSphere& a, const SMovingSphere& b);
// The same in the ground plane (every z taken as 0) between a capsule, the segment from start to
// end grown by its radius, and a swept sphere.
bool DetectCollisionCapsuleSphere(const D3DXVECTOR3& capsuleStart, const D3DXVECTOR3& capsuleEnd, float capsuleRadius,
                                  const SMovingSphere& sphere);

// The part of the movement block rule that needs no spheres: whether an actor of the race, on
// the map of that name, is never in another actor's way (per-map exceptions, the dead, NPCs,
// and the races that never block). Map names compare exactly.
bool IsExemptFromBlocking(const std::string& mapName, uint32_t race, bool dead, bool npc);
