#pragma once
// What the player tests stand on: the character instance fixture (races from an in-memory
// pack, an item table, the clocks), a few more items (an armour, a potion), the player state
// itself, and characters found by their VID as the character manager finds them. The main
// character is a real instance made from its creation record.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "client/character/tests/InstanceTestSupport.h"
#include "client/player/PythonPlayer.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace playertest {

constexpr uint32_t kSword = 11;  // a weapon of the character fixture's table
constexpr uint32_t kArmor = 11200;
constexpr uint32_t kPotion = 27001;

// A game window for scripts: `window` records every method called on it, with its arguments,
// in `calls`. The test hands it to the player.
#define PLAYER_TEST_RECORDING_WINDOW                            \
    "calls = []\n"                                              \
    "class GameWindow(object):\n"                               \
    "    def __getattr__(self, name):\n"                        \
    "        def record(*args): calls.append((name,) + args)\n" \
    "        return record\n"                                   \
    "window = GameWindow()\n"

class PlayerTest : public instancetest::InstanceTest {
protected:
    PlayerTest() {
        SItemTable armor = itemtest::MakeRecord(kArmor, "armor");
        armor.bType = CItemData::ITEM_TYPE_ARMOR;
        SItemTable potion = itemtest::MakeRecord(kPotion, "potion");
        potion.bType = CItemData::ITEM_TYPE_USE;
        potion.bSubType = 1;
        const std::string table = itemtest::MakeItemProto({armor, potion});
        EXPECT_TRUE(m_items.ReadItemTable(table.data(), static_cast<uint32_t>(table.size()), "player items"));
        CInstanceBase::SetInstanceFinder([this](uint32_t vid) {
            const auto found = m_byVid.find(vid);
            return found == m_byVid.end() ? nullptr : found->second;
        });
    }

    // A character of the race at a position (scripts' convention), found by its VID.
    CInstanceBase& Character(uint32_t vid, uint32_t race, uint8_t type, int32_t x = 0, int32_t y = 0,
                             bool main = false) {
        SInstanceCreateInfo info = Info(race, type);
        info.vid = vid;
        info.x = x;
        info.y = y;
        info.isMain = main;
        return Character(info);
    }
    // A character made from its creation record, found by its VID.
    CInstanceBase& Character(const SInstanceCreateInfo& info) {
        CInstanceBase& instance = Make(info);
        m_byVid[info.vid] = &instance;
        return instance;
    }
    // The player's own character: a player race made the main instance, its VID the player's.
    CInstanceBase& MainCharacter(uint32_t vid, uint32_t race = 0, int32_t x = 0, int32_t y = 0) {
        CInstanceBase& main = Character(vid, race, CActorInstance::INSTANCE_TYPE_PLAYER, x, y, true);
        m_player.SetRace(race);
        m_player.SetMainCharacterIndex(vid);
        return main;
    }
    // The instance leaves the scene as the character manager removes it.
    void Remove(uint32_t vid) { m_byVid.erase(vid); }

    static TItemSlotData Item(uint32_t vnum, uint8_t count = 1) {
        TItemSlotData data;
        data.vnum = vnum;
        data.count = count;
        return data;
    }

    std::map<uint32_t, CInstanceBase*> m_byVid;
    CPythonPlayer m_player;
};

}  // namespace playertest
