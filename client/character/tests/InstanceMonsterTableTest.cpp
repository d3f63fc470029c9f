/*
 * Checks how instances read a monster table. A warp takes its name from its race's record, cut at
 * a blank, and a race colour switches the actor to modulate rendering with that colour.
 * MonsterTable answers from a map that each test fills before Make, so every instance reads the
 * records present at its creation.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client/character/AbstractNonPlayer.h"
#include "client/character/tests/InstanceTestSupport.h"
#include "world/actor/tests/ActorScene.h"

namespace {

using namespace instancetest;

// A monster table of a few races, as the characters read it.
class MonsterTable : public IAbstractNonPlayer {
public:
    // color is packed as 0xAARRGGBB; 0 means no tint.
    struct SRecord {
        std::string name;
        uint32_t color = 0;
    };
    std::map<uint32_t, SRecord> records;

    // An unknown race returns false and leaves *name untouched. The pointer is valid only while
    // that record's string is unchanged.
    bool GetName(uint32_t race, const char** name) const override {
        const auto found = records.find(race);
        if (found == records.end()) return false;
        *name = found->second.name.c_str();
        return true;
    }
    // Gives 0 for an unknown race, the same as a record with no colour.
    uint32_t GetMonsterColor(uint32_t race) const override {
        const auto found = records.find(race);
        return found != records.end() ? found->second.color : 0;
    }
    uint8_t GetEventType(uint32_t) const override { return 0; }
};

class InstanceMonsterTableTest : public InstanceTest {
protected:
    MonsterTable m_table;
};

// A name is cut at its first blank, but a leading blank does not cut it. An empty record name
// stays empty, and a missing record falls back to the name the instance was sent.
TEST_F(InstanceMonsterTableTest, AWarpIsNamedByItsRaceUpToTheFirstBlank) {
    const struct {
        const char* tableName;  // null: the race has no record
        const char* shown;
    } cases[] = {
        {"Village gate east", "Village"},
        {" Leading blank", " Leading blank"},
        {"Gate", "Gate"},
        {"", ""},
        {nullptr, "name"},
    };
    for (const auto& c : cases) {
        m_table.records.clear();
        // The records are cleared first, so the null case has no record for the race.
        if (c.tableName) m_table.records[kMonsterRace] = {c.tableName, 0};
        EXPECT_EQ(Make(Info(kMonsterRace, CActorInstance::INSTANCE_TYPE_WARP)).GetNameString(), c.shown)
            << (c.tableName ? c.tableName : "no record");
    }
    // Other instances keep the name they were sent; nameless ones have none.
    m_table.records[kMonsterRace] = {"Table name", 0};
    // A record exists here, yet a non-warp keeps its sent name.
    EXPECT_EQ(Make(Info(kMonsterRace)).GetNameString(), "name");
    EXPECT_EQ(Make(Info(kMonsterRace, CActorInstance::INSTANCE_TYPE_NAMELESS)).GetNameString(), "");
}

// 0xFF00FF00 gives red 0, green 1 and blue 0. 0x80663311 gives red 102/255 = 0.4, green 51/255 =
// 0.2 and blue 17/255 ≈ 0.067. Alpha is not checked.
TEST_F(InstanceMonsterTableTest, ATintedRaceIsDrawnModulatedByItsColour) {
    // File bytes 00 FF 00 FF: blue 0, green 255, red 0, alpha 255.
    m_table.records[kMonsterRace] = {"Green", 0xFF00FF00};
    const CActorInstance& tinted = Make(Info(kMonsterRace)).GetGraphicThingInstanceRef();
    EXPECT_EQ(ActorInstanceTestAccess::GetRenderMode(tinted), uint32_t{CActorInstance::RENDER_MODE_MODULATE});
    const D3DXCOLOR green = ActorInstanceTestAccess::GetAddColor(tinted);
    EXPECT_EQ(green.r, 0.0f);
    EXPECT_EQ(green.g, 1.0f);
    EXPECT_EQ(green.b, 0.0f);

    m_table.records[kMonsterRace] = {"Brown", 0x80663311};
    const D3DXCOLOR brown = ActorInstanceTestAccess::GetAddColor(Make(Info(kMonsterRace)).GetGraphicThingInstanceRef());
    EXPECT_FLOAT_EQ(brown.r, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(brown.g, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(brown.b, 0x11 / 255.0f);

    // No colour, and players whatever their race's record says, draw as they are.
    m_table.records[kMonsterRace] = {"Plain", 0};
    EXPECT_EQ(ActorInstanceTestAccess::GetRenderMode(Make(Info(kMonsterRace)).GetGraphicThingInstanceRef()),
              uint32_t{CActorInstance::RENDER_MODE_NORMAL});
    // Race 0 gets a colour, yet the player type still renders normally.
    m_table.records[0] = {"Player", 0xFF00FF00};
    EXPECT_EQ(ActorInstanceTestAccess::GetRenderMode(
                  Make(Info(0, CActorInstance::INSTANCE_TYPE_PLAYER)).GetGraphicThingInstanceRef()),
              uint32_t{CActorInstance::RENDER_MODE_NORMAL});
}

}  // namespace
