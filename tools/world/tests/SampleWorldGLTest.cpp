// The sample world through the application's game update and render on the OpenGL device: the
// background warped to the sample map, the person race with its sword standing at the start
// position as the main character, facing the pond, the camera behind it. Sky above the horizon,
// lit grass below, the pond's water and a tree beyond it, the character's shirt at the screen's
// centre and its shadow on the ground round its feet; dead, it lies on the ground. The frames
// are saved as build/sample-world.png and build/sample-world-dead.png. The sample server's main
// character, read through the network stream, holds the sword.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/app/PythonApplication.h"
#include "client/app/tests/GLApplication.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "client/player/PythonPlayer.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/Screen.h"
#include "engine/model/GrannyLODController.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"
#include "tools/sample-server/SampleWorld.h"
#include "tools/world/SampleWorld.h"
#include "tools/world/tests/SampleWorldScene.h"
#include "world/actor/ItemManager.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceManager.h"
#include "world/map/SpeedTreeForestDirectX8.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kVid = 1;

int Red(DWORD pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(DWORD pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
int Blue(DWORD pixel) { return static_cast<int>(pixel & 0xFF); }

// The tree the start view looks at across the pond: cell (30, 70) of sector (0, 0), on the
// ground as the map places it; the sample tree stands about 1300 units high.
constexpr int kTreeCellX = 30, kTreeCellY = 70;
constexpr float kTreeX = kTreeCellX * 200.0f, kTreeMapY = kTreeCellY * 200.0f;
constexpr float kTreeHeight = 1300.0f;

// The camera's rotation that looks the way an actor of the rotation faces (the game window's).
float CameraBehind(float rotation) { return std::fmod(540.0f - rotation, 360.0f); }

// A pixel the same hue as the other, only darker: every channel scaled alike by less than 0.85.
bool IsShaded(DWORD shaded, DWORD lit) {
    float low = 1.0f, high = 0.0f;
    for (int shift : {16, 8, 0}) {
        const float a = static_cast<float>((shaded >> shift) & 0xFF), b = static_cast<float>((lit >> shift) & 0xFF);
        if (b < 20.0f) return false;
        low = std::min(low, a / b);
        high = std::max(high, a / b);
    }
    return high < 0.85f && high - low < 0.2f;
}

class SampleWorldGLTest : public ::testing::Test {
protected:
    // The application on the sample world's packs, the race and the items registered as the
    // game's scripts register them, the background warped to the start point.
    void StartSampleWorld() {
        ASSERT_TRUE(m_folder.Write("torva2.cfg", apptest::kGLSettings));
        m_current = std::make_unique<testsupport::ScopedCurrentFolder>(m_folder.Path());
        m_packs = worldtest::ServeSampleWorld();
        ASSERT_TRUE(m_packs->IsReady());

        std::string why;
        m_application = apptest::CreateGLApplication(&why);
        ASSERT_NE(m_application, nullptr) << why << "\n" << m_errors.Text();
        while (m_application->IsMessage()) m_application->MessageProcess();
        m_application->SetFrameSkip(false);

        ASSERT_TRUE(worldtest::RegisterSampleRace(worldtool::kSamplePlayerRace, worldtool::kSamplePlayerFolder))
            << m_errors.Text();
        ASSERT_TRUE(CItemManager::Instance().LoadItemList(worldtool::kSampleItemList));

        CPythonBackground& background = CPythonBackground::Instance();
        background.Initialize();
        background.Warp(worldtool::kSampleStart.x, worldtool::kSampleStart.y);
        ASSERT_TRUE(background.IsMapReady()) << m_errors.Text();
        ASSERT_TRUE(background.SetShadowLevel(CPythonBackground::SHADOW_ALL));
    }

    void TearDown() override {
        if (!m_application) return;
        m_application->Destroy();
        m_application.reset();
        SetDirect3DFactory(nullptr);
        window::Shutdown();
    }

    // A game frame 33 ms after the last.
    static std::vector<DWORD> Frame(CPythonApplication& application) {
        CTimer::Instance().AddTime(33);
        return apptest::GameFrame(application);
    }

    // The pixel a world point is drawn at (the last frame's matrices), clamped to the screen.
    static POINT Project(const D3DXVECTOR3& world) {
        const D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        D3DXVECTOR3 screen;
        D3DXVec3Project(&screen, &world, &viewport, &CGraphicBase::ProjectionMatrix, &CGraphicBase::ViewMatrix,
                        &CGraphicBase::IdentityMatrix);
        return {std::clamp(static_cast<int>(screen.x), 0, kWidth - 1),
                std::clamp(static_cast<int>(screen.y), 0, kHeight - 1)};
    }

    testsupport::ErrorStreamCapture m_errors;
    testsupport::TempFolder m_folder;
    std::unique_ptr<testsupport::ScopedCurrentFolder> m_current;
    std::unique_ptr<testsupport::PackedFiles> m_packs;
    std::unique_ptr<CPythonApplication> m_application;
};

TEST_F(SampleWorldGLTest, TheCharacterStandsOverItsShadowOnLitGroundUnderTheSky) {
    ASSERT_NO_FATAL_FAILURE(StartSampleWorld());
    testsupport::ErrorStreamCapture& errors = m_errors;
    std::unique_ptr<CPythonApplication>& application = m_application;

    SInstanceCreateInfo info;
    info.type = CActorInstance::INSTANCE_TYPE_PLAYER;
    info.race = worldtool::kSamplePlayerRace;
    info.vid = kVid;
    info.x = worldtool::kSampleStart.x;
    info.y = worldtool::kSampleStart.y;
    info.rotation = worldtool::kSampleStartRotation;
    info.moveSpeed = 100;
    info.attackSpeed = 100;
    info.weapon = worldtool::kSampleSwordVnum;
    info.name = "Sample";
    info.isMain = true;
    CInstanceBase* instance = CPythonCharacterManager::Instance().CreateInstance(info);
    ASSERT_NE(instance, nullptr) << errors.Text();
    CPythonCharacterManager::Instance().SetMainInstance(kVid);
    CPythonPlayer::Instance().SetMainCharacterIndex(kVid);
    // The camera set round the character once the first frame has centred it there.
    std::vector<DWORD> frame = Frame(*application);
    application->SetCamera(900.0f, 10.0f, CameraBehind(worldtool::kSampleStartRotation), 100.0f);
    for (int i = 0; i < 40; ++i) frame = Frame(*application);  // faded in
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/sample-world.png", kWidth, kHeight,
                                      std::vector<uint32_t>(frame.begin(), frame.end())));
    // The same view without the character: what its shadow falls on.
    instance->Hide();
    const std::vector<DWORD> bare = Frame(*application);
    instance->Show();
    const auto at = [&](const std::vector<DWORD>& pixels, POINT point) {
        return pixels[static_cast<size_t>(point.y) * kWidth + point.x];
    };

    // The trees come from the areas through the property pack's properties; without the
    // trees, the tree's place across the pond shows what stands behind it.
    CSpeedTreeForestDirectX8& forest = CSpeedTreeForestDirectX8::Instance();
    CSpeedTreeWrapper* pine = forest.GetMainTree(maptool::kSampleTreeCRC);
    ASSERT_NE(pine, nullptr) << "no sample tree was loaded";
    EXPECT_EQ(pine->GetInstances().size(), 4 * maptool::kTreesPerSector);
    CPythonBackground& shown = CPythonBackground::Instance();
    ASSERT_TRUE(shown.SetVisiblePart(CPythonBackground::PART_TREE, false));
    const std::vector<DWORD> treeless = Frame(*application);
    ASSERT_TRUE(shown.SetVisiblePart(CPythonBackground::PART_TREE, true));
    const std::vector<DWORD> withTrees = Frame(*application);
    const float treeBase = maptool::SampleRawHeight(kTreeCellX, kTreeCellY) * maptool::kSampleHeightScale;
    const POINT root = Project(D3DXVECTOR3(kTreeX, -kTreeMapY, treeBase));
    const POINT crown = Project(D3DXVECTOR3(kTreeX, -kTreeMapY, treeBase + kTreeHeight));
    ASSERT_TRUE(root.y > crown.y + 40 && root.x > 0 && root.x < kWidth - 1) << "the tree is in view";
    int bark = 0, leaves = 0;
    for (int y = std::max(0, static_cast<int>(crown.y) - 10); y <= root.y; ++y) {
        for (int x = std::max(0, static_cast<int>(root.x) - 60); x < std::min(kWidth, static_cast<int>(root.x) + 60);
             ++x) {
            const DWORD pixel = withTrees[y * kWidth + x];
            if (pixel == treeless[y * kWidth + x]) continue;
            // The trunk's brown bark and the crown's dark green leaves.
            bark += Red(pixel) > Green(pixel) && Green(pixel) > Blue(pixel) && Red(pixel) < 160;
            leaves += Green(pixel) > Red(pixel) + 8 && Green(pixel) > Blue(pixel) + 8;
        }
    }
    EXPECT_GT(bark, 30) << "trunk pixels where the map places the tree";
    EXPECT_GT(leaves, 100) << "crown pixels where the map places the tree";

    // Between the character and the tree lies the pond.
    const POINT pond =
        Project(D3DXVECTOR3(12800.0f, -12800.0f, maptool::kWaterRawHeight * maptool::kSampleHeightScale));
    const DWORD water = at(frame, pond);
    EXPECT_GT(Blue(water), Red(water) + 60) << std::hex << water << " is not water";
    EXPECT_LT(Green(water), Blue(water)) << std::hex << water;
    EXPECT_GT(pond.y, crown.y);

    // The name tail stands on the race's height, measured from the body's bone boxes: the
    // person's height.
    EXPECT_NEAR(CRaceManager::Instance().GetRaceHeight(worldtool::kSamplePlayerRace), worldtool::kSampleBodyHeight,
                5.0f);

    const DWORD sky = frame[10 * kWidth + kWidth / 2];
    EXPECT_GT(Blue(sky), Red(sky) + 60) << std::hex << sky;
    for (int x : {100, kWidth / 2, kWidth - 100}) {
        const DWORD ground = frame[(kHeight - 30) * kWidth + x];
        EXPECT_GT(Green(ground), Blue(ground) + 20) << std::hex << ground << " at " << x << " is not grass";
        EXPECT_GT(Green(ground), 60) << std::hex << ground << " at " << x << " is not lit";
    }

    // Standing where it was put, on the ground (the world's y is the map's negated).
    const D3DXVECTOR3 position = instance->GetPixelPosition();
    EXPECT_NEAR(position.x, static_cast<float>(worldtool::kSampleStart.x), 1.0f);
    EXPECT_NEAR(std::fabs(position.y), static_cast<float>(worldtool::kSampleStart.y), 1.0f);
    EXPECT_GT(position.z, 0.0f);
    const D3DXVECTOR3 feet(position.x, -static_cast<float>(worldtool::kSampleStart.y), position.z);
    const POINT chest = Project(feet + D3DXVECTOR3(0.0f, 0.0f, 130.0f));
    EXPECT_LT(std::abs(chest.x - kWidth / 2), kWidth / 8) << "the character is at the centre";
    const DWORD shirt = at(frame, chest);
    EXPECT_GT(Red(shirt), Green(shirt) + 50) << std::hex << shirt << " is not the red shirt";
    EXPECT_GT(Red(shirt), Blue(shirt) + 50) << std::hex << shirt;
    EXPECT_NE(at(bare, chest), shirt) << "hidden, the character leaves the ground seen";

    // The shadow: ground round the feet darker in the frame with the character, in the same hue.
    const POINT foot = Project(feet);
    int shaded = 0;
    for (int y = std::max(0, static_cast<int>(foot.y) - 80); y < std::min(kHeight, static_cast<int>(foot.y) + 80); ++y)
        for (int x = std::max(0, static_cast<int>(foot.x) - 150); x < std::min(kWidth, static_cast<int>(foot.x) + 150);
             ++x)
            shaded += IsShaded(frame[y * kWidth + x], bare[y * kWidth + x]);
    EXPECT_GT(shaded, 100) << "shadow pixels round the feet";

    // Dying, it falls over: where its chest stood the ground shows again.
    instance->Die();
    for (int i = 0; i < 50; ++i) frame = Frame(*application);
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/sample-world-dead.png", kWidth, kHeight,
                                      std::vector<uint32_t>(frame.begin(), frame.end())));
    const DWORD fallen = at(frame, chest);
    EXPECT_FALSE(Red(fallen) > Green(fallen) + 50 && Red(fallen) > Blue(fallen) + 50) << std::hex << fallen;
    EXPECT_EQ(errors.Text(), "");
}

