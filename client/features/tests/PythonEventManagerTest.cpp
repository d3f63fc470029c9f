// The event sets driven from C++ with Python handler objects: the commands of the script language
// and what they file and call, the typing loop's timing at 16 ms updates, waits and skips, camera
// records, the confirm countdown on an injected clock, line offsets under both writing
// directions, slots, pools and RUN_CINEMA, and handlers that clear or register sets while called.
#include <Python.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "client/base/FrontEndGlobals.h"
#include "client/base/GameSenders.h"
#include "client/features/PythonEventManager.h"
#include "client/features/PythonEventModule.h"
#include "client/features/PythonMiniMap.h"
#include "client/player/PythonNonPlayer.h"
#include "engine/base/LZObject.h"
#include "engine/base/Locale.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "platform/os/Clock.h"
#include "platform/text/FixedFont.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/RecordingGameSenders.h"
#include "tests/support/ScriptHost.h"
#include "tools/tables/MobProtoWriter.h"
#include "world/actor/ItemManager.h"

namespace {

using SEventSet = CPythonEventManager::SEventSet;

// A module of the test: lets handlers clear, register and destroy sets from their callbacks.
PyObject* testClear(PyObject*, PyObject* args) {
    // A bad argument returns `nullptr`, leaving the parse error set, so the Python call raises.
    // Otherwise the set at that index is cleared in the manager, which the fixture reads through
    // `m_events`.
    int index = 0;
    if (!PyArg_ParseTuple(args, "i", &index)) return nullptr;
    CPythonEventManager::Instance().ClearEventSet(index);
    Py_RETURN_NONE;
}

PyObject* testRegister(PyObject*, PyObject* args) {
    const char* script = nullptr;
    // The returned int is the new set's slot, or -1 when the script does not parse.
    if (!PyArg_ParseTuple(args, "s", &script)) return nullptr;
    return PyInt_FromLong(CPythonEventManager::Instance().RegisterEventSetFromString(script));
}

PyObject* testDestroy(PyObject*, PyObject*) {
    // Every set is released while a handler may still be running inside one of them.
    CPythonEventManager::Instance().Destroy();
    Py_RETURN_NONE;
}

// The table ends with an all-null entry, as `Py_InitModule` needs.
PyMethodDef g_testMethods[] = {
    {"Clear", testClear, METH_VARARGS, nullptr},
    {"Register", testRegister, METH_VARARGS, nullptr},
    {"Destroy", testDestroy, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// This init is handed to the script host beside `initevent`, so the recorder scripts can import
// `eventtest`.
void initeventtest() { Py_InitModule("eventtest", g_testMethods); }

// Every method call is recorded as name + repr(arguments); an action may be tied to a name.
constexpr char kRecorders[] =
    "import eventtest\n"
    "calls = []\n"
    "class Recorder(object):\n"
    "    def __init__(self, prefix):\n"
    "        self.prefix = prefix\n"
    "        self.actions = {}\n"
    "    def __getattr__(self, method):\n"
    "        if method.startswith('__'):\n"
    "            raise AttributeError(method)\n"
    "        def call(*args):\n"
    "            calls.append(self.prefix + method + repr(args))\n"
    "            action = self.actions.get(method)\n"
    "            if action:\n"
    "                action()\n"
    "        return call\n"
    "handler = Recorder('')\n"
    "other = Recorder('other.')\n"
    "window = Recorder('w.')\n";

// The camera hooks record what the camera commands send: `set` for `SET_CAMERA`, `blended` with
// `blendTimes` for `BLEND_CAMERA`, and a count for each restore to the default camera.
class RecordingApplication : public testsupport::FakeApplication {
public:
    void SetEventCamera(const SCameraSetting& setting) override { set.push_back(setting); }
    void BlendEventCamera(const SCameraSetting& setting, float seconds) override {
        blended.push_back(setting);
        blendTimes.push_back(seconds);
    }
    void SetDefaultCamera() override { ++defaults; }

    std::vector<SCameraSetting> set;
    std::vector<SCameraSetting> blended;
    std::vector<float> blendTimes;
    // Each `RESTORE_CAMERA` adds one.
    int defaults = 0;
};

// Eight lower-case hex digits, zero-padded; for example, `0xFFFF0000` becomes `ffff0000`. Sixteen
// bytes hold the eight digits and the terminator.
std::string Hex(DWORD color) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(color));
    return text;
}

class EventManagerTest : public graphicstest::GraphicDeviceFixture {
protected:
    // The device must be created before fonts are loaded. The `face:16` font gives the 16-pixel
    // line height seen in the y offsets below. The millisecond source is bound to `m_now`, so the
    // confirm countdown reads the test's clock instead of the system's.
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        SetDefaultCodePage(1252);
        m_resources.RegisterResourceFactory("fnt", [](const char* name) { return new CGraphicText(name); });
        SetDefaultFontName("face:16");
        ForgetDefaultFont();
        m_timer.SetRealTimeMode(false);
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(kRecorders));
        os::SetMillisecondSource([this] { return m_now; });
    }
    // The clock source goes back to the system first, so nothing torn down afterwards reads the
    // member clock. Sets are destroyed before items, the item pool, the font and the resources.
    void TearDown() override {
        os::SetMillisecondSource(nullptr);
        m_events.Destroy();
        m_items.Destroy();
        CItemData::DestroyPool();
        ReleaseDefaultFont();
        m_resources.__DestroyResourceMap();
        SetDefaultCodePage(0);
        GraphicDeviceFixture::TearDown();
    }

    // This is a borrowed reference from `__main__`, or `nullptr` when no such global exists.
    // Passing `nullptr` as a handler clears it.
    static PyObject* Global(const char* name) {
        return PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), name);
    }
    // The recorded calls since the last look, joined by "; ".
    std::string Calls() {
        // After reading, the list is emptied in place, so each call to `Calls` sees only what
        // happened since the previous one.
        const std::string calls = m_host.Eval("'; '.join(calls)").value_or("<error>");
        EXPECT_TRUE(m_host.Run("del calls[:]\n"));
        return calls;
    }

    // The handler and width are set right after registering, before any update, so the first
    // command already reaches the handler. On a parse failure the index is -1 and both setters
    // fall outside the vector.
    int Register(const std::string& script, int width = 300, const char* handler = "handler") {
        const int index = m_events.RegisterEventSetFromString(script);
        m_events.SetEventHandler(index, Global(handler));
        m_events.SetEventSetWidth(index, width);
        return index;
    }
    // Updates the set at 16 ms steps until it waits (or the updates run out).
    void RunUntilWait(int index, int updates = 200) {
        // This stops at the first update after which the set waits, and gives up after `updates`
        // tries. The origin is (0, 0).
        for (int i = 0; i < updates && !m_events.IsWait(index); ++i) m_events.UpdateEventSet(index, 0, 0);
    }

    // Filed lines as "[x offset,y colour] text", then the current line as "> colour text".
    std::string Lines(int index) {
        const SEventSet* set = m_events.GetEventSet(index);
        if (!set) return "<no set>";
        std::string text;
        for (const CPythonEventManager::STextLine& line : set->lines)
            text += "[" + std::to_string(line.xOffset) + "," + std::to_string(line.y) + " " +
                    Hex(line.instance->GetColor()) + "] " + line.instance->GetValue() + "\n";
        if (set->currentLine) text += "> " + Hex(set->currentLine->GetColor()) + " " + set->currentLine->GetValue();
        return text;
    }

    text::ScopedFixedFonts m_fonts;
    CTimer m_timer;
    CResourceManager m_resources;
    RecordingApplication m_application;
    CItemManager m_items;
    // This is 100 s on the injected clock. A confirm wait of 5 s started here ends at second 105.
    uint32_t m_now = 100000;  // the system clock, milliseconds
    // The host registers both the test module and the `event` module, and is built before
    // `m_events`.
    testsupport::ScriptHost m_host{initeventtest, initevent};
    CPythonEventManager m_events;
};

