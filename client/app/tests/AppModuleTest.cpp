// The script module "app" from Python 2.7 scripts, on the application over a fake window system
// and recording Direct3D objects, one family of methods per test.
#include <Python.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/PythonApplicationModule.h"
#include "client/app/tests/ApplicationFixture.h"
#include "client/base/AppModuleValues.h"
#include "client/base/FrontEndGlobals.h"
#include "client/base/LocaleService.h"
#include "client/player/PythonSkillPet.h"
#include "engine/base/Constants.h"
#include "engine/base/LZObject.h"
#include "engine/base/Random.h"
#include "engine/base/VaskPackManager.h"
#include "engine/base/XTEA.h"
#include "engine/graphics/Camera.h"
#include "engine/model/GrannyMaterial.h"
#include "engine/script/ScriptHandle.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptHost.h"
#include "tools/tables/MobProtoWriter.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace {

using testsupport::ScriptHost;

// A locale address file: the length word and the text, enciphered with the locale address key.
std::string MakeLocaleAddressFile(uint32_t lengthWord, const std::string& text) {
    // The length word goes into the first four bytes, low byte first: 9 becomes 09 00 00 00,
    // followed by the text.
    std::vector<uint8_t> plain(4 + text.size());
    for (int i = 0; i < 4; ++i) plain[static_cast<size_t>(i)] = static_cast<uint8_t>(lengthWord >> (8 * i));
    std::copy(text.begin(), text.end(), plain.begin() + 4);
    // The buffer is padded with zeros to whole 8-byte blocks: 4 + 15 = 19 bytes becomes (19 + 7) &
    // ~7 = 24.
    std::vector<uint8_t> padded((plain.size() + 7) & ~size_t{7});
    std::copy(plain.begin(), plain.end(), padded.begin());
    std::vector<uint8_t> enciphered(padded.size());
    XTEAEncipher(enciphered, padded, constants::kLocaleAddressKey, static_cast<uint32_t>(padded.size()));
    return std::string(enciphered.begin(), enciphered.end());
}

// The text of the pending script error, which is cleared; "" without one.
std::string TakePendingError() {
    // Returning before PyErr_Fetch keeps "no error" apart from an error whose text is empty.
    if (!PyErr_Occurred()) return "";
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    // PyErr_Fetch clears the error indicator and hands over the three references, which is why
    // every one of them is released below.
    PyErr_Fetch(&type, &value, &traceback);
    PyObject* text = value ? PyObject_Str(value) : nullptr;
    // "?" stands for an error without a value, or one whose str() is not a string.
    std::string result = text && PyString_Check(text) ? PyString_AsString(text) : "?";
    Py_XDECREF(text);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return result;
}

// Each test gets a fresh windowed application with the software cursor, the memory file
// "locale/lines.txt", a pack manager and the "app" module already imported.
class AppModuleTest : public ::testing::Test, protected apptest::ApplicationFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        SetUpApplication(std::string(apptest::kWindowedSettings) + "SOFTWARE_CURSOR 1\n");
        const std::string lines = "first line\r\nsecond\n\nthird";
        // The text mixes CRLF, LF and one empty line. The text-file test expects three lines from
        // it, so the empty line is not counted.
        m_files.Add("locale/lines.txt", std::span(reinterpret_cast<const uint8_t*>(lines.data()), lines.size()));
        m_packs = std::make_unique<CVaskPackManager>();
        ASSERT_TRUE(m_host.Run("import app\n"));
    }
    void TearDown() override {
        // The pack manager is released before the application is torn down, the reverse of the
        // order SetUp built them in.
        m_packs.reset();
        TearDownApplication();
        // A test that leaves a script error pending fails here. Clearing the error keeps it from
        // leaking into the next test.
        EXPECT_FALSE(PyErr_Occurred());
        PyErr_Clear();
    }
    // An expression that fails gives "<raised>", which never equals any of the expected texts.
    std::string Eval(const std::string& expression) { return m_host.Eval(expression).value_or("<raised>"); }
    bool Run(const std::string& lines) { return m_host.Run(lines); }

    testsupport::MemoryInstallationFiles m_files;
    // Members are built in declaration order and destroyed in reverse. This registration therefore
    // starts after m_files exists and ends before it is destroyed.
    testsupport::ScopedInstallationFiles m_registered{m_files};
    CLZO m_lzo;
    std::unique_ptr<CVaskPackManager> m_packs;
    // The host registers initapp as a built-in module, so "import app" in SetUp finds it.
    ScriptHost m_host{{initapp}};
};

