// Character packets of the Game phase, bytes in, actor records, instances and script calls out:
// adds with and without their additional information, updates, moves, syncs, deletes, stun and
// death, pairs of characters not on screen; leaving the Game phase; the movement senders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/character/InstanceBase.h"
#include "client/protocol/tests/GameTestWorld.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

using namespace protocoltest;
using charactertest::kMonsterRace;

class CharacterPacketTest : public GameWorldTest {};

// Type 0 characters are shown as soon as they are added. Type 6 and type 1 characters wait for the
// additional information, whose VID must match the pending add. Frame returns the script calls,
// and every case here makes none.
TEST_F(CharacterPacketTest, AddsAndTheirAdditionalInformation) {
    struct SCase {
        const char* name;
        std::vector<PacketBytes> packets;
        uint32_t vid;
        const char* actorName;  // null: no record
        int32_t level;
        const char* log;  // a line the packets write, or null
    };
    const SCase cases[] = {
        {"a monster shows at once with the table's name",
         {CharacterAdd(100, 0, kMonsterRace, 500, 700, 5)},
         100,
         kMonsterName,
         5,
         nullptr},
        {"a monster of a race the table lacks has no name",
         {CharacterAdd(101, 0, charactertest::kMountRace, 500, 700)},
         101,
         "",
         1,
         nullptr},
        {"a player waits for its additional information",
         {CharacterAdd(200, 6, kMonsterRace, 500, 700)},
         200,
         nullptr,
         0,
         nullptr},
        {"the additional information completes it",
         {CharacterAdd(201, 6, kMonsterRace, 500, 700), AdditionalInfo({.vid = 201, .name = "Aria", .level = 33})},
         201,
         "Aria",
         33,
         nullptr},
        {"a name filling its whole field is cut at the field",
         {CharacterAdd(202, 1, kMonsterRace, 500, 700), AdditionalInfo({.vid = 202, .name = std::string(30, 'n')})},
         202,
         "nnnnnnnnnnnnnnnnnnnnnnnnn",
         1,
         nullptr},
        {"a mismatching VID is logged and shows nothing",
         {CharacterAdd(203, 6, kMonsterRace, 500, 700), AdditionalInfo({.vid = 204, .name = "Bo"})},
         203,
         nullptr,
         0,
         "TPacketGCCharacterAdditionalInfo name=Bo vid=204 race=101 Error"},
        {"race 20038 is never appended",
         {CharacterAdd(205, 1, 20038, 500, 700), AdditionalInfo({.vid = 205, .name = "Stall"})},
         205,
         nullptr,
         0,
         nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is made per case, so a logged line belongs to that case's packets.
        testsupport::ErrorStreamCapture errors;
        EXPECT_EQ(Frame(c.packets), "[]");
        const SNetworkActorRecord* record = m_stream.Actor(c.vid);
        if (!c.actorName) {
            EXPECT_EQ(record, nullptr);
            EXPECT_EQ(Instance(c.vid), nullptr);
        } else {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->name, c.actorName);
            EXPECT_EQ(record->level, c.level);
            // The position comes from the add packet, not from the additional information.
            EXPECT_EQ(record->currentX, 500);
            EXPECT_EQ(record->currentY, 700);
            EXPECT_NE(Instance(c.vid), nullptr);
        }
        if (c.log) {
            EXPECT_NE(errors.Text().find(c.log), std::string::npos) << errors.Text();
        }
    }
}

TEST_F(CharacterPacketTest, TheAdditionalInformationFillsTheRecord) {
    Frame({CharacterAdd(300, 6, kMonsterRace, 100, 200), AdditionalInfo({.vid = 300,
                                                                         .name = "Kai",
                                                                         .body = 11,
                                                                         .weapon = 12,
                                                                         .hair = 13,
                                                                         .sash = 14,
                                                                         .arrow = 15,
                                                                         .empire = 2,
                                                                         .guild = 77,
                                                                         .level = 9,
                                                                         .alignment = -500,
                                                                         .prestige = 3,
                                                                         .pkMode = 4,
                                                                         .extraB = 6,
                                                                         .extraA = 8})});
    // The additional information maps onto the record fields: body to armor, arrow to arrowType,
    // guild to guildId, extraB to guildRole and extraA to weaponEffectValue.
    const SNetworkActorRecord* record = m_stream.Actor(300);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, 6);
    EXPECT_EQ(record->race, kMonsterRace);
    EXPECT_EQ(record->armor, 11u);
    EXPECT_EQ(record->weapon, 12u);
    EXPECT_EQ(record->hair, 13u);
    EXPECT_EQ(record->sash, 14u);
    EXPECT_EQ(record->arrowType, 15u);
    EXPECT_EQ(record->empire, 2u);
    EXPECT_EQ(record->guildId, 77u);
    EXPECT_EQ(record->alignment, -500);
    EXPECT_EQ(record->prestige, 3);
    EXPECT_EQ(record->pkMode, 4);
    EXPECT_EQ(record->guildRole, 6);
    EXPECT_EQ(record->weaponEffectValue, 8u);
    EXPECT_EQ(record->moveSpeed, 100u);
}

TEST_F(CharacterPacketTest, UpdatesSetTheLevelOrZeroIt) {
    Frame({CharacterAdd(100, 0, kMonsterRace, 500, 700, 5)});
    // With the flag set, the update's level is stored. Without it the level becomes 0, while the
    // alignment is taken in both cases.
    Frame({CharacterUpdate(true, 100, 0, 10, 7)});
    EXPECT_EQ(m_stream.Actor(100)->level, 7);
    EXPECT_EQ(m_stream.Actor(100)->alignment, 10);
    Frame({CharacterUpdate(false, 100, 0, 20, 7)});
    EXPECT_EQ(m_stream.Actor(100)->level, 0);
    EXPECT_EQ(m_stream.Actor(100)->alignment, 20);
}