TEST_F(EventManagerTest, ScriptsFileLinesAndCallTheirWindows) {
    // Item 27 is given the name `Sword`, so `[ITEM value;27]` types it. Item 28 is never made and
    // types nothing.
    CItemData* sword = m_items.MakeItemData(27);
    SItemTable table{};
    table.dwVnum = 27;
    std::snprintf(table.szLocaleName, sizeof table.szLocaleName, "Sword");
    sword->SetItemTableData(table);

    CLZO lzo;
    // One mob record, 101 named `Wolf`, is written and read back, so `[MOB value;101]` types
    // `Wolf` and 102 types nothing.
    CPythonNonPlayer monsters;
    tablestool::SMobRecord wolf;
    wolf.vnum = 101;
    wolf.name = "Wolf";
    const std::vector<uint8_t> mobs = tablestool::WriteMobProto({wolf});
    ASSERT_TRUE(monsters.ReadNonPlayerData(mobs.data(), mobs.size(), "mob_proto"));
    ASSERT_TRUE(m_host.Run("def later():\n    calls.append('later')\n"));

    struct Case {
        const char* script;
        const char* calls;
        const char* lines;
    };
    // Thirty letters fill a line under the default restricted count, so the 31st opens the current
    // line.
    const std::string thirtyOne(31, 'a');
    // The quest name's bytes are expected back unchanged in the call, with the icon type turned
    // into `highlight` and an empty icon name.
    const std::string highlighted =
        "[QUESTBUTTON icon_type;x|icon_name;y|idx;5|name;\xC1\xB6\xB0\xA2\xB3\xAD \xBF\xEB\xC8\xA5\xBC\xAE?....]";
    // Each case holds a script, the calls it records, and its lines. In the `WINDOW_SIZE` case,
    // 4294967597 arrives as 301 (taken modulo 2^32, 4294967597 - 4294967296), and the height `
    // -5x` reads as -5. `[INPUT]` files an empty line.
    const Case cases[] = {
        {"Hi[ENTER]there", "", "[0,0 ffffffff] Hi\n> ffffffff there"},
        // A colour takes the whole current line from the next letter on.
        {"[COLOR r;1|g;0|b;0]A[/COLOR]B", "", "> ffffffff AB"},
        {"[COLOR r;1|g;0|b;0]A[ENTER][/COLOR]B", "", "[0,0 ffff0000] A\n> ffffffff B"},
        {"[COLOR256 r;0|g;255|b;0]A", "", "> ff00ff00 A"},
        {"[QUESTION a;Yes|b;No]", "MakeQuestion(2,); AppendQuestion('Yes', 0); AppendQuestion('No', 1)", "> ffffffff "},
        {"[FOO]x[/ENTER]y", "", "[0,0 ffffffff] x\n> ffffffff y"},
        // The letter that reaches the restricted count breaks the line.
        {thirtyOne.c_str(), "", "[0,0 ffffffff] aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n> ffffffff a"},
        {"a[NEXT]b[DONE]", "MakeNextButton(0,); MakeNextButton(1,); DoneEvent()", "> ffffffff ab"},
        {"[LEFTIMAGE src;l.tga][TOPIMAGE src;t.tga][BGIMAGE src;b.tga][IMAGE x;10|y;-20|src;a.tga]"
         "[TITLE_IMAGE src;ti.tga]",
         "OnLeftImage('l.tga',); OnTopImage('t.tga',); OnBackgroundImage('b.tga',); OnImage(10, -20, 'a.tga'); "
         "OnTitleImage('ti.tga',)",
         "> ffffffff "},
        {"[QUESTBUTTON idx;3|name;Q][QUESTBUTTON icon_type;1|icon_name;i.tga|idx;4|name;R][QUESTBUTTON_CLOSE idx;3]",
         "w.RecvQuest(3, 'Q'); w.BINARY_RecvQuest(4, 'R', '1', 'i.tga'); w.BINARY_ClearQuest(3,)", "> ffffffff "},
        {highlighted.c_str(),
         "w.BINARY_RecvQuest(5, '\\xc1\\xb6\\xb0\\xa2\\xb3\\xad \\xbf\\xeb\\xc8\\xa5\\xbc\\xae?....', 'highlight', '')",
         "> ffffffff "},
        {"[WINDOW_SIZE width;4294967597|height; -5x][INPUT]", "OnSize(301, -5); OnInput()",
         "[0,0 ffffffff] \n> ffffffff "},
        {"[INSERT_IMAGE image_name;p.tga|title;T|desc;D|index;1|total;2]"
         "[INSERT_IMAGE title;T|desc;D|index;1|total;2|image_type;3|idx;9][SELECT_ITEM]",
         "OnInsertImage('p.tga', 'T', 'T', 'D', 1, 2); OnInsertItemIcon(3, 9, 'T', 'D', 1, 2); "
         "w.BINARY_OpenSelectItemWindow()",
         "> ffffffff "},
        {"[DUNGEON_RESULT killstone_count;1|killmob_count;2|find_hidden;3|hidden_total;4|use_potion;5|is_revived;6|"
         "killallmob;7|total_time;8|bonus_exp;9]",
         "w.ShowDungeonResult(1, 2, 3, 4, 5, 6, 7, 8, 9)", "> ffffffff "},
        // Item names are typed in their own colour; monster names keep the line's.
        {"[ITEM value;27]", "", "> ffff3333 Sword"},
        {"[ITEM value;28]", "", "> ffffffff "},
        {"[COLOR r;0|g;1|b;0]a[MOB value;101][MOB value;102]", "", "> ff00ff00 aWolf"},
        {"[TEXT_HORIZONTAL_ALIGN_CENTER]ab[ENTER]c", "", "[150,0 ffffffff] ab\n> ffffffff c"},
        {"ab[ENTER]c[CLEAR]d", "", "> ffffffff d"},
        {"ab[WAIT]c", "", "> ffffffff ab"},
        {"[ADDMAPSIGNAL x;1|y;2][CLEARMAPSIGNAL][SETCMAPPOS x;1|y;2][SETMSGPOS][ADJMSGPOS][RUN_CINEMA value;x]z", "",
         "> ffffffff z"},
    };
    // Every case runs in slot 0, because the previous case's set is cleared at the end of the loop
    // and its slot is free again.
    for (const Case& c : cases) {
        const int index = Register(c.script);
        ASSERT_EQ(index, 0) << c.script;
        // The interface window is set after registering. The quest-button calls carry the `w.`
        // prefix of that recorder.
        m_events.SetInterfaceWindow(Global("window"));
        RunUntilWait(index);
        EXPECT_TRUE(m_events.IsWait(index)) << c.script;
        EXPECT_EQ(Calls(), c.calls) << c.script;
        EXPECT_EQ(Lines(index), c.lines) << c.script;
        m_events.ClearEventSet(index);
    }
}

