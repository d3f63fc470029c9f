// Effect scripts as a whole: the bounding sphere, which groups become elements, the sounds named
// after the script, and the pools behind the data.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/TextFileLoader.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/ParticleSystemData.h"
#include "engine/effect/tests/EffectScripts.h"
#include "tests/support/PackedFiles.h"

namespace {

using effecttest::ParticleGroup;

// Two sound entries, each a time in seconds and a file name; the second name is quoted, and the
// tests expect the quotes to be gone ("swing.wav").
const char kSounds[] = "sounddatacount 2\nsounddata00 0.5 hit.wav\nsounddata01 1.0 \"swing.wav\"\n";

// PackedFiles serves each entry as a packed file. The first test shows requested names are matched
// lowercase with forward slashes: "Effect\\Bounding.mse" is found as "effect/bounding.mse".
const testsupport::PackedFiles::TEntries kFiles = {
    {"effect/bounding.mse", "boundingsphereradius 150\n"},
    {"effect/groups.mse", "boundingsphereradius 40\nboundingsphereposition 1 2 3\n" +
                              ParticleGroup({{"starttime", "0.1"}}, "a.dds", "Particle") +
                              ParticleGroup({{"starttime", "0.2"}}, "b.dds", "particle00") +
                              ParticleGroup({{"starttime", "0.3"}}, "c.dds", "particles") +
                              "group mesh\n{\n\tmeshfilename \"a.mde\"\n}\ngroup light\n{\n\tstarttime 0\n}\n" +
                              ParticleGroup({{"starttime", "0.4"}, {"maxemissioncount", "-"}}, "d.dds") +
                              ParticleGroup({{"starttime", "0.5"}}, "e.dds", "PARTICLE")},
    // Sounds go with effects under the data root only.
    {"d:/dorn work/effect/hit/a.mse", "boundingsphereradius 1\n"},
    {"sound/effect/hit/a.mss", kSounds},
    {"effect/b.mse", "boundingsphereradius 1\n"},
    {"sound/effect/b.mss", kSounds},
    {"sound/b.mss", kSounds},
    // The root's length is cut from the front wherever the root stands in the name.
    {"x/d:/dorn work/c.mse", "boundingsphereradius 1\n"},
    {"sound/k/c.mss", kSounds},
    {"d:/dorn work/.mse", "boundingsphereradius 1\n"},
    {"d:/dorn work/nosound.mse", "boundingsphereradius 1\n"},
};

class EffectDataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(packs.IsReady()); }
    // The data goes back to its pool before the pool is destroyed. The text loader is destroyed
    // last.
    void TearDown() override {
        CEffectData::Delete(data);
        // Shutdown: every data and element the pools made is deleted.
        CEffectData::DestroySystem();
        CTextFileLoader::DestroySystem();
    }

    testsupport::PackedFiles packs{kFiles};
    // Every test starts from a pooled data. TearDown returns whatever this points at, so a test
    // that replaces it must keep the member current.
    CEffectData* data = CEffectData::New();
};

