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
#include "platform/d3d8/D3DX8Math.h"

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

// A victim the main character's hit pushed back, and where it landed (scripts' convention).
struct TSyncPositionElement {
    uint32_t vid = 0;
    int32_t x = 0;
    int32_t y = 0;
};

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

    // The main character's own moves, hits and skills. Positions are in the scripts' convention.
    virtual bool SendCharacterStatePacket(const D3DXVECTOR3& position, float rotation, uint8_t function,
                                          uint8_t argument) = 0;
    // One sync-position message for 1..kMaxSyncPositionElements victims; false (nothing queued)
    // when it does not fit the send buffer whole.
    static constexpr size_t kMaxSyncPositionElements = (0xFFFF - 3) / 12;
    virtual bool SendSyncPositionPacket(const TSyncPositionElement* elements, size_t count) = 0;
    virtual bool SendAttackPacket(uint8_t type, uint32_t targetVID) = 0;
    virtual bool SendUseSkillPacket(uint32_t skillIndex, uint32_t targetVID) = 0;
    virtual bool SendGuildUseSkillPacket(uint32_t skill, uint32_t vid) = 0;
    virtual bool SendFlyTargetingPacket(uint32_t targetVID, const D3DXVECTOR3& position) = 0;
    virtual bool SendAddFlyTargetingPacket(uint32_t targetVID, const D3DXVECTOR3& position) = 0;
    virtual bool SendShootPacket(uint8_t type) = 0;
    // Clicks on characters and ground items, and chat lines (emotions are chat commands).
    virtual bool SendOnClickPacket(uint32_t vid) = 0;
    virtual bool SendItemPickUpPacket(uint32_t vid) = 0;
    virtual bool SendChatPacket(const char* text, uint8_t type) = 0;
    // Casting (the direction in degrees), pulling and cancelling (0) the fishing rod.
    virtual bool SendFishingPacket(int32_t rotation) = 0;
};
