// Areas over the recording device and sound system: how the two area files are read (keys,
// short entries, rotation tokens, unknown properties, a huge count), what each property type
// builds (the shared fallback box of buildings, effects under their normalised name), the
// portal lists, the ambience modes on the game clock, the sample map's sectors, and the pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Hash.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "engine/graphics/AttributeData.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/StateManager.h"
#include "engine/graphics/tests/AttributeFileWriter.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "engine/sound/SoundData.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/tests/SoundFixture.h"
#include "platform/sound/Sound.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/PackedFiles.h"
#include "tools/map/SampleMap.h"
#include "world/map/Area.h"
#include "world/map/DungeonBlock.h"
#include "world/map/PropertyManager.h"
#include "world/map/SpeedTreeForestDirectX8.h"
#include "world/map/tests/DungeonBlockFiles.h"

namespace {

using maptool::TKeyValues;

// The folder Load writes and reads when no other is given.
constexpr const char* kFolder = "area/";
constexpr uint32_t kDungeonBuilding = 3001;  // a building model in a "dungeon" folder, no attribute file
constexpr uint32_t kWalledBuilding = 3002;   // a building with an attribute file
constexpr uint32_t kFire = 4001;             // an effect named with "\" and capitals
constexpr uint32_t kMissingEffect = 4002;
constexpr uint32_t kLoop = 5001;
constexpr uint32_t kOnce = 5002;
constexpr uint32_t kStep = 5003;
constexpr uint32_t kLowerCaseLoop = 5004;  // "loop": no mode
constexpr uint32_t kNone = 6001;           // "None": nothing is built
// The largest unsigned 32-bit value: as a signed number it would sort first, as an unsigned one
// last.
constexpr uint32_t kHighest = 4294967295u;
constexpr uint32_t kBlock = 7001;  // a dungeon block of three models with an attribute file
// Written with backslashes and capitals; the area knows the effect as the lower-case,
// forward-slash form registered in SetUp.
constexpr const char* kFireFile = "D:\\Dorn Work\\Effect\\Fire.mse";

// One property file: its CRC, its path in the packs and the key/value lines written into it.
struct SProperty {
    uint32_t crc;
    const char* file;
    TKeyValues lines;
};

class AreaTest : public graphicstest::GraphicDeviceFixture {
protected:
    // Every file is added to m_files before Serve packs them; managers that read resources are
    // made after that.
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        maptool::AddSampleMap(m_files);
        maptool::AddSampleProperties(m_files);
        // The sample house's model bytes are copied under two more names: one in a "dungeon"
        // folder with no attribute file, one beside an attribute file.
        const std::vector<uint8_t>* house = m_files.Find(maptool::kSampleBuildingFile);
        ASSERT_NE(house, nullptr);
        m_files.Add("d:/dorn work/dungeon/house.gr2", *house);
        m_files.Add("obj/walled.gr2", *house);
        graphicstest::AttributeFileWriter attributes;
        // One sphere named "pillar"; the walled building and the dungeon block both get this
        // attribute file.
        attributes.Record(SCollisionShapeData::TYPE_SPHERE, "pillar", {0, 0, 0}, {50, 0, 0}, {0, 0, 0, 1});
        m_files.Add("obj/walled.mdatr", attributes.Bytes());
        m_files.Add("dungeon/block.gr2", modeltool::WriteModelFile(dungeontest::BlockFile({})));
        m_files.Add("dungeon/block.mdatr", attributes.Bytes());
        // Each texture is a 4x2 checker encoded as 32-bit DDS.
        for (const char* texture : {"dungeon/light.dds", "dungeon/d0.dds", "dungeon/d1.dds", "dungeon/d2.dds"})
            m_files.Add(texture, maptool::EncodeDds32(maptool::MakeCheckerImage(4, 2, 0xFF404040, 0xFF808080)));
        // An effect without elements: registered, made, and dead at its first update.
        maptool::AddText(m_files, "d:/dorn work/effect/fire.mse",
                         "boundingsphereradius 0\nboundingsphereposition 0 0 0\n");
        for (const SProperty& property : Properties())
            maptool::AddText(m_files, property.file, maptool::MakePropertyText(property.crc, property.lines));
        for (const auto& [name, content] : soundtest::SoundEntries())
            m_files.Add(name, std::vector<uint8_t>(content.begin(), content.end()));
        // Serve asserts, so its failure is passed on to end SetUp.
        ASSERT_NO_FATAL_FAILURE(Serve());

