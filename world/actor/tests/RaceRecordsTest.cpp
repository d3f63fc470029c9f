// Attack, hit-window, collision and attaching records: their readers on group files written
// here, and the two writers read back.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/TextFileLoader.h"
#include "world/actor/RaceRecords.h"
#include "world/actor/tests/RaceTestSupport.h"

namespace {

using namespace NRaceData;

// The tests use the base fixture's Load, which turns text into the loader that every record reader
// takes.
class RaceRecordsTest : public racetest::RaceFilesTest {};

// The attack keys other than AttackType. The cases below show that StiffenTime and ExternalForce
// are required.
const char* const kAttackKeys =
    "HittingType 2\nStiffenTime 0.1\nInvisibleTime 0.3\nExternalForce 3.0\nHitLimitCount 4\n";

TEST_F(RaceRecordsTest, AttackRecordDefaultsAndRequiredKeys) {
    struct Case {
        std::string text;
        bool read;
        uint32_t attackType;
    };
    const Case cases[] = {
        {std::string("AttackType 7\n") + kAttackKeys, true, 7},
        {kAttackKeys, true, 0},                                                             // no "attacktype": 0
        {"AttackType 1\nHittingType 2\nInvisibleTime 0.3\nExternalForce 3.0\n", false, 1},  // no stiffentime
        {"HittingType 2\nStiffenTime 0.1\nInvisibleTime 0.3\n", false, 0},                  // no externalforce
    };
    for (const Case& c : cases) {
        SAttackData data;
        // Preset to 99 so each case shows whether the reader wrote attackType. A missing key
        // leaves 0, not 99.
        data.attackType = 99;
        // Even a failed read has already stored the attack type, as the 1 in the third case shows.
        EXPECT_EQ(LoadAttackData(Load(c.text), data), c.read) << c.text;
        EXPECT_EQ(data.attackType, c.attackType) << c.text;
    }
    SAttackData data;
    ASSERT_TRUE(LoadAttackData(
        Load("AttackType 1\nHittingType 2\nStiffenTime 0.5\nInvisibleTime 0.3\nExternalForce 3\n"), data));
    EXPECT_EQ(data.hittingType, 2u);
    EXPECT_FLOAT_EQ(data.stiffenTime, 0.5f);
    // HitLimitCount was not given, so it reads 0.
    EXPECT_EQ(data.hitLimitCount, 0u);
}

TEST_F(RaceRecordsTest, HitPositionsComeInSevensAndALaterEqualTimeReplaces) {
    SHitData hit;
    // 23 numbers: three groups of seven, with two numbers left over.
    ASSERT_TRUE(LoadHitData(Load("AttackingStartTime 0.2\nAttackingEndTime 0.5\n"
                                 "HitPosition 0.25 1 2 3 4 5 6 0.30 7 8 9 10 11 12 0.25 13 14 15 16 17 18 9 9\n"),
                            hit));
    ASSERT_EQ(hit.hitPositions.size(), 2u);  // the tail of two numbers is ignored
    // Positions are keyed by their time, so the second 0.25 group replaces the first.
    const SHitTimePosition& first = hit.hitPositions.at(0.25f);
    // The later 0.25 entry, its second triple first.
    EXPECT_FLOAT_EQ(first.v3LastPosition.x, 16.0f);
    // Within a group, the first triple is v3Position and the second is v3LastPosition.
    EXPECT_FLOAT_EQ(first.v3Position.x, 13.0f);
    EXPECT_FLOAT_EQ(hit.hitPositions.at(0.30f).v3LastPosition.z, 12.0f);
    EXPECT_TRUE(hit.attackingBoneName.empty());
    EXPECT_FLOAT_EQ(hit.weaponLength, 0.0f);

    // Fourteen numbers, two entries; a time that is no number is passed over.
    ASSERT_TRUE(LoadHitData(Load("AttackingStartTime 0\nAttackingEndTime 1\nAttackingBone \"equip_right\"\n"
                                 "HitPosition 0.1 0 0 0 0 0 1 0.2 0 0 0 0 0 2 nan 0 0 0 0 0 3\n"),
                            hit));
    EXPECT_EQ(hit.hitPositions.size(), 2u);
    EXPECT_EQ(hit.attackingBoneName, "equip_right");
    // Without AttackingEndTime the read fails.
    EXPECT_FALSE(LoadHitData(Load("AttackingStartTime 0.2\n"), hit));
}

TEST_F(RaceRecordsTest, MotionAttackDataReadsOneWindowOrTheFirstChildrenByPosition) {
    const std::string head = std::string(kAttackKeys) + "MotionType 1\n";
    SMotionAttackData data;
    // With no HitDataCount, the group itself is read as a single hit window.
    ASSERT_TRUE(LoadMotionAttackData(Load(head + "AttackingStartTime 0.2\nAttackingEndTime 0.5\n"), data));
    ASSERT_EQ(data.hitData.size(), 1u);
    EXPECT_FLOAT_EQ(data.hitData[0].attackingEndTime, 0.5f);

    // Child names do not matter: the first two in file order are read.
    auto group = [](const char* name, const char* start) {
        return std::string("Group ") + name + "\n{\nAttackingStartTime " + start + "\nAttackingEndTime 1\n}\n";
    };
    ASSERT_TRUE(LoadMotionAttackData(
        Load(head + "HitDataCount 2\n" + group("Zeta", "0.1") + group("Alpha", "0.2") + group("Other", "0.3")), data));
    // Only as many children as the count are read, so "Other" is never reached.
    ASSERT_EQ(data.hitData.size(), 2u);
    EXPECT_FLOAT_EQ(data.hitData[0].attackingStartTime, 0.1f);
    EXPECT_FLOAT_EQ(data.hitData[1].attackingStartTime, 0.2f);

    // "attackingtype" stands in for "motiontype"; without both the read fails.
    ASSERT_TRUE(LoadMotionAttackData(
        Load(std::string(kAttackKeys) + "AttackingType 4\nAttackingStartTime 0\nAttackingEndTime 1\n"), data));
    // AttackingType is used because MotionType is absent.
    EXPECT_EQ(data.motionType, 4u);
    EXPECT_FALSE(
        LoadMotionAttackData(Load(std::string(kAttackKeys) + "AttackingStartTime 0\nAttackingEndTime 1\n"), data));

    // A count past the children reads those there are and fails; so does a count of 2^31.
    EXPECT_FALSE(LoadMotionAttackData(Load(head + "HitDataCount 3\n" + group("A", "0.1")), data));
    // The one child present is kept even though the read fails.
    EXPECT_EQ(data.hitData.size(), 1u);
    EXPECT_FALSE(LoadMotionAttackData(Load(head + "HitDataCount 2147483648\n"), data));
    // The 2^31 count leaves the list empty instead of sized to the count.
    EXPECT_TRUE(data.hitData.empty());
}

// Spheres are looked up by name (SphereData00, SphereData01 and so on), and reading stops at the
// first name that is missing.
TEST_F(RaceRecordsTest, CollisionSpheresAreReadUntilTheFirstMissingOne) {
    const char* const sphere00 = "Group SphereData00\n{\nRadius 50\nPosition 1 2 3\n}\n";
    const char* const sphere01 = "Group SphereData01\n{\nRadius 60\nPosition 4 5 6\n}\n";
    struct Case {
        std::string text;
        bool read;
        size_t spheres;
    };
    // SphereData01 alone gives no spheres because 00 is missing. A missing CollisionType fails
    // with none read, and a sphere without Position fails with none kept.
    const Case cases[] = {
        {std::string("CollisionType 3\nSphereDataCount 2\n") + sphere00 + sphere01, true, 2},
        {std::string("CollisionType 3\nSphereDataCount 2\n") + sphere00, false, 1},
        {std::string("CollisionType 3\nSphereDataCount 2\n") + sphere01, false, 0},
        {std::string("CollisionType 3\nSphereDataCount 2147483648\n") + sphere00, false, 1},
        {"CollisionType 3\nSphereDataCount 2147483648\n", false, 0},
        {std::string("SphereDataCount 1\n") + sphere00, false, 0},
        {"CollisionType 3\nSphereDataCount 1\nGroup SphereData00\n{\nRadius 5\n}\n", false, 0},
    };
    for (const Case& c : cases) {
        SCollisionData data;
        EXPECT_EQ(LoadCollisionData(Load(c.text), data), c.read) << c.text;
        EXPECT_EQ(data.spheres.size(), c.spheres) << c.text;
    }
    SCollisionData data;
    ASSERT_TRUE(LoadCollisionData(Load(cases[0].text), data));
    EXPECT_EQ(data.collisionType, 3u);
    EXPECT_FLOAT_EQ(data.spheres[1].radius, 60.0f);
    EXPECT_FLOAT_EQ(data.spheres[1].v3Position.z, 6.0f);
}

TEST_F(RaceRecordsTest, AttachingRecordsByType) {
    const std::string common = "IsAttaching 1\nAttachingModelIndex 2\nAttachingBoneName \"Bip01\"\n";
    // Four records, one of each type 1 to 4, all sharing the common keys.
    const std::string text =
        "AttachingDataCount 4\n"
        "Group AttachingData00\n{\nAttachingDataType 1\n" +
        common +
        "CollisionType 3\nSphereDataCount 1\nGroup SphereData00\n{\nRadius 5\nPosition 0 0 1\n}\n}\n"
        "Group AttachingData01\n{\nAttachingDataType 2\n" +
        common + "EffectScriptName \"aura.mse\"\nEffectPosition 1 2 3\n}\n" +
        "Group AttachingData02\n{\nAttachingDataType 3\n" + common + "ObjectScriptName \"object.txt\"\n}\n" +
        "Group AttachingData03\n{\nAttachingDataType 4\n" + common + "}\n";
    TAttachingDataVector list;
    ASSERT_TRUE(LoadAttachingData(Load(text), list));
    ASSERT_EQ(list.size(), 4u);
    // Type 1 carries a collision record, type 2 an effect record and type 3 an object record.
    ASSERT_NE(list[0].collisionData, nullptr);
    EXPECT_EQ(list[0].collisionData->spheres.size(), 1u);
    ASSERT_NE(list[1].effectData, nullptr);
    EXPECT_EQ(list[1].effectData->effectScriptName, "aura.mse");
    EXPECT_FLOAT_EQ(list[1].effectData->v3Position.y, 2.0f);
    EXPECT_FLOAT_EQ(list[1].effectData->v3Rotation.x, 0.0f);  // no "effectrotation"
    ASSERT_NE(list[2].objectData, nullptr);
    EXPECT_EQ(list[2].objectData->objectScriptName, "object.txt");
    // Type 4: the four common keys and no typed record.
    EXPECT_EQ(list[3].attachingModelIndex, 2u);
    EXPECT_EQ(list[3].attachingBoneName, "Bip01");
    EXPECT_TRUE(!list[3].collisionData && !list[3].effectData && !list[3].objectData);

    // Without the count the list stays; a count past the children fails; 2^31 sizes nothing.
    EXPECT_FALSE(LoadAttachingData(Load("Group AttachingData00\n{\nAttachingDataType 4\n" + common + "}\n"), list));
    // The failed read left the four earlier records in place.
    EXPECT_EQ(list.size(), 4u);
    EXPECT_FALSE(LoadAttachingData(Load("AttachingDataCount 2147483648\n"), list));
    // The 2^31 count empties the list before the read fails.
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(LoadAttachingData(
        Load("AttachingDataCount 2\nGroup AttachingData00\n{\nAttachingDataType 2\n" + common + "}\n"),
        list));  // an effect record without its script name
    // Clears the records left by the last read before the test ends.
    ClearAttachingData(list);
}

TEST_F(RaceRecordsTest, WrittenAttackAndCollisionRecordsReadBack) {
    SAttackData attack;
    attack.attackType = 3;
    attack.hittingType = 5;
    attack.invisibleTime = 0.25f;
    attack.externalForce = -7.5f;
    attack.stiffenTime = 0.125f;
    attack.hitLimitCount = 9;
    SCollisionData collision;
    collision.collisionType = 2;
    collision.spheres = {{{1.0f, -2.0f, 3.5f}, 40.0f}, {{0.0f, 0.0f, 0.0f}, 0.5f}};

    // With 1 passed, keys are indented four spaces and a nested sphere group's keys eight. Floats
    // are written with six decimals, as the expected text shows.
    const std::string text = racetest::Written([&](os::File& file) {
        SaveAttackData(file, 1, attack);
        SaveCollisionData(file, 1, collision);
    });
    EXPECT_NE(text.find("    AttackType           3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    Group SphereData01\n    {\n        Radius           0.500000\n"), std::string::npos)
        << text;

    // One loader holds both records, and each reader finds its own keys in it.
    CTextFileLoader& loader = Load(text);
    SAttackData attackRead;
    SCollisionData collisionRead;
    ASSERT_TRUE(LoadAttackData(loader, attackRead));
    ASSERT_TRUE(LoadCollisionData(loader, collisionRead));
    EXPECT_EQ(attackRead.attackType, 3u);
    EXPECT_EQ(attackRead.hittingType, 5u);
    EXPECT_FLOAT_EQ(attackRead.invisibleTime, 0.25f);
    EXPECT_FLOAT_EQ(attackRead.externalForce, -7.5f);
    EXPECT_FLOAT_EQ(attackRead.stiffenTime, 0.125f);
    EXPECT_EQ(attackRead.hitLimitCount, 9u);
    EXPECT_EQ(collisionRead.collisionType, 2u);
    ASSERT_EQ(collisionRead.spheres.size(), 2u);
    EXPECT_FLOAT_EQ(collisionRead.spheres[0].v3Position.y, -2.0f);
    EXPECT_FLOAT_EQ(collisionRead.spheres[0].v3Position.z, 3.5f);
    EXPECT_FLOAT_EQ(collisionRead.spheres[1].radius, 0.5f);
}

}  // namespace
