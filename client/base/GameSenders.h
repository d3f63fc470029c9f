#pragma once
// The game connection's requests as the layers below the protocol reach them: the player's,
// the features' and the characters' code sends through this singleton, which the game stream
// implements. Each sender is declared here by the work that first places a call to it; until
// then a call waits at its place under a comment naming the sender.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/base/Singleton.h"
#include "engine/script/AbstractPlayer.h"

#pragma pack(push, 1)

// A stock entry as the build requests carry it, 21 bytes.
struct TShopItemTable {
    uint32_t vnum = 0;
    uint8_t count = 0;
    TItemCellPos pos;
    uint32_t price = 0;
    uint32_t priceCheque = 0;
    uint32_t reserved = 0;
    uint8_t displayPos = 0;
};

#pragma pack(pop)

static_assert(sizeof(TShopItemTable) == 21);

class IGameSenders : public TAbstractSingleton<IGameSenders> {
public:
    ~IGameSenders() override = default;

    // The player's item use and quick-slot requests (slots are global quick-slot indexes).
    virtual bool SendItemUsePacket(TItemCellPos cell) = 0;
    virtual bool SendQuickSlotAddPacket(uint8_t slot, uint8_t type, uint8_t position) = 0;
    virtual bool SendQuickSlotDelPacket(uint8_t slot) = 0;
    virtual bool SendQuickSlotSwapPacket(uint8_t slot, uint8_t targetSlot) = 0;
    // The player's target (0: none).
    virtual bool SendTargetPacket(uint32_t vid) = 0;
    // A whisper to a character by name; the whisper renewal markers go this way.
    virtual bool SendWhisperPacket(const char* name, const char* text) = 0;
    // The quest dialogs' answer to a question and the click on a quest button.
    virtual bool SendScriptAnswerPacket(uint8_t answer) = 0;
    virtual bool SendScriptButtonPacket(uint32_t buttonID) = 0;
    // Redraw the window at the connection's next deferred refresh.
    virtual void RefreshSafeboxWindow() = 0;
    virtual void RefreshInventoryWindow() = 0;
    // The shop builds: the sign text (at most 32 characters) and the stock in display order.
    virtual bool SendBuildPrivateShopPacket(const char* sign, const std::vector<TShopItemTable>& stock) = 0;
    virtual bool SendBuildOfflineShopPacket(const char* sign, const std::vector<TShopItemTable>& stock,
                                            uint8_t option) = 0;
    // The sash and change-look windows' requests (material slots 0 and 1).
    virtual bool SendSashClosePacket() = 0;
    virtual bool SendSashAddPacket(TItemCellPos cell, uint8_t slot) = 0;
    virtual bool SendSashRemovePacket(uint8_t slot) = 0;
    virtual bool SendSashRefinePacket() = 0;
    virtual bool SendChangeLookClosePacket() = 0;
    virtual bool SendChangeLookAddPacket(TItemCellPos cell, uint8_t slot) = 0;
    virtual bool SendChangeLookRemovePacket(uint8_t slot) = 0;
    virtual bool SendChangeLookRefinePacket() = 0;
    // The dragon-soul refine window's request: its sub header and the 15 cells it holds.
    virtual bool SendDragonSoulRefinePacket(uint8_t subHeader, const std::array<TItemCellPos, 15>& cells) = 0;
    // The name the player gives the pet, at most 12 characters.
    virtual bool SendRequestPetNamePacket(const char* name) = 0;
};
