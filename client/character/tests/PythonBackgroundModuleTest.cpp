/*
 * Tests the script-facing background module by running Python through a ScriptHost over the
 * fixture's background and map. Each test then checks what the module returns and the resulting
 * state of the C++ objects: constants, type errors, range errors, view distances, warp map info,
 * the picking point, snow and tiling. A separate test covers how FormatRenderedSplatList cuts its
 * text to the length limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/character/PythonBackgroundModule.h"
#include "client/character/tests/BackgroundFixture.h"
#include "engine/graphics/GraphicBase.h"
#include "tests/support/ScriptHost.h"

namespace {

using backgroundtest::kDungeonBaseX;
using testsupport::ScriptHost;

// The module over the fixture's background, imported as "b".
class BackgroundModuleTest : public backgroundtest::BackgroundFixture {
protected:
    void SetUp() override {
        BackgroundFixture::SetUp();
        // A fatal failure in the fixture's setup leaves no background for the import, so the setup
        // stops there.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(host.Run("import background as b\n"));
    }
    // The name and text of the exception the statement raises, or "none". A RuntimeError is
    // left pending with a None result, and surfaces at the interpreter's next check (the loop).
    std::string Raised(const std::string& statement) {
        // The loop after the statement gives a pending RuntimeError a check at which to surface
        // while still inside the try block. Without it, the error would escape the except clause.
        EXPECT_TRUE(host.Run("try:\n    " + statement +
                             "\n    for k in range(2): pass\n    raised = 'none'\nexcept Exception, e:\n"
                             "    raised = '%s: %s' % (type(e).__name__, e)\n"));
        // "<eval>" shows up when the host could not read the result back.
        return host.Eval("raised").value_or("<eval>");
    }

    // The host is built with initbackground, which makes the module importable.
    ScriptHost host{initbackground};
};

TEST_F(BackgroundModuleTest, TheConstants) {
    EXPECT_EQ(host.Eval("(b.PART_TERRAIN, b.PART_OBJECT, b.PART_CLOUD, b.PART_WATER, b.PART_TREE, b.PART_SKY, "
                        "b.PART_SHOP)"),
              "(0, 1, 2, 3, 4, 5, 6)");
    EXPECT_EQ(host.Eval("(b.SHADOW_NONE, b.SHADOW_GROUND, b.SHADOW_GROUND_AND_SOLO, b.SHADOW_ALL, "
                        "b.SHADOW_ALL_HIGH, b.SHADOW_ALL_MAX)"),
              "(0, 1, 2, 3, 4, 5)");
    EXPECT_EQ(host.Eval("(b.SKY_RENDER_MODE_DEFAULT, b.SKY_RENDER_MODE_DIFFUSE, b.SKY_RENDER_MODE_TEXTURE, "
                        "b.SKY_RENDER_MODE_MODULATE, b.SKY_RENDER_MODE_MODULATE2X, b.SKY_RENDER_MODE_MODULATE4X)"),
              "(0, 1, 2, 3, 4, 5)");
    EXPECT_EQ(host.Eval("(b.DISTANCE_SORT, b.TEXTURE_SORT, b.DISTANCE0, b.DISTANCE1, b.DISTANCE2, b.DISTANCE3, "
                        "b.DISTANCE4)"),
              "(0, 1, 0, 1, 2, 3, 4)");
    // The counts of 26 upper-case names and 50 callables catch any name added to or dropped from
    // the module.
    EXPECT_EQ(host.Eval("len([n for n in dir(b) if n.isupper()])"), "26");
    EXPECT_EQ(host.Eval("len([n for n in dir(b) if callable(getattr(b, n))])"), "50");
}

TEST_F(BackgroundModuleTest, BadArgumentsRaiseTypeErrorAndChangeNothing) {
    // Each call has a wrong type or is missing an argument. The checks after the loop show that
    // the warp map name and snow were not changed.
    for (const char* call : {"b.SetShadowLevel('x')", "b.LoadMap('map', 1.0)", "b.WarpTest(100)",
                             "b.GlobalPositionToMapInfo('a', 1)", "b.SetViewDistanceSet(0)", "b.GetHeight()",
                             "b.SetXMasTree(None)", "b.RegisterDungeonMapName(5)", "b.EnableSnow()"})
        EXPECT_EQ(Raised(call), "TypeError: bad argument type for built-in operation") << call;
    EXPECT_EQ(m_background->GetWarpMapName(), "");
    EXPECT_FALSE(m_background->GetSnowEnvironment().IsEnabled());
}

TEST_F(BackgroundModuleTest, PartsOutsideTheMaskAndNegativeSplatLimitsRaiseRuntimeError) {
    ASSERT_TRUE(host.Run("b.Initialize()\nb.WarpTest(100, 100)\n"));
    // Parts run from 0 to 6, so 7 and -1 both fail the same mask check in the getter and the
    // setter alike.
    for (const char* part : {"7", "-1"}) {
        const std::string error = std::string("RuntimeError: ePart(") + part + ")<background.PART_NUM(7)";
        EXPECT_EQ(Raised(std::string("b.IsVisiblePart(") + part + ")"), error);
        EXPECT_EQ(Raised(std::string("b.SetVisiblePart(") + part + ", 0)"), error);
    }
    // A negative limit is refused and the map keeps its default. 0 is accepted and stored.
    EXPECT_EQ(Raised("b.SetSplatLimit(-1)"), "RuntimeError: background.SetSplatLimit(iSplatNum(-1)>=0)");
    EXPECT_EQ(Map().GetSplatLimit(), CMapOutdoor::kDefaultSplatLimit);
    EXPECT_EQ(Raised("b.SetSplatLimit(0)"), "none");
    EXPECT_EQ(Map().GetSplatLimit(), 0u);

    // Hiding the sky and shop parts leaves water visible, so each part is switched on its own.
    ASSERT_TRUE(host.Run("b.SetVisiblePart(b.PART_SKY, 0)\nb.SetVisiblePart(b.PART_SHOP, 0)\n"));
    EXPECT_EQ(host.Eval("(b.IsVisiblePart(b.PART_SKY), b.IsVisiblePart(b.PART_WATER))"), "(0, 1)");
}

TEST_F(BackgroundModuleTest, WarpMapInfoAndTheViewDistances) {
    // The defaults are a far clip of 50000 and the set (4, 10000, 15000, 50000). A negative x maps
    // to no map name.
    EXPECT_EQ(host.Eval("(b.GetFarClip(), b.GetDistanceSetInfo())"), "(50000.0, (4, 10000.0, 15000.0, 50000.0))");
    EXPECT_EQ(host.Eval("(b.GlobalPositionToMapInfo(100, 100), b.GlobalPositionToMapInfo(-100, 100))"),
              "(('map_n_snowm_01', 0, 0), ('', 0, 0))");
    ASSERT_TRUE(host.Run("b.Initialize()\nb.WarpTest(" + std::to_string(kDungeonBaseX + 100) + ", 300)\n"));
    EXPECT_EQ(host.Eval("b.GetCurrentMapName()"), "map_dungeon_02");
    // Inside the dungeon, the local position is the global one minus the dungeon's base:
    // kDungeonBaseX + 5 gives 5.
    EXPECT_EQ(host.Eval("b.GlobalPositionToLocalPosition(" + std::to_string(kDungeonBaseX + 5) + ", 7)"), "(5, 7)");
    // Choosing DISTANCE1 and setting its far value to 20000 moves the far clip along with it.
    ASSERT_TRUE(host.Run("b.SelectViewDistanceNum(b.DISTANCE1)\nb.SetViewDistanceSet(b.DISTANCE1, 20000.0)\n"));
    EXPECT_EQ(host.Eval("(b.GetFarClip(), b.GetDistanceSetInfo())"), "(20000.0, (1, 10000.0, 14000.0, 20000.0))");
    EXPECT_EQ(host.Eval("b.GetHeight(100.0, 100.0) > 0"), "True");
    ASSERT_TRUE(host.Run("b.SetShadowLevel(b.SHADOW_ALL_MAX)\n"));
    EXPECT_EQ(Map().GetShadowTextureSize(), 2048);
    ASSERT_TRUE(host.Run("b.Destroy()\n"));
    EXPECT_FALSE(m_background->IsMapCreated());
    EXPECT_EQ(m_background->GetShadowLevel(), 0) << "the shadow level goes back to none first";
}

TEST_F(BackgroundModuleTest, ThePickingPointComesBackWithYNegated) {
    ASSERT_TRUE(host.Run("b.Initialize()\nb.WarpTest(1000, 1000)\n"));
    // With the default pick ray, nothing is hit and the script gets zeros.
    EXPECT_EQ(host.Eval("b.GetPickingPoint()"), "(0.0, 0.0, 0.0)") << "the ray meets nothing";
    // Straight down onto map position (1000, 1000): world (1000, -1000).
    CGraphicBase::PickRay.Set(D3DXVECTOR3(1000.0f, -1000.0f, 50000.0f), D3DXVECTOR3(0.0f, 0.0f, -1.0f), 100000.0f);
    D3DXVECTOR3 world;
    ASSERT_TRUE(m_background->GetPickingPoint(&world));
    const std::string expected = "(" + std::to_string(static_cast<int>(world.x)) + ", " +
                                 std::to_string(static_cast<int>(-world.y)) + ", " +
                                 std::to_string(static_cast<int>(world.z)) + ")";
    // The script's point is the world point with y negated. Both are rounded to integers before
    // the comparison.
    EXPECT_EQ(host.Eval("tuple(int(round(v)) for v in b.GetPickingPoint())"), expected);
    EXPECT_LT(world.y, 0.0f);
    // PickRay is a static shared across tests, so it goes back to an empty ray.
    CGraphicBase::PickRay = SRay();
}

TEST_F(BackgroundModuleTest, SnowAndSoftwareTilingFromTheScripts) {
    // The terrain takes the tiling when the map is made.
    ASSERT_TRUE(host.Run("b.EnableSoftwareTiling(1)\nb.Initialize()\nb.EnableSnow(1)\n"));
    // Tiling is set before Initialize because the terrain reads it when the map is made. Changing
    // it again requires Destroy and Initialize.
    EXPECT_EQ(host.Eval("b.IsSoftwareTiling()"), "1");
    EXPECT_TRUE(m_background->GetSnowEnvironment().IsEnabled());
    ASSERT_TRUE(host.Run("b.Destroy()\nb.EnableSoftwareTiling(0)\nb.Initialize()\nb.EnableSnow(0)\n"));
    EXPECT_EQ(host.Eval("b.IsSoftwareTiling()"), "0");
    EXPECT_FALSE(m_background->GetSnowEnvironment().IsEnabled());
    // These three calls are no-ops as seen from the script: they return None, None and 0.
    EXPECT_EQ(host.Eval("(b.RenderDungeon(), b.SetBGLoading(True), b.GetRenderShadowTime())"), "(None, None, 0)");
}

TEST(RenderedSplatListTest, NumbersEachWithABlankWithin259Characters) {
    EXPECT_EQ(FormatRenderedSplatList({}), "");
    // Each number is followed by one blank, and an empty list gives an empty string.
    EXPECT_EQ(FormatRenderedSplatList({0, 12, 255}), "0 12 255 ");
    // 86 entries "10 " fill 258 characters: neither "123 " nor "5 " fits whole after them.
    std::vector<int32_t> many(88, 10);
    many[86] = 123;
    many[87] = 5;
    const std::string list = FormatRenderedSplatList(many);
    // After the 258 characters, "123 " would make 262 and "5 " would make 260, so both are left
    // out.
    EXPECT_EQ(list.size(), 258u);
    EXPECT_EQ(list.find("123"), std::string::npos) << "left out";
    // A number too long is left out and a shorter one after it still taken.
    std::vector<int32_t> exact(87, 10);
    exact[85] = 1234;  // 255 + 5 = 260: left out
    exact[86] = 123;   // 255 + 4 = 259: fits
    const std::string full = FormatRenderedSplatList(exact);
    // The list reaches exactly the limit, which shows that a number ending right at the limit is
    // still taken.
    EXPECT_EQ(full.size(), kRenderedSplatListLength);
    EXPECT_EQ(full.substr(full.size() - 4), "123 ");
}

}  // namespace
