#pragma once
// The state of a player-to-player trade as the server reports it: for each side (self, the main
// player; target, the partner) name, race, level, the offered money in both currencies, up to 24
// offered items with sockets, attributes and transmutation vnums, and the accept flag; plus
// whether a trade runs. The exchange packets write it; the "exchange" module reads it.
//
// Slots outside 0..23, socket indices outside 0..2 and attribute indices outside 0..6 are
// ignored by the setters and read as 0 (or (0, 0)) by the getters.
#include <cstdint>

#include "engine/base/Singleton.h"

class CPythonExchange : public CSingleton<CPythonExchange> {
public:
    static constexpr int EXCHANGE_ITEM_MAX_NUM = 24;
    static constexpr int ITEM_SOCKET_SLOT_MAX_NUM = 3;
    static constexpr int ITEM_ATTRIBUTE_SLOT_MAX_NUM = 7;
    static constexpr int NAME_MAX_LEN = 24;

    struct SAttribute {
        uint8_t type = 0;
        int16_t value = 0;
    };

    struct SExchangeData {
        char name[NAME_MAX_LEN + 1] = {};
        uint32_t itemVnum[EXCHANGE_ITEM_MAX_NUM] = {};
        uint8_t itemCount[EXCHANGE_ITEM_MAX_NUM] = {};
        uint32_t itemSockets[EXCHANGE_ITEM_MAX_NUM][ITEM_SOCKET_SLOT_MAX_NUM] = {};
        SAttribute itemAttributes[EXCHANGE_ITEM_MAX_NUM][ITEM_ATTRIBUTE_SLOT_MAX_NUM] = {};
        bool accept = false;
        uint32_t elk = 0;
        uint32_t won = 0;
        uint32_t race = 0;
        uint32_t level = 0;
        uint32_t itemTransmutation[EXCHANGE_ITEM_MAX_NUM] = {};
    };

    CPythonExchange() = default;
    ~CPythonExchange() override = default;

    // Zeroes both sides; the trading and money mode flags stay.
    void Clear();
    void Start() { m_isTrading = true; }
    void End() { m_isTrading = false; }
    bool isTrading() const { return m_isTrading; }
    void SetElkMode(bool value) { m_elkMode = value; }
    bool GetElkMode() const { return m_elkMode; }

    // At most 24 characters are kept.
    void SetSelfName(const char* name) { SetName(m_self, name); }
    void SetTargetName(const char* name) { SetName(m_victim, name); }
    void SetRaceToSelf(uint32_t race) { m_self.race = race; }
    void SetRaceToTarget(uint32_t race) { m_victim.race = race; }
    void SetLevelToSelf(uint32_t level) { m_self.level = level; }
    void SetLevelToTarget(uint32_t level) { m_victim.level = level; }
    void SetElkToSelf(uint32_t elk) { m_self.elk = elk; }
    void SetElkToTarget(uint32_t elk) { m_victim.elk = elk; }
    void SetWonToSelf(uint32_t won) { m_self.won = won; }
    void SetWonToTarget(uint32_t won) { m_victim.won = won; }
    void SetAcceptToSelf(uint8_t accept) { m_self.accept = accept != 0; }
    void SetAcceptToTarget(uint8_t accept) { m_victim.accept = accept != 0; }

    void SetItemToSelf(int slot, uint32_t vnum, uint8_t count) { SetItem(m_self, slot, vnum, count); }
    void SetItemToTarget(int slot, uint32_t vnum, uint8_t count) { SetItem(m_victim, slot, vnum, count); }
    void SetItemTorvaSocketToSelf(int slot, int socket, uint32_t value) { SetSocket(m_self, slot, socket, value); }
    void SetItemTorvaSocketToTarget(int slot, int socket, uint32_t value) { SetSocket(m_victim, slot, socket, value); }
    void SetItemAttributeToSelf(int slot, int index, uint8_t type, int16_t value) {
        SetAttribute(m_self, slot, index, type, value);
    }
    void SetItemAttributeToTarget(int slot, int index, uint8_t type, int16_t value) {
        SetAttribute(m_victim, slot, index, type, value);
    }
    void SetItemTransmutation(int slot, uint32_t vnum, bool isSelf);
    // Vnum and count only: sockets, attributes and the transmutation vnum stay.
    void DelItemOfSelf(int slot) { DelItem(m_self, slot); }
    void DelItemOfTarget(int slot) { DelItem(m_victim, slot); }

    const SExchangeData& GetSelf() const { return m_self; }
    const SExchangeData& GetTarget() const { return m_victim; }
    const SExchangeData& GetSide(bool isSelf) const { return isSelf ? m_self : m_victim; }

    static uint32_t GetItemVnum(const SExchangeData& side, int slot);
    static uint8_t GetItemCount(const SExchangeData& side, int slot);
    static uint32_t GetItemSocket(const SExchangeData& side, int slot, int socket);
    static SAttribute GetItemAttribute(const SExchangeData& side, int slot, int index);
    static uint32_t GetItemTransmutation(const SExchangeData& side, int slot);

private:
    static bool IsSlot(int slot) { return slot >= 0 && slot < EXCHANGE_ITEM_MAX_NUM; }
    static void SetName(SExchangeData& side, const char* name);
    static void SetItem(SExchangeData& side, int slot, uint32_t vnum, uint8_t count);
    static void SetSocket(SExchangeData& side, int slot, int socket, uint32_t value);
    static void SetAttribute(SExchangeData& side, int slot, int index, uint8_t type, int16_t value);
    static void DelItem(SExchangeData& side, int slot);

    bool m_isTrading = false;
    bool m_elkMode = false;
    SExchangeData m_self;
    SExchangeData m_victim;
};