TEST_F(AppModuleTest, ConstantsAreRegisteredWithTheirValues) {
    ASSERT_TRUE(Run("names = [n for n in dir(app) if isinstance(getattr(app, n), int)]\n"));
    // 203 integer constants in all, 114 of them key codes.
    EXPECT_EQ(Eval("len(names)"), "203");
    EXPECT_EQ(Eval("len([n for n in names if n.startswith('DIK_')])"), "114");
    // Counts the feature flags set to 1: every ENABLE_ or QV_ name with that value, plus the five
    // named flags.
    EXPECT_EQ(Eval("len([n for n in names if getattr(app, n) == 1 and (n.startswith('ENABLE_') or n.startswith('QV_') "
                   "or n in ('KOLBE_FISH_EVENT_SYSTEM', 'PARTY_MATCH', 'LINK_IN_CHAT', 'VERSION_162_ENABLED', "
                   "'SIGN_FOR_PLUS_ITEMS'))])"),
              "48");
    struct Case {
        const char* names;
        const char* values;
    };
    const Case cases[] = {
        {"app.INFO_ITEM, app.INFO_ACTOR, app.INFO_EFFECT, app.INFO_TEXTTAIL", "(2, 0, 1, 3)"},
        {"app.DEGREE_DIRECTION_SAME, app.DEGREE_DIRECTION_RIGHT, app.DEGREE_DIRECTION_LEFT", "(0, 1, 2)"},
        {"app.VK_LEFT, app.VK_RIGHT, app.VK_UP, app.VK_DOWN, app.VK_HOME, app.VK_END, app.VK_DELETE",
         "(37, 39, 38, 40, 36, 35, 46)"},
        {"app.DIK_ESCAPE, app.DIK_ESC, app.DIK_TAB, app.DIK_RETURN, app.DIK_F12, app.DIK_NEXTTRACK, app.DIK_UP, "
         "app.DIK_APPS",
         "(1, 1, 15, 28, 88, 153, 200, 221)"},
        {"app.DIK_LALT, app.DIK_RALT, app.DIK_PGUP, app.DIK_PGDN, app.DIK_CAPITAL, app.DIK_SYSRQ",
         "(56, 184, 201, 209, 58, 183)"},
        {"app.NORMAL, app.ATTACK, app.CANT_GO, app.SELL, app.CAMERA_ROTATE, app.HVSIZE", "(0, 1, 4, 10, 11, 14)"},
        {"app.CAMERA_TO_POSITIVE, app.CAMERA_TO_NEGATIVE, app.CAMERA_STOP", "(1, -1, 0)"},
        {"app.FISH_EVENT_SHAPE_1, app.FISH_EVENT_SHAPE_7", "(1, 7)"},
        {"app.ENABLE_MAIL_BOX_SYSTEM, app.ENABLE_VIEW_TARGET_DECIMAL_HP, app.USE_OPENID, app.OPENID_TEST",
         "(1, 1, 0, 0)"},
    };
    // Each case is evaluated as a tuple and compared with its repr, so both the values and their
    // order are checked.
    for (const Case& c : cases) EXPECT_EQ(Eval(std::string("(") + c.names + ")"), c.values) << c.names;
}

TEST_F(AppModuleTest, EveryMethodIsRegistered) {
    EXPECT_EQ(Eval("len([n for n in dir(app) if callable(getattr(app, n))])"), "111");
}

// The prefix is the name cut at its first ".tga" ("a.tga.tga" gives "a") and is at most 255
// characters long.
TEST_F(AppModuleTest, GuildMarkPathIsTheNameUpToItsTgaEnding) {
    const std::string longName(300, 'x');
    const struct {
        std::string name;
        std::string prefix;
    } cases[] = {{"10.tga", "10"},
                 {"abc", "abc"},
                 {"a.tga.tga", "a"},
                 {".tga", ""},
                 {longName, longName.substr(0, 255)},
                 {longName + ".tga", longName.substr(0, 255)}};
    ASSERT_NE(CGuildMarkManager::InstancePtr(), nullptr);
    for (const auto& c : cases) {
        EXPECT_EQ(Eval("app.SetGuildMarkPath('" + c.name + "')"), "None");
        EXPECT_EQ(CGuildMarkManager::Instance().GetMarkPathPrefix(), c.prefix) << c.name;
    }
    // A non-string argument answers None and leaves the prefix of the last case unchanged.
    EXPECT_EQ(Eval("app.SetGuildMarkPath(3)"), "None");
    EXPECT_EQ(CGuildMarkManager::Instance().GetMarkPathPrefix(), longName.substr(0, 255));
}