// `ADDMAPSIGNAL` stores a point in the minimap. `SETCMAPPOS` shows the registered atlas window and
// passes the centre adjustment to it. `CLEARMAPSIGNAL` sits after `[WAIT]`, so it runs only once
// `Skip` lets the set go on.
TEST_F(EventManagerTest, MapSignalsReachTheMiniMapAndItsAtlasWindow) {
    CPythonMiniMap miniMap;
    miniMap.RegisterAtlasWindow(Global("window"));
    const int index = Register("[ADDMAPSIGNAL x;1.5|y;2][SETCMAPPOS x;3|y;4]a[WAIT][CLEARMAPSIGNAL]b");
    RunUntilWait(index);
    EXPECT_EQ(Calls(), "w.Show(); w.SetCenterPositionAdjust(3, 4)");
    ASSERT_EQ(miniMap.GetSignalPoints().size(), 1u);
    EXPECT_EQ(miniMap.GetSignalPoints()[0].x, 1.5f);
    m_events.Skip(index);
    RunUntilWait(index);
    EXPECT_TRUE(miniMap.GetSignalPoints().empty());
    m_events.ClearEventSet(index);
    // The atlas window is unregistered before the minimap goes out of scope.
    miniMap.UnregisterAtlasWindow();
}

// Line `b` sits 37 pixels below `a`: one 16-pixel line plus 21 for the next button, the same sum
// as the confirm wait's local y.
TEST_F(EventManagerTest, LocalYAndLineCountsFollowButtonsAndPictures) {
    const int index = Register("a[ENTER][NEXT][INSERT_IMAGE image_name;p|title;t]b[ENTER]c[WAIT]d");
    RunUntilWait(index);
    EXPECT_EQ(m_events.GetEventSetLocalYPosition(index), 0) << "WAIT puts the local y back";
    EXPECT_EQ(m_events.GetLineCount(index), 2 + 2 + 2);
    EXPECT_EQ(Lines(index), "[0,0 ffffffff] a\n[0,37 ffffffff] b\n> ffffffff c");
    // An added local y is kept exactly: 0 + 5 reads back as 5.
    m_events.AddEventSetLocalYPosition(index, 5);
    EXPECT_EQ(m_events.GetEventSetLocalYPosition(index), 5);
    m_events.Skip(index);
    RunUntilWait(index);
    // `[WAIT]` does not break the line: after the skip, `d` joins `c` on the current line.
    EXPECT_EQ(Lines(index), "[0,0 ffffffff] a\n[0,37 ffffffff] b\n> ffffffff cd");
}

