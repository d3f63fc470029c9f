#pragma once
// The game connection's requests as the layers below the protocol reach them: the player's,
// the features' and the characters' code sends through this singleton, which the game stream
// implements. Each sender is declared here by the work that first places a call to it; until
// then a call waits at its place under a comment naming the sender.
#include <cstdint>

#include "engine/base/Singleton.h"
#include "engine/script/AbstractPlayer.h"

class IGameSenders : public TAbstractSingleton<IGameSenders> {
public:
    ~IGameSenders() override = default;

    // The player's item use and quick-slot requests (slots are global quick-slot indexes).
    virtual bool SendItemUsePacket(TItemCellPos cell) = 0;
    virtual bool SendQuickSlotAddPacket(uint8_t slot, uint8_t type, uint8_t position) = 0;
    virtual bool SendQuickSlotDelPacket(uint8_t slot) = 0;
    virtual bool SendQuickSlotSwapPacket(uint8_t slot, uint8_t targetSlot) = 0;
    // Redraw the window at the connection's next deferred refresh.
    virtual void RefreshSafeboxWindow() = 0;
    virtual void RefreshInventoryWindow() = 0;
};
