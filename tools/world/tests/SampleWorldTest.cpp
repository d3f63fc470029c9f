// The sample world's files read back by the client's own readers: both races with every motion,
// motions that move the body, the footsteps of walking and running, the locale's tables with
// their icons, the sword, the click effect, the footstep sound, and positions on dry, open
// ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "client/app/LocaleData.h"
#include "client/base/LocaleService.h"
#include "client/player/PythonNonPlayer.h"
#include "client/player/PythonSkill.h"
#include "client/player/PythonSkillPet.h"
#include "engine/base/LZObject.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/ParticleSystemData.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicSubImage.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/GraphicThing.h"
#include "engine/sound/SoundData.h"
#include "engine/sound/SoundManager.h"
#include "platform/d3d8/RecordingDevice.h"
#include "platform/model/Model.h"
#include "platform/sound/Sound.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"
#include "tools/map/SampleMap.h"
#include "tools/world/SampleWorld.h"
#include "world/actor/ActorConstants.h"
#include "world/actor/ItemManager.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceManager.h"
#include "world/actor/RaceMotionData.h"
#include "world/actor/RaceRecords.h"

namespace {

// Tests that the sample world's files are read back correctly by the client's own readers.
// SetUpTestSuite writes the world once into the static s_files. Each fixture then builds m_packs
// from a copy of those files and registers a gr2 factory so that races can resolve their models.
// TearDown frees the races, the race and motion pools, the resource map and the text loader's
// system after every test. Model parses a written file straight from s_files. SampleLocaleTest
// adds a recording device, image factories and a forced locale so the tables and icons can load,
// and the positions test runs without any fixture.
testsupport::PackedFiles::TEntries Entries(const maptool::CMapFiles& files) {
    testsupport::PackedFiles::TEntries entries;
    for (const auto& [name, bytes] : files.GetFiles())
        entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    return entries;
}

class SampleWorldTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture of the suite is constructed, so the m_packs initialiser
    // of every test sees the full world.
    static void SetUpTestSuite() { worldtool::AddSampleWorld(s_files); }

    void SetUp() override {
        // A failed assertion here stops the test body from running against packs that never became
        // ready.
        ASSERT_TRUE(m_packs.IsReady());
        // Only gr2 resources get a factory here. SampleLocaleTest and the click-effect test add
        // the image factories they need.
        m_resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
    }
    void TearDown() override {
        // The same steps run after every test, so no race, pooled object, resource or text loader
        // state carries over into the next one.
        m_races.Destroy();
        CRaceData::DestroyPool();
        CRaceMotionData::DestroyPool();
        NRaceData::DestroyPools();
        m_resources.__DestroyResourceMap();
        CTextFileLoader::DestroySystem();
    }

    // The model file of the name, read.
    static std::unique_ptr<gr::File> Model(const std::string& name) {
        // Find gives null for a name the world never wrote. That is reported as a failure and null
        // is returned, so callers follow with ASSERT_NE.
        const std::vector<uint8_t>* bytes = s_files.Find(name);
        if (!bytes) {
            ADD_FAILURE() << name << " is not written";
            return nullptr;
        }
        std::string error;
        // On a parse failure error receives the reader's text. EXPECT_NE logs that text, and the
        // null file is still returned.
        auto file = gr::ReadEntireFileFromMemory(bytes->data(), bytes->size(), error);
        EXPECT_NE(file, nullptr) << name << ": " << error;
        return file;
    }

    static maptool::CMapFiles s_files;
    // Built from s_files each time a fixture is constructed, which is after SetUpTestSuite has
    // filled it.
    testsupport::PackedFiles m_packs{Entries(s_files)};
    CResourceManager m_resources;
    CRaceManager m_races;
};

maptool::CMapFiles SampleWorldTest::s_files;