TEST_F(EventManagerTest, LettersWaitForTheLetterDelayAtSixteenMillisecondUpdates) {
    // `SLEEP` pauses once after `c`, while `DELAY` sets the pause before each letter.
    const int index = Register("[DELAY value;50]abc[SLEEP value;66]d");
    struct Step {
        const char* text;
        int delay;
    };
    // The DELAY command ends the first update; a delay of d passes in about d / 2 ms.
    const Step steps[] = {{"", 0},     {"a", 34},  {"a", 2},    {"ab", 34},  {"ab", 2},
                          {"abc", 34}, {"abc", 2}, {"abc", 50}, {"abc", 18}, {"abcd", 36}};
    // One update per row: the row gives the current line's text and the remaining delay after that
    // update.
    for (const Step& step : steps) {
        m_events.UpdateEventSet(index, 0, 0);
        const SEventSet* set = m_events.GetEventSet(index);
        EXPECT_EQ(set->currentLine->GetValue(), step.text);
        EXPECT_EQ(set->delay, step.delay) << step.text;
    }
}

TEST_F(EventManagerTest, NoDelayTypesUntilTheNextOtherCommandSkipResumes) {
    // After `DELAY 0`, a whole run of letters types in one update up to the next command. `[DELAY
    // value;1000]` brings the waits back for `k` and `l`.
    const int index = Register("[DELAY value;0]abcdef[NEXT]gh[WAIT]ij[DELAY value;1000]kl");
    m_events.UpdateEventSet(index, 0, 0);
    EXPECT_EQ(Lines(index), "> ffffffff ");
    m_events.UpdateEventSet(index, 0, 0);
    EXPECT_EQ(Lines(index), "> ffffffff abcdef");
    RunUntilWait(index);
    EXPECT_EQ(Lines(index), "> ffffffff abcdefgh");
    for (int i = 0; i < 5; ++i) m_events.UpdateEventSet(index, 0, 0);
    EXPECT_EQ(Lines(index), "> ffffffff abcdefgh") << "a waiting set types nothing";

    m_events.Skip(index);
    m_events.UpdateEventSet(index, 0, 0);
    EXPECT_EQ(Lines(index), "> ffffffff abcdefghij");
    m_events.UpdateEventSet(index, 0, 0);
    m_events.UpdateEventSet(index, 0, 0);
    EXPECT_EQ(Lines(index), "> ffffffff abcdefghijk");
    m_events.Skip(index);  // typing: the pending delay goes
    m_events.UpdateEventSet(index, 0, 0);
    EXPECT_EQ(Lines(index), "> ffffffff abcdefghijkl");
}

TEST_F(EventManagerTest, FadesPauseTheSetUntilTheEventProcessEnds) {
    // Each fade calls the handler and then holds the set, typing nothing, until `EndEventProcess`.
    // A bounded run of 10 updates is enough to show that nothing moves.
    const int index = Register("[FADE_OUT speed;0.5]a[WHITE_IN speed;2]b");
    RunUntilWait(index, 10);
    EXPECT_EQ(Calls(), "FadeOut(0.5,)");
    EXPECT_EQ(Lines(index), "> ffffffff ");
    m_events.EndEventProcess(index);
    RunUntilWait(index, 10);
    // The speed `2` reaches the handler as the float `2.0`.
    EXPECT_EQ(Calls(), "WhiteIn(2.0,)");
    EXPECT_EQ(Lines(index), "> ffffffff a");
    m_events.EndEventProcess(index);
    RunUntilWait(index);
    EXPECT_EQ(Lines(index), "> ffffffff ab");
}

