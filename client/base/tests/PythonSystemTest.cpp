/*
 * Tests CPythonSystem without scripts: the "torva2.cfg" text read and written by the static
 * ReadConfigText and WriteConfigText, saving and loading through that file in the current folder,
 * the binary "interface.cfg" of ten window records, the grouping of display modes, and applying
 * settings to a recording graphics device. Table cases compare the settings read from a text with
 * default settings changed by a lambda. The fixture selects a fake 1920x1080 display with a
 * 1600x900 desktop area, which limits windowed sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "client/base/PythonSystem.h"
#include "engine/graphics/GraphicBase.h"
#include "platform/d3d8/RecordingDevice.h"
#include "platform/window/FakeBackend.h"
#include "platform/window/Window.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/TempFolder.h"

using testsupport::ScopedCurrentFolder;
using testsupport::TempFolder;
using TConfig = CPythonSystem::SConfig;

namespace {

// A settings text and what it changes against the defaults.
struct ConfigCase {
    // Also the test's name, through PrintTo and CaseName, so it must be unique and use only
    // letters, digits and underscores.
    const char* name;
    std::string text;
    // Applied to default settings to form the expected result; null means the text changes
    // nothing.
    std::function<void(TConfig&)> change;
    // The delay expected after reading; it differs from the default only where the text sets
    // PRE_LOADING_DELAY_TIME.
    int preLoadingDelayTime = CPythonSystem::kDefaultPreLoadingDelayTime;
};

// gtest calls PrintTo to show a parameter, so a failing case is named rather than dumped.
void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class ConfigLinesTest : public ::testing::TestWithParam<ConfigCase> {};

// Reading starts from default settings and the default delay, so every field the text does not set
// must keep its default for the comparison to pass.
TEST_P(ConfigLinesTest, ReadsAsExpected) {
    const ConfigCase& c = GetParam();
    TConfig read;
    int delay = CPythonSystem::kDefaultPreLoadingDelayTime;
    CPythonSystem::ReadConfigText(c.text, read, delay);
    TConfig expected;
    if (c.change) c.change(expected);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(delay, c.preLoadingDelayTime);
}

std::string CaseName(const ::testing::TestParamInfo<ConfigCase>& info) { return info.param.name; }

// The cases show numbers parsed like C integer conversion, cut to the field's width: 4294968320 is
// 2^32 + 1024, so the width becomes 1024; -1 becomes 0xFFFFFFFF; "12abc" gives 12 and "abc" gives
// 0. Reading stops at the first empty or blank line. In the last case, "GAMMA " plus 249 blanks
// fills one 255-character piece, so GAMMA gets no value and "WIDTH 800" is read as a line of its
// own.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigLinesTest,
    ::testing::Values(
        ConfigCase{"KeysWithoutCase", "width 1280\nHeight\t\t720\n  BPP   16  \n",
                   [](TConfig& c) { c.width = 1280, c.height = 720, c.bitsPerPixel = 16; }},
        ConfigCase{"UnknownKeysIgnored", "COLOUR 5\nFREQUENCY 75 more words\n", [](TConfig& c) { c.refreshRate = 75; }},
        ConfigCase{"BlankLineStops", "WIDTH 800\n\nHEIGHT 600\n", [](TConfig& c) { c.width = 800; }},
        ConfigCase{"WhiteLineStops", "WIDTH 800\n \t \nHEIGHT 600\n", [](TConfig& c) { c.width = 800; }},
        ConfigCase{"EmptyText", "", nullptr},
        ConfigCase{"FlagsNeedExactlyOne", "WINDOWED 2\nFOG_MODE_ON 1\nSHOW_DAMAGE 5\nVIEW_CHAT 0\n",
                   [](TConfig& c) { c.fogMode = true, c.showDamage = false, c.viewChat = false; }},
        ConfigCase{"CursorAndCullingNeedNotZero", "SOFTWARE_CURSOR 2\nOBJECT_CULLING 0\n",
                   [](TConfig& c) { c.softwareCursor = true, c.objectCulling = false; }},
        ConfigCase{"TilingKeepsTheLowByte", "SOFTWARE_TILING 258\n", [](TConfig& c) { c.softwareTiling = 2; }},
        ConfigCase{"NumbersTruncatedToTheField", "WIDTH 4294968320\nHEIGHT -1\nGAMMA 12abc\nVISIBILITY abc\n",
                   [](TConfig& c) { c.width = 1024, c.height = 0xFFFFFFFFu, c.gamma = 12, c.visibility = 0; }},
        ConfigCase{"VolumeScale", "MUSIC_VOLUME 3\nSHOPNAMES_RANGE 10\n",
                   [](TConfig& c) {
                       // A whole-number volume of 3 reads as 10 to the power -0.4, about 0.398; 5
                       // reads as full and 0 as silence. The fraction cases keep 0.5 and 0.250 as
                       // written.
                       c.musicVolume = static_cast<float>(std::pow(10.0, -0.4));
                       c.shopNamesRange = 10.0f;
                   }},
        ConfigCase{"VolumeFiveIsFull", "MUSIC_VOLUME 5\n", [](TConfig& c) { c.musicVolume = 1.0f; }},
        ConfigCase{"VolumeFraction", "MUSIC_VOLUME 0.5\nSHOPNAMES_RANGE 0.250\n",
                   [](TConfig& c) { c.musicVolume = 0.5f, c.shopNamesRange = 0.25f; }},
        ConfigCase{"VolumeZero", "MUSIC_VOLUME 0\n", [](TConfig& c) { c.musicVolume = 0.0f; }},
        ConfigCase{"SaveIdKeepsNineteenCharacters", "IS_SAVE_ID 1\nSAVE_ID abcdefghijklmnopqrstuvwxyz\n",
                   [](TConfig& c) { c.saveIdFlag = 1, c.saveId = "abcdefghijklmnopqrs"; }},
        ConfigCase{"KeyWithoutValue", "SAVE_ID player\nSAVE_ID\t\t\t\t\t\nWIDTH\nHEIGHT 600\n",
                   [](TConfig& c) { c.height = 600; }},
        ConfigCase{"CarriedSettings", "PRE_LOADING_DELAY_TIME 7\nNO_SOUND_CARD 1\nDECOMPRESSED_TEXTURE 1\n",
                   [](TConfig& c) { c.noSoundCard = true, c.decompressedTexture = true; }, 7},
        // A line is read in pieces of 255 characters: what follows is read as a line of its own.
        ConfigCase{"LongLinesAreCut", "GAMMA " + std::string(249, ' ') + "WIDTH 800\nBPP 16\n",
                   [](TConfig& c) { c.width = 800, c.bitsPerPixel = 16; }}),
    CaseName);

// The exact text for default settings with delay 20: keys in a fixed order, aligned with tabs,
// music volume with three decimals, and a closing empty line, the same kind of line that stops
// reading.
const char kDefaultText[] =
    "WIDTH\t\t\t\t\t\t1024\n"
    "HEIGHT\t\t\t\t\t\t768\n"
    "BPP\t\t\t\t\t\t32\n"
    "FREQUENCY\t\t\t\t\t0\n"
    "SOFTWARE_CURSOR\t\t\t0\n"
    "OBJECT_CULLING\t\t\t\t1\n"
    "VISIBILITY\t\t\t\t\t3\n"
    "MUSIC_VOLUME\t\t\t\t1.000\n"
    "VOICE_VOLUME\t\t\t\t5\n"
    "GAMMA\t\t\t\t\t\t3\n"
    "IS_SAVE_ID\t\t\t\t\t0\n"
    "SAVE_ID\t\t\t\t\t\n"
    "PRE_LOADING_DELAY_TIME\t\t20\n"
    "DECOMPRESSED_TEXTURE\t\t0\n"
    "SHOW_MOBLEVEL\t\t1\n"
    "SHOW_MOBAIFLAG\t\t1\n"
    "USE_DEFAULT_IME\t\t0\n"
    "SOFTWARE_TILING\t\t0\n"
    "SHADOW_LEVEL\t\t\t3\n"
    "SHOW_HIGHLIGHT\t\t1\n"
    "\n";

// Comparing the whole text fixes both the order and the tabs; lines such as WINDOWED or
// FOG_MODE_ON are absent at their defaults.
TEST(ConfigTextTest, DefaultsAreWrittenInOrderWithoutTheOptionalLines) {
    EXPECT_EQ(CPythonSystem::WriteConfigText(TConfig{}, 20), kDefaultText);
}

// Each setting moved off its default adds a line, in a fixed order between DECOMPRESSED_TEXTURE
// and SHOW_MOBLEVEL. Music volume 10^-0.4 is written rounded to three decimals as 0.398.
TEST(ConfigTextTest, SettingsOffTheirDefaultAddTheirLines) {
    TConfig config;
    config.windowed = true;
    config.viewChat = false;
    config.alwaysViewName = false;
    config.showDamage = false;
    config.showSalesText = false;
    config.fogMode = true;
    config.musicVolume = static_cast<float>(std::pow(10.0, -0.4));
    const std::string text = CPythonSystem::WriteConfigText(config, 20);
    EXPECT_NE(text.find("MUSIC_VOLUME\t\t\t\t0.398\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DECOMPRESSED_TEXTURE\t\t0\n"
                        "WINDOWED\t\t\t\t1\n"
                        "VIEW_CHAT\t\t\t\t0\n"
                        "ALWAYS_VIEW_NAME\t\t0\n"
                        "SHOW_DAMAGE\t\t0\n"
                        "SHOW_SALESTEXT\t\t0\n"
                        "FOG_MODE_ON\t\t1\n"
                        "SHOW_MOBLEVEL\t\t1\n"),
              std::string::npos)
        << text;
}

// Runs in an empty current folder with a fake display.
class PythonSystemTest : public ::testing::Test {
protected:
    // One listed mode, 1920x1080, with a desktop work area of 1600x900 that windowed sizes are
    // held to.
    void SetUp() override {
        window::UseFakeBackend().SetDisplay({1920, 1080, 32, 60}, {{1920, 1080, 32, 60}}, RECT{0, 0, 1600, 900});
    }
    void TearDown() override { window::Shutdown(); }

    TempFolder folder;
    ScopedCurrentFolder current{folder.Path()};
};

// With no files, both the stored and the applied settings are the defaults and LoadConfig answers
// false. GetWindowStatus still succeeds and overwrites the caller's ones with zeros.
TEST_F(PythonSystemTest, MissingFilesKeepTheDefaults) {
    CPythonSystem system;
    EXPECT_EQ(system.GetConfig(), TConfig{});
    EXPECT_EQ(system.GetAppliedConfig(), TConfig{});
    EXPECT_FALSE(system.IsInterfaceConfig());
    EXPECT_FALSE(system.LoadConfig());
    CPythonSystem::TWindowStatus status{1, 1, 1, 1, 1};
    ASSERT_TRUE(system.GetWindowStatus(CPythonSystem::WINDOW_CHAT, status));
    EXPECT_EQ(status, (CPythonSystem::TWindowStatus{}));
}

// Every written setting is moved off its default, and the loop runs twice so that an empty and a
// non-empty saved id both go through the file. 1600x900 fits the desktop area, so windowed
// limiting leaves it as it is.
TEST_F(PythonSystemTest, SaveAndLoadKeepEverySettingThatIsWritten) {
    for (const char* saveId : {"", "player01"}) {
        TConfig config;
        config.width = 1600, config.height = 900, config.bitsPerPixel = 16, config.refreshRate = 75;
        config.softwareCursor = true, config.objectCulling = false, config.visibility = 1, config.shadowLevel = 5;
        config.musicVolume = 0.25f, config.voiceVolume = 2, config.gamma = 4;
        config.saveIdFlag = *saveId ? 1 : 0, config.saveId = saveId;
        config.windowed = true, config.decompressedTexture = true, config.useDefaultIme = true;
        config.softwareTiling = CPythonSystem::SOFTWARE_TILING_OFF;
        config.viewChat = false, config.alwaysViewName = false, config.showDamage = false;
        config.showSalesText = false, config.fogMode = true, config.showMobLevel = false;
        config.showMobAiFlag = false, config.showHighlight = false;
        {
            CPythonSystem system;
            system.GetConfig() = config;
            // The inner scope ends this object before the next one reads the file when it is made.
            ASSERT_TRUE(system.SaveConfig());
        }
        CPythonSystem system;
        EXPECT_EQ(system.GetConfig(), config) << "saved id '" << saveId << "'";
        EXPECT_EQ(system.GetAppliedConfig(), config);
    }
}

// With WINDOWED 1, a width over the 1600x900 work area is cut to it (2560 becomes 1600, and 900
// stays), while full screen keeps 2560x1440. The applied settings match the read ones right after
// construction.
TEST_F(PythonSystemTest, WindowedSizeIsLimitedToTheDesktopArea) {
    struct Case {
        const char* text;
        uint32_t width, height;
    } cases[] = {
        {"WINDOWED 1\nWIDTH 2560\nHEIGHT 900\n", 1600, 900},  // equal to the limit stays the limit
        {"WINDOWED 1\nWIDTH 800\nHEIGHT 600\n", 800, 600},
        {"WINDOWED 0\nWIDTH 2560\nHEIGHT 1440\n", 2560, 1440},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(folder.Write("torva2.cfg", c.text));
        CPythonSystem system;
        EXPECT_EQ(system.GetWidth(), c.width) << c.text;
        EXPECT_EQ(system.GetHeight(), c.height) << c.text;
        EXPECT_EQ(system.GetAppliedConfig(), system.GetConfig());
    }
}

// "GAMMA " plus 247 blanks plus "1" is 254 characters; with CR LF as one more it fills exactly one
// piece, so GAMMA reads 1. The empty "\r\n" line stops reading, so HEIGHT 600 is never reached and
// the height stays at its default of 768.
TEST_F(PythonSystemTest, WindowsLineEndsReadAsLines) {
    // 254 characters and CR LF: one piece of a line, as the CR LF counts as one character.
    ASSERT_TRUE(folder.Write("torva2.cfg",
                             "WIDTH 800\r\nGAMMA " + std::string(247, ' ') + "1\r\nBPP 16\r\n\r\nHEIGHT 600\r\n"));
    CPythonSystem system;
    EXPECT_EQ(system.GetWidth(), 800u);
    EXPECT_EQ(system.GetConfig().gamma, 1);
    EXPECT_EQ(system.GetBPP(), 16u);
    EXPECT_EQ(system.GetHeight(), 768u);
}

// Fifty 32-bit values, 1000 times the index minus 7, each stored low byte first: 200 bytes in all,
// with -7 kept through its two's-complement bits.
std::string InterfaceBytes() {
    std::string bytes;
    for (int32_t value = 0; value < 50; ++value) {
        const uint32_t bits = static_cast<uint32_t>(value * 1000 - 7);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(bits >> (8 * i)));
    }
    return bytes;
}

// Fifty values make ten records of five. Record 0 holds -7 up to 3993, and WINDOW_CHAT is record
// 9, starting at 44993. The bytes after the first 200 are ignored, and indexes 10 and -1 are
// refused by both get and set.
TEST_F(PythonSystemTest, InterfaceStatusIsReadAsTenLittleEndianRecords) {
    ASSERT_TRUE(folder.Write("interface.cfg", InterfaceBytes() + "extra"));
    CPythonSystem system;
    EXPECT_TRUE(system.IsInterfaceConfig());
    CPythonSystem::TWindowStatus status{};
    ASSERT_TRUE(system.GetWindowStatus(CPythonSystem::WINDOW_STATUS, status));
    EXPECT_EQ(status, (CPythonSystem::TWindowStatus{-7, 993, 1993, 2993, 3993}));
    ASSERT_TRUE(system.GetWindowStatus(CPythonSystem::WINDOW_CHAT, status));
    EXPECT_EQ(status, (CPythonSystem::TWindowStatus{44993, 45993, 46993, 47993, 48993}));
    EXPECT_FALSE(system.GetWindowStatus(10, status));
    EXPECT_FALSE(system.GetWindowStatus(-1, status));
    EXPECT_FALSE(system.SetWindowStatus(10, status));
}

// One byte short of 200, so nothing is read, no interface setting is reported and every window
// reads as zeros.
TEST_F(PythonSystemTest, AShortInterfaceFileIsNotRead) {
    ASSERT_TRUE(folder.Write("interface.cfg", InterfaceBytes().substr(0, 199)));
    CPythonSystem system;
    EXPECT_FALSE(system.IsInterfaceConfig());
    CPythonSystem::TWindowStatus status{1, 1, 1, 1, 1};
    ASSERT_TRUE(system.GetWindowStatus(CPythonSystem::WINDOW_STATUS, status));
    EXPECT_EQ(status, (CPythonSystem::TWindowStatus{}));
}

// Without a script handler nothing is written, even after a window status was set.
TEST_F(PythonSystemTest, InterfaceStatusIsNotWrittenWithoutAHandler) {
    CPythonSystem system;
    system.SetWindowStatus(0, {1, 2, 3, 4, 5});
    system.SaveInterfaceStatus();
    EXPECT_FALSE(folder.Exists("interface.cfg"));
}

// 640x480 and 800x599 are dropped while 800x600 stays, so 599 is below the height limit. The
// 24-bit mode is dropped, the repeated 60 Hz rate is listed once, and 16 bits makes a separate
// resolution. Groups keep the order first seen: 1024x768x32, 1024x768x16, 800x600x32. The index
// search matches width, height and bits; for an unlisted resolution or rate, or a bad resolution
// index, it gives 0.
TEST_F(PythonSystemTest, DisplayModesAreFilteredAndGroupedByResolution) {
    CPythonSystem system;
    std::vector<window::DisplayMode> modes = {
        {640, 480, 32, 60},  {800, 599, 32, 60},  {1024, 768, 24, 60},  // too small, too small, 24 bits
        {1024, 768, 32, 60}, {1024, 768, 32, 75}, {1024, 768, 32, 60},  // a rate once
        {1024, 768, 16, 60}, {800, 600, 32, 0},
    };
    system.EnumerateDisplayModes(modes);
    ASSERT_EQ(system.GetResolutionCount(), 3u);
    EXPECT_EQ(system.GetResolution(0)->refreshRates, (std::vector<uint32_t>{60, 75}));
    EXPECT_EQ(system.GetResolution(1)->bitsPerPixel, 16u);
    EXPECT_EQ(system.GetResolution(2)->width, 800u);
    EXPECT_EQ(system.GetResolution(3), nullptr);
    EXPECT_EQ(system.GetResolution(-1), nullptr);

    system.GetConfig().refreshRate = 75;
    EXPECT_EQ(system.FindResolutionIndex(), 0);
    EXPECT_EQ(system.FindFrequencyIndex(0), 1);
    system.GetConfig().bitsPerPixel = 16;
    EXPECT_EQ(system.FindResolutionIndex(), 1);
    EXPECT_EQ(system.FindFrequencyIndex(1), 0);  // 75 Hz is not listed there
    system.GetConfig().width = 1280;
    EXPECT_EQ(system.FindResolutionIndex(), 0);  // not listed
    EXPECT_EQ(system.FindFrequencyIndex(7), 0);
}

// 25 rates for one resolution are capped at kMaxFrequencies. 1024x768 takes index 0, so index 99
// holds the 99th added width, 2000 + 98. Called without a list, the method takes the window
// layer's modes, and every width there is at least 800.
TEST_F(PythonSystemTest, DisplayModeListsAreCapped) {
    CPythonSystem system;
    std::vector<window::DisplayMode> modes;
    for (int rate = 1; rate <= 25; ++rate) modes.push_back({1024, 768, 32, rate});
    for (int width = 0; width < 120; ++width) modes.push_back({2000 + width, 1000, 32, 60});
    system.EnumerateDisplayModes(modes);
    ASSERT_EQ(system.GetResolutionCount(), CPythonSystem::kMaxResolutions);
    EXPECT_EQ(system.GetResolution(0)->refreshRates.size(), CPythonSystem::kMaxFrequencies);
    EXPECT_EQ(system.GetResolution(99)->width, 2098u);

    // The window layer's list: the fake display's mode and the standard ones.
    system.EnumerateDisplayModes();
    EXPECT_GE(system.GetResolutionCount(), 2u);
    for (size_t i = 0; i < system.GetResolutionCount(); ++i)
        EXPECT_GE(system.GetResolution(static_cast<int>(i))->width, 800u);
}

// Levels above 5 are stored as 5. Tiling counts as automatic until software tiling is set either
// way. Gamma indexes 0 to 4 have their own factors, and 5 or -1 give 1.0.
TEST_F(PythonSystemTest, ShadowLevelTilingAndGamma) {
    CPythonSystem system;
    system.SetShadowLevel(9);
    EXPECT_EQ(system.GetShadowLevel(), 5);
    system.SetShadowLevel(2);
    EXPECT_EQ(system.GetShadowLevel(), 2);
    EXPECT_TRUE(system.IsAutoTiling());
    system.SetSoftwareTiling(true);
    EXPECT_TRUE(system.IsSoftwareTiling());
    system.SetSoftwareTiling(false);
    EXPECT_FALSE(system.IsSoftwareTiling());
    EXPECT_FALSE(system.IsAutoTiling());

    const float factors[] = {0.4f, 0.7f, 1.0f, 1.2f, 1.4f, 1.0f};
    for (int gamma = 0; gamma < 6; ++gamma) EXPECT_EQ(CPythonSystem::GetGammaFactor(gamma), factors[gamma]) << gamma;
    EXPECT_EQ(CPythonSystem::GetGammaFactor(-1), 1.0f);
}

// A recording device is installed as the global device, with the full-screen gamma capability
// added. Construction already applied gamma 3, so applying unchanged settings sets no ramp. Gamma
// 0 has factor 0.4, which gives red[255] = 255 x 0.4 x 255 = 26010. A second apply with nothing
// changed sets no further ramp.
TEST_F(PythonSystemTest, ApplyConfigSetsAChangedGammaAndRecordsTheAppliedSettings) {
    RecordingDevice* device = RecordingDevice::Create();
    const D3DCAPS8 caps = CGraphicBase::DeviceCaps;
    CGraphicBase::Device = device;
    CGraphicBase::DeviceCaps.Caps2 |= D3DCAPS2_FULLSCREENGAMMA;

    CPythonSystem system;
    system.ApplyConfig();  // gamma 3 was applied at start
    EXPECT_EQ(device->Count(D3DCall::SetGammaRamp), 0u);
    system.GetConfig().gamma = 0;
    EXPECT_NE(system.GetAppliedConfig(), system.GetConfig());
    system.ApplyConfig();
    EXPECT_EQ(system.GetAppliedConfig(), system.GetConfig());
    ASSERT_EQ(device->Count(D3DCall::SetGammaRamp), 1u);
    EXPECT_EQ(device->GammaRamp().red[255], 26010);  // 255 x 0.4 x 255
    system.ApplyConfig();
    EXPECT_EQ(device->Count(D3DCall::SetGammaRamp), 1u);

    // The global device and caps are put back before the recording device is released, so later
    // tests do not see it.
    CGraphicBase::Device = nullptr;
    CGraphicBase::DeviceCaps = caps;
    device->Release();
}

// A folder that stands at the settings file's name makes the write fail. Capture starts after
// construction, so only the message from SaveConfig is checked.
TEST_F(PythonSystemTest, AnUnwritableSettingsFileIsReported) {
    ASSERT_TRUE(folder.Write("torva2.cfg/blocked", "a folder stands where the file goes"));
    CPythonSystem system;
    testsupport::ErrorStreamCapture errors;
    EXPECT_FALSE(system.SaveConfig());
    EXPECT_NE(errors.Text().find("CPythonSystem::SaveConfig: cannot write torva2.cfg"), std::string::npos);
}

}  // namespace
