// Fly scripts and the flying manager: what a script gives and what it lacks, registration by
// name and by the server's index, and the server's indexed shots of types 0 to 2.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "world/actor/tests/FlyingScene.h"

namespace {

using namespace flytest;

// Every key, as fly scripts are written; the attachment swings on a sine and leaves a trail.
const char* const kFullScript =
    "InitialVelocity 1500\nRange 2000\nSpreadingFlag 1\nMaintainParallelFlag 1\nConeAngle 5\nRollAngle 15\n"
    "AngularVelocity 1 2 720\nGravity -300\nBombRange 30\nBombEffect \"Arrow_Hit.mse\"\nHomingFlag 1\n"
    "HomingMaxAngle 10\nHomingStartTime 0.1\nHitOnBackground 1\nHitOnAnotherMonster 1\nPierceCount 2\n"
    "Acceleration 0 0 -5\n"
    "Group AttachData\n{\n    Type 1\n    FlyType 3\n    AttachFile \"arrow_body.mse\"\n    TailFlag 1\n"
    "    TailColor 4294901760\n    TailLength 0.5\n    TailSize 4\n    TailShapeRect 1\n    Roll 90\n"
    "    Distance 7\n    Period 0.25\n    Amplitude 10\n}\n";

// Fixture whose pack holds the scripts below. Each test loads one script into m_data, or registers
// scripts with the flying manager that FlyingScene owns.
class FlyingDataTest : public FlyingScene {
protected:
    // Relative effect names in the scripts resolve beside the script. full.msf writes
    // "Arrow_Hit.mse" but the pack holds only "fly/arrow_hit.mse", so loading it works only if the
    // lookup normalises case.
    testsupport::PackedFiles::TEntries Files() const override {
        return {
            {"fly/full.msf", kFullScript},
            {"fly/minimal.msf", FlyScript(800, 1200)},
            {"fly/other.msf", FlyScript(900, 1000)},
            {"fly/arrow_hit.mse", EmptyEffect()},
            {"fly/arrow_body.mse", EmptyEffect()},
            {"fly/no_range.msf", "InitialVelocity 100\nBombRange 20\n"},
            {"fly/no_velocity.msf", "Range 100\n"},
            // A group of another name is refused; one without a type is left out.
            {"fly/wrong_group.msf",
             FlyScript(700, 800,
                       "Gravity -10\nGroup Attach\n{\n    Type 1\n}\nGroup AttachData\n{\n    FlyType 2\n}\n")},
            // The second record names only its type; the first sets every key but the tail's
            // without the tail flag.
            {"fly/sparse.msf",
             FlyScript(700, 800,
                       "Group AttachData\n{\n    Type 1\n    FlyType 4\n    AttachFile \"d:/fx/a.mse\"\n"
                       "    TailFlag 0\n    TailColor 255\n    TailLength 2\n    TailSize 3\n    TailShapeRect 1\n"
                       "    Roll 45\n    Distance 8\n    Period 2\n    Amplitude 9\n}\n"
                       "Group AttachData\n{\n    Type 1\n}\n")},
        };
    }

    // Each call makes a new object and overwrites m_data. A test that loads more than once deletes
    // the previous object first, as the first test's loop does, because TearDown deletes only the
    // last one.
    CFlyingData* Load(const char* name) {
        m_data = CFlyingData::New();
        // The object is returned whether or not the load succeeded, so a test can still read its
        // getters after a failure; the result is kept in m_loaded.
        m_loaded = m_data->LoadScriptFile(name);
        return m_data;
    }
    // The data is deleted here, before FlyingScene::TearDown destroys the CFlyingData pool.
    void TearDown() override {
        CFlyingData::Delete(m_data);
        FlyingScene::TearDown();
    }