// Bone boxes are in their bone's own space: each holds the vertices on its bone, and placed by
// the bones' rest matrices they span the body's height from the feet to the top of the head.
void ExpectBoneBoxesHoldTheBody(const gr::File& body) {
    const gr::Skeleton& skeleton = body.info.skeletons[0];
    const gr::Mesh& mesh = body.info.meshes[0];
    // One binding per bone is required, because rest is indexed both by binding and by each
    // vertex's first bone index.
    ASSERT_EQ(mesh.boneBindings.size(), skeleton.bones.size());
    std::vector<D3DXMATRIX> rest(mesh.boneBindings.size());
    float low = 1e9f, high = -1e9f;
    for (size_t i = 0; i < mesh.boneBindings.size(); ++i) {
        const gr::BoneBinding& binding = mesh.boneBindings[i];
        int32_t bone = -1;
        ASSERT_TRUE(gr::FindBoneByName(skeleton, binding.boneName.c_str(), bone)) << binding.boneName;
        // Inverting the bone's inverse world matrix gives its rest transform from bone space into
        // model space.
        D3DXMatrixInverse(&rest[i], nullptr, &skeleton.bones[bone].inverseWorld4x4);
        // Only the min and max corners are placed and only their z is kept, giving the lowest and
        // highest extent across all boxes.
        for (const D3DXVECTOR3* corner : {&binding.OBBMin, &binding.OBBMax}) {
            D3DXVECTOR3 placed;
            D3DXVec3TransformCoord(&placed, corner, &rest[i]);
            low = std::min(low, placed.z);
            high = std::max(high, placed.z);
        }
    }
    // The feet must sit at z 0 and the top at kSampleBodyHeight, each within 0.01.
    EXPECT_NEAR(low, 0.0f, 0.01f);
    EXPECT_NEAR(high, worldtool::kSampleBodyHeight, 0.01f);
    size_t outside = 0;
    for (const gr::Vertex& vertex : mesh.vertices) {
        // The first bone index must name a binding before it is used to index rest and the
        // bindings.
        ASSERT_LT(vertex.boneIndices[0], rest.size());
        const gr::BoneBinding& binding = mesh.boneBindings[vertex.boneIndices[0]];
        D3DXMATRIX inverse;
        // The vertex is taken back into its bone's space by inverting that bone's rest matrix.
        D3DXMatrixInverse(&inverse, nullptr, &rest[vertex.boneIndices[0]]);
        D3DXVECTOR3 inBone;
        D3DXVec3TransformCoord(&inBone, &vertex.position, &inverse);
        // Each axis that falls outside the box by more than 0.01 adds one, so a single vertex can
        // add up to three.
        for (int axis = 0; axis < 3; ++axis)
            outside += (&inBone.x)[axis] < (&binding.OBBMin.x)[axis] - 0.01f ||
                       (&inBone.x)[axis] > (&binding.OBBMax.x)[axis] + 0.01f;
    }
    EXPECT_EQ(outside, 0u) << "vertex coordinates outside their bone's box";
}

