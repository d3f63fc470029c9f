/*
 * Exercises CGraphicDevice creation, the mode detector, shared buffers, the dynamic vertex ring,
 * resizing, web page mode and teardown against the fixture's recording Direct3D 8 object. Each
 * test first edits that object's adapters, modes, caps and unavailable formats, or scripts a named
 * call to fail once, several times or always. It then calls Create and reads back CGraphicBase's
 * static state or the recorded device calls through Last, Count and Arg. Because that state is
 * global, loops that create repeatedly rebuild the Direct3D object first and call Destroy at the
 * end of every pass.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/GraphicDeviceDetector.h"
#include "engine/graphics/GraphicIndexBuffer.h"
#include "engine/graphics/GraphicVertexBuffer.h"
#include "engine/graphics/StateManager.h"
#include "platform/os/MessageBox.h"
#include "platform/os/Process.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using graphicstest::GraphicDeviceFixture;
using Adapter = RecordingDirect3D::Adapter;

// The fixture under this suite's own name; it adds no members.
class GraphicDeviceTest : public GraphicDeviceFixture {};

// Writes a driver file name and version into an adapter's identifier. snprintf with %s truncates
// to the fixed buffer and always ends it with a terminator. high is cast because the version's
// upper half is a signed LONG.
void SetDriver(Adapter& adapter, const char* driver, DWORD high = 0, DWORD low = 0) {
    std::snprintf(adapter.identifier.Driver, sizeof adapter.identifier.Driver, "%s", driver);
    adapter.identifier.DriverVersion.HighPart = static_cast<LONG>(high);
    adapter.identifier.DriverVersion.LowPart = low;
}

// Applies one caps edit to every device type the adapter lists, so no type can still offer the
// removed capability.
void ForEachDeviceType(Adapter& adapter, const std::function<void(D3DCAPS8&)>& change) {
    for (auto& deviceType : adapter.deviceTypes) change(deviceType.caps);
}

TEST_F(GraphicDeviceTest, CreationScenariosGiveTheirResultCodes) {
    struct Scenario {
        const char* name;
        std::function<void(GraphicDeviceTest&)> setUp;
        // The whole value Create is expected to return, compared exactly.
        uint32_t result;
        DWORD behavior;  // checked when a device was made
        D3DFORMAT depth;
    } scenarios[] = {
        {"hardware T&L", [](GraphicDeviceTest&) {}, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D16},
        {"no Direct3D", [](GraphicDeviceTest&) { SetDirect3DFactory(nullptr); }, 2, 0, D3DFMT_UNKNOWN},
        {"no adapter", [](GraphicDeviceTest& t) { t.Direct3D().Adapters().clear(); }, 64, 0, D3DFMT_UNKNOWN},
        {"desktop mode unreadable",
         [](GraphicDeviceTest& t) { t.Direct3D().Script().SetResult(D3DCall::GetAdapterDisplayMode, E_FAIL); }, 64, 0,
         D3DFMT_UNKNOWN},
        {"no 800x600 mode",
         [](GraphicDeviceTest& t) {
             auto& modes = t.Direct3D().Adapters()[0].modes;
             // Removing every 800-wide mode leaves no match for the default 800x600 request,
             // giving 128.
             std::erase_if(modes, [](const D3DDISPLAYMODE& m) { return m.Width == 800; });
         },
         128, 0, D3DFMT_UNKNOWN},
        {"800x600 only at 16 bits",
         [](GraphicDeviceTest& t) {
             auto& modes = t.Direct3D().Adapters()[0].modes;
             // Keeping only the R5G6B5 800x600 mode gives the same 128 as removing them all, so a
             // 16-bit mode does not meet the default request.
             std::erase_if(modes, [](const D3DDISPLAYMODE& m) { return m.Width == 800 && m.Format != D3DFMT_R5G6B5; });
         },
         128, 0, D3DFMT_UNKNOWN},
        {"no windowed device type",
         [](GraphicDeviceTest& t) {
             // With no device type able to render in a window, the default windowed request finds
             // nothing, again 128.
             ForEachDeviceType(t.Direct3D().Adapters()[0], [](D3DCAPS8& c) { c.Caps2 &= ~D3DCAPS2_CANRENDERWINDOWED; });
         },
         128, 0, D3DFMT_UNKNOWN},
        {"no T&L",
         [](GraphicDeviceTest& t) {
             // Without hardware transform and lighting a device is still made, with software
             // vertex processing and 257 instead of 1.
             ForEachDeviceType(t.Direct3D().Adapters()[0],
                               [](D3DCAPS8& c) { c.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT; });
         },
         257, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_D16},
        {"T&L without texture generation",
         [](GraphicDeviceTest& t) {
             // Hardware T&L that lacks texture-coordinate generation is expected to fall back to
             // mixed vertex processing.
             ForEachDeviceType(t.Direct3D().Adapters()[0],
                               [](D3DCAPS8& c) { c.VertexProcessingCaps &= ~D3DVTXPCAPS_TEXGEN; });
         },
         1, D3DCREATE_MIXED_VERTEXPROCESSING, D3DFMT_D16},
        {"pure device offered",
         [](GraphicDeviceTest& t) {
             // Offering a pure device leaves the behavior flags alone; hardware vertex processing
             // is still what is asked for.
             ForEachDeviceType(t.Direct3D().Adapters()[0], [](D3DCAPS8& c) { c.DevCaps |= D3DDEVCAPS_PUREDEVICE; });
         },
         1, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D16},
        {"no D16 depth",
         [](GraphicDeviceTest& t) { t.Direct3D().Adapters()[0].unavailableFormats.push_back(D3DFMT_D16); }, 1,
         D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D24X8},
        {"only D32 depth",
         [](GraphicDeviceTest& t) {
             // Depth formats are tried in turn: D16 first, then D24X8 when D16 is missing. With
             // all four earlier ones unavailable, D32 is chosen.
             t.Direct3D().Adapters()[0].unavailableFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4};
         },
         1, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D32},
        {"no depth format: no usable device type, so no adapter",
         [](GraphicDeviceTest& t) {
             // With no depth format, every device type is dropped. An adapter left with no device
             // type counts as no adapter, so the result is 64.
             t.Direct3D().Adapters()[0].unavailableFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4,
                                                              D3DFMT_D32};
         },
         64, 0, D3DFMT_UNKNOWN},
        {"device refused once",
         [](GraphicDeviceTest& t) { t.Direct3D().Script().FailNext(D3DCall::CreateDevice, D3DERR_NOTAVAILABLE); }, 32,
         D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D16},
        {"software-only device refused once",
         [](GraphicDeviceTest& t) {
             ForEachDeviceType(t.Direct3D().Adapters()[0],
                               [](D3DCAPS8& c) { c.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT; });
             // A single refusal is survived, whether hardware or software processing was asked
             // for. The device still carries the scenario's behavior flags and the result becomes
             // 32; two refusals give 16 and no device.
             t.Direct3D().Script().FailNext(D3DCall::CreateDevice, D3DERR_OUTOFVIDEOMEMORY);
         },
         32, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_D16},
        {"device refused twice",
         [](GraphicDeviceTest& t) { t.Direct3D().Script().FailNext(D3DCall::CreateDevice, D3DERR_INVALIDCALL, 2); }, 16,
         0, D3DFMT_UNKNOWN},
        {"device gives no capabilities",
         [](GraphicDeviceTest& t) {
             // The device is made but its capabilities can't be read; the result is 8 while the
             // behavior flags are still compared.
             t.OnDevice([](RecordingDevice& d) { d.Script().SetResult(D3DCall::GetDeviceCaps, E_FAIL); });
         },
         8, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D16},
        {"index buffers cannot be made",
         [](GraphicDeviceTest& t) {
             // Buffer failures after the device exists give 0, yet the flags set during creation
             // are still compared.
             t.OnDevice([](RecordingDevice& d) { d.Script().SetResult(D3DCall::CreateIndexBuffer, E_OUTOFMEMORY); });
         },
         0, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D16},
        {"dynamic vertex buffers cannot be made",
         [](GraphicDeviceTest& t) {
             t.OnDevice([](RecordingDevice& d) { d.Script().SetResult(D3DCall::CreateVertexBuffer, E_OUTOFMEMORY); });
         },
         0, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D16},
        {"3dfx driver in a window on a 32-bit desktop",
         [](GraphicDeviceTest& t) { SetDriver(t.Direct3D().Adapters()[0], "3DFXvgl.dll"); }, 1024, 0, D3DFMT_UNKNOWN},
    };

    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A fresh recording object per scenario, so edits from the previous setUp don't carry
        // over.
        m_direct3D.Reset(RecordingDirect3D::Create());
        // Clears any device hook an earlier scenario installed.
        OnDevice(nullptr);
        // The factory is installed before setUp runs, so a scenario such as no Direct3D can
        // replace it. HookedDirect3D passes m_onDevice along, so hooks set in setUp reach the
        // device Create makes.
        SetDirect3DFactory(
            [this]() -> IDirect3D8* { return new graphicstest::HookedDirect3D(m_direct3D.Get(), m_onDevice); });
        scenario.setUp(*this);

        EXPECT_EQ(Create(), scenario.result);
        // behavior 0 marks scenarios where no device is expected, so flags and depth format aren't
        // compared.
        if (scenario.behavior != 0) {
            EXPECT_EQ(CGraphicBase::BehaviorFlags, scenario.behavior);
            EXPECT_EQ(CGraphicBase::PresentSettings.AutoDepthStencilFormat, scenario.depth);
        }
        // Destroy after each pass resets CGraphicBase's statics before the next scenario creates
        // again.
        m_graphicDevice.Destroy();
    }
}

TEST_F(GraphicDeviceTest, ARefusedFullScreenDeviceIsTriedAgainAtTheDefaultRefreshRate) {
    // The first CreateDevice is refused; Create then retries the full-screen request with refresh
    // rate 0 and reports CREATE_REFRESHRATE.
    Direct3D().Script().FailNext(D3DCall::CreateDevice, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(Create(1024, 768, false, 75), CGraphicDevice::CREATE_REFRESHRATE);
    EXPECT_EQ(CGraphicBase::PresentSettings.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(Device().PresentParameters().BackBufferWidth, 1024u) << "the requested size, not 800x600";
}

TEST_F(GraphicDeviceTest, PresentationFollowsTheRequestAndTheFoundMode) {
    ASSERT_EQ(Create(1024, 768, true, 75), CGraphicDevice::CREATE_OK);
    const D3DPRESENT_PARAMETERS& p = CGraphicBase::PresentSettings;
    EXPECT_EQ(p.BackBufferWidth, 1024u);
    EXPECT_EQ(p.BackBufferHeight, 768u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8) << "the desktop's format in a window";
    // Two back buffers with discard swapping; web page mode replaces these and later restores
    // them.
    EXPECT_EQ(p.BackBufferCount, 2u);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_TRUE(p.EnableAutoDepthStencil);
    EXPECT_EQ(p.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u) << "no refresh rate in a window";
    EXPECT_EQ(CGraphicBase::ScreenWidth, 1024);
    EXPECT_TRUE(CGraphicBase::IsDXTSupported);
    EXPECT_FALSE(CGraphicBase::IsLowTextureMemory);
    EXPECT_EQ(CGraphicDevice::GetMaxTextureWidth(), 4096u);
    EXPECT_TRUE(CGraphicBase::HasHardwareVertexShader());
    EXPECT_NE(m_graphicDevice.GetStateManager(), nullptr);
    // The state manager the device made is also the registered single instance.
    EXPECT_EQ(CStateManager::InstancePtr(), m_graphicDevice.GetStateManager());

    // Create clears target and depth; the recorded Clear holds the flags in Arg(1) and the colour
    // in Arg(2), opaque black 0xFF000000.
    const RecordedCall* clear = Device().Last(D3DCall::Clear);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->Arg(1), DWORD{D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER});
    EXPECT_EQ(clear->Arg(2), 0xFF000000u);
}

TEST_F(GraphicDeviceTest, DriverFlagsFollowTheDriverNameAndTheTextureMemory) {
    struct Case {
        const char* driver;
        bool windowed;
        // Texture memory under 64 MiB, (64 << 20) - 1 = 67108863 bytes, marks low memory by
        // itself. The sis630 and 3dfx driver names add half-size textures, which also disable
        // shadow textures, and sis630 also turns line drawing off.
        UINT textureMemory;
        bool dxt;
        bool lowMemory, lineDrawingOff, halfSize;
    } cases[] = {
        {"recording", true, 256u << 20, true, false, false, false},
        {"recording", true, (64u << 20) - 1, true, true, false, false},
        {"sis630.dll", true, 256u << 20, true, true, true, true},
        {"3dfx.dll", false, 256u << 20, true, true, false, true},
        {"recording", true, 256u << 20, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        m_direct3D.Reset(RecordingDirect3D::Create());
        SetDriver(Direct3D().Adapters()[0], c.driver);
        // Making DXT3 unavailable is what turns SupportsCompressedTextures off.
        if (!c.dxt) Direct3D().Adapters()[0].unavailableFormats.push_back(D3DFMT_DXT3);
        // Copied into a local so the lambda holds the value rather than a reference into the table
        // row.
        const UINT memory = c.textureMemory;
        OnDevice([memory](RecordingDevice& d) { d.SetAvailableTextureMem(memory); });
        // Only bit 0 of the result is required here.
        ASSERT_EQ(Create(800, 600, c.windowed) & 1u, 1u);
        EXPECT_EQ(CGraphicDevice::SupportsCompressedTextures(), c.dxt);
        EXPECT_EQ(CGraphicDevice::IsLowTextureMemory(), c.lowMemory);
        EXPECT_EQ(CGraphicBase::IsLineDrawingDisabled, c.lineDrawingOff);
        EXPECT_EQ(CGraphicBase::IsHalfSizeTexture, c.halfSize);
        EXPECT_EQ(CGraphicBase::IsShadowTextureDisabled, c.halfSize);
        m_graphicDevice.Destroy();
    }
}

TEST_F(GraphicDeviceTest, ABlockedDriverGetsItsWarningAndStillADevice) {
    // Name and both version halves match the second line of the grpblk.txt written into the
    // fixture's folder.
    SetDriver(Direct3D().Adapters()[0], "nv4_disp.dll", 0x60014, 0xA2B3);
    ASSERT_TRUE(m_folder.Write("grpblk.txt", "other.dll 60014 a2b3\nnv4_disp.dll 60014 a2b3\n"));
    std::vector<std::string> shown;
    // Collects each message box as caption and text and returns true instead of showing it.
    os::SetMessageBoxHook([&](const char* text, const char* caption, void*) {
        shown.push_back(std::string(caption) + ": " + text);
        return true;
    });
    // The text shown for CREATE_BAD_DRIVER; the Warning caption comes from the device.
    m_graphicDevice.RegisterWarningString(CGraphicDevice::CREATE_BAD_DRIVER, "old driver");

    // A blocked driver still yields a device, with the bad-driver bit added to CREATE_OK.
    EXPECT_EQ(Create(), CGraphicDevice::CREATE_OK | CGraphicDevice::CREATE_BAD_DRIVER);
    EXPECT_EQ(shown, std::vector<std::string>{"Warning: old driver"});
    // The hook holds shown by reference, so it must be removed before shown goes out of scope.
    os::SetMessageBoxHook(nullptr);
}

TEST_F(GraphicDeviceTest, BlockListLinesMatchNameAndBothVersionHalves) {
    D3DADAPTER_IDENTIFIER8 identifier{};
    std::snprintf(identifier.Driver, sizeof identifier.Driver, "ati2dvag.dll");
    // Version halves are matched as hexadecimal, so 0x6000E is written 6000e. 0x or 0X prefixes,
    // tabs, CR and blank lines are accepted, while the name must match case for case.
    identifier.DriverVersion.HighPart = 0x6000E;
    identifier.DriverVersion.LowPart = 0xA1B2C3D4;
    const std::string longName(300, 'a');

    struct Case {
        const char* name;
        std::string list;
        bool blocked;
    } cases[] = {
        {"match", "ati2dvag.dll 6000e a1b2c3d4\n", true},
        {"match with prefixes and blanks", "  ati2dvag.dll\t0x6000E   0XA1B2C3D4\r\n", true},
        {"later line", "x.dll 1 2\n\nati2dvag.dll 6000e a1b2c3d4", true},
        {"other low half", "ati2dvag.dll 6000e a1b2c3d5\n", false},
        {"other high half", "ati2dvag.dll 6000f a1b2c3d4\n", false},
        {"name differs in case", "ATI2DVAG.DLL 6000e a1b2c3d4\n", false},
        {"missing number", "ati2dvag.dll 6000e\n", false},
        {"not a number", "ati2dvag.dll 6000e zz\n", false},
        {"empty", "", false},
        // A longer line is read in pieces of 255; no piece may match by accident.
        {"overlong line", longName + " ati2dvag.dll 6000e a1b2c3d4\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CGraphicDevice::IsDriverBlockedByList(c.list, identifier), c.blocked);
    }
    EXPECT_FALSE(CGraphicDevice::IsDriverBlocked(identifier)) << "no grpblk.txt in the folder";

    // The list is read from the current folder.
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("grpblk.txt", "x.dll 1 2\nati2dvag.dll 6000e a1b2c3d4\n"));
    // IsDriverBlocked takes grpblk.txt from the current folder, so the test moves into the temp
    // folder and back again.
    const std::string previous = os::GetCurrentFolder();
    ASSERT_TRUE(os::SetCurrentFolder(folder.Path()));
    EXPECT_TRUE(CGraphicDevice::IsDriverBlocked(identifier));
    ASSERT_TRUE(os::SetCurrentFolder(previous));
}

TEST_F(GraphicDeviceTest, TheDetectorListsModesOncePastTheMinimumAndSorted) {
    Adapter& adapter = Direct3D().Adapters()[0];
    // Modes below 640x480 (320x240 and 640x400) are dropped, and the two 800x600 X8R8G8B8 entries
    // at 60 and 75 Hz become one. The rest are grouped by format, R5G6B5 (23) before X8R8G8B8
    // (22), each in order of width.
    adapter.modes = {
        {1024, 768, 60, D3DFMT_R5G6B5},   {800, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 75, D3DFMT_X8R8G8B8},
        {640, 400, 60, D3DFMT_X8R8G8B8},  {320, 240, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5},
        {1024, 768, 60, D3DFMT_X8R8G8B8},
    };
    CGraphicDeviceDetector& detector = GetGraphicDeviceDetector();
    ASSERT_TRUE(detector.Build(&Direct3D(), CGraphicDevice::ConfirmDevice));
    const SAdapterInfo* info = detector.GetAdapter(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(detector.GetAdapter(1), nullptr);

    std::vector<std::string> modes;
    for (uint32_t i = 0; i < info->modeList.modeCount; ++i) {
        const D3DDISPLAYMODE& m = info->modeList.modes[i];
        modes.push_back(std::to_string(m.Width) + "x" + std::to_string(m.Height) + ":" + std::to_string(m.Format));
    }
    EXPECT_EQ(modes, (std::vector<std::string>{"640x480:23", "1024x768:23", "800x600:22", "1024x768:22"}));
    // The format list puts the desktop's X8R8G8B8 ahead of R5G6B5, though the mode list puts the
    // 16-bit modes first.
    ASSERT_EQ(info->modeList.formatCount, 2u);
    EXPECT_EQ(info->modeList.formats[0], D3DFMT_X8R8G8B8) << "the desktop format first";

    ASSERT_EQ(info->deviceTypeCount, 2u);
    EXPECT_STREQ(info->deviceTypes[0].name, "HAL");
    EXPECT_STREQ(info->deviceTypes[1].name, "REF");
    EXPECT_TRUE(info->deviceTypes[0].windowedCapable);
    // Each device type keeps its own mode list in the same order, so index 2 is 800x600 X8R8G8B8
    // with hardware vertex processing and D16 depth.
    const SDeviceModeInfo* mode = info->deviceTypes[0].modes;
    ASSERT_EQ(info->deviceTypes[0].modeCount, 4u);
    EXPECT_EQ(mode[2].width, 800u);
    EXPECT_EQ(mode[2].behavior, DWORD{D3DCREATE_HARDWARE_VERTEXPROCESSING});
    EXPECT_EQ(mode[2].depthStencilFormat, D3DFMT_D16);

    // The outputs start at 9 so a write by Find shows; 1024x768 at 16 bits sits at index 1 of the
    // list.
    uint32_t modeIndex = 9, deviceTypeIndex = 9, adapterIndex = 9;
    ASSERT_TRUE(detector.Find(1024, 768, 16, true, &modeIndex, &deviceTypeIndex, &adapterIndex));
    EXPECT_EQ(modeIndex, 1u);
    // 640x400 was dropped, so it can't be found.
    EXPECT_FALSE(detector.Find(640, 400, 32, false, &modeIndex, &deviceTypeIndex, &adapterIndex));
}

TEST_F(GraphicDeviceTest, AnUnreadableAdapterIsLeftOutAndTheNextKeepsItsOwnOrdinal) {
    // A second adapter is added, and the first GetAdapterDisplayMode fails once, so the first
    // adapter is left out.
    Direct3D().Adapters().push_back(RecordingDirect3D::DefaultAdapter());
    SetDriver(Direct3D().Adapters()[1], "second");
    Direct3D().Script().FailNext(D3DCall::GetAdapterDisplayMode, E_FAIL);

    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    const SAdapterInfo* info = GetGraphicDeviceDetector().GetAdapter(CGraphicBase::AdapterIndex);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->identifier.Driver, "second");
    // Detector index 0 now holds the adapter whose Direct3D ordinal is 1, and CreateDevice
    // receives that ordinal rather than the index.
    EXPECT_EQ(info->ordinal, 1u);
    EXPECT_EQ(Direct3D().Last(D3DCall::CreateDevice)->Arg(0), 1u) << "the device is made on ordinal 1";
}

TEST_F(GraphicDeviceTest, CreateMakesTheSharedBuffersAndDeclarations) {
    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);

    // In DefaultIndexBuffers order: a line, a triangle's three edges, a quad's four edges, a box's
    // twelve edges, one triangle, a quad as two triangles and a box as twelve triangles.
    const std::vector<std::vector<WORD>> expected = {
        {0, 1},
        {0, 1, 0, 2, 1, 2},
        {0, 1, 0, 2, 1, 3, 2, 3},
        {0, 1, 0, 2, 1, 3, 2, 3, 0, 4, 1, 5, 2, 6, 3, 7, 4, 5, 4, 6, 5, 7, 6, 7},
        {0, 1, 2},
        {0, 2, 1, 2, 3, 1},
        {0, 1, 2, 1, 3, 2, 2, 0, 6, 0, 4, 6, 0, 1, 4, 1, 5, 4, 1, 3, 5, 3, 7, 5, 3, 2, 7, 2, 6, 7, 4, 5, 6, 5, 7, 6},
    };
    for (uint32_t i = 0; i < CGraphicBase::DEFAULT_IB_NUM; ++i) {
        IDirect3DIndexBuffer8* buffer = CGraphicBase::DefaultIndexBuffers[i];
        ASSERT_NE(buffer, nullptr);
        D3DINDEXBUFFER_DESC desc{};
        buffer->GetDesc(&desc);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        // Sizes are bytes, two per 16-bit index.
        ASSERT_EQ(desc.Size, expected[i].size() * 2);
        BYTE* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(std::vector<WORD>(reinterpret_cast<WORD*>(data), reinterpret_cast<WORD*>(data) + expected[i].size()),
                  expected[i]);
        buffer->Unlock();
    }

    for (IDirect3DVertexBuffer8* buffer : CGraphicBase::PDTVertexBuffers) {
        ASSERT_NE(buffer, nullptr);
        D3DVERTEXBUFFER_DESC desc{};
        buffer->GetDesc(&desc);
        // FVF 0x142 is position, diffuse and one texture pair, 12 + 4 + 8 = 24 bytes, so 384 bytes
        // hold 16 vertices.
        EXPECT_EQ(desc.Size, 384u);
        EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
        EXPECT_EQ(desc.Usage, DWORD{D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY});
        EXPECT_EQ(desc.FVF, 0x142u);
    }

    const std::vector<DWORD>* pt = Device().Declaration(CGraphicBase::PTStreamShader);
    ASSERT_NE(pt, nullptr);
    // Position comes from stream 0 and the texture coordinate from stream 1.
    EXPECT_EQ(*pt, (std::vector<DWORD>{D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_STREAM(1),
                                       D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2), D3DVSD_END()}));
    const std::vector<DWORD>* pnt2 = Device().Declaration(CGraphicBase::PNT2StreamShader);
    ASSERT_NE(pnt2, nullptr);
    EXPECT_EQ(pnt2->size(), 6u);
    EXPECT_NE(Device().Declaration(CGraphicBase::PNTStreamShader), nullptr);
    EXPECT_NE(CGraphicBase::SphereMesh, nullptr);
    EXPECT_NE(CGraphicBase::CylinderMesh, nullptr);
    EXPECT_TRUE(D3DXMatrixIsIdentity(CGraphicBase::MatrixStack->GetTop()));
}

TEST_F(GraphicDeviceTest, DestroyReleasesEverythingItMade) {
    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    // The test takes its own reference so the recording device outlives Destroy and its live
    // resource count can still be read.
    D3DPtr<RecordingDevice> device(&Device());
    device->AddRef();
    m_graphicDevice.Destroy();
    EXPECT_EQ(CGraphicBase::Device, nullptr);
    EXPECT_EQ(CGraphicBase::Direct3D, nullptr);
    EXPECT_EQ(CStateManager::InstancePtr(), nullptr);
    EXPECT_EQ(device->LiveResourceCount(), 0u);
    EXPECT_EQ(device->AddRef(), 2u) << "only the test holds the device";
    device->Release();
    EXPECT_EQ(CGraphicBase::PDTVertexBuffers[0], nullptr);
    EXPECT_EQ(CGraphicBase::PTStreamShader, 0u);
}

TEST_F(GraphicDeviceTest, TheDynamicStreamRingSkipsEmptyDrawsAndRefusesSixteenVertices) {
    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    SPDTVertex vertices[16] = {};
    Device().ClearCalls();

    // The ring index is set directly. A draw of 0 vertices leaves it alone, while 16 moves it to 6
    // without locking anything.
    CGraphicBase::PDTVertexBufferIndex = 5;
    EXPECT_FALSE(CGraphicBase::SetPDTStream(vertices, 0));
    EXPECT_EQ(CGraphicBase::PDTVertexBufferIndex, 5u);
    EXPECT_FALSE(CGraphicBase::SetPDTStream(vertices, 16));
    EXPECT_EQ(CGraphicBase::PDTVertexBufferIndex, 6u) << "the ring still moves on";
    EXPECT_EQ(Device().Count(D3DCall::Lock), 0u);

    EXPECT_TRUE(CGraphicBase::SetPDTStream(vertices, 15));
    const RecordedCall* lock = Device().Last(D3DCall::Lock);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->object, CGraphicBase::PDTVertexBuffers[6]);
    // 15 vertices of 24 bytes lock 360 bytes, discarding the buffer's earlier contents.
    EXPECT_EQ(lock->Arg(1), 360u);
    EXPECT_EQ(lock->Arg(2), DWORD{D3DLOCK_DISCARD});
    const RecordedCall* stream = Device().Last(D3DCall::SetStreamSource);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->object, CGraphicBase::PDTVertexBuffers[6]);
    EXPECT_EQ(stream->Arg(1), 24u);

    // An index past the ring wraps to buffer 0.
    CGraphicBase::PDTVertexBufferIndex = 100;
    EXPECT_TRUE(CGraphicBase::SetPDTStream(vertices, 3));
    EXPECT_EQ(Device().Last(D3DCall::Lock)->object, CGraphicBase::PDTVertexBuffers[0]) << "past the last: the first";

    // When the lock fails, stream 0 is set to null rather than left on the previous buffer.
    Device().Script().FailNext(D3DCall::Lock, D3DERR_INVALIDCALL);
    EXPECT_FALSE(CGraphicBase::SetPDTStream(vertices, 3));
    EXPECT_EQ(Device().Last(D3DCall::SetStreamSource)->object, nullptr) << "stream 0 unbound";
}

TEST_F(GraphicDeviceTest, BufferWrappersLockWithTheFlagsTheirUsageGives) {
    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    struct Case {
        DWORD usage;
        DWORD lockFlags;
    } cases[] = {
        {D3DUSAGE_WRITEONLY, 0},
        {D3DUSAGE_DYNAMIC, 0},
        {D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DLOCK_READONLY},
        {0, D3DLOCK_READONLY},
    };
    for (const Case& c : cases) {
        CGraphicVertexBuffer buffer;
        ASSERT_TRUE(buffer.Create(10, 0x142, c.usage, D3DPOOL_MANAGED));
        EXPECT_EQ(buffer.GetVertexStride(), 24u);
        void* data = nullptr;
        // Locking 4 vertices covers 4 × 24 = 96 bytes.
        ASSERT_TRUE(buffer.LockRange(4, &data));
        EXPECT_EQ(Device().Last(D3DCall::Lock)->Arg(1), 96u);
        EXPECT_EQ(Device().Last(D3DCall::Lock)->Arg(2), c.lockFlags) << "usage " << c.usage;
        EXPECT_TRUE(buffer.Unlock());
    }
    // A wrapper with no buffer refuses both Lock and Unlock.
    CGraphicVertexBuffer empty;
    void* data = nullptr;
    EXPECT_FALSE(empty.Lock(&data));
    EXPECT_FALSE(empty.Unlock());

    CGraphicIndexBuffer indices;
    // Six 16-bit indices take 12 bytes; recreating with 32-bit indices gives 24.
    ASSERT_TRUE(indices.Create(6, D3DFMT_INDEX16));
    D3DINDEXBUFFER_DESC desc{};
    indices.GetD3DIndexBuffer()->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 12u);
    EXPECT_EQ(desc.Usage, DWORD{D3DUSAGE_WRITEONLY});
    ASSERT_TRUE(indices.Create(6, D3DFMT_INDEX32));
    indices.GetD3DIndexBuffer()->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 24u) << "room for every 32-bit index";
}

TEST_F(GraphicDeviceTest, ResizeResetsOnlyAWindowedDeviceOfAnotherSize) {
    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    Device().ClearCalls();
    // 800x600 matches the current size, so no Reset is issued.
    EXPECT_TRUE(m_graphicDevice.ResizeBackBuffer(800, 600));
    EXPECT_EQ(Device().Count(D3DCall::Reset), 0u);
    EXPECT_TRUE(m_graphicDevice.ResizeBackBuffer(1024, 700));
    ASSERT_EQ(Device().Count(D3DCall::Reset), 1u);
    EXPECT_EQ(Device().PresentParameters().BackBufferHeight, 700u);
    EXPECT_GT(Device().Count(D3DCall::SetRenderState), 0u) << "the default state again";

    // A lost device makes Reset fail and ResizeBackBuffer return false.
    Device().Script().FailNext(D3DCall::Reset, D3DERR_DEVICELOST);
    EXPECT_FALSE(m_graphicDevice.ResizeBackBuffer(640, 480));
    EXPECT_EQ(CGraphicBase::PresentSettings.BackBufferWidth, 640u) << "the settings stay changed";

    m_graphicDevice.Destroy();
    // Recreated full screen, where a resize request issues no Reset.
    ASSERT_EQ(Create(800, 600, false), CGraphicDevice::CREATE_OK);
    Device().ClearCalls();
    EXPECT_TRUE(m_graphicDevice.ResizeBackBuffer(1024, 768));
    EXPECT_EQ(Device().Count(D3DCall::Reset), 0u) << "full screen keeps its size";
    m_graphicDevice.Destroy();
    EXPECT_FALSE(m_graphicDevice.ResizeBackBuffer(1024, 768)) << "no device";
}

TEST_F(GraphicDeviceTest, WebPageModeSavesThePresentationOnceAndRestoresIt) {
    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    Device().ClearCalls();
    // Disabling before any enable has no saved settings to restore.
    m_graphicDevice.DisableWebBrowserMode();
    EXPECT_EQ(Device().Count(D3DCall::Reset), 0u) << "nothing to restore";

    // Enabling saves the presentation and resets into copy swapping with one back buffer and
    // immediate presentation.
    m_graphicDevice.EnableWebBrowserMode({100, 50, 300, 250});
    ASSERT_EQ(Device().Count(D3DCall::Reset), 1u);
    EXPECT_EQ(Device().PresentParameters().SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(Device().PresentParameters().BackBufferCount, 1u);
    EXPECT_EQ(Device().PresentParameters().FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);

    m_graphicDevice.EnableWebBrowserMode({0, 0, 10, 10});
    EXPECT_EQ(Device().Count(D3DCall::Reset), 1u);
    EXPECT_EQ(CGraphicBase::WebBrowserRect.right, 300) << "the second call keeps the first page";
    m_graphicDevice.MoveWebBrowserRect({110, 60, 310, 260});
    EXPECT_EQ(CGraphicBase::WebBrowserRect.left, 110);

    // Disabling resets back to the saved settings: discard swapping and two back buffers.
    m_graphicDevice.DisableWebBrowserMode();
    EXPECT_FALSE(CGraphicBase::IsWebBrowserMode);
    EXPECT_EQ(Device().PresentParameters().SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(Device().PresentParameters().BackBufferCount, 2u);
}

}  // namespace