// The main character as the client reads it from the sample server: the server's own bytes
// answering the select of the first slot and the entry to the game go through the application's
// network stream. The sword comes in the weapon cell and as the character's weapon part, and
// its model hangs on the hand's bone.
TEST_F(SampleWorldGLTest, TheSampleServersCharacterHoldsTheSwordInItsHand) {
    ASSERT_NO_FATAL_FAILURE(StartSampleWorld());
    sampleserver::SampleWorld server(sampleserver::SampleSettings{}, nullptr);
    const uint32_t client = server.AddClientInState(sampleserver::Service::Game, sampleserver::SessionState::Select, 0);
    // The buffers the sample's scripts give the game connection.
    CPythonNetworkStream& stream = CPythonNetworkStream::Instance();
    stream.SetRecvBufferSize(128 * 1024);
    stream.SetSendBufferSize(4096);
    const auto answer = [&](const std::vector<uint8_t>& request) {
        server.Intake(client, request.data(), request.size(), 0);
        sampleserver::PacketBytes& output = *server.Output(client);
        ASSERT_FALSE(output.empty());
        ASSERT_TRUE(stream.FeedReceived(output.data(), output.size()));
        output.clear();
        for (int i = 0; i < 20 && stream.GetRecvBufferSize() > 0; ++i) stream.OnProcess();
        EXPECT_EQ(stream.GetRecvBufferSize(), 0);
    };
    answer({0x06, 0});  // loading: the main character, its points and items
    answer({0x0A});     // the game: the character's add and additional information
    Frame(*m_application);

    EXPECT_EQ(CPythonPlayer::Instance().GetItemIndex(TItemCellPos(INVENTORY, CPythonPlayer::EQUIPMENT_SLOT_START + 4)),
              worldtool::kSampleSwordVnum);
    CInstanceBase* main = CPythonCharacterManager::Instance().GetMainInstancePtr();
    ASSERT_NE(main, nullptr) << m_errors.Text();
    EXPECT_EQ(main->GetPartItemID(CRaceData::PART_WEAPON), worldtool::kSampleSwordVnum);
    const CActorInstance& actor = main->GetGraphicThingInstanceRef();
    const CGrannyLODController* sword = actor.GetLODControllerPointer(CRaceData::PART_WEAPON);
    ASSERT_TRUE(sword && sword->IsModelInstance()) << "the sword's model is attached";
    // The sword's grip, its root bone, lies where the hand's bone is.
    int32_t hand = 0;
    const D3DXMATRIX *handMatrix = nullptr, *gripMatrix = nullptr;
    ASSERT_TRUE(actor.FindBoneIndex(CRaceData::PART_MAIN, worldtool::kSampleWeaponBone, &hand));
    ASSERT_TRUE(actor.GetBoneMatrix(CRaceData::PART_MAIN, hand, &handMatrix) && handMatrix);
    ASSERT_TRUE(actor.GetBoneMatrix(CRaceData::PART_WEAPON, 0, &gripMatrix) && gripMatrix);
    const D3DXVECTOR3 apart(handMatrix->_41 - gripMatrix->_41, handMatrix->_42 - gripMatrix->_42,
                            handMatrix->_43 - gripMatrix->_43);
    EXPECT_LT(D3DXVec3Length(&apart), 1.0f);
    EXPECT_EQ(m_errors.Text(), "");
}

}  // namespace