// The script names the distance seventh, but `SCameraSetting` stores it after the rotation and
// pitch. So `1..9` with distance 7 arrives as `{1, 2, 3, 4, 5, 6, 8, 9, 7}`.
TEST_F(EventManagerTest, CameraRecordsTakeTheDistanceLast) {
    const int index = Register(
        "[SET_CAMERA x;1|y;2|z;3|up;4|view;5|cross;6|distance;7|rot;8|pitch;9]"
        "[BLEND_CAMERA x;-1|y;-2|z;-3|up;-4|view;-5|cross;-6|distance;700|rot;-8|pitch;-9|blendtime;1500]"
        "[RESTORE_CAMERA]");
    RunUntilWait(index);
    ASSERT_EQ(m_application.set.size(), 1u);
    EXPECT_EQ(m_application.set[0], (SCameraSetting{1, 2, 3, 4, 5, 6, 8, 9, 7}));
    ASSERT_EQ(m_application.blended.size(), 1u);
    EXPECT_EQ(m_application.blended[0], (SCameraSetting{-1, -2, -3, -4, -5, -6, -8, -9, 700}));
    // The blend time is passed through as given, 1500.
    EXPECT_EQ(m_application.blendTimes[0], 1500.0f);
    EXPECT_EQ(m_application.defaults, 1);
}

// The confirm wait asks the handler for button type 2, which the event module names
// `BUTTON_TYPE_CANCEL`. Its line replaces the typed `Wait` with the countdown.
TEST_F(EventManagerTest, ConfirmWaitCountsDownUntilEndConfirmWait) {
    const int index = Register("Wait[CONFIRM_WAIT timeout;5]");
    RunUntilWait(index);
    EXPECT_EQ(Calls(), "MakeNextButton(2,)");
    EXPECT_EQ(m_events.GetEventSetLocalYPosition(index), 16 + 21);
    m_events.UpdateEventSet(index, 0, 0);
    EXPECT_EQ(Lines(index), "[0,0 ffffffff] \xB3\xB2\xC0\xBA \xBD\xC3\xB0\xA3 : 5\xC3\xCA\n> ffffffff ");

    // The new format applies from the next update. `%%` prints a single percent sign.
    m_events.SetLeftTimeString("%d s (100%%)");
    const struct {
        uint32_t now;
        const char* text;
    } ticks[] = {{102999, "3 s (100%)"}, {105000, "0 s (100%)"}, {108000, "-3 s (100%)"}};
    for (const auto& tick : ticks) {
        m_now = tick.now;
        m_events.UpdateEventSet(index, 0, 0);
        EXPECT_EQ(m_events.GetEventSet(index)->lines[0].instance->GetValue(), tick.text);
    }

    // Another set ends the wait: the handler closes, the count stops.
    const int closer = Register("[END_CONFIRM_WAIT]", 300, "other");
    RunUntilWait(closer);
    EXPECT_EQ(Calls(), "CloseSelf()");
    // Once the wait has ended, a much later clock leaves the last shown count in place.
    m_now = 200000;
    m_events.UpdateEventSet(index, 0, 0);
    EXPECT_EQ(m_events.GetEventSet(index)->lines[0].instance->GetValue(), "-3 s (100%)");
    EXPECT_FALSE(m_events.GetEventSet(index)->confirmWait);
}

// The end is the current second (100) plus the timeout. With `INT_MAX` the sum is held at
// `INT_MAX` instead of wrapping, so the count shows `INT_MAX - 100`.
TEST_F(EventManagerTest, ConfirmTimeoutsNearTheIntLimitDoNotWrap) {
    m_events.SetLeftTimeString("%d");
    const int index = Register("[CONFIRM_WAIT timeout;2147483647]");
    RunUntilWait(index);
    m_events.UpdateEventSet(index, 0, 0);
    EXPECT_EQ(m_events.GetEventSet(index)->confirmEndTime, 2147483647);
    EXPECT_EQ(m_events.GetEventSet(index)->lines[0].instance->GetValue(), std::to_string(2147483647 - 100));
}

// The format must print exactly one `%d`; `%%` may appear as well. A rejected format leaves the
// previous `<%d>` in place, which shows `<1>` for a 1 s wait started at second 100, and logs the
// error.
TEST_F(EventManagerTest, LeftTimeFormatsNeedExactlyOneNumber) {
    const struct {
        const char* format;
        bool taken;
    } cases[] = {{"%d", true},    {"left %d%%", true}, {"%s", false},  {"%d %d", false},
                 {"none", false}, {"%", false},        {"%5d", false}, {"%n%d", false}};
    for (const auto& c : cases) {
        m_events.SetLeftTimeString("<%d>");
        m_events.SetLeftTimeString(c.format);
        const int index = Register("[CONFIRM_WAIT timeout;1]");
        RunUntilWait(index);
        m_events.UpdateEventSet(index, 0, 0);
        const std::string shown = m_events.GetEventSet(index)->lines[0].instance->GetValue();
        EXPECT_EQ(shown == "<1>", !c.taken) << c.format << ": " << shown;
        m_events.ClearEventSet(index);
    }
    EXPECT_NE(Errors().find("CPythonEventManager::SetLeftTimeString: not one %d [%s]"), std::string::npos);
}