TEST_F(SampleWorldTest, BothRacesLoadWithEveryMotionAndTheirModels) {
    // Collects everything written to the error stream during the test, which must stay empty
    // across both races.
    testsupport::ErrorStreamCapture errors;
    const struct {
        uint32_t race;
        const char* folder;
    } races[] = {{worldtool::kSamplePlayerRace, worldtool::kSamplePlayerFolder},
                 {worldtool::kSampleWandererRace, worldtool::kSampleWandererFolder}};
    const uint16_t motions[] = {MOTION_WAIT, MOTION_WALK, MOTION_RUN, MOTION_NORMAL_ATTACK, MOTION_DAMAGE, MOTION_DEAD};
    // Keeps this list of motions the same length as the motions the sample world writes.
    static_assert(std::size(motions) == std::size(worldtool::kSampleMotions));
    for (const auto& entry : races) {
        SCOPED_TRACE(entry.folder);
        m_races.RegisterRaceName(entry.race, (std::string("#") + entry.folder).c_str());
        CRaceData* race = nullptr;
        ASSERT_TRUE(m_races.GetRaceDataPointer(entry.race, &race));
        // Each race is expected to carry exactly two attaching data entries.
        EXPECT_EQ(race->GetAttachingDataCount(), 2u);
        for (uint16_t motion : motions) {
            CRaceMotionData* data = nullptr;
            // Every motion is looked up in the general mode at index 0.
            ASSERT_TRUE(race->GetMotionDataPointer(MOTION_MODE_GENERAL, motion, 0, &data)) << motion;
            const auto file = Model(data->GetMotionFileName());
            ASSERT_NE(file, nullptr);
            // Each motion file holds exactly one animation, and its duration must match the race
            // data's duration within 0.01.
            ASSERT_EQ(file->info.animations.size(), 1u);
            EXPECT_NEAR(file->info.animations[0].duration, data->GetMotionDuration(), 0.01f) << motion;
        }

        const auto body = Model(race->GetBaseModelFileName());
        ASSERT_NE(body, nullptr);
        int32_t bone = -1;
        // The body must have the bone the weapon attaches to.
        EXPECT_TRUE(gr::FindBoneByName(body->info.skeletons[0], worldtool::kSampleWeaponBone, bone));
        float top = 0.0f;
        // top starts at 0, so the check below compares the highest vertex z against the body
        // height.
        for (const gr::Vertex& vertex : body->info.meshes[0].vertices) top = std::max(top, vertex.position.z);
        EXPECT_FLOAT_EQ(top, worldtool::kSampleBodyHeight);
        ExpectBoneBoxesHoldTheBody(*body);
    }
    EXPECT_EQ(errors.Text(), "");
    // The sword model must also exist and parse.
    ASSERT_NE(Model(worldtool::kSampleSwordModel), nullptr);
}

// The areas take an object only when its property is registered, and the client reads each
// property the property pack lists by name through the pack list: the world serves them all.
TEST_F(SampleWorldTest, EveryPropertyThePropertyPackListsIsServedByTheWorld) {
    maptool::CMapFiles properties;
    // The properties are written into a set of their own. Each one must be served by the world
    // with identical bytes.
    maptool::AddSampleProperties(properties);
    // Guards against the loop below passing with nothing to check.
    ASSERT_FALSE(properties.GetFiles().empty());
    for (const auto& [name, bytes] : properties.GetFiles()) {
        const std::vector<uint8_t>* served = s_files.Find(name);
        ASSERT_NE(served, nullptr) << name;
        EXPECT_EQ(*served, bytes) << name;
    }
}

// The largest turn (radians) any bone's keys make from the motion's first key, and the root's
// movement from first key to last.
struct SMovement {
    float turn = 0.0f;
    D3DXVECTOR3 rootTravel{0.0f, 0.0f, 0.0f};
};
SMovement Movement(const gr::Animation& animation) {
    SMovement movement;
    for (const gr::TransformTrack& track : animation.transformTracks) {
        // Every track's first orientation key is the reference, so each track needs at least one
        // orientation key.
        const D3DXQUATERNION first = track.orientationKeys.front().value;
        for (const gr::QuaternionKey& key : track.orientationKeys) {
            // The absolute dot product treats q and -q as the same rotation, and min keeps
            // rounding above 1 out of acos. The angle is 2·acos(|dot|), so a dot of 0.921 gives
            // about 0.8 radians.
            const float dot = std::fabs(first.x * key.value.x + first.y * key.value.y + first.z * key.value.z +
                                        first.w * key.value.w);
            movement.turn = std::max(movement.turn, 2.0f * std::acos(std::min(1.0f, dot)));
        }
        // Only the track named root supplies travel, taken as its last position key minus its
        // first.
        if (track.name == "root")
            movement.rootTravel = track.positionKeys.back().value - track.positionKeys.front().value;
    }
    return movement;
}

