#pragma once
// The main player as the lower layers see it: the player state implements it, and the layers
// below (the characters, the game connection) reach its VID, points, item cells, quick slots and
// notifications through the singleton. Beside it the two records the item packets carry: where
// an item is and what a cell holds, packed exactly as they travel.
#include <cstdint>

#include "engine/base/Singleton.h"

class CInstanceBase;

// The windows an item can be in. INVENTORY and EQUIPMENT name one array of cells.
enum EItemWindowType : uint8_t {
    RESERVED_WINDOW = 0,
    INVENTORY = 1,
    EQUIPMENT = 2,
    SAFEBOX = 3,
    MALL = 4,
    DRAGON_SOUL_INVENTORY = 5,
    GROUND = 6,
};

constexpr uint32_t TORVA_SOCKET_MAX_NUM = 3;
constexpr uint32_t ATTRIBUTE_SLOT_MAX_NUM = 7;

#pragma pack(push, 1)

// Where an item is: 3 bytes on the wire, the window type then the cell (little-endian).
struct TItemCellPos {
    uint8_t windowType = RESERVED_WINDOW;
    uint16_t cell = 0;

    TItemCellPos() = default;
    TItemCellPos(uint8_t type, uint16_t cellIndex) : windowType(type), cell(cellIndex) {}
};

struct TPlayerItemAttribute {
    uint8_t type = 0;
    int16_t value = 0;
};

// The item one cell holds, 54 bytes back to back. A vnum of 0 is an empty cell.
struct TItemSlotData {
    uint32_t vnum = 0;
    uint8_t count = 0;
    uint32_t bind = 0;
    uint32_t transmutation = 0;  // the vnum whose look the item wears
    uint32_t flags = 0;
    uint32_t antiFlags = 0;
    uint32_t sockets[TORVA_SOCKET_MAX_NUM] = {};
    TPlayerItemAttribute attributes[ATTRIBUTE_SLOT_MAX_NUM] = {};
};

#pragma pack(pop)

static_assert(sizeof(TItemCellPos) == 3);
static_assert(sizeof(TPlayerItemAttribute) == 3);
static_assert(sizeof(TItemSlotData) == 54);

class IAbstractPlayer : public TAbstractSingleton<IAbstractPlayer> {
public:
    virtual uint32_t GetMainCharacterIndex() = 0;
    // Binds the player's event handler to the VID's instance when it exists.
    virtual void SetMainCharacterIndex(uint32_t vid) = 0;
    virtual bool IsMainCharacterIndex(uint32_t vid) = 0;
    // 0 for a type of 255 or more.
    virtual int32_t GetStatus(uint32_t type) = 0;
    virtual const char* GetName() = 0;
    virtual void SetRace(uint32_t race) = 0;
    virtual void StartStaminaConsume(uint32_t perSecond, uint32_t current) = 0;
    virtual void StopStaminaConsume(uint32_t current) = 0;
    virtual bool IsPartyMemberByVID(uint32_t vid) = 0;
    virtual bool PartyMemberVIDToPID(uint32_t vid, uint32_t* pid) = 0;
    virtual bool IsSamePartyMember(uint32_t vid1, uint32_t vid2) = 0;

    // Item cells. An invalid position reads as empty and is not written.
    virtual void SetItemData(TItemCellPos cell, const TItemSlotData& data) = 0;
    virtual void SetItemCount(TItemCellPos cell, uint8_t count) = 0;
    virtual void SetItemTransmutation(TItemCellPos cell, uint32_t vnum) = 0;
    virtual uint32_t GetItemTransmutation(TItemCellPos cell) = 0;
    virtual void SetItemBind(TItemCellPos cell, uint32_t bind) = 0;
    virtual uint32_t GetItemBind(TItemCellPos cell) = 0;
    virtual void SetItemTorvaSocket(TItemCellPos cell, uint32_t index, uint32_t value) = 0;
    virtual void SetItemAttribute(TItemCellPos cell, uint32_t index, uint8_t type, int16_t value) = 0;
    virtual uint32_t GetItemIndex(TItemCellPos cell) = 0;
    virtual uint32_t GetItemFlags(TItemCellPos cell) = 0;
    virtual uint32_t GetItemCount(TItemCellPos cell) = 0;
    virtual bool IsEquipItem(TItemCellPos cell) = 0;

    // Quick slots 0..35.
    virtual void SetQuickSlot(uint32_t index, uint8_t type, uint8_t position) = 0;
    virtual void DelQuickSlot(uint32_t index) = 0;
    virtual void MoveQuickSlot(uint32_t a, uint32_t b) = 0;

    virtual void SetWeaponPower(uint32_t minPower, uint32_t maxPower, uint32_t minMagicPower, uint32_t maxMagicPower,
                                uint32_t bonus) = 0;
    // A new target, or none (0); force skips the lock of the last change.
    virtual void SetTarget(uint32_t vid, bool force = true) = 0;
    // The target's board is refreshed, or closed when the character can no longer be picked.
    virtual void NotifyCharacterUpdate(uint32_t vid) = 0;
    virtual void NotifyDeletingCharacterInstance(uint32_t vid) = 0;
    virtual void NotifyCharacterDestroy(uint32_t vid) = 0;
    virtual void NotifyChangePKMode() = 0;
    virtual void SetObserverMode(bool on) = 0;
    virtual void SetMobileFlag(uint32_t flag) = 0;
    // The combo skill's effect on the main character, on or off.
    virtual void SetComboSkillFlag(bool on) = 0;
    // Cancels the reservation and the auto attack while locked.
    virtual void LockActions() = 0;
    virtual void UnlockActions() = 0;
    // The instance of the main VID, null when there is none.
    virtual CInstanceBase* GetMainInstancePtr() = 0;

    // The characters' own question: a watching player's main instance attacks nobody.
    virtual bool IsObserverMode() = 0;
};
