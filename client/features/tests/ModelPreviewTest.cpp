// The model previews and their manager on the recording device, over the code-made characters:
// indexes, models by race, parts while hidden or shown, the turn, the background picture, the
// frame's draws into the texture, a device reset, and models that outlive the character pool.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/base/AppModuleValues.h"
#include "client/character/InstanceBase.h"
#include "client/features/tests/PreviewFixture.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"

namespace {

using namespace previewtest;

// The instance types the selected models are expected to carry.
constexpr uint8_t kNpc = CActorInstance::INSTANCE_TYPE_NPC;
constexpr uint8_t kPlayer = CActorInstance::INSTANCE_TYPE_PLAYER;
// Preview 1's colour texture.
const std::vector<DWORD> kTextureArgs{64, 48, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT};

class ModelPreviewTest : public PreviewFixture {
protected:
    // A shown player preview, faded in, placed in its window.
    void ShowPlayer() {
        // Race 1 selected as an actor lies below kNpcRaceOfActor, so it becomes a player model.
        m_preview->SelectModelActor(1);
        m_preview->SetVisibility(true);
        PlaceWindow();
        // Forty updates at one degree each also leave the angle at 40.
        Frames(40);
    }
};

TEST_F(ModelPreviewTest, IndexZeroAndATakenIndexAreRefusedAndTheFirstPreviewKeepsItsSize) {
    // Index 0 is refused, and index 1 is already held by the fixture's 64 x 48 preview, so the 128
    // x 128 request fails and the old size stays.
    EXPECT_FALSE(m_previews->CreateRenderTarget(0, 64, 48));
    EXPECT_FALSE(m_previews->CreateRenderTarget(1, 128, 128));
    EXPECT_EQ(m_previews->GetPreview(1), m_preview);
    EXPECT_EQ(m_preview->GetTexture().GetWidth(), 64);
    EXPECT_EQ(m_preview->GetTexture().GetHeight(), 48);
    // The texture is 64 x 48 with one level, render-target usage, X8R8G8B8 and the default pool;
    // its depth surface is created as D16.
    EXPECT_EQ(Device().Last(D3DCall::CreateTexture)->args, kTextureArgs);
    EXPECT_EQ(Device().Last(D3DCall::CreateDepthStencilSurface)->Arg(2), DWORD{D3DFMT_D16});
    EXPECT_EQ(m_previews->GetRenderTarget(0), nullptr);
    EXPECT_EQ(m_previews->GetRenderTarget(2), nullptr);

    // The scripted out-of-memory failure makes creation return false, leaves no preview at index
    // 2, and logs the size in the error text.
    Device().Script().FailNext(D3DCall::CreateTexture, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(m_previews->CreateRenderTarget(2, 32, 16));
    EXPECT_EQ(m_previews->GetPreview(2), nullptr);
    EXPECT_NE(Errors().find("CRenderTarget::CRenderTarget: Could not create CGraphicRenderTargetTexture 32x16"),
              std::string::npos);

    // A preview handed out outlives the manager's list.
    m_preview->SelectModel(kMonsterRace);
    // Clearing empties the manager's list, but m_preview still holds its shared pointer, so the
    // preview and its model stay alive.
    m_previews->ClearRenderTargets();
    EXPECT_EQ(m_previews->GetPreviewCount(), 0u);
    ASSERT_NE(m_preview->GetModel(), nullptr);
    EXPECT_EQ(m_preview->GetModel()->GetRace(), kMonsterRace);
}

TEST_F(ModelPreviewTest, ModelsFollowTheRaceAndTheKindOfSelection) {
    struct Step {
        bool actor;
        uint32_t race;
        bool model;
        uint8_t type;
    };
    const Step steps[] = {
        {false, kMonsterRace, true, kNpc},
        {false, 0, false, 0},                 // removes the model
        {true, 0, true, kPlayer},             // a player of race 0
        {true, kNpcRaceOfActor, true, kNpc},  // above the player races
        {true, 9999, false, 0},               // no such race: the old model is gone too
        {true, 3, true, kPlayer},
        {false, 9999, false, 0},
    };
    for (const Step& step : steps) {
        if (step.actor)
            m_preview->SelectModelActor(step.race);
        else
            m_preview->SelectModel(step.race);
        const CInstanceBase* model = m_preview->GetModel();
        const std::string what = (step.actor ? "actor " : "model ") + std::to_string(step.race);
        ASSERT_EQ(model != nullptr, step.model) << what;
        if (!model) continue;
        EXPECT_EQ(model->GetRace(), step.race) << what;
        EXPECT_EQ(model->GetInstanceType(), step.type) << what;
        EXPECT_TRUE(model->IsAlwaysRender()) << what;
        // No frames run in this loop, so each model is checked before any turn.
        EXPECT_EQ(m_preview->GetAngle(), 0.0f) << what;
    }
    // The models are the preview's own, never the character pool's.
    EXPECT_EQ(CInstanceBase::GetPoolSize(), 0u);
}

TEST_F(ModelPreviewTest, AHiddenPreviewTakesOnlyTheSashNeitherTurnsNorDraws) {
    // The fixture's tear-down sets this back to 0.
    GetAppModuleValues().hairColorEnable = 1;
    m_preview->ChangeEstola(5);  // no model: nothing
    m_preview->SelectModelActor(1);
    PlaceWindow();
    const CInstanceBase& model = *m_preview->GetModel();
    const auto dress = [&] {
        m_preview->ChangeArmor(11);
        m_preview->ChangeWeapon(21);
        m_preview->ChangeHair(3);
    };
    dress();
    m_preview->ChangeEstola(5);
    // While the preview is hidden only the sash is applied: armour, weapon and hair stay 0, and
    // sash 5 shows as item 85005.
    EXPECT_EQ(Parts(model), (std::vector<uint32_t>{0, 0, 0, 85005}));

    Frames(5);
    EXPECT_EQ(m_preview->GetAngle(), 0.0f);
    // A hidden preview makes no target, clear, viewport or draw calls.
    EXPECT_TRUE(Calls([&] { m_previews->RenderModels(); }).empty());

    m_preview->SetVisibility(true);
    dress();
    EXPECT_EQ(Parts(model), (std::vector<uint32_t>{11, 21, 3, 85005}));
    Frames(3);
    // Once shown, each update turns the model by one degree: 3 updates give 3 degrees.
    EXPECT_EQ(m_preview->GetAngle(), 3.0f);
    m_preview->SetVisibility(false);
    Frames(3);
    m_preview->SetVisibility(true);
    Frames(1);
    // The three hidden updates added nothing, so one more shown update goes from 3 to 4.
    EXPECT_EQ(m_preview->GetAngle(), 4.0f) << "shown again, it goes on from where it stopped";
}

TEST_F(ModelPreviewTest, TheModelMakesOneTurnIn361Updates) {
    ShowPlayer();
    // ShowPlayer left the angle at 40; 320 more updates reach 360, and the next update wraps to 0,
    // so one turn takes 361 updates.
    Frames(360 - 40);
    EXPECT_EQ(m_preview->GetAngle(), 360.0f);
    Frames(1);
    EXPECT_EQ(m_preview->GetAngle(), 0.0f);
    Frames(90);
    EXPECT_EQ(m_preview->GetAngle(), 90.0f);
    // The model's own rotation follows the preview's angle.
    EXPECT_FLOAT_EQ(m_preview->GetModel()->GetRotation(), 90.0f);
}

TEST_F(ModelPreviewTest, TheFirstBackgroundStaysAndIsScaledToTheWindow) {
    // A missing file and a file that is not a picture are both refused, and no background is kept.
    EXPECT_FALSE(m_preview->SetBackground("ui/missing.tga", 800, 600));
    EXPECT_FALSE(m_preview->SetBackground("ui/preview.txt", 800, 600));
    EXPECT_EQ(m_preview->GetBackground(), nullptr);
    ASSERT_TRUE(m_preview->SetBackground("ui/preview.tga", 800, 600));
    const CGraphicImageInstance* first = m_preview->GetBackground();
    // Once a picture is set, later calls are refused and the first picture stays, at its own width
    // of 32.
    EXPECT_FALSE(m_preview->SetBackground("ui/other.tga", 800, 600));
    ASSERT_EQ(m_preview->GetBackground(), first);
    EXPECT_EQ(first->GetWidth(), 32);

    // Drawn with the interface projection over an 800 x 600 screen into the preview's viewport,
    // the picture covers the viewport.
    ShowPlayer();
    const std::vector<RecordedCall> calls = Calls([&] { m_previews->RenderBackgrounds(); });
    const std::vector<const RecordedCall*> draws = Draws(calls);
    ASSERT_EQ(draws.size(), 1u);
    const D3DXVECTOR2 corner = FarCorner(*draws[0]);
    // The far corner lands at 800 x 600, so the quad covers the whole interface screen that the 64
    // x 48 viewport maps onto.
    EXPECT_NEAR(corner.x, 800.0f, 1.0f);
    EXPECT_NEAR(corner.y, 600.0f, 1.0f);
    EXPECT_EQ(draws[0]->state->renderTarget, m_preview->GetTexture().GetColorSurface());
    EXPECT_EQ(draws[0]->state->viewport.Width, 64u);
    EXPECT_EQ(draws[0]->state->viewport.Height, 48u);
    const RecordedCall* clear = Device().Last(D3DCall::Clear);
    EXPECT_EQ(clear->Arg(1), DWORD{D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER});
    // After the pass the device's render target is no longer the preview's surface.
    EXPECT_NE(Device().State().renderTarget, m_preview->GetTexture().GetColorSurface()) << "the target is restored";
}

TEST_F(ModelPreviewTest, TheModelDrawsIntoTheTextureWithThePreviewCameraAndPutsTheSceneBack) {
    ShowPlayer();
    // The scene's perspective, camera and fog are set first, so that the checks after the pass can
    // show they were put back.
    CScreen::SetPerspective(30.0f, 4.0f / 3.0f, 100.0f, 5000.0f);
    CCameraManager& cameras = CCameraManager::Instance();
    const uint8_t sceneCamera = cameras.GetCurrentCameraNum();
    CStateManager::Instance().SetRenderState(D3DRS_FOGENABLE, TRUE);

    const std::vector<RecordedCall> calls = Calls([&] { m_previews->RenderModels(); });
    const std::vector<const RecordedCall*> draws = Draws(calls);
    ASSERT_FALSE(draws.empty());
    for (const RecordedCall* draw : draws) {
        EXPECT_EQ(draw->state->renderTarget, m_preview->GetTexture().GetColorSurface());
        EXPECT_EQ(draw->state->depthStencil, m_preview->GetTexture().GetDepthSurface());
        EXPECT_EQ(draw->state->viewport.Width, 64u);
        // Fog is off for every model draw, though the scene had turned it on.
        EXPECT_EQ(draw->state->renderStates[D3DRS_FOGENABLE], DWORD{FALSE});
    }
    // Without a picture the whole texture is cleared first.
    EXPECT_EQ(Device().CallsOf(D3DCall::Clear).front()->Arg(1), DWORD{D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER});
    EXPECT_EQ(CScreen::GetFOV(), 30.0f);
    EXPECT_EQ(CScreen::GetFarDistance(), 5000.0f);
    EXPECT_EQ(cameras.GetCurrentCameraNum(), sceneCamera);
    EXPECT_EQ(Device().State().renderStates[D3DRS_FOGENABLE], DWORD{TRUE});
    EXPECT_NE(Device().State().renderTarget, m_preview->GetTexture().GetColorSurface());

    // Over a picture only the depth is cleared.
    ASSERT_TRUE(m_preview->SetBackground("ui/preview.tga", 800, 600));
    Calls([&] { m_previews->RenderModels(); });
    // With a picture drawn beforehand, only the depth is cleared, so the picture is not wiped.
    EXPECT_EQ(Device().CallsOf(D3DCall::Clear).front()->Arg(1), DWORD{D3DCLEAR_ZBUFFER});
}

TEST_F(ModelPreviewTest, APreviewDrawsAgainAfterADeviceResetAndAfterTheCharacterPoolIsGone) {
    ShowPlayer();
    ASSERT_TRUE(m_preview->SetBackground("ui/preview.tga", 800, 600));
    // Releasing drops the D3D texture but keeps the preview, its model, its background and its
    // rectangle.
    m_previews->ReleaseRenderTargetTextures();
    EXPECT_EQ(m_preview->GetTexture().GetD3DTexture(), nullptr);
    EXPECT_TRUE(Calls([&] {
                    m_previews->RenderBackgrounds();
                    m_previews->RenderModels();
                }).empty())
        << "nothing goes to the screen while the surfaces are away";
    m_previews->CreateRenderTargetTextures();
    ASSERT_NE(m_preview->GetTexture().GetD3DTexture(), nullptr);
    // Recreation uses the same texture arguments as the first creation, and the rectangle set by
    // PlaceWindow survives.
    EXPECT_EQ(Device().Last(D3DCall::CreateTexture)->args, kTextureArgs);
    EXPECT_EQ(m_preview->GetTexture().GetRenderingRect().right, kRect.right);
    EXPECT_NE(m_preview->GetModel(), nullptr);
    EXPECT_NE(m_preview->GetBackground(), nullptr);
    EXPECT_EQ(Draws(Calls([&] { m_previews->RenderBackgrounds(); })).size(), 1u);
    EXPECT_FALSE(Draws(Calls([&] { m_previews->RenderModels(); })).empty());

    // Leaving the game phase empties the character manager and the instance pool.
    m_world->Manager().Destroy();
    // Destroying the pool leaves the preview's model untouched, because the model was never taken
    // from the pool.
    CInstanceBase::DestroySystem();
    Frames(2);
    ASSERT_NE(m_preview->GetModel(), nullptr);
    // Race 1 is still the one ShowPlayer selected.
    EXPECT_EQ(m_preview->GetModel()->GetRace(), 1u);
    EXPECT_FALSE(Draws(Calls([&] { m_previews->RenderModels(); })).empty());
}

}  // namespace