        m_resources = std::make_unique<CResourceManager>();
        m_resources->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        m_resources->RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        m_resources->RegisterResourceFactory("mdatr", [](const char* name) { return new CAttributeData(name); });
        // A static setting, cleared so that one test's folder does not carry into the next.
        CGraphicThing::CurrentModelFolder.clear();
        m_culling = std::make_unique<CCullingManager>();
        m_cameras = std::make_unique<CCameraManager>();
        CScreen::SetPerspective(40.0f, 4.0f / 3.0f, 100.0f, 50000.0f);
        CScreen::SetEyeCamera(0.0f, -3000.0f, 800.0f, 0.0f, 0.0f, 500.0f, 0.0f, 0.0f, 1.0f);
        m_forest = std::make_unique<CSpeedTreeForestDirectX8>();
        m_forest->SetRenderingDevice(CGraphicBase::Device);

        m_properties = std::make_unique<CPropertyManager>();
        // Every file under "property/" is registered except the reserved list; rfind at 0 is a
        // prefix test.
        for (const auto& [name, bytes] : m_files.GetFiles()) {
            if (name.rfind("property/", 0) != 0 || name == CPropertyManager::kReservedListName) continue;
            ASSERT_TRUE(m_properties->Register(name)) << name;
        }

        sound::SetSystem(&m_soundSystem);
        CSoundData::SetPackMode();
        m_sounds = std::make_unique<CSoundManager>();
        ASSERT_TRUE(m_sounds->Create());
        m_effects = std::make_unique<CEffectManager>();
        // The game clock runs in steps, not real time; one step starts it before any test reads
        // it.
        m_timer.SetRealTimeMode(false);
        m_timer.Advance();
    }

    void TearDown() override {
        // Every area a test loaded and still owns goes back to the pool before the pools are
        // freed.
        for (CArea* area : m_areas) CArea::Delete(area);
        CArea::FreeInstancePools();
        // An early failed assertion in SetUp returns with later members still null, so each is
        // checked before use.
        if (m_effects) m_effects->Destroy();
        m_effects.reset();
        CEffectInstance::DestroySystem();
        CEffectData::DestroySystem();
        if (m_sounds) m_sounds->Destroy();
        m_sounds.reset();
        sound::SetSystem(nullptr);
        m_properties.reset();
        m_forest.reset();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
        CGraphicImageInstance::DestroySystem();
        m_cameras.reset();
        m_culling.reset();
        if (m_resources) {
            m_resources->__DestroyDeletingResourceMap();
            m_resources->__DestroyResourceMap();
        }
        m_resources.reset();
        // The packs are released only after the resources read from them are destroyed.
        m_packs.reset();
        CGraphicThing::CurrentModelFolder.clear();
        GraphicDeviceFixture::TearDown();
    }

    static std::vector<SProperty> Properties() {
        using namespace maptool;
        return {
            {kDungeonBuilding, "property/building/dungeon.prb",
             BuildingPropertyLines("dungeon", "d:/dorn work/dungeon/house.gr2", 0)},
            {kWalledBuilding, "property/building/walled.prb", BuildingPropertyLines("walled", "obj/walled.gr2", 0)},
            {kFire, "property/effect/fire.pre", EffectPropertyLines("fire", kFireFile)},
            {kMissingEffect, "property/effect/missing.pre", EffectPropertyLines("missing", "fx/missing.mse")},
            {kLoop, "property/ambience/loop.pra", AmbiencePropertyLines("loop", "LOOP", 0, 0, {"sound/a.wav"})},
            {kOnce, "property/ambience/once.pra", AmbiencePropertyLines("once", "ONCE", 0, 0, {"sound/a.wav"})},
            {kStep, "property/ambience/step.pra",
             AmbiencePropertyLines("step", "STEP", 5, 0, {"sound/a.wav", "sound/b.wav"})},
            {kLowerCaseLoop, "property/ambience/lower.pra",
             AmbiencePropertyLines("lower", "loop", 0, 0, {"sound/a.wav"})},
            {kBlock, "property/dungeon/block.prd", DungeonBlockPropertyLines("block", "dungeon/block.gr2")},
            {kNone, "property/none.pr", {{"PropertyType", "None"}, {"PropertyName", "none"}}},
            {kHighest, "property/highest.pr", {{"PropertyType", "None"}, {"PropertyName", "highest"}}},
        };
    }

    void Serve() {
        // Built from every file added so far, so files a test adds later are served too.
        testsupport::PackedFiles::TEntries entries;
        for (const auto& [name, bytes] : m_files.GetFiles())
            entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        m_packs.reset();
        m_packs = std::make_unique<testsupport::PackedFiles>(entries);
        ASSERT_TRUE(m_packs->IsReady());
    }