TEST_F(SampleWorldTest, MotionsMoveTheBodyAndWalkingAndRunningCarryItForwards) {
    const struct {
        const char* stem;
        float minimumTurn;
        float forwardSpeed;  // units a second along -y
    } cases[] = {{"wait", 0.05f, 0.0f},  {"walk", 0.4f, 200.0f}, {"run", 0.7f, 420.0f},
                 {"attack", 1.5f, 0.0f}, {"damage", 0.3f, 0.0f}, {"dead", 1.5f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const auto file = Model(std::string(worldtool::kSamplePlayerFolder) + c.stem + ".gr2");
        ASSERT_NE(file, nullptr);
        const gr::Animation& animation = file->info.animations[0];
        const SMovement movement = Movement(animation);
        EXPECT_GE(movement.turn, c.minimumTurn);
        // The root-motion flag must be set exactly for the motions that travel, that is, walk and
        // run.
        EXPECT_EQ(animation.rootMotion, c.forwardSpeed > 0.0f);
        // Speed is the forward travel over the duration. A 1-second motion whose root goes from y
        // 0 to y -200 gives 200.
        EXPECT_NEAR(-movement.rootTravel.y / animation.duration, c.forwardSpeed, 1.0f);
        // The root must not drift sideways.
        EXPECT_NEAR(movement.rootTravel.x, 0.0f, 0.01f);
    }
}

TEST_F(SampleWorldTest, WalkingAndRunningPlayTheFootstepAsEachFootComesDown) {
    // A quarter and three quarters into each stride: a second walking, 0.7 running (frames at
    // 60 a second, cut down).
    const struct {
        uint16_t motion;
        std::vector<uint32_t> frames;
    } cases[] = {{MOTION_WALK, {14, 44}}, {MOTION_RUN, {10, 31}}, {MOTION_WAIT, {}}, {MOTION_NORMAL_ATTACK, {}}};
    for (const char* folder : {worldtool::kSamplePlayerFolder, worldtool::kSampleWandererFolder}) {
        // Both folders are registered in turn under the player race id. Destroy at the end of each
        // pass lets the second registration load afresh.
        m_races.RegisterRaceName(worldtool::kSamplePlayerRace, (std::string("#") + folder).c_str());
        CRaceData* race = nullptr;
        ASSERT_TRUE(m_races.GetRaceDataPointer(worldtool::kSamplePlayerRace, &race));
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << folder << " motion " << c.motion);
            CRaceMotionData* data = nullptr;
            ASSERT_TRUE(race->GetMotionDataPointer(MOTION_MODE_GENERAL, c.motion, 0, &data));
            std::vector<uint32_t> frames;
            for (const SSoundDataEntry& sound : data->GetSoundDataVector()) {
                frames.push_back(sound.frame);
                EXPECT_EQ(sound.soundFileName, worldtool::kSampleFootstepSound);
                // Every step's frame must fall inside the motion's length counted at 60 frames a
                // second.
                EXPECT_LT(sound.frame, data->GetMotionDuration() * 60.0f);
            }
            // Comparing vectors checks both the count of steps and their order. For run, a
            // 0.7-second stride is 42 frames, and a quarter and three quarters of that, 10.5 and
            // 31.5, cut down to 10 and 31.
            EXPECT_EQ(frames, c.frames);
        }
        m_races.Destroy();
    }
    // The sound the steps name must itself be written.
    ASSERT_NE(s_files.Find(worldtool::kSampleFootstepSound), nullptr);
}

TEST_F(SampleWorldTest, TheWalksFootstepIsASoundTheSoundSystemTakes) {
    m_races.RegisterRaceName(worldtool::kSamplePlayerRace, (std::string("#") + worldtool::kSamplePlayerFolder).c_str());
    CRaceData* race = nullptr;
    ASSERT_TRUE(m_races.GetRaceDataPointer(worldtool::kSamplePlayerRace, &race));
    CRaceMotionData* walk = nullptr;
    ASSERT_TRUE(race->GetMotionDataPointer(MOTION_MODE_GENERAL, MOTION_WALK, 0, &walk));
    ASSERT_FALSE(walk->GetSoundDataVector().empty());

    // As the main player's actor plays its motion's sounds: no distance or repeat limits.
    testsupport::ErrorStreamCapture errors;
    // The recording system stands in for sound output so that the calls made can be counted.
    sound::RecordingSystem system;
    sound::SetSystem(&system);
    CSoundData::SetPackMode();
    CTimer timer;
    timer.SetRealTimeMode(false);
    CSoundManager manager;
    ASSERT_TRUE(manager.Create());
    // Drops the calls Create made, so that only the update's calls are counted.
    system.ClearCalls();
    const SSoundDataEntry& step = walk->GetSoundDataVector().front();
    // Plays at the origin on the first step's frame, so exactly that step should start.
    manager.UpdateSoundData(0.0f, 0.0f, 0.0f, step.frame, walk->GetSoundDataVector(), false);
    const std::vector<std::string>& calls = system.Calls();
    // rfind with a start position of 0 is a starts-with test on each recorded call.
    const auto starts = std::count_if(calls.begin(), calls.end(),
                                      [](const std::string& call) { return call.rfind("StartSample", 0) == 0; });
    // The manager is destroyed and the system unset before the expectations are checked.
    manager.Destroy();
    sound::SetSystem(nullptr);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(errors.Text(), "");
}

