// Ground item packets of the Game phase over the ground items' scene: an add lands the item near
// the local position, the owner's name is bounded whatever the server sends, a delete takes it
// away, and leaving the Game phase empties the ground and ends the effects still playing. And the
// drop sounds of the safe box and mall requests.
#include <gtest/gtest.h>

#include <string>

#include "client/features/PythonSafeBox.h"
#include "client/player/tests/GroundItemTestSupport.h"
#include "client/protocol/tests/GamePackets.h"
#include "client/protocol/tests/ProtocolTestSupport.h"

namespace {

using protocoltest::Bytes;

class GroundItemPacketTest : public groundtest::GroundItemTest {
protected:
    void Dispatch(const std::vector<uint8_t>& packet) {
        ASSERT_TRUE(m_stream.Feed(packet));
        m_stream.GamePhase();
        EXPECT_EQ(m_stream.GetRecvBufferSize(), 0);
    }
    static std::vector<uint8_t> Add(uint32_t vid, int32_t x, int32_t y) {
        return Bytes(0x1A).I32(x).I32(y).I32(0).U32(vid).U32(groundtest::kSword).U32(0).Zeros(12);
    }

    protocoltest::TestNetworkStream m_stream;
};

TEST_F(GroundItemPacketTest, AddOwnDeleteAndLeave) {
    m_stream.SetGamePhase();
    Dispatch(Add(7, 300, 400));
    for (int i = 0; i < 20; ++i) Frame(100);  // it falls, then lies where it landed
    D3DXVECTOR3 position;
    ASSERT_TRUE(m_ground.GetGroundItemPosition(7, &position));
    // Landed near the position (a drop scatters a little).
    EXPECT_NEAR(position.x, 300.0f, 25.0f);
    EXPECT_NEAR(position.y, 400.0f, 25.0f);

    // A name that fills its field without a terminator is cut at the field.
    Dispatch(Bytes(0x1F).U32(7).Text(std::string(25, 'o'), 25));
    const char* owner = nullptr;
    ASSERT_TRUE(m_ground.GetOwnership(7, &owner));
    EXPECT_EQ(std::string(owner), std::string(25, 'o'));

    Dispatch(Bytes(0x1B).U32(7));
    EXPECT_EQ(m_ground.GetGroundItemCount(), 0u);

    Dispatch(Add(8, 0, 0));
    ASSERT_EQ(m_ground.GetGroundItemCount(), 1u);
    m_stream.SetOffLinePhase();
    EXPECT_EQ(m_ground.GetGroundItemCount(), 0u);
}

// A click's marker still playing when the game is left (a disconnect, a fresh login) would stay
// until the next load, and the login window does not update effects: one left over per visit.
TEST_F(GroundItemPacketTest, LeavingTheGameEndsTheEffectsStillPlaying) {
    uint32_t id = 0;
    ASSERT_TRUE(m_effects->RegisterEffect2(actorscene::kEffectFile, &id));
    m_stream.SetGamePhase();
    m_effects->CreateEffect(id, D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    m_effects->CreateEffect(id, D3DXVECTOR3(100.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    ASSERT_EQ(m_effects->GetInstanceCount(), 2u);
    m_stream.SetOffLinePhase();
    EXPECT_EQ(m_effects->GetInstanceCount(), 0u);
    // The effect's data stays registered for the next visit.
    EXPECT_EQ(m_effects->GetEffectDataCount(), 1u);
}

TEST_F(GroundItemPacketTest, SafeBoxAndMallRequestsPlayTheDropSoundOfTheirItem) {
    // A sword in the safe box, armour in the mall, each kind with a sound file of its own.
    MakeItem(11, CItemData::ITEM_TYPE_ARMOR, 0);
    m_ground.SetDropSoundFileName(CPythonItem::DROPSOUND_ARMOR, "sound/drop_armor.wav");
    CPythonSafeBox safeBox;
    TItemSlotData item;
    item.vnum = groundtest::kSword;
    item.count = 1;
    safeBox.OpenSafeBox(1);
    safeBox.SetItemData(2, item);
    item.vnum = 11;
    safeBox.OpenMall(1);
    safeBox.SetMallItemData(3, item);
    const TItemCellPos bag(INVENTORY, 5);
    // Empty slots and slots outside the stores play nothing.
    m_stream.SendSafeboxCheckoutPacket(1, bag);
    m_stream.SendSafeboxCheckoutPacket(40, bag);
    m_stream.SendMallCheckoutPacket(200, bag);
    EXPECT_EQ(Played("2D", groundtest::kDropWeaponSound), 0u);
    EXPECT_EQ(Played("2D", "sound/drop_armor.wav"), 0u);
    m_stream.SendSafeboxItemMovePacket(2, 4, 1);
    EXPECT_EQ(Played("2D", groundtest::kDropWeaponSound), 1u);
    m_stream.SendMallCheckoutPacket(3, bag);
    EXPECT_EQ(Played("2D", "sound/drop_armor.wav"), 1u);
}

}  // namespace