TEST_F(AppModuleTest, AngleMethods) {
    // From 10 to 350 the turn is DEGREE_DIRECTION_RIGHT (1), and back is LEFT (2). The difference
    // is 20 both ways, across the wrap at 360.
    EXPECT_EQ(Eval("(app.GetRotatingDirection(10, 350), app.GetRotatingDirection(350, 10), "
                   "app.GetDegreeDifference(10, 350), app.GetDegreeDifference(350, 10))"),
              "(1, 2, 20.0, 20.0)");
    // A missing argument or a non-number answers None.
    EXPECT_EQ(Eval("(app.GetRotatingDirection(10), app.GetDegreeDifference('a', 1))"), "(None, None)");
}

TEST_F(AppModuleTest, StagesAndProgramWideValues) {
    // The stage checks answer live: only IsLiveStage is 1.
    EXPECT_EQ(Eval("(app.IsDevStage(), app.IsTestStage(), app.IsLiveStage())"), "(0, 0, 1)");
    ASSERT_TRUE(
        Run("app.SetHairColorEnable(1)\napp.SetArmorSpecularEnable(2)\napp.SetWeaponSpecularEnable(0)\n"
            "app.SetSkillEffectUpgradeEnable(1)\napp.SetTwoHandedWeaponAttSpeedDecreaseValue(10)\n"
            "app.SetRideHorseEnable(1)\napp.SetSpecularSpeed(0.25)\napp.SetVisibleNotice(3)\n"
            "app.EnableTestServerFlag()\napp.SetCameraMaxDistance(3500.0)\n"));
    const SAppModuleValues& values = GetAppModuleValues();
    EXPECT_EQ(values.hairColorEnable, 1);
    EXPECT_EQ(values.armorSpecularEnable, 2);
    EXPECT_EQ(values.weaponSpecularEnable, 0);
    // The weapon specular value also switches the actor's flag: 0 turns it off, and the later 1
    // turns it on.
    EXPECT_FALSE(CActorInstance::IsWeaponSpecularEnable());
    ASSERT_TRUE(Run("app.SetWeaponSpecularEnable(1)\n"));
    EXPECT_TRUE(CActorInstance::IsWeaponSpecularEnable());
    EXPECT_EQ(values.skillEffectUpgradeEnable, 1);
    EXPECT_EQ(values.twoHandedWeaponAttackSpeedDecrease, 10);
    EXPECT_EQ(values.rideHorseEnable, 1);
    EXPECT_EQ(values.specularStep, 0.25);
    EXPECT_EQ(CCamera::MaxDistance, 3500.0f);
    EXPECT_EQ(Eval("(app.IsVisibleNotice(), app.IsEnableTestServerFlag(), app.testGetAccumulationTime(), "
                   "app.testResetAccumulationTime())"),
              "(3, 1, 0, None)");

    struct Case {
        const char* seconds;
        uint32_t milliseconds;
    };
    // Seconds become milliseconds: 2.5 gives 2500. Negative values and NaN give 0, and 1e12
    // seconds is held at 0xFFFFFFFF.
    for (const Case& c :
         {Case{"2.5", 2500}, Case{"0", 0}, Case{"-1", 0}, Case{"1e12", 0xFFFFFFFFu}, Case{"float('nan')", 0}}) {
        ASSERT_TRUE(Run(std::string("app.SetTextTailLivingTime(") + c.seconds + ")\n"));
        EXPECT_EQ(values.textTailLivingTime, c.milliseconds) << c.seconds;
    }
    // The program-wide values are set back to their defaults so later tests do not see this test's
    // settings.
    GetAppModuleValues() = SAppModuleValues();
}