// The locale's tables as the application loads them at start, in the installation's locale,
// with the item and skill icons decoded into a device.
class SampleLocaleTest : public SampleWorldTest {
protected:
    // Runs before SetUp, so the locale, the global device and the image factories are in place for
    // the whole test.
    SampleLocaleTest() {
        LocaleService_ForceSetLocale("english", worldtool::kSampleLocaleFolder);
        CGraphicBase::Device = m_device.Get();
        for (const char* extension : {"tga", "dds"})
            m_resources.RegisterResourceFactory(extension, [](const char* name) { return new CGraphicImage(name); });
        m_resources.RegisterResourceFactory("sub", [](const char* name) { return new CGraphicSubImage(name); });
    }
    void TearDown() override {
        // The locale tables are cleared before the base teardown frees races, pools and resources.
        m_items.Destroy();
        CItemData::DestroyPool();
        m_skills.ClearSkillTable();
        m_petSkills.ClearSkillPetTable();
        SampleWorldTest::TearDown();
    }
    // Puts the global device and the locale back so that later suites do not inherit this
    // fixture's.
    ~SampleLocaleTest() override {
        CGraphicBase::Device = nullptr;
        LocaleService_ForceSetLocale("dorn", "locale/dorn");
    }

    // The image's width and height once loaded; (0, 0) when there is none or it stays empty.
    static std::pair<int32_t, int32_t> Loaded(CGraphicImage* image) {
        // A null image reads as (0, 0), the same as an image that stays empty.
        if (!image) return {0, 0};
        // A reference is held while the size is read and released afterwards.
        image->AddReference();
        const std::pair<int32_t, int32_t> size =
            image->IsEmpty() ? std::pair<int32_t, int32_t>{0, 0} : std::pair{image->GetWidth(), image->GetHeight()};
        image->Release();
        return size;
    }

    // Members are built in declaration order, so the device exists before m_states takes its
    // pointer.
    D3DPtr<RecordingDevice> m_device{RecordingDevice::Create()};
    CStateManager m_states{m_device.Get()};
    CLZO m_lzo;
    CItemManager m_items;
    CPythonNonPlayer m_monsters;
    CPythonSkill m_skills;
    CPythonSkillPet m_petSkills;
};