TEST_F(EventManagerTest, InsertTextOffsetsUnderBothWritingDirections) {
    // Code page 1256 mirrors the offsets: a line starts from the right edge of the 300-pixel width
    // instead of the left.
    for (uint32_t codePage : {1252u, 1256u}) {
        SetDefaultCodePage(codePage);
        const int index = Register("[WAIT]");
        // Offset 0 centres the line: half of the 300 width gives 150 under both code pages.
        m_events.InsertText(index, "abc", 0);
        m_events.InsertText(index, "abc", 200);
        // The origin (40, 60) is added to each offset: the second line is drawn at y 60 + 16 = 76,
        // and the current line follows two lines down at 60 + 32.
        m_events.UpdateEventSet(index, 40, 60);  // places the lines, then waits
        const SEventSet* set = m_events.GetEventSet(index);
        ASSERT_EQ(set->lines.size(), 2u);
        int32_t w = 0, h = 0;
        set->lines[1].instance->GetTextSize(&w, &h);
        ASSERT_GT(w, 0);
        EXPECT_EQ(set->lines[0].xOffset, 150) << codePage;  // centred
        EXPECT_EQ(set->lines[1].xOffset, codePage == 1256 ? w / 2 - 200 + 20 + 300 : 200 - w / 2 - 20) << codePage;
        EXPECT_EQ(set->lines[1].y, 16);
        EXPECT_EQ(set->lines[1].instance->GetPosition().x, 40.0f + static_cast<float>(set->lines[1].xOffset));
        EXPECT_EQ(set->lines[1].instance->GetPosition().y, 76.0f);
        // The current line starts at the right edge under code page 1256.
        EXPECT_EQ(set->currentLine->GetPosition().x, codePage == 1256 ? 340.0f : 40.0f);
        EXPECT_EQ(set->currentLine->GetPosition().y, 60.0f + 32.0f);
        m_events.ClearEventSet(index);
    }
}

// A cleared slot is the first handed out again, and its line object comes back from the pool
// instead of a new one being made.
TEST_F(EventManagerTest, SlotsAreReusedAndPooledLinesComeBack) {
    EXPECT_EQ(m_events.RegisterEventSetFromString("a"), 0);
    EXPECT_EQ(m_events.RegisterEventSetFromString("b"), 1);
    EXPECT_EQ(m_events.RegisterEventSetFromString("c"), 2);
    const size_t lines = m_events.GetTextLineObjectCount();
    m_events.ClearEventSet(1);
    EXPECT_EQ(m_events.GetEventSet(1), nullptr);
    EXPECT_EQ(m_events.RegisterEventSetFromString("d"), 1);
    EXPECT_EQ(m_events.GetTextLineObjectCount(), lines) << "the cleared set's line is taken again";
    EXPECT_EQ(m_events.RegisterEventSetFromString("e"), 3);

    {
        // An unclosed command or an empty script registers nothing and answers -1. The unclosed
        // one logs a syntax error.
        EXPECT_EQ(m_events.RegisterEventSetFromString("[IMAGE x;10|y;20|src;a.tga"), -1);
        EXPECT_EQ(m_events.RegisterEventSetFromString(""), -1);
        EXPECT_NE(Errors().find(" !! PARSING ERROR - Syntax Error : IMAGE x;10|y;20|src;a.tga"), std::string::npos);
        m_events.ClearEventSet(2);
        // An empty slot inside the vector logs an error for each setter. An index past the end
        // returns without a log.
        m_events.SetRestrictedCount(2, 5);
        m_events.SetEventHandler(2, nullptr);
        m_events.SetRestrictedCount(9, 5);  // outside the vector: silent
        EXPECT_NE(Errors().find("CPythonEventManager::SetRestrictedCount m_EventSetVector[iIndex=2]==NULL"),
                  std::string::npos);
        EXPECT_NE(Errors().find("CPythonEventManager::SetEventHandler m_EventSetVector[iIndex=2]==NULL"),
                  std::string::npos);
        EXPECT_EQ(Errors().find("iIndex=9"), std::string::npos);
    }
    // The count is the vector's size, empty slot 2 included: slots 0 to 3.
    EXPECT_EQ(m_events.GetEventSetCount(), 4u);

    // Operations on empty slots and outside the vector do nothing.
    for (int index : {-1, 2, 4, 1000}) {
        m_events.UpdateEventSet(index, 0, 0);
        m_events.RenderEventSet(index);
        m_events.Skip(index);
        m_events.InsertText(index, "x", 0);
        EXPECT_EQ(m_events.GetLineCount(index), 0);
        EXPECT_FALSE(m_events.IsWait(index));
    }

    // The restricted count and the visible start line.
    const int index = Register("abcdef");
    // With two letters per line, `abcdef` gives three lines: `ab`, `cd` and `ef`.
    m_events.SetRestrictedCount(index, 2);
    RunUntilWait(index);
    EXPECT_EQ(m_events.GetLineCount(index), 3);
    // Start lines from 0 to the line count are taken. -1 and 4 leave the start at 0.
    for (int line : {-1, 4}) {
        m_events.SetVisibleStartLine(index, line);
        EXPECT_EQ(m_events.GetVisibleStartLine(index), 0) << line;
    }
    m_events.SetVisibleStartLine(index, 3);
    EXPECT_EQ(m_events.GetVisibleStartLine(index), 3);
}

