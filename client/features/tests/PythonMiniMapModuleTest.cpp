// The "miniMap" module as the scripts call it: each family of methods with good and bad
// arguments, over a mini map on a laid-out scene.
#include <gtest/gtest.h>

#include <string>

#include "client/features/PythonMiniMap.h"
#include "client/features/PythonMiniMapModule.h"
#include "client/features/tests/MiniMapFakes.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/ScriptHost.h"

namespace {

using minimaptest::FakeCharacters;
using minimaptest::FakeWorld;

// Each test gets a fresh mini map over fake characters and a fake world. It also gets a script
// host with the module imported and a script-side atlas object that appends every call made on it
// to the list calls.
class PythonMiniMapModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(
            m_host.Run("import miniMap\n"
                       "calls = []\n"
                       "class Atlas:\n"
                       "    def Show(self): calls.append(('Show',))\n"
                       "    def SetCenterPositionAdjust(self, x, y): calls.append(('Adjust', x, y))\n"
                       "atlas = Atlas()\n"));
    }
    // Gives the str() of the expression's value, or "<raised>" when the host gives back no value.
    std::string Eval(const std::string& expression) { return m_host.Eval(expression).value_or("<raised>"); }

    FakeCharacters m_characters;
    FakeWorld m_world;
    CPythonMiniMap m_miniMap{m_characters, m_world};
    // Declared last, so the host is constructed after the mini map and destroyed before it.
    testsupport::ScriptHost m_host{initminiMap};
};

// Every call with a missing or mistyped argument answers None, like the good calls. The effects
// are checked after the loop. The scale is 3 from the last SetScale. Of the four AddWayPoint
// calls, only the first one with id 7 is kept: the second repeats the id, the third has no name,
// and the fourth gives its first argument as a string.
TEST_F(PythonMiniMapModuleTest, CallsReachTheMiniMapAndBadArgumentsAnswerNone) {
    m_characters.AddMain(1, 12345.7f, 599.0f, "Me");
    // The guild area spans 1000 to 1100 on each axis, so GetGuildAreaID(1100.9, 1000) still
    // answers 42 while 1101 falls outside and answers -1.
    m_miniMap.RegisterGuildArea(42, 1000, 1000, 100, 100);
    struct Case {
        const char* call;
        const char* result;
    };
    // For GetInfo at the centre pixel, the expected 123 and 5 are the main character's 12345.7 and
    // 599.0 divided by 100 and truncated. Forty-four pixels off the centre, nothing is found and
    // every field is zero.
    const Case cases[] = {
        {"(miniMap.ScaleUp(), miniMap.ScaleDown(), miniMap.SetMiniMapSize(100), miniMap.SetMiniMapSize(128, 128))",
         "(None, None, None, None)"},
        {"(miniMap.SetScale('x'), miniMap.SetScale(), miniMap.SetScale(3))", "(None, None, None)"},
        {"(miniMap.Update(12345.7), miniMap.Update(12345.7, 599.0), miniMap.SetCenterPosition('a', 1))",
         "(None, None, None)"},
        {"miniMap.GetInfo(64, 64)", "(1, 'Me', 123, 5, 4294967295)"},
        {"miniMap.GetInfo(64, 20)", "(0, '', 0, 0, 0)"},
        {"miniMap.GetInfo(64)", "None"},
        {"(miniMap.isShow(), miniMap.Show(), miniMap.isShow(), miniMap.Hide(), miniMap.isShow())",
         "(0, None, 1, None, 0)"},
        {"(miniMap.isShowAtlas(), miniMap.ShowAtlas(), miniMap.isShowAtlas(), miniMap.HideAtlas(), miniMap.IsAtlas())",
         "(0, None, 1, None, 0)"},
        {"(miniMap.GetGuildAreaID(1100.9, 1000), miniMap.GetGuildAreaID(1101, 1000), miniMap.GetGuildAreaID(-1, 0), "
         "miniMap.GetGuildAreaID(5))",
         "(42, -1, -1, None)"},
        {"(miniMap.AddWayPoint(7, 10.5, 20.5, 'first'), miniMap.AddWayPoint(7, 1, 1, 'second'), "
         "miniMap.AddWayPoint(8, 1, 1), miniMap.AddWayPoint('8', 1, 1, 'x'))",
         "(None, None, None, None)"},
        {"(miniMap.RemoveWayPoint('7'), miniMap.RemoveWayPoint())", "(None, None)"},
        {"(miniMap.RegisterAtlasWindow(), miniMap.RegisterAtlasWindow(atlas))", "(None, None)"},
        {"(miniMap.UpdateAtlas(), miniMap.RenderAtlas(1, 2), miniMap.RenderAtlas(1), miniMap.Render(0))",
         "(None, None, None, None)"},
        {"(miniMap.GetAtlasSize(), miniMap.GetAtlasInfo(5, 5), miniMap.GetAtlasInfo())",
         "((1, 0, 0), (0, '', 0, 0, 0, 0), None)"},
        {"(miniMap.TYPE_OPC, miniMap.TYPE_NPC, miniMap.TYPE_WARP, miniMap.TYPE_WAYPOINT, miniMap.TYPE_PARTY, "
         "miniMap.TYPE_EMPIRE)",
         "(0, 3, 5, 6, 7, 8)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.result) << c.call;
    EXPECT_EQ(m_miniMap.GetScale(), 3.0f);
    ASSERT_EQ(m_miniMap.GetWayPoints().size(), 1u);
    EXPECT_EQ(m_miniMap.GetWayPoints()[0].name, "first");
    EXPECT_EQ(m_miniMap.GetWayPoints()[0].type, CPythonMiniMap::TYPE_WAYPOINT);

    m_miniMap.OpenAtlasWindow();
    m_miniMap.SetAtlasCenterPosition(-3, 40);
    // Opening the atlas window called the registered object's Show, then passed the centre to
    // SetCenterPositionAdjust. After unregistering, the second OpenAtlasWindow reaches nothing, so
    // calls keeps its two entries.
    EXPECT_EQ(Eval("(miniMap.UnregisterAtlasWindow(), calls)"), "(None, [('Show',), ('Adjust', -3, 40)])");
    m_miniMap.OpenAtlasWindow();
    EXPECT_EQ(Eval("len(calls)"), "2");
    // Removing id 7 empties the way point list, and Destroy leaves the map hidden.
    EXPECT_EQ(Eval("(miniMap.RemoveWayPoint(7), miniMap.Destroy(), miniMap.isShow())"), "(None, None, 0)");
    EXPECT_TRUE(m_miniMap.GetWayPoints().empty());
}

TEST_F(PythonMiniMapModuleTest, WithoutAMapTheAtlasDoesNotLoad) {
    m_world.created = false;
    testsupport::ErrorStreamCapture errors;
    // With the world not created, LoadAtlas fails and writes its error line, and the atlas size
    // stays all zeros, unlike the (1, 0, 0) in the first test.
    EXPECT_EQ(Eval("(miniMap.LoadAtlas(), miniMap.GetAtlasSize())"), "(None, (0, 0, 0))");
    EXPECT_NE(errors.Text().find("CPythonMiniMap::Instance().LoadAtlas() Failed"), std::string::npos);
}

}  // namespace