    // A new area loaded from the folder; empty texts leave the files out.
    CArea& Load(const std::string& objects, const std::string& ambience = "", const std::string& folder = kFolder) {
        // An empty text adds no file, but a file written earlier in the same folder stays in
        // m_files and is served again.
        if (!objects.empty()) maptool::AddText(m_files, folder + "AreaData.txt", objects);
        if (!ambience.empty()) maptool::AddText(m_files, folder + "AreaAmbienceData.txt", ambience);
        Serve();
        // The area is kept in m_areas for TearDown to give back; a failed load is recorded and the
        // area is still returned.
        CArea* area = CArea::New();
        m_areas.push_back(area);
        EXPECT_TRUE(area->Load(folder.c_str()));
        return *area;
    }

    static std::string Objects(const std::vector<maptool::SAreaObject>& objects) {
        return maptool::MakeAreaDataText(objects);
    }

    // A failed lookup gives a static empty instance, so callers read defaults instead of following
    // null.
    static const CArea::SObjectInstance& Instance(const CArea& area, uint32_t index) {
        const CArea::SObjectInstance* instance = nullptr;
        EXPECT_TRUE(area.GetObjectInstancePointer(index, &instance));
        static const CArea::SObjectInstance kNoInstance;
        return instance ? *instance : kNoInstance;
    }

    static std::vector<SObjectData> Data(const CArea& area) {
        std::vector<SObjectData> data;
        for (uint32_t i = 0; i < area.GetObjectDataCount(); ++i) {
            const SObjectData* entry = nullptr;
            EXPECT_TRUE(area.GetObjectDataPointer(i, &entry));
            data.push_back(*entry);
        }
        return data;
    }

    // Game-clock frames until its seconds pass the time.
    void AdvanceTo(float seconds) {
        while (m_timer.GetCurrentSecond() < seconds) m_timer.Advance();
    }

    // Counts the sound calls recorded so far whose names begin with "StartSample".
    size_t Starts() const {
        return std::count_if(m_soundSystem.Calls().begin(), m_soundSystem.Calls().end(),
                             [](const std::string& call) { return call.rfind("StartSample", 0) == 0; });
    }

    maptool::CMapFiles m_files;
    std::unique_ptr<testsupport::PackedFiles> m_packs;
    std::unique_ptr<CResourceManager> m_resources;
    std::unique_ptr<CCullingManager> m_culling;
    std::unique_ptr<CCameraManager> m_cameras;
    std::unique_ptr<CSpeedTreeForestDirectX8> m_forest;
    std::unique_ptr<CPropertyManager> m_properties;
    sound::RecordingSystem m_soundSystem;
    std::unique_ptr<CSoundManager> m_sounds;
    std::unique_ptr<CEffectManager> m_effects;
    CTimer m_timer;
    // Areas TearDown gives back; a test that deletes one itself takes it out first.
    std::vector<CArea*> m_areas;
};