TEST_F(EventManagerTest, RunCinemaRegistersTheNamedFile) {
    // The packed files are reachable only while `packs` lives. `bad.txt` holds an unclosed
    // command.
    testsupport::PackedFiles packs({{"script/intro.txt", "Intro[ENTER]text"}, {"script/bad.txt", "[x"}});
    ASSERT_TRUE(packs.IsReady());
    // `RUN_CINEMA` puts the named file's script in the set's place, so the rest of the registering
    // string is never typed.
    const int index = Register("[RUN_CINEMA value;script/intro.txt]ignored");
    ASSERT_EQ(index, 0);
    RunUntilWait(index);
    EXPECT_EQ(Lines(index), "[0,0 ffffffff] Intro\n> ffffffff text");
    // A missing file or one that does not parse fails the whole registration with -1.
    EXPECT_EQ(m_events.RegisterEventSetFromString("[RUN_CINEMA value;script/none.txt]"), -1);
    EXPECT_EQ(m_events.RegisterEventSetFromString("[RUN_CINEMA value;script/bad.txt]"), -1);
    EXPECT_EQ(m_events.RegisterEventSet("script/intro.txt"), 1);
    EXPECT_EQ(m_events.GetEventSetCount(), 2u);
}

TEST_F(EventManagerTest, HandlersMayClearOrRegisterSetsWhileCalled) {
    // Cleared by its own button: DONE's next call and line count never reach the released set.
    ASSERT_TRUE(m_host.Run("handler.actions['MakeNextButton'] = lambda: eventtest.Clear(0)\n"));
    int index = Register("a[DONE]b");
    RunUntilWait(index, 10);
    EXPECT_EQ(m_events.GetEventSet(0), nullptr);
    EXPECT_EQ(Calls(), "MakeNextButton(1,)");

    // Cleared and registered again while called: the new set in the same slot (from the same pool
    // object) keeps its own state, and many more sets move the vector.
    ASSERT_TRUE(
        m_host.Run("handler.actions = {'DoneEvent': lambda: (eventtest.Clear(0), eventtest.Register('new'),\n"
                   "                                          [eventtest.Register('m') for i in range(50)])}\n"));
    // `first` is the set object before the handler runs. After the handler clears it and registers
    // `new` plus 50 more sets, slot 0 holds the same pooled object, but with no lines and local y
    // 0.
    const SEventSet* first = nullptr;
    index = Register("a[DONE]b");
    first = m_events.GetEventSet(index);
    RunUntilWait(index, 10);
    EXPECT_EQ(Calls(), "MakeNextButton(1,); DoneEvent()");
    EXPECT_EQ(m_events.GetEventSet(0), first) << "the pool gave the same object back";
    EXPECT_EQ(m_events.GetLineCount(0), 0);
    EXPECT_EQ(m_events.GetEventSetLocalYPosition(0), 0);
    // The registrations during the handler grow the vector to 51 sets, which may move it while the
    // set is still being updated.
    EXPECT_EQ(m_events.GetEventSetCount(), 51u);

    // Every set destroyed by the first CloseSelf: the rest of END_CONFIRM_WAIT finds none.
    m_events.Destroy();
    // The first `CloseSelf` destroys every set. The other two waiting sets must then not be
    // closed, so only one call is recorded and none remain.
    ASSERT_TRUE(m_host.Run("handler.actions = {'CloseSelf': eventtest.Destroy}\n"));
    for (int i = 0; i < 3; ++i) RunUntilWait(Register("[CONFIRM_WAIT timeout;9]"));
    EXPECT_EQ(Calls(), "MakeNextButton(2,); MakeNextButton(2,); MakeNextButton(2,)");
    index = Register("[END_CONFIRM_WAIT]x");
    RunUntilWait(index, 10);
    EXPECT_EQ(Calls(), "CloseSelf()");
    EXPECT_EQ(m_events.GetEventSetCount(), 0u);
}

}  // namespace