TEST_F(CharacterPacketTest, TheMainCharacterAndItsUpdate) {
    // Without a main instance the map name shows where it stands.
    EXPECT_EQ(Frame({CharacterAdd(kMainVID, 6, kMonsterRace, 40, 60), AdditionalInfo({kMainVID, "Hero"})}),
              "[('GAME', 'ShowMapName', '', 40, 60)]");
    // The additional information for kMainVID creates the main instance.
    ASSERT_NE(m_world.Manager().GetMainInstancePtr(), nullptr);
    EXPECT_EQ(Frame({QuickSlotDel(0)}, 300), "[('GAME', 'RefreshInventory')]");
    // The alignment at once, the rest at the next refresh step.
    EXPECT_EQ(Frame({CharacterUpdate(true, kMainVID, 0, 100, 2)}, 100), "[('GAME', 'RefreshAlignment')]");
    // An empty frame still lets the refresh step run the deferred refreshes.
    EXPECT_EQ(Frame({}, 200),
              "[('GAME', 'RefreshEquipment'), ('GAME', 'RefreshInventory'), ('GAME', 'RefreshStatus')]");
}

TEST_F(CharacterPacketTest, StunAndDeath) {
    AddMain();
    Frame({CharacterAdd(100, 0, kMonsterRace, 500, 700)});
    // A stun makes the main character die and stuns any other.
    Frame({Bytes(0x0D).U32(kMainVID), Bytes(0x0D).U32(100), Bytes(0x0D).U32(999)});
    EXPECT_TRUE(Instance(kMainVID)->IsDead());
    EXPECT_FALSE(Instance(100)->IsDead());
    // Only the main character's death calls OnGameOver. Another character just dies.
    EXPECT_EQ(Frame({Bytes(0x0E).U32(kMainVID)}), "[('GAME', 'OnGameOver')]");
    Frame({Bytes(0x0E).U32(100)});
    EXPECT_TRUE(Instance(100)->IsDead());
}

TEST_F(CharacterPacketTest, MovesSyncsAttackersAndDeletes) {
    AddMain();
    Frame({CharacterAdd(100, 0, kMonsterRace, 500, 700)});
    // Rotation byte 18 becomes 90 degrees. The destination is taken from the move, while the
    // current position stays until a sync.
    Frame({Bytes(0x03).U8(1).U8(0).U8(18).U32(100).I32(900).I32(1100).U32(50000).U32(1000)});
    EXPECT_EQ(m_stream.Actor(100)->destinationX, 900);
    EXPECT_EQ(m_stream.Actor(100)->destinationY, 1100);
    EXPECT_FLOAT_EQ(m_stream.Actor(100)->rotation, 90.0f);

    // A tail shorter than an element is passed over with its packet.
    const PacketBytes sync = Bytes(0x05).U16(0).U32(100).I32(300).I32(400).Zeros(5).StateSize();
    // The attack packet records the main character as the attacker of character 100.
    Frame({sync, Bytes(0x3E).U32(kMainVID).U32(100)});
    EXPECT_EQ(m_stream.Actor(100)->currentX, 300);
    EXPECT_EQ(m_stream.Actor(100)->currentY, 400);
    EXPECT_EQ(m_stream.Actor(100)->attackerVID, kMainVID);

    // Deleting a character also tells the script its private shop is gone, and it removes the
    // record.
    EXPECT_EQ(Frame({Bytes(0x02).U32(100)}), "[('GAME', 'BINARY_PrivateShop_Disappear', 100)]");
    EXPECT_EQ(m_stream.Actor(100), nullptr);
}

TEST_F(CharacterPacketTest, PacketsAboutCharactersNotOnScreenArePassedOver) {
    testsupport::ErrorStreamCapture errors;
    // The pair packet of a character that left view no longer drops the stream.
    Frame({Bytes(0x24).U32(555).U32(556).Zeros(2), Bytes(0x6F).U32(555).U8(1), Bytes(0x12).U32(555).Zeros(2)});
    EXPECT_EQ(Frame({HitCount(4)}), "[('GAME', 'RefreshHitCount', 4)]");
    EXPECT_EQ(errors.Text().find("does not handle"), std::string::npos) << errors.Text();
}

TEST_F(CharacterPacketTest, LeavingTheGamePhaseEmptiesTheScene) {
    AddMain();
    Frame({CharacterAdd(100, 0, kMonsterRace, 500, 700)});
    CInstanceBase::InsertPVPKey(kMainVID, 100);
    // The script declines the command, and "combo 1" then sets the stream's combo flag.
    ASSERT_TRUE(m_host.Run("windows[5].answers['BINARY_ServerCommand_Run'] = False\n"));
    m_stream.ServerCommand("combo 1");
    ASSERT_TRUE(m_stream.IsComboFlag());
    // Going offline clears the records, the instances, the PVP pairs and the combo flag.
    m_stream.SetOffLinePhase();
    EXPECT_EQ(m_stream.ActorCount(), 0u);
    EXPECT_EQ(Instance(kMainVID), nullptr);
    EXPECT_EQ(Instance(100), nullptr);
    EXPECT_FALSE(CInstanceBase::FindPVPKey(kMainVID, 100));
    EXPECT_FALSE(m_stream.IsComboFlag());
}

}  // namespace