TEST_F(SampleLocaleTest, TheTablesLoadWithTheRowsWrittenAndTheirIcons) {
    testsupport::ErrorStreamCapture errors;
    // Reads the tables from the forced locale's path. The rows are then checked through the
    // fixture's members.
    ASSERT_TRUE(LoadLocaleData(LocaleService_GetLocalePath()));

    // The item count must equal the written items exactly, so there are no extra rows.
    ASSERT_EQ(m_items.GetItemCount(), std::size(worldtool::kSampleItems));
    for (const worldtool::SSampleItem& written : worldtool::kSampleItems) {
        SCOPED_TRACE(written.name);
        CItemData* item = nullptr;
        ASSERT_TRUE(m_items.GetItemDataPointer(written.vnum, &item));
        EXPECT_STREQ(item->GetName(), written.name);
        EXPECT_EQ(item->GetType(), written.type);
        EXPECT_EQ(item->GetSubType(), written.subType);
        EXPECT_EQ(item->GetSize(), written.size);
        EXPECT_EQ(item->GetWearFlags(), written.wearFlags);
        EXPECT_EQ(item->IsEquipment(), written.wearFlags != 0);
        // All six values must match the written ones.
        for (uint8_t i = 0; i < 6; ++i) EXPECT_EQ(item->GetValue(i), written.values[i]) << int(i);
        SItemTable::SItemApply apply{};
        // Only the first apply slot is checked.
        ASSERT_TRUE(item->GetApply(0, &apply));
        EXPECT_EQ(apply.bType, written.applyType);
        EXPECT_EQ(apply.lValue, written.applyValue);
        EXPECT_STREQ(item->GetDescription(), written.description);
        // Icons are 32 pixels wide and 32 pixels per size unit tall, so an item of size 3 must
        // load as 32 by 96.
        EXPECT_EQ(Loaded(item->GetIconImage()), std::pair(32, 32 * written.size));
        EXPECT_NE(item->GetDropModel(), nullptr);
        // The drop model must load, and its file must be among the written ones.
        EXPECT_NE(s_files.Find(item->GetDropModelFileName()), nullptr) << item->GetDropModelFileName();
    }
    CItemData* sword = nullptr;
    ASSERT_TRUE(m_items.GetItemDataPointer(worldtool::kSampleSwordVnum, &sword));
    EXPECT_STREQ(sword->GetModelFileName(), worldtool::kSampleSwordModel);

    EXPECT_STREQ(m_monsters.GetMonsterName(worldtool::kSampleWandererRace), "Wanderer");

    for (const worldtool::SSampleSkill& written : worldtool::kSampleSkills) {
        SCOPED_TRACE(written.name);
        CPythonSkill::SSkillRecord* skill = nullptr;
        ASSERT_TRUE(m_skills.GetSkillData(written.index, &skill));
        EXPECT_EQ(skill->name, written.name);
        EXPECT_EQ(skill->coolTimeFormula, written.coolTimeFormula);
        EXPECT_EQ(skill->needSPFormula, written.needSPFormula);
        EXPECT_EQ(skill->range, written.range);
        // Every written skill must have a maximum level of 20 and a noMotion of 1.
        EXPECT_EQ(skill->maxLevel, 20);
        EXPECT_EQ(skill->noMotion, 1u);
        ASSERT_EQ(skill->affects.size(), 1u);
        EXPECT_EQ(skill->affects[0].text, written.affectText);
        EXPECT_FALSE(skill->affects[0].minFormula.empty());
        // Every shown grade has its own square of the skill's sheet.
        for (size_t grade = 0; grade < 3; ++grade)
            EXPECT_EQ(Loaded(skill->grades[grade].iconImage), std::pair(32, 32)) << grade;
    }
    CPythonSkill::SSkillRecord* cleave = nullptr;
    // Skill index 1 must be an attack that needs a target and allows weapon type 0 but not 2.
    ASSERT_TRUE(m_skills.GetSkillData(1, &cleave));
    EXPECT_TRUE(cleave->IsAttackSkill());
    EXPECT_TRUE(cleave->IsNeedTarget());
    EXPECT_TRUE(cleave->CanUseWeaponType(0));   // the sword
    EXPECT_FALSE(cleave->CanUseWeaponType(2));  // a bow
    // The table's attack formula reads the low and the high end of the attack.
    CPythonSkill::SSkillRecord* whirlwind = nullptr;
    ASSERT_TRUE(m_skills.GetSkillData(2, &whirlwind));
    EXPECT_EQ(whirlwind->affects[0].minFormula, "minatk*(1.0+k*0.4)");
    EXPECT_EQ(whirlwind->affects[0].maxFormula, "maxatk*(1.0+k*0.4)");

    const CPythonSkillPet::SPetSkillRecord* pet = nullptr;
    // The pet skill is read from its own table and must have a 32 by 32 icon.
    ASSERT_TRUE(m_petSkills.GetSkillData(worldtool::kSamplePetSkillIndex, &pet));
    EXPECT_EQ(pet->name, worldtool::kSamplePetSkillName);
    EXPECT_EQ(Loaded(pet->iconImage), std::pair(32, 32));
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(SampleWorldTest, TheClickEffectReadsWithoutAnErrorAndTheFootstepIsAShortFadingSound) {
    testsupport::ErrorStreamCapture errors;
    {
        // The spark's texture loads into a device.
        D3DPtr<RecordingDevice> device(RecordingDevice::Create());
        CGraphicBase::Device = device.Get();
        CStateManager states(device.Get());
        // Only the dds factory is needed for the spark's texture.
        m_resources.RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        CEffectData* effect = CEffectData::New();
        EXPECT_TRUE(effect->LoadScript(worldtool::kSampleClickEffect));
        ASSERT_EQ(effect->ParticleCount(), 1u);
        // The effect must have one particle system, and its emitter must allow at most 24
        // emissions.
        EXPECT_EQ(effect->ParticleAt(0)->GetEmitterData()->maxEmissionCount, 24);
        ASSERT_EQ(effect->ParticleAt(0)->GetParticleData()->GetTextures().size(), 1u);
        // A non-null texture pointer shows that the texture was actually loaded into the device.
        EXPECT_NE(effect->ParticleAt(0)->GetParticleData()->GetTextures()[0]->GetTexturePointer(), nullptr);
        CEffectData::Delete(effect);
        CEffectData::DestroySystem();
        m_resources.__DestroyResourceMap();
        CGraphicBase::Device = nullptr;
    }
    // Checked after the block, so errors raised during teardown are caught too.
    EXPECT_EQ(errors.Text(), "");

    // The dereference relies on the footstep sound having been written, which the footsteps test
    // asserts.
    const std::vector<uint8_t>& wave = *s_files.Find(worldtool::kSampleFootstepSound);
    // The file must be longer than the 44-byte header.
    ASSERT_GT(wave.size(), 44u);
    EXPECT_EQ(std::memcmp(wave.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(wave.data() + 8, "WAVEfmt ", 8), 0);
    // Reads a little-endian 32-bit value at a byte offset.
    const auto u32 = [&](size_t at) { return wave[at] | wave[at + 1] << 8 | wave[at + 2] << 16 | wave[at + 3] << 24; };
    // The RIFF size counts everything after its first 8 bytes, and the data size at offset 40
    // counts everything after the 44-byte header. So the samples follow the header directly and
    // nothing trails them.
    EXPECT_EQ(u32(4), wave.size() - 8);
    EXPECT_EQ(u32(40), wave.size() - 44);
    // Samples are two bytes each, counted from the end of the header.
    const size_t samples = (wave.size() - 44) / 2;
    const auto loudness = [&](size_t from, size_t to) {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += std::abs(static_cast<int16_t>(wave[44 + 2 * i] | wave[45 + 2 * i] << 8));
        return sum / static_cast<double>(to - from);
    };
    // The first tenth must average above 1000, and the last tenth below a twentieth of that. A
    // start of 4000 leaves the end under 200.
    EXPECT_GT(loudness(0, samples / 10), 1000.0);
    EXPECT_LT(loudness(samples * 9 / 10, samples), loudness(0, samples / 10) / 20.0);
}

TEST(SampleWorldPositions, TheStartAndTheWanderersPathLieOnDryOpenGround) {
    // The start point is checked together with every point of the wanderer's path.
    std::vector<worldtool::SMapPoint> points = {worldtool::kSampleStart};
    points.insert(points.end(), std::begin(worldtool::kSampleWandererPath), std::end(worldtool::kSampleWandererPath));
    for (const worldtool::SMapPoint& point : points) {
        SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
        // Each coordinate must lie strictly between 0 and 51200.
        ASSERT_GT(point.x, 0);
        ASSERT_GT(point.y, 0);
        ASSERT_LT(point.x, 51200);
        ASSERT_LT(point.y, 51200);
        // Clear of the pond and its bank (six cells), by 400 units.
        EXPECT_GT(std::hypot(point.x - 12800.0, point.y - 12800.0), (maptool::kPondRadius + 6) * 200.0 + 400.0);
        // The blocked square lies in the last sector, 120 to 135 attribute cells in.
        EXPECT_FALSE(point.x >= 25600 + 12000 && point.y >= 25600 + 12000);
    }
}

}  // namespace