    // Null until the first Load; afterwards it holds only the most recent object.
    CFlyingData* m_data = nullptr;
    bool m_loaded = false;
};

// A script missing InitialVelocity or Range fails, and so does a file that is not in the pack. The
// minimal script loads, and its other keys take defaults, for example a bomb range of 10.
TEST_F(FlyingDataTest, AScriptNeedsVelocityAndRangeAndTheOtherKeysTakeTheirDefaults) {
    struct Case {
        const char* file;
        bool loads;
    };
    const Case cases[] = {{"fly/no_range.msf", false},
                          {"fly/no_velocity.msf", false},
                          {"fly/missing.msf", false},
                          {"fly/minimal.msf", true}};
    // Each case's object is deleted and m_data is cleared, so TearDown does not delete it a second
    // time.
    for (const Case& c : cases) {
        Load(c.file);
        EXPECT_EQ(m_loaded, c.loads) << c.file;
        CFlyingData::Delete(m_data);
        m_data = nullptr;
    }
    // Reloaded so the defaults are read from an object that loaded successfully.
    const CFlyingData& data = *Load("fly/minimal.msf");
    EXPECT_FLOAT_EQ(data.GetInitialVelocity(), 800.0f);
    EXPECT_FLOAT_EQ(data.GetRange(), 1200.0f);
    EXPECT_FLOAT_EQ(data.GetBombRange(), 10.0f);
    // Read as absent, not as the cleared defaults of 3 and 0.
    EXPECT_FLOAT_EQ(data.GetHomingMaxAngle(), 0.0f);
    EXPECT_FLOAT_EQ(data.GetHomingStartTime(), 0.0f);
    // With no BombEffect key there is no effect, and the id is 0.
    EXPECT_EQ(data.GetBombEffectID(), 0u);
    EXPECT_FALSE(data.IsHoming() || data.IsSpreading() || data.IsHitOnBackground() || data.IsHitOnAnotherMonster());
    // A script with no Group AttachData has no attachments.
    EXPECT_EQ(data.GetAttachDataCount(), 0u);
    // A successful load of a valid script logs nothing.
    EXPECT_EQ(m_errors.Text(), "");
}

// Every root key and the one attachment group are read back exactly as written.
TEST_F(FlyingDataTest, EveryKeyOfAFullScriptIsRead) {
    const CFlyingData& data = *Load("fly/full.msf");
    ASSERT_TRUE(m_loaded);
    EXPECT_TRUE(data.IsSpreading() && data.IsMaintainParallel() && data.IsHoming() && data.IsHitOnBackground() &&
                data.IsHitOnAnotherMonster());
    EXPECT_FLOAT_EQ(data.GetConeAngle(), 5.0f);
    EXPECT_FLOAT_EQ(data.GetRollAngle(), 15.0f);
    // The three numbers of AngularVelocity fill x, y and z in order.
    EXPECT_EQ(data.GetAngularVelocity(), D3DXVECTOR3(1.0f, 2.0f, 720.0f));
    EXPECT_FLOAT_EQ(data.GetGravity(), -300.0f);
    EXPECT_FLOAT_EQ(data.GetBombRange(), 30.0f);
    EXPECT_FLOAT_EQ(data.GetHomingMaxAngle(), 10.0f);
    EXPECT_FLOAT_EQ(data.GetHomingStartTime(), 0.1f);
    EXPECT_EQ(data.GetPierceCount(), 2);
    EXPECT_EQ(data.GetAcceleration(), D3DXVECTOR3(0.0f, 0.0f, -5.0f));
    // Relative effect names are found beside the script and registered under their normal form.
    EXPECT_EQ(data.GetBombEffectFileName(), "fly/Arrow_Hit.mse");
    // The stored file name keeps the script's capitalisation ("Arrow_Hit"), but the id is taken
    // from the lower-cased name under which the effect was registered.
    EXPECT_EQ(data.GetBombEffectID(), Id("fly/arrow_hit.mse"));
    // Loading the script also registered both effects with the effect manager: the bomb effect and
    // the attachment's file.
    EXPECT_TRUE(m_effects.GetEffectData(Id("fly/arrow_hit.mse"), nullptr));
    EXPECT_TRUE(m_effects.GetEffectData(Id("fly/arrow_body.mse"), nullptr));

    ASSERT_EQ(data.GetAttachDataCount(), 1u);
    const SFlyAttachData& attach = *data.GetAttachData(0);
    EXPECT_EQ(attach.type, 1u);
    EXPECT_EQ(attach.flyType, 3u);
    EXPECT_EQ(attach.fileName, "fly/arrow_body.mse");
    EXPECT_TRUE(attach.hasTail);
    // The decimal 4294901760 is read as an unsigned colour, which is 0xFFFF0000.
    EXPECT_EQ(attach.tailColor, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(attach.tailLength, 0.5f);
    EXPECT_FLOAT_EQ(attach.tailSize, 4.0f);
    EXPECT_TRUE(attach.tailShapeRect);
    EXPECT_FLOAT_EQ(attach.roll, 90.0f);
    EXPECT_FLOAT_EQ(attach.distance, 7.0f);
    EXPECT_FLOAT_EQ(attach.period, 0.25f);
    EXPECT_FLOAT_EQ(attach.amplitude, 10.0f);
    // An index equal to the count returns null, not a record.
    EXPECT_EQ(data.GetAttachData(1), nullptr);
}

// A group named Attach is logged and skipped. The AttachData group that follows has no Type, so it
// is dropped silently. The load still succeeds, and root keys such as Gravity keep their values.
TEST_F(FlyingDataTest, AGroupOfAnotherNameIsLoggedAndTheRootKeysStillLoad) {
    const CFlyingData& data = *Load("fly/wrong_group.msf");
    EXPECT_TRUE(m_loaded);
    EXPECT_FLOAT_EQ(data.GetGravity(), -10.0f);
    EXPECT_EQ(data.GetAttachDataCount(), 0u);
    // The logged line names the script that held the bad group.
    EXPECT_NE(m_errors.Text().find("CFlyingData::LoadScriptFile Wrong Data : fly/wrong_group.msf"), std::string::npos);
}

// With TailFlag 0 the tail keys are ignored even though they are present. A group that gives only
// Type gets zeros for every other field.
TEST_F(FlyingDataTest, TailKeysNeedTheFlagAndOmittedKeysReadAsZero) {
    const CFlyingData& data = *Load("fly/sparse.msf");
    ASSERT_TRUE(m_loaded);
    ASSERT_EQ(data.GetAttachDataCount(), 2u);
    const SFlyAttachData& first = *data.GetAttachData(0);
    EXPECT_FALSE(first.hasTail);
    // TailColor 255, TailLength 2, TailSize 3 and TailShapeRect 1 were all written, yet every one
    // reads as zero because the flag is off.
    EXPECT_EQ(first.tailColor, 0u);
    EXPECT_EQ(first.tailLength, 0.0f);
    EXPECT_EQ(first.tailSize, 0.0f);
    EXPECT_FALSE(first.tailShapeRect);
    // An absolute AttachFile path is kept as written. It is not joined to the script's directory,
    // unlike the relative name in full.msf, which became "fly/arrow_body.mse".
    EXPECT_EQ(first.fileName, "d:/fx/a.mse");
    EXPECT_FLOAT_EQ(first.period, 2.0f);
    // Nothing of the first record carries over into the second.
    const SFlyAttachData& second = *data.GetAttachData(1);
    // Type is the only key given, so flyType reads 0 rather than the 4 of the first record.
    EXPECT_EQ(second.type, 1u);
    EXPECT_EQ(second.flyType, 0u);
    EXPECT_EQ(second.fileName, "");
    EXPECT_EQ(second.roll, 0.0f);
    EXPECT_EQ(second.distance, 0.0f);
    EXPECT_EQ(second.period, 0.0f);
    EXPECT_EQ(second.amplitude, 0.0f);
}

// "FLY\\Minimal.msf" and "fly/minimal.msf" normalise to the same name, so the second registration
// is refused. The overload without an id out-parameter logs nothing for that duplicate, which is
// why the error text is still empty.
TEST_F(FlyingDataTest, AScriptIsRegisteredOnceUnderTheIdOfItsNormalName) {
    EXPECT_TRUE(m_flying.RegisterFlyingData("FLY\\Minimal.msf"));
    EXPECT_FALSE(m_flying.RegisterFlyingData("fly/minimal.msf"));
    EXPECT_EQ(m_errors.Text(), "");
    ASSERT_NE(m_flying.GetFlyingData(Id("fly/minimal.msf")), nullptr);

    // The id out-parameter is filled even when registration fails, here with the id of the normal
    // name.
    uint32_t crc = 0;
    EXPECT_FALSE(m_flying.RegisterFlyingData("fly/minimal.msf", crc));
    EXPECT_EQ(crc, Id("fly/minimal.msf"));
    // Only the overload that returns the id logs the duplicate.
    EXPECT_NE(m_errors.Text().find("Already exists flying data named [fly/minimal.msf]"), std::string::npos);

    // A script that fails to load is logged and not kept. Asking again fails again, and the count
    // stays at the single minimal script.
    EXPECT_FALSE(m_flying.RegisterFlyingData("fly/no_range.msf", crc));
    EXPECT_EQ(crc, Id("fly/no_range.msf"));
    EXPECT_NE(m_errors.Text().find("fly/no_range.msf - Failed to load flying data file"), std::string::npos);
    EXPECT_FALSE(m_flying.RegisterFlyingData("fly/no_range.msf"));
    EXPECT_EQ(m_flying.GetFlyingDataCount(), 1u);
}

// Registering an index takes a script that the manager already holds. A second registration of an
// index returns true but leaves the first entry in place, though its script is still loaded.
TEST_F(FlyingDataTest, AnIndexTakesAScriptAlreadyKeptAndKeepsItsFirstEntry) {
    ASSERT_TRUE(m_flying.RegisterFlyingData("fly/minimal.msf"));
    // A motion's script serves a new index as it is.
    EXPECT_TRUE(m_flying.RegisterIndexFlyData(5, CFlyingManager::INDEX_FLY_TYPE_AUTO_FIRE, "fly/minimal.msf"));
    EXPECT_TRUE(m_flying.RegisterIndexFlyData(6, CFlyingManager::INDEX_FLY_TYPE_NORMAL, "fly/minimal.msf"));
    EXPECT_TRUE(m_flying.RegisterIndexFlyData(5, CFlyingManager::INDEX_FLY_TYPE_NORMAL, "fly/other.msf"));
    EXPECT_EQ(m_errors.Text(), "");
    // Zero-initialised, so any field the call does not fill is not left as garbage.
    CFlyingManager::SIndexFlyData entry{};
    ASSERT_TRUE(m_flying.GetIndexFlyData(5, entry));
    // Index 5 keeps AUTO_FIRE and minimal.msf from its first registration, not NORMAL and
    // other.msf.
    EXPECT_EQ(entry.type, CFlyingManager::INDEX_FLY_TYPE_AUTO_FIRE);
    EXPECT_EQ(entry.crc, Id("fly/minimal.msf"));
    ASSERT_TRUE(m_flying.GetIndexFlyData(6, entry));
    EXPECT_EQ(entry.crc, Id("fly/minimal.msf"));
    // other.msf was loaded and registered by the refused re-registration of index 5.
    EXPECT_NE(m_flying.GetFlyingData(Id("fly/other.msf")), nullptr);

    // Type 0 with a script that cannot load returns false, records no entry, and logs the index
    // together with the file name.
    EXPECT_FALSE(m_flying.RegisterIndexFlyData(7, 0, "fly/no_range.msf"));
    EXPECT_FALSE(m_flying.GetIndexFlyData(7, entry));
    EXPECT_NE(m_errors.Text().find(
                  "CFlyingManager::RegisterIndexFlyData(dwIndex=7, c_szFileName=fly/no_range.msf) - Failed to load"),
              std::string::npos);
}

// Registers indices 0 to 3, each with a type equal to its index and all on minimal.msf. m_victim
// stands 700 units along -y from m_shooter.
class IndexedFlyTest : public FlyingDataTest {
protected:
    void SetUp() override {
        FlyingDataTest::SetUp();
        // A failed ASSERT here returns from SetUp only, and gtest then skips the test body.
        for (uint8_t type = 0; type < 4; ++type)
            ASSERT_TRUE(m_flying.RegisterIndexFlyData(type, type, "fly/minimal.msf"));
    }
    // The newest projectile's target point and start.
    void Newest(D3DXVECTOR3& target, D3DXVECTOR3& start) {
        ASSERT_FALSE(m_flying.GetInstances().empty());
        const CFlyingInstance& instance = *m_flying.GetInstances().back();
        CFlyTarget copy = instance.GetTarget();
        target = copy.GetFlyTargetPosition();
        start = instance.GetPosition();
    }

    const D3DXVECTOR3 m_shooter{100.0f, -200.0f, 50.0f};
    FakeTarget m_victim{D3DXVECTOR3(100.0f, -900.0f, 50.0f)};
};

// Types 0 and 2 need a target object and aim at it. Type 0 starts at the shooter; type 2 starts
// 100 units above it.
TEST_F(IndexedFlyTest, TypesZeroAndTwoAimAtTheTargetFromTheShooterOrAboveIt) {
    struct Case {
        uint32_t index;
        float rise;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{2, 100.0f}}) {
        m_flying.CreateIndexedFly(c.index, m_shooter, 90.0f, &m_victim);
        D3DXVECTOR3 target(0.0f, 0.0f, 0.0f), start(0.0f, 0.0f, 0.0f);
        Newest(target, start);
        EXPECT_TRUE(m_flying.GetInstances().back()->GetTarget().IsObject()) << c.index;
        EXPECT_EQ(target, m_victim.position) << c.index;
        EXPECT_EQ(start, m_shooter + D3DXVECTOR3(0.0f, 0.0f, c.rise)) << c.index;
    }
    // Another type, an aimed type without a target, an unknown index: nothing.
    m_flying.CreateIndexedFly(3, m_shooter, 90.0f, &m_victim);
    m_flying.CreateIndexedFly(0, m_shooter, 90.0f, nullptr);
    m_flying.CreateIndexedFly(99, m_shooter, 90.0f, &m_victim);
    EXPECT_EQ(m_flying.GetInstanceCount(), 2u);
    EXPECT_NE(m_errors.Text().find("CFlyingManager::CreateIndexedFly(dwIndex=99) - Not registered index"),
              std::string::npos);
}

// Type 1 needs no target and flies to a random point, so 50 shots are checked under the fixed seed
// set in SetUp. Each starts 200 units up, aims between 2000 and 5000 units away and 1000 to 2500
// units higher, within 30 degrees of +x for a rotation of 90.
TEST_F(IndexedFlyTest, TypeOneFacingNinetyDegreesAimsHighAlongX) {
    for (int shot = 0; shot < 50; ++shot) {
        m_flying.CreateIndexedFly(1, m_shooter, 90.0f, nullptr);
        D3DXVECTOR3 target(0.0f, 0.0f, 0.0f), start(0.0f, 0.0f, 0.0f);
        Newest(target, start);
        EXPECT_TRUE(m_flying.GetInstances().back()->GetTarget().IsPosition());
        EXPECT_EQ(start, m_shooter + D3DXVECTOR3(0.0f, 0.0f, 200.0f));
        const float dx = target.x - m_shooter.x, dy = target.y - m_shooter.y;
        const float distance = std::hypot(dx, dy);
        EXPECT_GE(distance, 1999.0f);
        EXPECT_LE(distance, 5001.0f);
        // An atan2 near 0 means the point lies along +x. The 1e-4 allows for float rounding at the
        // 30-degree edge.
        EXPECT_LE(std::fabs(std::atan2(dy, dx)), D3DXToRadian(30.0f) + 1e-4f);
        EXPECT_GE(target.z - m_shooter.z, 1000.0f);
        EXPECT_LE(target.z - m_shooter.z, 2500.0f);
    }
}

// Destroy removes every instance while the index entry stays readable. The last call shows that
// this entry no longer produces a projectile.
TEST_F(IndexedFlyTest, AfterDestroyARegisteredIndexMakesNothing) {
    m_flying.CreateIndexedFly(0, m_shooter, 0.0f, &m_victim);
    ASSERT_EQ(m_flying.GetInstanceCount(), 1u);
    m_flying.Destroy();
    EXPECT_EQ(m_flying.GetInstanceCount(), 0u);
    CFlyingManager::SIndexFlyData entry{};
    EXPECT_TRUE(m_flying.GetIndexFlyData(0, entry));
    m_flying.CreateIndexedFly(0, m_shooter, 0.0f, &m_victim);
    EXPECT_EQ(m_flying.GetInstanceCount(), 0u);
}

}  // namespace
