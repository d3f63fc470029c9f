/*
 * Tests the ground-item manager, CPythonItem, on the GroundItemTest fixture, which owns it as
 * m_ground. Frame advances the clock by its argument in milliseconds and runs the items' update,
 * and Played counts the sounds played. Items are checked through their models' world transforms:
 * helpers map model-space points to the world and compare two rotations by their relative angle
 * and axis. The cases cover the drop and the landing, placing at once, refused and duplicate VIDs,
 * record reuse and ownership, the distance and pick searches, sound kinds and files, labels, and
 * MakeRotationArc.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "client/player/PythonItem.h"
#include "client/player/PythonNonPlayer.h"
#include "client/player/PythonSkill.h"
#include "client/player/tests/GroundItemTestSupport.h"
#include "engine/graphics/GraphicBase.h"

namespace groundtest {
namespace {

// The sword's bound box centre, in the model's own space.
const D3DXVECTOR3 kCentre(0.0f, 0.0f, 15.0f);

// Maps a model-space point through the model's full world transform, translation included, so
// kCentre gives where the sword's box centre is in the world.
D3DXVECTOR3 WorldPoint(const CGraphicThingInstance& model, const D3DXVECTOR3& local) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &local, &model.GetTransform());
    return out;
}

// 1 + 2 cos of the angle that turns one world matrix's rotation into the other's.
float RelativeTrace(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    // Summing the element-wise products of the 3x3 parts gives the trace of the relative rotation,
    // 1 + 2 cos θ: 3 for equal poses, -1 for a half turn.
    float trace = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) trace += a.m[i][j] * b.m[i][j];
    return trace;
}

// The axis of the world-space turn from the resting pose to the pose (row vectors: v rest R).
D3DXVECTOR3 WorldTurnAxis(const D3DXMATRIX& pose, const D3DXMATRIX& rest) {
    // r is the transposed rest rotation times the pose rotation, the turn between them; its
    // antisymmetric part is the axis scaled by sin θ. At θ = 0 that part is zero and there is no
    // axis to normalise, so the test only asks for the axis of the first two poses.
    D3DXMATRIX r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = 0.0f;
            for (int k = 0; k < 3; ++k) r.m[i][j] += rest.m[k][i] * pose.m[k][j];
        }
    D3DXVECTOR3 axis(r.m[1][2] - r.m[2][1], r.m[2][0] - r.m[0][2], r.m[0][1] - r.m[1][0]);
    D3DXVec3Normalize(&axis, &axis);
    return axis;
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 0.01f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// CreateItem's 55 is not used; the end height comes from the ground (no map) plus 10, and the
// end's y is the negated 200.
TEST_F(GroundItemTest, TheDropArcsOverItsEndAndSpinsToRest) {
    m_ground.CreateItem(1, kSword, 0, 100.0f, 200.0f, 55.0f);
    const CGraphicThingInstance* model = m_ground.GetGroundItemModel(1);
    ASSERT_NE(model, nullptr);
    const D3DXVECTOR3 end(100.0f, -200.0f, 10.0f);  // no map: height 0, plus 10

    struct Step {
        uint32_t advance;
        float height;
        float angle;
    };
    // t = 0, 1/3 and 1: heights 100, 133.3, 0; spins -9, -8 and 0 radians.
    const Step steps[] = {{0, 100.0f, -9.0f}, {100, 400.0f / 3.0f, -8.0f}, {200, 0.0f, 0.0f}};
    std::vector<D3DXMATRIX> poses;
    for (const Step& step : steps) {
        // Advances of 0, 100 and 200 add up to 0, 100 and 300 ms, the t of 0, 1/3 and 1 in the
        // comment above.
        Frame(step.advance);
        ExpectNear(WorldPoint(*model, kCentre), end + D3DXVECTOR3(0.0f, 0.0f, step.height));
        poses.push_back(model->GetTransform());
    }
    // Even at exactly 300 ms the item has not landed, so the landing sound has not played.
    EXPECT_EQ(Played("3D", kDropWeaponSound), 0u);

    // The first frame past the 300 ms lands it: the resting pose, one landing sound.
    Frame(1);
    // Each earlier pose is turned from the rest pose by its spin angle; at -9 radians the expected
    // trace is 1 + 2 cos 9 ≈ -0.822.
    const D3DXMATRIX rest = model->GetTransform();
    ExpectNear(WorldPoint(*model, kCentre), end);
    for (size_t i = 0; i < poses.size(); ++i)
        EXPECT_NEAR(RelativeTrace(poses[i], rest), 1.0f + 2.0f * std::cos(steps[i].angle), 1e-3f) << i;
    // The spin turns about a level axis of the world, after the resting turn.
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(WorldTurnAxis(poses[i], rest).z, 0.0f, 1e-3f) << i;
    EXPECT_EQ(Played("3D", kDropWeaponSound), 1u);
    // Half a second more after landing plays no second sound.
    Frame(500);
    EXPECT_EQ(Played("3D", kDropWeaponSound), 1u);

    // The position the player walks to is the model's, the rotated centre off the end.
    D3DXVECTOR3 position;
    ASSERT_TRUE(m_ground.GetGroundItemPosition(1, &position));
    const D3DXVECTOR3 placed = model->GetPosition();
    // The reported position is the model's with y negated, the scripts' convention also seen in
    // the end position.
    ExpectNear(position, D3DXVECTOR3(placed.x, -placed.y, placed.z));
    const D3DXVECTOR3 offset = placed - end;
    // The resting turn moves the box centre off the model's origin, so the model sits more than 1
    // away from the end.
    EXPECT_GT(D3DXVec3Length(&offset), 1.0f);
}

TEST_F(GroundItemTest, AFlatModelLandsFaceUpOrFaceDown) {
    // The sword is a plate of no depth along y: that axis ends up (nearly) vertical, either way.
    std::set<int> faces;
    // Each seed gets its own VID, so every item lands on its own Frame(301), and each one is
    // checked just after it lands.
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        SetRandomSeed(seed);
        m_ground.CreateItem(seed, kSword, 0, 0.0f, 0.0f, 0.0f);
        Frame(301);
        const CGraphicThingInstance* model = m_ground.GetGroundItemModel(seed);
        // The difference of two transformed points cancels the translation and leaves the model's
        // y axis in the world.
        const D3DXVECTOR3 normal = WorldPoint(*model, D3DXVECTOR3(0, 1, 0)) - WorldPoint(*model, D3DXVECTOR3(0, 0, 0));
        EXPECT_GT(std::fabs(normal.z), 0.95f) << seed;
        faces.insert(normal.z > 0.0f ? 1 : -1);
    }
    // Over the 16 seeds both faces must turn up, so the random choice has to reach each side.
    EXPECT_EQ(faces.size(), 2u);
}

TEST_F(GroundItemTest, WithoutDropTheItemLiesAtOnceAndMakesNoSound) {
    m_ground.CreateItem(3, kSword, 0, 40.0f, 60.0f, 25.0f, false);
    D3DXVECTOR3 position;
    ASSERT_TRUE(m_ground.GetGroundItemPosition(3, &position));
    ExpectNear(position, D3DXVECTOR3(40.0f, 60.0f, 25.0f));
    Frame(400);
    // The model stands unrotated at the given place: model z 30 plus 25 gives 55, y is negated,
    // and no ground height or +10 is added.
    ExpectNear(WorldPoint(*m_ground.GetGroundItemModel(3), D3DXVECTOR3(0, 0, 30)), D3DXVECTOR3(40, -60, 55));
    EXPECT_EQ(Played("3D", kDropWeaponSound), 0u);
}

TEST_F(GroundItemTest, UnknownVnumsAndVidsAreRefusedQuietly) {
    // Vnum 999 has no item data, so no item is made for VID 4; every later query on that VID
    // fails, and SetOwnership and DeleteItem do nothing.
    m_ground.CreateItem(4, 999, 0, 0.0f, 0.0f, 0.0f);
    const char* owner = "x";
    D3DXVECTOR3 position;
    EXPECT_EQ(m_ground.GetGroundItemCount(), 0u);
    EXPECT_EQ(m_ground.GetGroundItemVnum(4), 0u);
    EXPECT_FALSE(m_ground.GetOwnership(4, &owner));
    EXPECT_FALSE(m_ground.GetGroundItemPosition(4, &position));
    m_ground.SetOwnership(4, "someone");
    m_ground.DeleteItem(4);
    // The refusals do not log any error naming CPythonItem.
    EXPECT_EQ(Errors().find("CPythonItem"), std::string::npos);
}

TEST_F(GroundItemTest, ASecondItemOfTheSameVidIsDiscarded) {
    // The second vnum exists, so the second CreateItem is turned away for its VID, not its vnum.
    MakeItem(kSword + 1, CItemData::ITEM_TYPE_ARMOR, 0);
    m_ground.CreateItem(5, kSword, 0, 10.0f, 10.0f, 0.0f, false);
    m_ground.CreateItem(5, kSword + 1, 0, 90.0f, 90.0f, 0.0f, false);
    EXPECT_EQ(m_ground.GetGroundItemCount(), 1u);
    EXPECT_EQ(m_ground.GetGroundItemVnum(5), kSword);
    D3DXVECTOR3 position;
    ASSERT_TRUE(m_ground.GetGroundItemPosition(5, &position));
    ExpectNear(position, D3DXVECTOR3(10.0f, 10.0f, 0.0f));
    // The discarded record is back in the pool: the next item reuses it.
    EXPECT_EQ(m_ground.GetPoolObjectCount(), 2u);
    m_ground.CreateItem(6, kSword, 0, 0.0f, 0.0f, 0.0f, false);
    EXPECT_EQ(m_ground.GetPoolObjectCount(), 2u);
    std::string info = "> ";
    // GetInfo appends to the string it is given, keeping the "> " in front.
    m_ground.GetInfo(&info);
    EXPECT_EQ(info, "> Item: Inst 2, Pool 2");
}

TEST_F(GroundItemTest, OwnershipAndDeletion) {
    m_ground.CreateItem(7, kSword, 0, 0.0f, 0.0f, 0.0f, false);
    const char* owner = nullptr;
    ASSERT_TRUE(m_ground.GetOwnership(7, &owner));
    EXPECT_STREQ(owner, "");
    m_ground.SetOwnership(7, "Ana");
    ASSERT_TRUE(m_ground.GetOwnership(7, &owner));
    EXPECT_STREQ(owner, "Ana");
    m_ground.DeleteItem(7);
    EXPECT_EQ(m_ground.GetGroundItemCount(), 0u);
    m_ground.CreateItem(8, kSword, 0, 0.0f, 0.0f, 0.0f, false);
    ASSERT_TRUE(m_ground.GetOwnership(8, &owner));
    // DeleteItem returned VID 7's record to the pool and VID 8 took it, so an owner must not carry
    // over to the reused record.
    EXPECT_STREQ(owner, "");  // the reused record forgot its owner
    m_ground.DeleteAllItems();
    EXPECT_EQ(m_ground.GetGroundItemCount(), 0u);
    // Only one record was ever made, because VID 8 reused VID 7's.
    EXPECT_EQ(m_ground.GetPoolObjectCount(), 1u);
}

TEST_F(GroundItemTest, TheCloseItemIsTheNearestWithinTheDistance) {
    struct Item {
        uint32_t vid;
        float x, y;
    };
    struct Case {
        const char* name;
        std::vector<Item> items;
        uint32_t maxDistance;
        bool found;
        uint32_t vid;
    };
    // Each case lists items, a limit and the VID expected, if any. The limit includes its own
    // value: 300 away is found and 301 is not.
    const Case cases[] = {
        {"nearest", {{1, 200, 0}, {2, 0, 100}}, 300, true, 2},
        {"a tie goes to the smaller VID", {{9, 0, 150}, {4, 150, 0}, {6, -150, 0}}, 300, true, 4},
        {"exactly at the distance", {{1, 300, 0}}, 300, true, 1},
        {"just past it", {{1, 301, 0}}, 300, false, 0},
        {"nothing within the distance", {{1, 1000, 0}}, 300, false, 0},
        // 65,536 squared wraps to 0 in 32 bits; in 64 it is far.
        {"far beyond 32 bits", {{1, 65536, 0}, {2, 0, 500}}, 600, true, 2},
        {"far beyond 32 bits alone", {{1, 65536, 0}}, 600, false, 0},
    };
    for (const Case& c : cases) {
        // Clearing before each case keeps items from earlier cases out of the search.
        m_ground.DeleteAllItems();
        // Without a drop the items sit at their places at once, so no Frame is needed.
        for (const Item& item : c.items) m_ground.CreateItem(item.vid, kSword, 0, item.x, item.y, 0.0f, false);
        uint32_t vid = 0;
        EXPECT_EQ(m_ground.GetCloseItem(D3DXVECTOR2(0.0f, 0.0f), &vid, c.maxDistance), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(vid, c.vid) << c.name;
        }
    }
}

// Within 1000, only items with no owner or whose owner is exactly the name count; VID 4 at 999 is
// in and VID 5 at exactly 1000 is out, unlike GetCloseItem's limit.
TEST_F(GroundItemTest, TheCloseItemVectorSkipsOtherOwners) {
    m_ground.CreateItem(1, kSword, 0, 10.0f, 0.0f, 0.0f, false);    // nearest, another's
    m_ground.CreateItem(2, kSword, 0, 200.0f, 0.0f, 0.0f, false);   // unowned
    m_ground.CreateItem(3, kSword, 0, 0.0f, 300.0f, 0.0f, false);   // the player's
    m_ground.CreateItem(4, kSword, 0, 0.0f, 999.0f, 0.0f, false);   // unowned, within 1000
    m_ground.CreateItem(5, kSword, 0, 1000.0f, 0.0f, 0.0f, false);  // too far
    m_ground.CreateItem(6, kSword, 0, 20.0f, 0.0f, 0.0f, false);    // a name the player's begins with
    m_ground.SetOwnership(1, "Bo");
    m_ground.SetOwnership(3, "Ana");
    // Owner "An" is a prefix of "Ana", and VID 6 is still left out, so the match must be whole.
    m_ground.SetOwnership(6, "An");
    std::vector<uint32_t> vids;
    EXPECT_TRUE(m_ground.GetCloseItemVector("Ana", D3DXVECTOR2(0.0f, 0.0f), vids));
    EXPECT_EQ(vids, (std::vector<uint32_t>{2, 3, 4}));
}

TEST_F(GroundItemTest, TheItemUnderThePickRayIsPicked) {
    m_ground.CreateItem(11, kSword, 0, 500.0f, 0.0f, 0.0f, false);
    m_ground.CreateItem(12, kSword, 0, 0.0f, 0.0f, 0.0f, false);
    m_ground.CreateItem(13, kSword, 0, 0.0f, 0.0f, 0.0f, false);
    // The ray runs along +y at height 15, through the box centre of the two swords at the origin
    // and wide of VID 11 at x 500.
    CGraphicBase::PickRayOrigin = D3DXVECTOR3(0.0f, -100.0f, 15.0f);
    CGraphicBase::PickRayDirection = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    // The pick is read after a frame, so Frame is run after each change of the ray.
    Frame(16);
    uint32_t vid = 0;
    ASSERT_TRUE(m_ground.GetPickedItemID(&vid));
    EXPECT_EQ(vid, 12u);  // the first hit in VID order
    // At height 200 the ray passes over every item, and the pick reports none.
    CGraphicBase::PickRayOrigin = D3DXVECTOR3(0.0f, -100.0f, 200.0f);
    Frame(16);
    EXPECT_FALSE(m_ground.GetPickedItemID(&vid));
}

TEST_F(GroundItemTest, SoundKindsOfTheItemTypes) {
    struct Case {
        uint8_t type, sub;
        uint32_t drop, use;
    };
    using I = CPythonItem;
    // Each case gives an item type and subtype with the drop and use sound kinds expected; every
    // case remakes vnum 100 with the new type.
    const Case cases[] = {
        {1, 0, I::DROPSOUND_WEAPON, I::USESOUND_WEAPON},       {1, 2, I::DROPSOUND_BOW, I::USESOUND_BOW},
        {1, 6, I::DROPSOUND_DEFAULT, I::USESOUND_DEFAULT},     {1, 7, I::DROPSOUND_DEFAULT, I::USESOUND_DEFAULT},
        {1, 3, I::DROPSOUND_WEAPON, I::USESOUND_WEAPON},       {2, 0, I::DROPSOUND_ARMOR, I::USESOUND_ARMOR},
        {2, 5, I::DROPSOUND_ACCESSORY, I::USESOUND_ACCESSORY}, {2, 6, I::DROPSOUND_ACCESSORY, I::USESOUND_ACCESSORY},
        {2, 1, I::DROPSOUND_DEFAULT, I::USESOUND_DEFAULT},     {3, 0, I::DROPSOUND_DEFAULT, I::USESOUND_NONE},
        {3, 1, I::DROPSOUND_DEFAULT, I::USESOUND_PORTAL},      {3, 7, I::DROPSOUND_DEFAULT, I::USESOUND_POTION},
        {3, 2, I::DROPSOUND_DEFAULT, I::USESOUND_DEFAULT},     {18, 0, I::DROPSOUND_DEFAULT, I::USESOUND_DEFAULT},
    };
    for (const Case& c : cases) {
        const CItemData& item = MakeItem(100, c.type, c.sub);
        EXPECT_EQ(CPythonItem::GetDropSoundKind(item), c.drop) << int(c.type) << "/" << int(c.sub);
        EXPECT_EQ(CPythonItem::GetUseSoundKind(item), c.use) << int(c.type) << "/" << int(c.sub);
    }
}

TEST_F(GroundItemTest, UseAndDropSoundsPlayTheirFiles) {
    // Use files 0 to 8 are all named, so each played file shows which kind was played.
    for (uint32_t i = 0; i < 9; ++i) m_ground.SetUseSoundFileName(i, "sound/use" + std::to_string(i) + ".wav");
    // Drop file 7 is never played for the sword, which keeps the weapon drop sound, and its name
    // never reaches the error text.
    m_ground.SetDropSoundFileName(7, "sound/never.wav");
    MakeItem(20, CItemData::ITEM_TYPE_USE, 0);  // a potion: no use sound
    MakeItem(21, CItemData::ITEM_TYPE_USE, 1);  // a talisman: the portal sound
    m_ground.PlayUseSound(20);
    m_ground.PlayUseSound(21);
    // An unknown vnum plays nothing.
    m_ground.PlayUseSound(999);
    m_ground.PlayUsePotionSound();
    m_ground.PlayDropSound(kSword);
    EXPECT_EQ(Played("2D", "sound/use0.wav"), 0u);
    // The expectations put the talisman's portal sound at file 7 and PlayUsePotionSound at file 6;
    // the potion's kind plays nothing, so file 0 stays silent.
    EXPECT_EQ(Played("2D", "sound/use7.wav"), 1u);
    EXPECT_EQ(Played("2D", "sound/use6.wav"), 1u);
    EXPECT_EQ(Played("2D", kDropWeaponSound), 1u);
    EXPECT_EQ(Played("2D", "sound/use8.wav"), 0u);
    const std::string text = Errors();
    EXPECT_EQ(text.find("sound/never.wav"), std::string::npos);
}

TEST_F(GroundItemTest, LabelsNameTheSkillOrMonster) {
    // The skill and monster tables are made empty, so neither skill 5 nor monster 101 is known.
    CPythonSkill skills;
    CPythonNonPlayer monsters;
    CItemData& book = MakeItem(50300, 17, 0);
    CItemData& polymorph = MakeItem(70104, 19, 0);
    EXPECT_EQ(CPythonItem::MakeLabelText(book, 5), "item50300");  // no such skill
    // With no monster data, the polymorph label is the item name with a space in front.
    EXPECT_EQ(CPythonItem::MakeLabelText(polymorph, 101), " item70104");
    EXPECT_EQ(CPythonItem::MakeLabelText(*m_items->MakeItemData(kSword), 5), "item10");
}

TEST(RotationArcTest, OppositeDirectionsTurnHalfWayRound) {
    struct Case {
        D3DXVECTOR3 a, b;
    };
    // The pairs point in opposite directions, some of unequal lengths, and the last pair is
    // neither unit nor opposite; opposite directions leave the turn axis open, so only the end
    // result is checked.
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, -1}}, {{0, 0, -3}, {0, 0, 1}}, {{1, 0, 0}, {-2, 0, 0}}, {{0.3f, 0.4f, 0.5f}, {0, 1, 0}}};
    for (const Case& c : cases) {
        const D3DXQUATERNION q = CPythonItem::MakeRotationArc(c.a, c.b);
        D3DXMATRIX m;
        D3DXMatrixRotationQuaternion(&m, &q);
        D3DXVECTOR3 a, b, turned;
        D3DXVec3Normalize(&a, &c.a);
        D3DXVec3Normalize(&b, &c.b);
        D3DXVec3TransformCoord(&turned, &a, &m);
        // The normalised a, turned by the quaternion, must land on the normalised b, and the
        // quaternion must have unit length.
        ExpectNear(turned, b, 1e-4f);
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0f, 1e-4f);
    }
}

}  // namespace
}  // namespace groundtest