// Entries that are too short, misnamed, past the count or name no property leave no data; an
// unknown ambience property is logged, an unknown object property is not.
TEST_F(AreaTest, KeysAreNumberedAsTheFileNumbersThemAndBadEntriesAreSkipped) {
    const CArea& area = Load(
        "AreaDataFile\r\nObjectCount 1001\r\n"
        "Object000 1 2 3 6001 45\r\n"
        "object1000 10 20 30 4294967295\r\n"
        "object5 1 2 3 6001\r\n"   // not how entry 5 is named
        "object002 1 2 3\r\n"      // too short
        "object003 1 2 3 777\r\n"  // no such property: dropped silently
        "object004 7 8 9 6001 10#20#30 5 1 2 3 4 5 6 7 8 9\r\n"
        "object1001 1 1 1 6001\r\n",  // beyond the count
        "AreaAmbienceDataFile\r\nObjectCount 3\r\n"
        "Object000 4 5 6 5001 1000 0.5\r\n"
        "Object001 1 2 3 5001\r\n"              // no range
        "Object002 0 0 0 4294967294 100\r\n");  // no such property: logged
    const std::vector<SObjectData> data = Data(area);
    // Four entries remain: object000, object004 and object1000 from the objects file and Object000
    // from the ambience file.
    ASSERT_EQ(data.size(), 4u);
    // Sorted by CRC as unsigned numbers: the highest CRC comes last.
    EXPECT_EQ(data[0].crc, kLoop);
    EXPECT_EQ(data[1].crc, kNone);
    EXPECT_EQ(data[2].crc, kNone);
    EXPECT_EQ(data[3].crc, kHighest);
    EXPECT_EQ(data[3].position, D3DXVECTOR3(10, 20, 30));

    EXPECT_EQ(data[0].range, 1000u);
    EXPECT_FLOAT_EQ(data[0].maxVolumeAreaPercentage, 0.5f);
    // The two 6001 entries share a CRC, so their order is not fixed; they are told apart by x
    // (object000 is at 1, object004 at 7).
    const SObjectData& first = data[1].position.x == 1.0f ? data[1] : data[2];
    const SObjectData& fourth = data[1].position.x == 1.0f ? data[2] : data[1];
    // A single rotation value turns about z only.
    EXPECT_EQ(std::vector<float>(first.rotation, first.rotation + 3), (std::vector<float>{0, 0, 45}));
    EXPECT_EQ(fourth.position, D3DXVECTOR3(7, 8, 9));
    EXPECT_EQ(std::vector<float>(fourth.rotation, fourth.rotation + 3), (std::vector<float>{10, 20, 30}));
    EXPECT_FLOAT_EQ(fourth.heightBias, 5.0f);
    // Of the nine numbers after the height bias, eight are kept as portal ids.
    EXPECT_EQ(std::vector<uint8_t>(fourth.portalIds, fourth.portalIds + 8),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // The CRC 4294967294 appears in the log as the signed value -2.
    EXPECT_NE(Errors().find(" CArea::LoadAmbience Property(-2) Load ERROR"), std::string::npos);
    EXPECT_EQ(Errors().find("777"), std::string::npos);
    // One instance per entry; "None" builds nothing.
    ASSERT_EQ(area.GetObjectInstanceCount(), 4u);
    // Instances follow the sorted data: index 0 is the ambience, index 1 a "None" entry.
    EXPECT_EQ(Instance(area, 1).type, PROPERTY_TYPE_NONE);
    EXPECT_EQ(Instance(area, 0).type, PROPERTY_TYPE_AMBIENCE);
}

// A token holds up to three values split by '#'; each is cut to whole degrees, one value alone is
// z, and a missing or non-numeric value is 0.
TEST(AreaFileTest, RotationTokensGiveThreeWholeDegreeValues) {
    struct Case {
        const char* token;
        float expected[3];
    };
    const Case cases[] = {
        {"10#20#30", {10, 20, 30}}, {"45", {0, 0, 45}}, {"12.7", {0, 0, 12}},       {"-90", {0, 0, -90}},
        {"1#2", {1, 2, 0}},         {"#5#", {0, 5, 0}}, {"1.9#2.9#3.9", {1, 2, 3}}, {"north", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Sevens show that every field is written, including those set to 0.
        float rotation[3] = {7, 7, 7};
        CArea::ParseRotationToken(c.token, rotation);
        EXPECT_EQ(std::vector<float>(rotation, rotation + 3), std::vector<float>(c.expected, c.expected + 3))
            << c.token;
    }
}

TEST_F(AreaTest, AHugeCountReadsTheKeysThereAndBrokenFilesLeaveTheAreaEmpty) {
    const CArea& huge =
        Load("AreaDataFile\r\nObjectCount 4000000000\r\nObject000 0 0 0 6001\r\nObject001 0 0 0 6001\r\n");
    EXPECT_EQ(huge.GetObjectDataCount(), 2u);

    struct Case {
        const char* name;
        const char* objects;
        const char* ambience;
        const char* error;
    };
    // Each case has its own folder, so no earlier file is served with it. Error 1 is a missing
    // header, error 2 a missing count.
    const Case cases[] = {
        {"missing", nullptr, nullptr, " CArea::Load File Load missing/AreaData.txt ERROR"},
        {"nohead", "ObjectCount 1\r\nObject000 0 0 0 6001\r\n", nullptr,
         " CArea::__LoadObject File Format nohead/AreaData.txt ERROR 1"},
        {"nocount", "AreaDataFile\r\nObject000 0 0 0 6001\r\n", nullptr,
         " CArea::__LoadObject File Format nocount/AreaData.txt ERROR 2"},
        {"ambiencehead", nullptr, "ObjectCount 1\r\nObject000 0 0 0 5001 10\r\n",
         " CArea::__LoadAmbience File Format ambiencehead/AreaAmbienceData.txt ERROR 1"},
        {"ambiencecount", nullptr, "AreaAmbienceDataFile\r\nObject000 0 0 0 5001 10\r\n",
         " CArea::__LoadAmbience File Format ambiencecount/AreaAmbienceData.txt ERROR 2"},
    };
    for (const Case& c : cases) {
        const CArea& area = Load(c.objects ? c.objects : "", c.ambience ? c.ambience : "", std::string(c.name) + "/");
        EXPECT_EQ(area.GetObjectDataCount(), 0u) << c.name;
        EXPECT_NE(Errors().find(c.error), std::string::npos) << c.name << ": " << Errors();
    }
}

// Shadow buildings are counted from the same list as the buildings.
TEST_F(AreaTest, BuildingsWithoutAttributeFileShareOneFallbackBoxThatTurnsWithThem) {
    const CArea& area = Load(Objects({
        {0, 0, 0, maptool::kSampleBuildingCRC, "0#0#90", 0, {}},
        {5000, 0, 0, maptool::kSampleBuildingCRC, "0", 0, {}},
        {10000, 0, 0, kDungeonBuilding, "0", 0, {}},
        {15000, 0, 0, kWalledBuilding, "0", 0, {}},
    }));
    ASSERT_EQ(area.GetBuildings().size(), 4u);
    EXPECT_EQ(area.GetShadowBuildings().size(), 2u);
    auto* data =
        static_cast<CAttributeData*>(m_resources->GetResourcePointer("d:/dorn work/building/sample_house.mdatr"));
    // Two houses share the model, yet the box is added only once.
    ASSERT_EQ(data->GetCollisionData().size(), 1u) << "added once for the file";
    const SCollisionShapeData& box = data->GetCollisionData()[0];
    EXPECT_STREQ(box.name, "DummyCollisionOBB");
    EXPECT_EQ(box.type, SCollisionShapeData::TYPE_OBB);
    EXPECT_EQ(box.position, D3DXVECTOR3(0, 0, 200));
    // Taken as half-sizes, the box is 800 along x and 300 along y before turning.
    EXPECT_EQ(box.dimensions, D3DXVECTOR3(400, 300, 200));
    EXPECT_EQ(box.rotation, D3DXQUATERNION(0, 0, 0, 1));

    for (uint32_t i : {0u, 1u}) {
        const CArea::SObjectInstance& house = Instance(area, i);
        ASSERT_NE(house.attributeInstance, nullptr) << i;
        EXPECT_EQ(house.attributeInstance->GetAttributeData(), data);
        EXPECT_EQ(house.building->GetCollisionInstanceCount(), 1u);
        EXPECT_EQ(house.building->GetAttributeInstance(), house.attributeInstance);
    }
    // The house turned a quarter round is 600 wide along x and 800 along y.
    const CGraphicThingInstance& turned = *Instance(area, 0).building;
    // A sphere of radius 10 at height 100, inside the box's height of 0 to 400.
    const auto hits = [&](float x, float y) {
        SMovingSphere sphere;
        sphere.position = sphere.lastPosition = D3DXVECTOR3(x, y, 100);
        sphere.radius = 10;
        return turned.CollisionDynamicSphere(sphere);
    };
    // Turned 90 degrees, the half-sizes swap to 300 along x and 400 along y: (0, 380) is inside,
    // while (380, 0) is 370 from the x edge, beyond 300 plus the radius.
    EXPECT_TRUE(hits(0, 380));
    EXPECT_FALSE(hits(380, 0));

    const CArea::SObjectInstance& dungeon = Instance(area, 2);
    EXPECT_EQ(dungeon.attributeInstance, nullptr) << "no box in a dungeon folder";
    EXPECT_EQ(dungeon.building->GetCollisionInstanceCount(), 0u);
    const CArea::SObjectInstance& walled = Instance(area, 3);
    ASSERT_NE(walled.attributeInstance, nullptr);
    ASSERT_EQ(walled.attributeInstance->GetAttributeData()->GetCollisionData().size(), 1u);
    EXPECT_STREQ(walled.attributeInstance->GetAttributeData()->GetCollisionData()[0].name, "pillar");
}

// Sorted by CRC, the tree is instance 0, the house with portals 1 and 2 is instance 1, and the
// house with portal 3 is instance 2.
TEST_F(AreaTest, PortalsShowWhatTheShowingPortalsSeeAndAnEmptySetShowsNothing) {
    CArea& area = Load(Objects({
        {0, 0, 0, maptool::kSampleBuildingCRC, "0", 0, {1, 2}},
        {3000, 0, 0, maptool::kSampleBuildingCRC, "0", 0, {3}},
        {6000, 0, 0, maptool::kSampleTreeCRC, "0", 0, {2}},
    }));
    ASSERT_EQ(area.GetBuildings().size(), 2u);
    ASSERT_EQ(area.GetTrees().size(), 1u);
    std::vector<CGraphicObjectInstance*> collected;

    // With portals on and no showing id, every object is hidden and nothing is collected.
    area.EnablePortal(1);
    area.RefreshPortal();
    area.CollectRenderObject(collected);
    area.CollectBlendRenderObject(collected);
    EXPECT_TRUE(area.GetBuildings().empty() && area.GetTrees().empty() && collected.empty());

    area.AddShowingPortalID(2);
    area.RefreshPortal();
    ASSERT_EQ(area.GetBuildings().size(), 1u);
    EXPECT_EQ(area.GetBuildings()[0], Instance(area, 1).building);  // the CRC order puts the tree first
    EXPECT_EQ(area.GetTrees().size(), 1u);
    area.CollectRenderObject(collected);
    // Trees are not among the collected render objects; only the shown house is.
    EXPECT_EQ(collected, std::vector<CGraphicObjectInstance*>{Instance(area, 1).building});

    area.ClearShowingPortalID();
    area.AddShowingPortalID(3);
    area.RefreshPortal();
    EXPECT_EQ(area.GetBuildings(), std::vector<CGraphicThingInstance*>{Instance(area, 2).building});
    EXPECT_TRUE(area.GetTrees().empty());

    // Turning portals off shows everything again, whatever ids are still set.
    area.EnablePortal(0);
    area.RefreshPortal();
    EXPECT_EQ(area.GetBuildings().size(), 2u);
    EXPECT_EQ(area.GetTrees().size(), 1u);
}

TEST_F(AreaTest, EffectsAreKnownByTheirNormalisedNameAndOneThatCannotLoadIsLogged) {
    CArea& area = Load(Objects({{100, 200, 300, kFire, "0#0#90", 50, {}}, {0, 0, 0, kMissingEffect, "", 0, {}}}));
    const std::string normalised = "d:/dorn work/effect/fire.mse";
    // The effect id is the CRC of the normalised name.
    const uint32_t id = GetCaseCRC32(normalised.data(), normalised.size());
    CEffectData* data = nullptr;
    EXPECT_TRUE(m_effects->GetEffectData(id, &data));
    EXPECT_EQ(Instance(area, 0).effectId, id);
    EXPECT_EQ(Instance(area, 0).effectInstanceIndex, 0);
    EXPECT_EQ(area.GetEffectInstanceCount(), 1u);
    // An effect that cannot load leaves the id UINT32_MAX and the index -1.
    EXPECT_EQ(Instance(area, 1).effectId, UINT32_MAX);
    EXPECT_EQ(Instance(area, 1).effectInstanceIndex, -1);
    EXPECT_NE(Errors().find("CArea::SetEffect effect register error fx/missing.mse"), std::string::npos);

    // The effect has no elements: its first update ends it and the area lets it go.
    area.RenderEffect();
    EXPECT_EQ(area.GetEffectInstanceCount(), 0u);
}

TEST_F(AreaTest, OnceModePlaysOnEachEntryIntoTheRange) {
    CArea& area = Load("", maptool::MakeAreaAmbienceDataText({{0, 0, 0, kOnce, 1000, 0}}));
    ASSERT_EQ(area.GetAmbiences().size(), 1u);
    // 999 is inside a range of 1000; 500 is still inside, so no second start.
    area.UpdateAmbience(999, 0, 0);
    area.UpdateAmbience(0, 500, 0);
    EXPECT_EQ(Starts(), 1u);
    // A distance equal to the range counts as outside.
    area.UpdateAmbience(1000, 0, 0);  // out of range: forgotten, not stopped
    EXPECT_EQ(m_soundSystem.Calls().back().rfind("StopSample", 0), std::string::npos);
    // Entering again starts the sound again.
    area.UpdateAmbience(0, 0, 10);
    EXPECT_EQ(Starts(), 2u);
}

TEST_F(AreaTest, StepModePlaysAgainOnlyAfterItsInterval) {
    CArea& area = Load("", maptool::MakeAreaAmbienceDataText({{0, 0, 0, kStep, 1000, 0}}));
    const CArea::SAmbienceInstance& step = *area.GetAmbiences().at(0);
    const float start = m_timer.GetCurrentSecond();
    area.UpdateAmbience(0, 0, 0);
    EXPECT_EQ(Starts(), 1u);
    // The step property's interval is 5 seconds.
    EXPECT_FLOAT_EQ(step.nextPlayTime, start + 5.0f);
    AdvanceTo(start + 4.99f);
    area.UpdateAmbience(0, 0, 0);
    EXPECT_EQ(Starts(), 1u);
    AdvanceTo(start + 5.01f);
    area.UpdateAmbience(0, 0, 0);
    EXPECT_EQ(Starts(), 2u);
    // Leaving resets the time, so the next entry plays at once.
    area.UpdateAmbience(5000, 0, 0);
    EXPECT_EQ(step.nextPlayTime, 0.0f);
    area.UpdateAmbience(0, 0, 0);
    EXPECT_EQ(Starts(), 3u);
}

TEST_F(AreaTest, LoopModeFadesTowardsTheEdgeAndStopsOutside) {
    CArea& area =
        Load("", maptool::MakeAreaAmbienceDataText(
                     {{0, 0, 0, kLoop, 1000, 0.5f}, {0, 0, 0, kLowerCaseLoop, 1000, 0}, {0, 0, 0, kLoop, 0, 0}}));
    ASSERT_EQ(area.GetAmbiences().size(), 3u);
    const CArea::SAmbienceInstance* loop = nullptr;
    // The lower-case "loop" entry has no mode and the third entry has range 0, so only one Loop
    // ambience has range 1000.
    for (const CArea::SAmbienceInstance* ambience : area.GetAmbiences())
        if (ambience->playMode == CArea::SAmbienceInstance::EPlayMode::Loop && ambience->range == 1000) loop = ambience;
    ASSERT_NE(loop, nullptr);

    struct Step {
        float distance;
        float volume;
    };
    // Full volume up to half of 1000, then linear to the edge: at 750 the volume is (1000 - 750) /
    // 500 = 0.5, and at 900 it is 100 / 500 = 0.2.
    const Step steps[] = {{0, 1.0f}, {500, 1.0f}, {750, 0.5f}, {900, 0.2f}};
    for (const Step& s : steps) {
        area.UpdateAmbience(s.distance, 0, 0);
        ASSERT_NE(loop->playingSound, -1) << s.distance;
        const sound::Sample sample = CSoundManager::GetManager3D().GetInstanceByIndex(loop->playingSound)->GetSample();
        EXPECT_NEAR(m_soundSystem.GetSampleVolume(sample), s.volume, 1e-5f) << s.distance;
        EXPECT_EQ(m_soundSystem.GetSampleLoopCount(sample), 0u);
    }
    // One voice for the whole walk: "loop" is no mode and a range of 0 is never heard.
    EXPECT_EQ(Starts(), 1u);
    const sound::Sample sample = CSoundManager::GetManager3D().GetInstanceByIndex(loop->playingSound)->GetSample();
    // At the range the voice is stopped, the sample ends as Done and the index goes back to -1.
    area.UpdateAmbience(1000, 0, 0);
    EXPECT_EQ(loop->playingSound, -1);
    EXPECT_EQ(m_soundSystem.GetSampleStatus(sample), sound::Status::Done);
}

TEST(AreaAmbienceTest, TheFadeFallsFromTheFullVolumePartToTheEdge) {
    struct Case {
        float percentage;
        float distance;
        float volume;
    };
    // At 999 with 0.5 the volume is 1 / 500 = 0.002; with 0.9 the fade runs from 900, so 950 gives
    // 50 / 100 = 0.5; percentages of 0 or -1 give full volume at 900.
    const Case cases[] = {{0.5f, 0, 1}, {0.5f, 500, 1},  {0.5f, 750, 0.5f}, {0.5f, 999, 0.002f},
                          {0, 900, 1},  {-1.0f, 900, 1}, {1.0f, 999, 1},    {0.9f, 950, 0.5f}};
    for (const Case& c : cases) {
        CArea::SAmbienceInstance ambience;
        ambience.range = 1000;
        ambience.maxVolumeAreaPercentage = c.percentage;
        EXPECT_NEAR(ambience.GetVolumeFromDistance(c.distance), c.volume, 1e-4f) << c.percentage << " " << c.distance;
    }
}

TEST_F(AreaTest, TheDungeonPassDrawsEveryBlockWithTextureThenModulatedLightMap) {
    CArea& area = Load(Objects({{100, 0, 0, kBlock, "0#0#90", 10, {4}}}));
    ASSERT_EQ(area.GetDungeonBlocks().size(), 1u);
    const CArea::SObjectInstance& block = Instance(area, 0);
    EXPECT_EQ(block.type, PROPERTY_TYPE_DUNGEON_BLOCK);
    // The height bias 10 lands in z.
    EXPECT_EQ(block.dungeonBlock->GetPosition(), D3DXVECTOR3(100, 0, 10));
    EXPECT_EQ(block.dungeonBlock->GetPortal(0), 4);
    ASSERT_NE(block.attributeInstance, nullptr);
    EXPECT_EQ(block.dungeonBlock->GetCollisionInstanceCount(), 1u);
    EXPECT_NE(block.dungeonBlock->GetCullingNode(), nullptr);

    Device().ClearCalls();
    ASSERT_TRUE(CStateManager::Instance().BeginScene());
    area.RenderDungeon();
    CStateManager::Instance().EndScene();
    const std::vector<const RecordedCall*> draws = Device().CallsOf(D3DCall::DrawIndexedPrimitive);
    // The block holds three models, so there is one draw for each.
    ASSERT_EQ(draws.size(), 3u);
    for (const RecordedCall* draw : draws) {
        const auto& stages = draw->state->stageStates;
        EXPECT_EQ(stages[0][D3DTSS_COLORARG1], DWORD(D3DTA_TEXTURE));
        EXPECT_EQ(stages[0][D3DTSS_COLOROP], DWORD(D3DTOP_SELECTARG1));
        EXPECT_EQ(stages[0][D3DTSS_ALPHAOP], DWORD(D3DTOP_SELECTARG1));
        EXPECT_EQ(stages[1][D3DTSS_COLORARG2], DWORD(D3DTA_CURRENT));
        EXPECT_EQ(stages[1][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(stages[1][D3DTSS_ALPHAOP], DWORD(D3DTOP_MODULATE));
    }
    DWORD colour = 0, alpha = 0;
    // After the pass, stage 1 is disabled again for both colour and alpha.
    Device().GetTextureStageState(1, D3DTSS_COLOROP, &colour);
    Device().GetTextureStageState(1, D3DTSS_ALPHAOP, &alpha);
    EXPECT_EQ(std::vector<DWORD>({colour, alpha}), std::vector<DWORD>({D3DTOP_DISABLE, D3DTOP_DISABLE}));

    // Behind a portal nobody looks through, the pass draws nothing.
    area.EnablePortal(1);
    area.RefreshPortal();
    Device().ClearCalls();
    ASSERT_TRUE(CStateManager::Instance().BeginScene());
    area.RenderDungeon();
    CStateManager::Instance().EndScene();
    EXPECT_TRUE(Device().CallsOf(D3DCall::DrawIndexedPrimitive).empty());
}

TEST_F(AreaTest, TheSampleMapsSectorsHoldTheirTreesAndTheBuilding) {
    CArea& first = Load("", "", maptool::SectorFolder("map_sample", 0, 0) + "/");
    EXPECT_EQ(first.GetTrees().size(), maptool::kTreesPerSector);
    EXPECT_TRUE(first.GetBuildings().empty());

    CArea& second = Load("", "", maptool::SectorFolder("map_sample", 1, 0) + "/");
    EXPECT_EQ(second.GetTrees().size(), maptool::kTreesPerSector);
    ASSERT_EQ(second.GetBuildings().size(), 1u);
    EXPECT_EQ(second.GetShadowBuildings().size(), 1u);
    // The house comes after all the trees in instance order.
    const CArea::SObjectInstance& house = Instance(second, maptool::kTreesPerSector);
    EXPECT_EQ(house.type, PROPERTY_TYPE_BUILDING);
    EXPECT_NE(house.attributeInstance, nullptr);
    EXPECT_FLOAT_EQ(house.building->GetRotation(), 30.0f);
    for (CSpeedTreeWrapper* tree : second.GetTrees()) EXPECT_NE(tree->GetCullingNode(), nullptr);
}

TEST_F(AreaTest, GivenBackAreasAreEmptyAndReusedAndThePoolsCanBeFreedTwice) {
    CArea* area = &Load(
        Objects({{0, 0, 0, maptool::kSampleBuildingCRC, "0", 0, {}}, {0, 0, 0, maptool::kSampleTreeCRC, "", 0, {}}}));
    area->SetCoordinate(3, 4);
    // The tree's CRC sorts first, so the house is instance 1.
    CGraphicThingInstance* building = Instance(*area, 1).building;
    ASSERT_NE(building->GetCullingNode(), nullptr);
    const size_t attributeInstances = CArea::GetAttributeInstancePoolObjectCount();

    // Taken out of m_areas so TearDown does not give it back a second time.
    m_areas.clear();
    CArea::Delete(area);
    // The pool still holds the area's memory, so it can be read after Delete: empty, with its
    // coordinates kept.
    EXPECT_EQ(area->GetObjectInstanceCount(), 0u);
    EXPECT_TRUE(area->GetBuildings().empty() && area->GetTrees().empty());
    uint16_t x = 0, y = 0;
    area->GetCoordinate(&x, &y);
    EXPECT_EQ(std::vector<uint16_t>({x, y}), std::vector<uint16_t>({3, 4})) << "the coordinates stay";
    EXPECT_EQ(building->GetCullingNode(), nullptr) << "the building left the sphere tree";

    // The empty text adds no file, so the AreaData.txt written earlier is served again, and the
    // pool hands back the same area.
    CArea& again = Load("");
    EXPECT_EQ(&again, area);
    EXPECT_EQ(again.GetBuildings().size(), 1u);
    // The reload takes its attribute instance from the pool, so the pool's count does not grow.
    EXPECT_EQ(CArea::GetAttributeInstancePoolObjectCount(), attributeInstances);

    m_areas.clear();
    CArea::Delete(&again);
    CArea::FreeInstancePools();
    // Freeing a second time is allowed.
    CArea::FreeInstancePools();
    EXPECT_EQ(CArea::GetAreaPoolObjectCount(), 0u);
    EXPECT_EQ(CArea::GetAttributeInstancePoolObjectCount(), 0u);
}

}  // namespace