// While `senders` lives, the game connection records each answer and button click. The answer is
// sent as one byte, so 258 goes out as 2. Answers to an empty slot or to -1 send nothing.
TEST_F(EventManagerTest, AnswersAndQuestButtonClicksGoToTheServer) {
    ASSERT_TRUE(m_host.Run("import event\n"));
    const int index = Register("Which?");
    {
        testsupport::RecordingGameSenders senders;
        m_events.SelectAnswer(index, 2);
        m_events.SelectAnswer(index, 258);  // the answer is one byte
        m_events.SelectAnswer(index + 1, 1);
        m_events.SelectAnswer(-1, 1);
        EXPECT_EQ(testsupport::EvalOutcome("(event.SelectAnswer(0, 4), event.QuestButtonClick(70000))"),
                  "(None, None)");
        // A missing or string argument answers `None` and sends nothing.
        EXPECT_EQ(testsupport::EvalOutcome("(event.QuestButtonClick(), event.QuestButtonClick('7'))"), "(None, None)");
        EXPECT_EQ(senders.sent, (std::vector<std::string>{"answer 2", "answer 2", "answer 4", "button 70000"}));
    }
    // Without a game connection nothing is sent and nothing fails.
    m_events.SelectAnswer(index, 1);
    // After the senders go out of scope, the same calls still answer without error.
    EXPECT_EQ(testsupport::EvalOutcome("event.QuestButtonClick(1)"), "None");
}

TEST_F(EventManagerTest, TheEventModuleDrivesTheSetsFromScripts) {
    ASSERT_TRUE(m_host.Run("import event\n"));
    struct Case {
        const char* expression;
        const char* result;
    };
    // The cases share one set in slot 0 and run in order. `InsertText` and `InsertTextInline` each
    // add a line, taking the count from 1 to 3. A start line of 9 is refused and leaves 2. Most
    // bad arguments answer `None`, but `SetInterfaceWindow` without its window raises `TypeError`.
    const Case cases[] = {
        {"(event.BOX_VISIBLE_LINE_COUNT, event.BUTTON_TYPE_NEXT, event.BUTTON_TYPE_DONE, event.BUTTON_TYPE_CANCEL)",
         "(5, 0, 1, 2)"},
        {"(event.RegisterEventSetFromString('Hi[ENTER]there'), event.RegisterEventSetFromString(''))", "(0, -1)"},
        {"event.RegisterEventSet('script/none.txt')", "-1"},
        {"(event.SetEventHandler(0, handler), event.SetEventSetWidth(0, 300), event.SetRestrictedCount(0, 30))",
         "(None, None, None)"},
        // The script's y is negated: the origin goes to (100, -200).
        {"[event.UpdateEventSet(0, 100, 200) for i in range(20)][0]", "None"},
        // At the end of its script the set waits.
        {"(event.GetLineCount(0), event.IsWait(0))", "(1, 1)"},
        {"(event.InsertText(0, 'centred'), event.InsertTextInline(0, 'placed', 40), event.GetLineCount(0))",
         "(None, None, 3)"},
        {"(event.SetVisibleStartLine(0, 2), event.GetVisibleStartLine(0))", "(None, 2)"},
        {"(event.SetVisibleStartLine(0, 9), event.GetVisibleStartLine(0))", "(None, 2)"},
        {"(event.AddEventSetLocalYPosition(0, 7), event.GetEventSetLocalYPosition(0))", "(None, 55)"},
        {"(event.IsWait(1), event.IsWait(-1), event.IsWait(99), event.GetLineCount(99))", "(0, 0, 0, 0)"},
        {"(event.SetInterfaceWindow(window), event.SetLeftTimeString('%d s'))", "(None, None)"},
        {"event.SetInterfaceWindow()", "<exceptions.TypeError>"},
        {"(event.RegisterEventSetFromString(), event.InsertText(0), event.UpdateEventSet(0, 1), event.IsWait())",
         "(None, None, None, None)"},
        {"(event.SetEventHandler(0), event.SelectAnswer(0), event.GetLineCount('0'), event.Skip())",
         "(None, None, None, None)"},
    };
    for (const Case& c : cases) EXPECT_EQ(testsupport::EvalOutcome(c.expression), c.result) << c.expression;
    const SEventSet* set = m_events.GetEventSet(0);
    ASSERT_NE(set, nullptr);
    // The script's `UpdateEventSet(0, 100, 200)` stored the origin with y negated.
    EXPECT_EQ(set->x, 100);
    EXPECT_EQ(set->y, -200);
    // Nothing set a visible line count, so it keeps the default.
    EXPECT_EQ(set->visibleLineCount, CPythonEventManager::DEFAULT_VISIBLE_LINE_COUNT);

    // A set waiting at WAIT answers 1; Skip lets it go on.
    ASSERT_EQ(testsupport::EvalOutcome("event.RegisterEventSetFromString('a[WAIT]b')"), "1");
    // This is run from C++ because `IsWait` only turns true after updates have reached `[WAIT]`.
    RunUntilWait(1);
    EXPECT_EQ(testsupport::EvalOutcome("event.IsWait(1)"), "1");
    EXPECT_EQ(testsupport::EvalOutcome("(event.Skip(1), event.IsWait(1))"), "(None, 0)");

    // A cleared set answers 0 lines, and its slot holds no set.
    EXPECT_EQ(testsupport::EvalOutcome("(event.ClearEventSet(0), event.GetLineCount(0))"), "(None, 0)");
    EXPECT_EQ(m_events.GetEventSet(0), nullptr);
    // `Destroy` empties the vector, not just its slots, so the count reads 0.
    EXPECT_EQ(testsupport::EvalOutcome("event.Destroy()"), "None");
    EXPECT_EQ(m_events.GetEventSetCount(), 0u);
}