TEST_F(EffectDataTest, AScriptWithOnlyASphereHasNoElements) {
    ASSERT_TRUE(data->LoadScript("Effect\\Bounding.mse"));
    EXPECT_EQ(data->GetFileName(), "effect/bounding.mse");
    EXPECT_FLOAT_EQ(data->BoundingRadius(), 150.0f);
    // A script without boundingsphereposition leaves the centre at the origin.
    EXPECT_EQ(data->BoundingCentre(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(data->ParticleCount(), 0u);
    // An index past the last element gives null; here there are no elements at all.
    EXPECT_EQ(data->ParticleAt(0), nullptr);
    EXPECT_TRUE(data->SoundList().empty());
}

// There is no pack entry of that name, so LoadScript returns false instead of leaving an empty
// effect.
TEST_F(EffectDataTest, AnUnreadableScriptFails) { EXPECT_FALSE(data->LoadScript("effect/missing.mse")); }

TEST_F(EffectDataTest, GroupsNamedParticleBecomeElementsInFileOrder) {
    ASSERT_TRUE(data->LoadScript("effect/groups.mse"));
    EXPECT_FLOAT_EQ(data->BoundingRadius(), 40.0f);
    EXPECT_EQ(data->BoundingCentre(), D3DXVECTOR3(1.0f, 2.0f, 3.0f));

    // "Particle" and "PARTICLE" are read; "particle00", "particles", the mesh and the light are
    // not; the element whose required key is missing stays with what it read.
    ASSERT_EQ(data->ParticleCount(), 3u);
    const float startTimes[] = {0.1f, 0.4f, 0.5f};
    // The start times show which groups were kept: 0.1, 0.4 and 0.5 survive, in the order they
    // stand in the file.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(data->ParticleAt(i)->GetStartTime(), startTimes[i]) << i;
    EXPECT_EQ(data->ParticleAt(3), nullptr);
    EXPECT_EQ(data->ParticleAt(0)->GetEmitterData()->maxEmissionCount, 20);
    // The group given "-" for maxemissioncount holds 0 where the other two hold 20.
    EXPECT_EQ(data->ParticleAt(1)->GetEmitterData()->maxEmissionCount, 0);
    EXPECT_EQ(data->ParticleAt(2)->GetEmitterData()->maxEmissionCount, 20);
}

TEST_F(EffectDataTest, EffectsUnderTheDataRootPlayTheSoundsOfTheirSoundScript) {
    // The sound script name is the effect name with the data root's length cut from the front,
    // placed under "sound/" with ".mss". For example, "d:/dorn work/effect/hit/a.mse" gives
    // "sound/effect/hit/a.mss". "x/d:/dorn work/c.mse" loses its first 13 characters, "x/d:/dorn
    // wor", and gives "sound/k/c.mss". "effect/b.mse" is not under the root, so neither
    // sound/effect/b.mss nor sound/b.mss is read. When no sound script is found, the load still
    // succeeds with no sounds.
    struct Case {
        const char* effect;
        size_t sounds;
    } cases[] = {
        {"d:/dorn work/effect/hit/a.mse", 2},
        {"D:\\Dorn Work\\Effect\\Hit\\A.mse", 2},
        {"effect/b.mse", 0},
        {"x/d:/dorn work/c.mse", 2},
        {"d:/dorn work/.mse", 0},
        {"d:/dorn work/nosound.mse", 0},
    };
    for (const Case& c : cases) {
        // Each case loads into a fresh data, so sounds from an earlier case cannot carry over.
        CEffectData::Delete(data);
        data = CEffectData::New();
        ASSERT_TRUE(data->LoadScript(c.effect)) << c.effect;
        ASSERT_EQ(data->SoundList().size(), c.sounds) << c.effect;
        if (c.sounds == 0) continue;
        EXPECT_EQ(data->SoundList()[0].soundFileName, "hit.wav") << c.effect;
        EXPECT_EQ(data->SoundList()[1].soundFileName, "swing.wav") << c.effect;
        // Times become frames at 60 a second.
        EXPECT_EQ(data->SoundList()[0].frame, 29u) << c.effect;
        EXPECT_EQ(data->SoundList()[1].frame, 59u) << c.effect;
    }
}

TEST_F(EffectDataTest, AReturnedDataIsClearedAndItsElementsGoBackToTheirPool) {
    // Two loads fill the same data before it is returned, so Delete has a file name, a sphere and
    // elements to clear.
    ASSERT_TRUE(data->LoadScript("d:/dorn work/effect/hit/a.mse"));
    ASSERT_TRUE(data->LoadScript("effect/groups.mse"));
    ASSERT_EQ(data->ParticleCount(), 3u);
    CEffectData::Delete(data);

    data = CEffectData::New();
    EXPECT_EQ(data->ParticleCount(), 0u);
    EXPECT_TRUE(data->SoundList().empty());
    EXPECT_FLOAT_EQ(data->BoundingRadius(), 0.0f);
    EXPECT_EQ(data->BoundingCentre(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(data->GetFileName().empty());

    // Loading again reuses the elements given back.
    const uint32_t elementsMade = CParticleSystemData::GetPoolCreatedCount();
    const uint32_t dataMade = CEffectData::GetPoolCreatedCount();
    ASSERT_TRUE(data->LoadScript("effect/groups.mse"));
    EXPECT_EQ(CParticleSystemData::GetPoolCreatedCount(), elementsMade);
    CEffectData* other = CEffectData::New();
    // The returned data is already in use, so the pool has to make one more.
    EXPECT_EQ(CEffectData::GetPoolCreatedCount(), dataMade + 1);
    CEffectData::Delete(other);
}

}  // namespace
