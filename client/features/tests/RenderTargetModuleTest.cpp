// The "renderTarget" module from Python 2.7 scripts: a preview's model, parts, visibility and
// picture (scaled to the application window's size), the bad-argument TypeError, and an index
// without a preview, which changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/character/InstanceBase.h"
#include "client/features/RenderTargetModule.h"
#include "client/features/tests/PreviewFixture.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "tests/support/ScriptHost.h"

namespace {

using namespace previewtest;

// Runs the preview fixture's setup first, then imports renderTarget into a script host built from
// initrenderTarget.
class RenderTargetModuleTest : public PreviewFixture {
protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run("import renderTarget\n"));
    }

    testsupport::ScriptHost m_host{initrenderTarget};
};

TEST_F(RenderTargetModuleTest, AScriptDressesAShownPreviewAndGivesItAPictureOfTheWindowSize) {
    GetAppModuleValues().hairColorEnable = 1;
    // The window size set here is what the background picture is scaled to when drawn.
    m_world->Application().windowWidth = 1024;
    m_world->Application().windowHeight = 768;
    // SelectModelActor(1, 2) puts race 2 as a player model in preview 1; the four Change calls
    // fill its parts in order, with ChangeEstola(1, 7) leaving part 85007, and the second
    // SetBackground is ignored.
    ASSERT_TRUE(
        m_host.Run("renderTarget.SelectModelActor(1, 2)\n"
                   "renderTarget.SetVisibility(1, True)\n"
                   "renderTarget.ChangeArmor(1, 11)\n"
                   "renderTarget.ChangeWeapon(1, 21)\n"
                   "renderTarget.ChangeHair(1, 3)\n"
                   "renderTarget.ChangeEstola(1, 7)\n"
                   "renderTarget.SetBackground(1, 'ui/preview.tga')\n"
                   "renderTarget.SetBackground(1, 'ui/other.tga')\n"));
    const CInstanceBase* model = m_preview->GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetRace(), 2u);
    EXPECT_TRUE(model->IsPC());
    EXPECT_EQ(Parts(*model), (std::vector<uint32_t>{11, 21, 3, 85007}));
    ASSERT_NE(m_preview->GetBackground(), nullptr);
    EXPECT_EQ(m_preview->GetBackground()->GetWidth(), 32) << "the first picture stays";

    // Over the interface projection of the 1024 x 768 window, the picture covers the screen.
    PlaceWindow();
    // Calls records the graphics calls made while the backgrounds render and Draws keeps only the
    // draws: one for the single shown preview, whose far corner must land on the 1024 by 768
    // window.
    const std::vector<RecordedCall> calls = Calls([&] { m_previews->RenderBackgrounds(); });
    const std::vector<const RecordedCall*> draws = Draws(calls);
    ASSERT_EQ(draws.size(), 1u);
    const D3DXVECTOR2 corner = FarCorner(*draws[0]);
    EXPECT_NEAR(corner.x, 1024.0f, 1.0f);
    EXPECT_NEAR(corner.y, 768.0f, 1.0f);

    // Selecting race 0 takes the model away again.
    ASSERT_TRUE(m_host.Run("renderTarget.SelectModel(1, 0)\n"));
    EXPECT_EQ(m_preview->GetModel(), nullptr);
}

// Indexes 7 and 0 have no preview, so their calls return None and change nothing; a wrong type or
// count of arguments raises TypeError whatever the index.
TEST_F(RenderTargetModuleTest, BadArgumentsRaiseAndAnIndexWithoutAPreviewChangesNothing) {
    struct Case {
        const char* expression;
        const char* outcome;
    };
    const Case cases[] = {
        {"renderTarget.SelectModel(7, 101)", "None"},
        {"renderTarget.SelectModelActor(0, 1)", "None"},
        {"renderTarget.SetVisibility(7, True)", "None"},
        {"renderTarget.SetBackground(7, 'ui/preview.tga')", "None"},
        {"renderTarget.ChangeArmor(7, 11)", "None"},
        {"renderTarget.ChangeWeapon(7, 21)", "None"},
        {"renderTarget.ChangeHair(7, 3)", "None"},
        {"renderTarget.ChangeEstola(7, 5)", "None"},
        {"renderTarget.SelectModel(1)", "<exceptions.TypeError>"},
        {"renderTarget.SelectModelActor('1', 2)", "<exceptions.TypeError>"},
        {"renderTarget.SetVisibility(1)", "<exceptions.TypeError>"},
        {"renderTarget.SetBackground(1, 5)", "<exceptions.TypeError>"},
        {"renderTarget.ChangeArmor(1, 'a')", "<exceptions.TypeError>"},
        {"renderTarget.ChangeWeapon()", "<exceptions.TypeError>"},
        {"renderTarget.ChangeHair(None, 1)", "<exceptions.TypeError>"},
        {"renderTarget.ChangeEstola(1)", "<exceptions.TypeError>"},
    };
    // EvalOutcome gives the repr of the result or, under Python 2.7, the exception class such as
    // <exceptions.TypeError>.
    for (const Case& c : cases) EXPECT_EQ(testsupport::EvalOutcome(c.expression), c.outcome) << c.expression;
    // Afterwards the fixture's one preview still has no model and stays hidden.
    EXPECT_EQ(m_previews->GetPreviewCount(), 1u);
    EXPECT_EQ(m_preview->GetModel(), nullptr);
    EXPECT_FALSE(m_preview->IsShown());
}

}  // namespace
