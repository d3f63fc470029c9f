#pragma once
// The character manager as the layers that cannot see it reach it: instances by VID, and the
// deletion of every instance when the game phase is left. The manager implements it.
#include <cstdint>

#include "engine/base/Singleton.h"

class CInstanceBase;

class IAbstractCharacterManager : public TAbstractSingleton<IAbstractCharacterManager> {
public:
    // Every instance back to the pool, the pool itself destroyed.
    virtual void Destroy() = 0;
    // The live instance of the VID, null when there is none.
    virtual CInstanceBase* GetInstancePtr(uint32_t vid) = 0;
};
