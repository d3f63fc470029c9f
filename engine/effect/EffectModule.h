#pragma once
// Registers the script module "effect": effect registration, creation, removal, placement and
// the frame's update and draw through the effect manager, and the constants of the indexed
// projectile data.
//
// Two methods reach layers above the effect library. The client hands their targets in as
// hooks before initeffect; a method whose hook is not set is not registered at all, so a
// script that calls it gets an AttributeError rather than a method that does nothing.
#include <cstdint>
#include <functional>

#include "platform/d3d8/D3DX8Math.h"

struct SEffectModuleHooks {
    // effect.CreateEffect: the position of the character instance selected for the chr module,
    // in the scripts' convention (y negated); false when none is selected.
    std::function<bool(D3DXVECTOR3& position)> selectedCharacterPosition;
    // effect.RegisterIndexedFlyData: keeps the projectile data of the file under the index,
    // with its type byte (INDEX_FLY_TYPE_*).
    std::function<void(uint32_t index, uint8_t type, const char* fileName)> registerIndexedFlyData;
};

// Replaces the hooks; takes effect at the next initeffect.
void SetEffectModuleHooks(SEffectModuleHooks hooks);
void initeffect();