TEST_F(AppModuleTest, TheSpecularTestColourGoesToTheModelMaterialsWithAlphaOne) {
    ASSERT_TRUE(Run("app.testSetSpecularColor(0.25, 0.5, 2.0)\n"));
    const D3DXCOLOR& color = CGrannyMaterial::SpecularColor;
    // Whatever the scripts give, the alpha is set to 1.
    EXPECT_EQ((std::vector<float>{color.r, color.g, color.b, color.a}), (std::vector<float>{0.25f, 0.5f, 2.0f, 1.0f}));
    // A missing or unreadable value changes nothing.
    EXPECT_EQ(Eval("(app.testSetSpecularColor(1.0, 1.0), app.testSetSpecularColor(1.0, 'x', 1.0))"), "(None, None)");
    EXPECT_EQ(color.r, 0.25f);
    // Sets the shared material colour back to zero for the tests that follow.
    CGrannyMaterial::SpecularColor = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(AppModuleTest, RandomValuesComeFromTheProgramsGeneratorWithinTheBounds) {
    SetRandomSeed(1234);
    // The first two draws after seed 1234 are taken here and the seed is set again, so the
    // script's two calls get the same values. GetRandom(10, 3) covers 3..10, which is 8 values,
    // giving 3 + first % 8. GetRandom(-5, 5) has 11 values and gives -5 + second % 11.
    const uint32_t first = GenerateRandom(), second = GenerateRandom();
    SetRandomSeed(1234);
    // The bounds swapped, the range counted from the smaller.
    EXPECT_EQ(Eval("(app.GetRandom(10, 3), app.GetRandom(-5, 5))"),
              "(" + std::to_string(3 + first % 8) + ", " + std::to_string(-5 + static_cast<int>(second % 11)) + ")");
    // Equal bounds give the bound itself.
    EXPECT_EQ(Eval("app.GetRandom(7, 7)"), "7");
    // The whole integer range is a range, not a division by zero.
    EXPECT_EQ(Eval("all(-2**31 <= app.GetRandom(-2**31, 2**31 - 1) <= 2**31 - 1 for i in range(100))"), "True");
    // Repeated draws with swapped bounds stay within 3..10.
    EXPECT_EQ(Eval("all(3 <= app.GetRandom(10, 3) <= 10 for i in range(200))"), "True");
}

TEST_F(AppModuleTest, TextFilesAreReadThroughThePacksAndNamedByHandles) {
    // A missing file still gets a handle, which behaves like an empty file below.
    ASSERT_TRUE(Run("f = app.OpenTextFile('locale/lines.txt')\nmissing = app.OpenTextFile('locale/none.txt')\n"));
    EXPECT_EQ(Eval("(app.GetTextFileLineCount(f), app.GetTextFileLine(f, 0), app.GetTextFileLine(f, 1), "
                   "app.GetTextFileLine(f, 2))"),
              "(3, 'first line', 'second', 'third')");
    // An index at the count gives an empty line; a negative one is refused.
    EXPECT_EQ(Eval("(app.GetTextFileLine(f, 3), app.GetTextFileLine(f, -1))"), "('', None)");
    // The missing file's handle counts 0 lines and gives '' for index 0.
    EXPECT_EQ(Eval("(app.GetTextFileLineCount(missing), app.GetTextFileLine(missing, 0))"), "(0, '')");
    // Closing f and missing removes two handles. CloseTextFile(0) removes none, which the count
    // checks.
    const size_t handles = CScriptHandleTable::Count();
    ASSERT_TRUE(Run("app.CloseTextFile(f)\napp.CloseTextFile(missing)\napp.CloseTextFile(0)\n"));
    EXPECT_EQ(CScriptHandleTable::Count(), handles - 2);
    // Closed handles, handles never given out and handles of other objects name nothing.
    EXPECT_EQ(Eval("(app.GetTextFileLineCount(f), app.GetTextFileLine(f, 0), app.CloseTextFile(f), "
                   "app.GetTextFileLineCount(987654321), app.GetTextFileLineCount('x'))"),
              "(None, None, None, None, None)");
    // IsExistFile answers 1 or 0 for files reached through the registered installation files.
    EXPECT_EQ(Eval("(app.IsExistFile('locale/lines.txt'), app.IsExistFile('locale/none.txt'))"), "(1, 0)");
}

TEST_F(AppModuleTest, LoadLocaleDataReadsTheFolderWrittenHere) {
    const std::string itemProto = itemtest::MakeItemProto({itemtest::MakeRecord(11, "sword")});
    const std::vector<uint8_t> mobProto = tablestool::WriteMobProto({{.vnum = 101, .name = "Wolf"}});
    // Every table LoadLocaleData reads, written here in the smallest form each reader accepts.
    const std::pair<std::string, std::string> files[] = {
        {"item_proto", itemProto},
        {"mob_proto", std::string(mobProto.begin(), mobProto.end())},
        {"SkillDesc.txt", "3\tactive\tSlash\n"},
        {"SkillTable.txt", "3\t\t\t\t\t\t\t\t\t\t\tk*2\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx\n"},
        {"pet_skill.txt", "4\tBite\tbite\tPASSIVE\td\t25\n"},
    };
    // "locale/y" lacks only the pet skills, which end its load.
    for (const auto& [name, bytes] : files) {
        // The same bytes are registered under both folders, so the two loads differ only by
        // pet_skill.txt.
        const std::span data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        m_files.Add("locale/x/" + name, data);
        if (name != "pet_skill.txt") m_files.Add("locale/y/" + name, data);
    }
    // The complete folder loads (1), and pet skill 4 can then be looked up.
    EXPECT_EQ(Eval("app.LoadLocaleData('locale/x')"), "1");
    const CPythonSkillPet::SPetSkillRecord* bite = nullptr;
    EXPECT_TRUE(CPythonSkillPet::Instance().GetSkillData(4, &bite));
    // The folder without pet skills answers 0, and a non-string argument answers None. After that
    // load, skill 4 is no longer found.
    EXPECT_EQ(Eval("(app.LoadLocaleData('locale/y'), app.LoadLocaleData(5))"), "(0, None)");
    EXPECT_FALSE(CPythonSkillPet::Instance().GetSkillData(4, &bite));
}

TEST_F(AppModuleTest, LocaleAddressFilesKeepTheirLengthWithinTheFile) {
    ASSERT_TRUE(m_folder.Write("addr.bin", MakeLocaleAddressFile(9, "127.0.0.1:13000")));
    // 4 + 8 bytes are padded to 16. The 0xFFFFFFFF word is held to the 12 bytes after it:
    // "hostname" and four zero bytes.
    ASSERT_TRUE(m_folder.Write("long.bin", MakeLocaleAddressFile(0xFFFFFFFF, "hostname")));
    // A file shorter than the four-byte length word answers None, as a missing file or a
    // non-string name does.
    ASSERT_TRUE(m_folder.Write("short.bin", "abc"));
    EXPECT_EQ(Eval("app.LoadLocaleAddr('addr.bin')"), "127.0.0.1");
    // The length word names more than the file holds: the file's bytes after it, its padding
    // included.
    EXPECT_EQ(Eval("repr(app.LoadLocaleAddr('long.bin'))"), "'hostname\\x00\\x00\\x00\\x00'");
    EXPECT_EQ(Eval("(app.LoadLocaleAddr('short.bin'), app.LoadLocaleAddr('none.bin'), app.LoadLocaleAddr(5))"),
              "(None, None, None)");
}

TEST_F(AppModuleTest, FilesOnDiskByNameByPatternAndAsImages) {
    ASSERT_TRUE(m_folder.Write("scripts/a.py", ""));
    ASSERT_TRUE(m_folder.Write("scripts/B.PY", ""));
    ASSERT_TRUE(m_folder.Write("scripts/c.txt", ""));
    ASSERT_TRUE(m_folder.Write("scripts/noext", ""));
    ASSERT_TRUE(m_folder.Write("scripts/sub.py/inner", ""));
    // A 3×2 image, every pixel 0xFF102030, which GetImageInfo must read back as (1, 3, 2).
    ASSERT_TRUE(testsupport::WritePng(m_folder / "picture.png", 3, 2, std::vector<uint32_t>(6, 0xFF102030)));
    ASSERT_TRUE(m_folder.Write("notimage.png", "text"));
    // A PNG whose first chunk claims more bytes than the file holds.
    std::string cut = m_folder.Read("picture.png").substr(0, 40);
    // After the 8-byte signature, bytes 8..11 are the first chunk's big-endian length. Setting the
    // low byte to 0x7f claims 127 bytes, but only 40 bytes are kept.
    cut[8 + 3] = '\x7f';
    ASSERT_TRUE(m_folder.Write("cut.png", cut));
    struct Case {
        const char* pattern;
        const char* names;
    };
    // Matching ignores case ("B.PY" matches "*.py") and accepts backslashes and a differently
    // cased folder. "*.*" also matches a name without a dot, folders such as "sub.py" are listed,
    // and "?" matches one character.
    const Case cases[] = {
        {"scripts/*.py", "['a.py', 'B.PY', 'sub.py']"},
        {"Scripts\\\\*.Py", "['a.py', 'B.PY', 'sub.py']"},
        {"scripts/*.*", "['a.py', 'B.PY', 'c.txt', 'noext', 'sub.py']"},
        {"scripts/?.txt", "['c.txt']"},
        {"scripts/none*", "[]"},
        {"missing/*", "[]"},
        {"*.png", "['cut.png', 'notimage.png', 'picture.png']"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("app.GetFileList('") + c.pattern + "')"), c.names) << c.pattern;

    // IsFileExist also accepts a backslash as the separator.
    EXPECT_EQ(Eval("(app.IsFileExist('scripts/a.py'), app.IsFileExist('scripts\\\\c.txt'), app.IsFileExist('x'))"),
              "(1, 1, 0)");
    // A readable image answers (1, width, height). A non-image, a truncated PNG and a missing file
    // all answer (0, 0, 0).
    EXPECT_EQ(Eval("(app.GetImageInfo('picture.png'), app.GetImageInfo('notimage.png'), app.GetImageInfo('cut.png'), "
                   "app.GetImageInfo('x.png'))"),
              "((1, 3, 2), (0, 0, 0), (0, 0, 0), (0, 0, 0))");
}

TEST_F(AppModuleTest, LocaleAndFrontEndValues) {
    ASSERT_TRUE(
        Run("app.ForceSetLocale('test', 'locale/test')\napp.SetKALUMEN(1)\n"
            "app.SetDefaultFontName('Tahoma:12')\napp.SetGuildSymbolPath('20')\n"));
    // ForceSetLocale changes the name and path, but the service name stays 'EUROPE'. IsKALUMEN
    // answers 0 even after SetKALUMEN(1).
    EXPECT_EQ(Eval("(app.GetLocaleServiceName(), app.GetLocaleName(), app.GetLocalePath(), app.IsKALUMEN())"),
              "('EUROPE', 'test', 'locale/test', 0)");
    EXPECT_EQ(Eval("app.GetDefaultCodePage()"), std::to_string(LocaleService_GetCodePage()));
    // The font name gets ".fnt" added, and the guild symbol path becomes "mark/<name>/".
    EXPECT_EQ(GetDefaultFontFileName(), "Tahoma:12.fnt");
    EXPECT_EQ(GetGuildSymbolPath(), "mark/20/");
    // Sets the program-wide symbol path back to "10" for later tests.
    SetGuildSymbolPath("10");
}

TEST_F(AppModuleTest, WindowFramesAndTheirFigures) {
    ASSERT_TRUE(Run("app.Create('Torva2', 800, 600, 1)\n"));
    // The fake window system's messages from Create are delivered before the window is used.
    DispatchMessages();
    ASSERT_TRUE(
        Run("app.SetTitle('Torva2 - sample')\napp.SetFrameSkip(0)\napp.SetFPS(30)\napp.SetMinFog(3000.0)\n"
            "app.SetSightRange(-1)\napp.UpdateGame()\napp.RenderGame()\n"));
    // The figures depend on the machine's speed: their kinds are what is certain.
    EXPECT_EQ(Eval("(app.Process(), [type(f()) for f in (app.GetUpdateFPS, app.GetRenderFPS, app.GetLoad, "
                   "app.GetFaceCount, app.GetUpdateTime)])"),
              "(1, [<type 'int'>, <type 'int'>, <type 'int'>, <type 'int'>, <type 'int'>])");
    EXPECT_EQ(Eval("(type(app.GetRenderTime()[0]), type(app.GetRenderTime()[1]), type(app.GetFaceSpeed()), "
                   "type(app.GetTime()), type(app.GetGlobalTime()), app.GetAvailableTextureMemory() >= 0)"),
              "(<type 'float'>, <type 'int'>, <type 'float'>, <type 'float'>, <type 'int'>, True)");
    EXPECT_EQ(Eval("abs(app.GetGlobalTimeStamp() - __import__('time').time()) < 5"), "True");

    // Timer names must match exactly: 'RENDER' and the lower-case 'render_game' leave performance
    // timing off.
    ASSERT_TRUE(Run("app.EnablePerformanceTime('RENDER', 1)\napp.EnablePerformanceTime('render_game', 1)\n"));
    EXPECT_FALSE(m_application->IsPerformanceTimeEnabled());
    ASSERT_TRUE(Run("app.EnablePerformanceTime('RENDER_GAME', 1)\n"));
    EXPECT_TRUE(m_application->IsPerformanceTimeEnabled());

    ASSERT_TRUE(Run("app.SetConnectData('127.0.0.1', 13000)\n"));
    EXPECT_EQ(Eval("app.GetConnectData()"), "('127.0.0.1', 13000)");
    // The statistics lines of the managers the application owns, by their constants.
    EXPECT_EQ(Eval("app.GetInfo(app.INFO_ITEM)"), "Item: Inst 0, Pool 0");
    EXPECT_EQ(Eval("app.GetInfo(app.INFO_TEXTTAIL)"),
              "TextTail: ChatTail 0, ChrTail (Map 0, List 0), ItemTail (Map 0, List 0), Pool 0");
    EXPECT_EQ(Eval("app.GetInfo(app.INFO_ACTOR).startswith('Actor: ')"), "True");
    EXPECT_EQ(Eval("repr(app.GetInfo(7))"), "''");
    // Exit posts the quit message: Loop takes the queued messages, then returns.
    ASSERT_TRUE(Run("app.Exit()\napp.Loop()\n"));
}

TEST_F(AppModuleTest, CreateLetsItsScriptErrorThrough) {
    // The fake's failed window creation reaches the script as a RuntimeError with the text
    // "CREATE_WINDOW".
    m_fake->FailNextCreate("no display");
    ASSERT_TRUE(Run("try:\n    app.Create('Torva2', 800, 600, 1)\nexcept RuntimeError, e:\n    error = str(e)\n"));
    EXPECT_EQ(Eval("error"), "CREATE_WINDOW");
}

TEST_F(AppModuleTest, CameraAndCentre) {
    ASSERT_TRUE(Create());
    ASSERT_TRUE(Run("app.SetCamera(1500.0, 20.0, 45.0, 100.0)\n"));
    // The first three camera values come back as given: distance, pitch and rotation.
    EXPECT_EQ(Eval("['%.1f' % v for v in app.GetCamera()[:3]]"), "['1500.0', '20.0', '45.0']");
    EXPECT_EQ(Eval("('%.1f' % app.GetCameraPitch(), '%.1f' % app.GetCameraRotation())"), "('20.0', '45.0')");

    // The centre comes back as the scripts gave it, raised by the camera's target height.
    ASSERT_TRUE(Run("app.SetCenterPosition(120.0, -340.0, 5.0)\n"));
    SCameraSetting setting;
    m_application->GetCameraSetting(&setting);
    EXPECT_EQ(setting.centerX, 120.0f);
    EXPECT_EQ(setting.centerY, -340.0f);
    // Only the height is raised, by the camera's target height. x and y are kept as given.
    EXPECT_EQ(setting.centerZ, 5.0f + Camera().GetTargetHeight());
    // A global position is a map position while no map moved the base; without a map the height
    // is 0.
    ASSERT_TRUE(Run("app.SetGlobalCenterPosition(500, 700)\n"));
    m_application->GetCameraSetting(&setting);
    EXPECT_EQ(setting.centerX, 500.0f);
    // The global y is negated: 700 becomes -700. SetCenterPosition above took -340 as it stands.
    EXPECT_EQ(setting.centerY, -700.0f);
    EXPECT_EQ(setting.centerZ, Camera().GetTargetHeight());
    // A non-integer coordinate answers None.
    EXPECT_EQ(Eval("app.SetGlobalCenterPosition(1.5, 2)"), "None");

    ASSERT_TRUE(Run("app.SetCameraSetting(1, 2, 3, 1200, 90, 30)\n"));
    const SCameraSetting& event = m_application->GetEventCameraSetting();
    // The fourth argument, 1200, goes to the last field, and the fifth and sixth to the two before
    // it. The three fields in between stay 0, and the event camera mode is switched on.
    EXPECT_EQ(event, (SCameraSetting{1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 90.0f, 30.0f, 1200.0f}));
    EXPECT_EQ(m_application->GetCameraMode(), CPythonApplication::CAMERA_MODE_EVENT);
    ASSERT_TRUE(
        Run("app.SetDefaultCamera()\napp.EnableSpecialCameraMode()\napp.SetCameraSpeed(200)\n"
            "app.RotateCamera(app.CAMERA_TO_POSITIVE)\napp.MovieResetCamera()\n"));
    // After this sequence the camera is back in default mode.
    EXPECT_EQ(m_application->GetCameraMode(), CPythonApplication::CAMERA_MODE_DEFAULT);

    ASSERT_TRUE(Run("app.SaveCameraSetting('camera.txt')\n"));
    EXPECT_TRUE(m_folder.Exists("camera.txt"));
    // A missing settings file answers 0.
    EXPECT_EQ(Eval("app.LoadCameraSetting('nocamera.txt')"), "0");
}

TEST_F(AppModuleTest, CursorShapesVisibilityAndModes) {
    ASSERT_TRUE(Create());
    ASSERT_TRUE(Run("app.SetHardwareCursor()\napp.SetCursor(app.TARGET)\napp.HideCursor()\n"));
    // TARGET is cursor 2. The cursor is hidden, and the liar cursor is off.
    EXPECT_EQ(Eval("(app.GetCursor(), app.IsShowCursor(), app.IsLiarCursorOn())"), "(2, 0, 0)");
    ASSERT_TRUE(Run("app.ShowCursor()\n"));
    EXPECT_EQ(Eval("app.IsShowCursor()"), "1");
    // The error is set and None answered: it surfaces at the script's next error check.
    ASSERT_TRUE(Run("app.SetCursor(99)\n"));
    // SetCursor(99) sets the error but answers None, so Run still succeeds and the cursor stays 2.
    EXPECT_EQ(TakePendingError(), "Wrong Cursor Name [99]");
    EXPECT_EQ(Eval("app.GetCursor()"), "2");
    ASSERT_TRUE(Run("app.SetSoftwareCursor()\n"));
    EXPECT_EQ(m_application->GetCursorMode(), CPythonApplication::CURSOR_MODE_SOFTWARE);

    // Screen and client sizes are set equal before the mouse position, and GetCursorPosition then
    // answers the position that was set.
    UI::CWindowManager::Instance().SetScreenSize(800, 600);
    UI::CWindowManager::Instance().SetClientSize(800, 600);
    UI::CWindowManager::Instance().SetMousePosition(30, 40);
    EXPECT_EQ(Eval("app.GetCursorPosition()"), "(30, 40)");
    // Key codes out of range answer 0 and raise no error.
    EXPECT_EQ(Eval("(app.IsPressed(app.DIK_A), app.IsPressed(-1), app.IsPressed(1000))"), "(0, 0, 0)");
}

TEST_F(AppModuleTest, BadArgumentsAnswerNoneAndLeaveNoError) {
    // Every call gets a missing or wrongly typed argument. All answer None, and TearDown's
    // PyErr_Occurred check shows that no error was left pending.
    EXPECT_EQ(Eval("(app.SetTextTailLivingTime('x'), app.SetHairColorEnable(), app.SetCamera(1.0), "
                   "app.SetCursor('x'), app.GetRandom(1), app.OpenTextFile(None), app.LoadLocaleAddr(), "
                   "app.ShowWebPage('http://example.org/', (1, 2, 3)), app.MoveWebPage(5), app.OnLogoOpen(), "
                   "app.SetCameraSetting(1, 2, 3), app.EnablePerformanceTime('RENDER_GAME'), app.Sleep('x'), "
                   "app.GetFileList(3), app.IsFileExist(), app.SetTitle(4))"),
              "(None, None, None, None, None, None, None, None, None, None, None, None, None, None, None, None)");
}

// Without the application, methods that need it answer None; the others work.
TEST(AppModuleWithoutApplicationTest, MethodsThatNeedTheApplicationAnswerNone) {
    // Without the fixture there is no application. IsWebPageMode still answers 0, and OnLogoOpen
    // answers 1.
    ScriptHost host{{initapp}};
    ASSERT_TRUE(host.Run("import app\n"));
    EXPECT_EQ(host.Eval("(app.Create('x', 1, 1, 1), app.Loop(), app.GetCursor(), app.GetCamera(), app.GetTime(), "
                        "app.SetMouseHandler(None), app.IsPressed(1), app.ShowWebPage('http://a/', (0, 0, 1, 1)), "
                        "app.IsWebPageMode(), app.GetCursorPosition(), app.OnLogoOpen('logo.mpg'))"),
              "(None, None, None, None, None, None, None, None, 0, None, 1)");
}

}  // namespace
