#pragma once
// The ground items as the layers below the player see them: the network actors drop them all
// when the main character's record is added anew (a new scene). The ground items implement it.
#include "engine/base/Singleton.h"

class IAbstractGroundItems : public TAbstractSingleton<IAbstractGroundItems> {
public:
    virtual void DeleteAllItems() = 0;
};
