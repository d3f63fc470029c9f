/*
 * Creates and destroys the one Direct3D device and the shared objects kept in CGraphicBase's
 * statics. Create releases any earlier device, enumerates adapters through the detector with
 * ConfirmDevice as the filter, and checks the driver against a block-list file. It then makes the
 * device, retrying at the default refresh rate, and after that the caps, state manager, matrix
 * stack, declarations, meshes and buffers. Destroy undoes all of it and bumps DeviceGeneration.
 * ResetDevice, back-buffer resizing and web-browser mode change PresentSettings and reset the
 * device in place.
 */
#include "engine/graphics/GraphicDevice.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/Utils.h"
#include "engine/graphics/GraphicDeviceDetector.h"
#include "engine/graphics/StateManager.h"
#include "platform/os/File.h"
#include "platform/os/MessageBox.h"
#include "platform/window/Window.h"

namespace {

// Below this many bytes of free texture memory the device counts as low on it.
constexpr DWORD kLowTextureMemory = 0x4000000;  // 64 MiB

// The default index buffers, in the order of CGraphicBase's DEFAULT_IB_* names.
const WORD kLine[] = {0, 1};
// Line lists pair corners per edge: this one draws edges 0-1, 0-2 and 1-2 of a triangle.
const WORD kLineTri[] = {0, 1, 0, 2, 1, 2};
const WORD kLineRect[] = {0, 1, 0, 2, 1, 3, 2, 3};
const WORD kLineCube[] = {0, 1, 0, 2, 1, 3, 2, 3, 0, 4, 1, 5, 2, 6, 3, 7, 4, 5, 4, 6, 5, 7, 6, 7};
const WORD kFillTri[] = {0, 1, 2};
// Two triangles, 0-2-1 and 2-3-1, cover the four grid-ordered corners.
const WORD kFillRect[] = {0, 2, 1, 2, 3, 1};
const WORD kFillCube[] = {0, 1, 2, 1, 3, 2, 2, 0, 6, 0, 4, 6, 0, 1, 4, 1, 5, 4,
                          1, 3, 5, 3, 7, 5, 3, 2, 7, 2, 6, 7, 4, 5, 6, 5, 7, 6};
struct SIndexTable {
    const WORD* indices;
    UINT count;
};
// Each count must equal its array's length, and the row order is the DEFAULT_IB_* order that
// SetDefaultIndexBuffer indexes.
const SIndexTable kDefaultIndexTables[CGraphicBase::DEFAULT_IB_NUM] = {
    {kLine, 2}, {kLineTri, 6}, {kLineRect, 8}, {kLineCube, 24}, {kFillTri, 3}, {kFillRect, 6}, {kFillCube, 36},
};

// Position comes from stream 0 and the texture coordinate from stream 1, so they are bound as
// separate buffers.
const DWORD kPTDeclaration[] = {
    D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
    D3DVSD_STREAM(1), D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2),
    D3DVSD_END(),
};
// One stream of position, normal and one texture coordinate, 32 bytes per vertex; the next
// declaration adds a second coordinate for 40.
const DWORD kPNTDeclaration[] = {
    D3DVSD_STREAM(0),
    D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
    D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3),
    D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2),
    D3DVSD_END(),
};
const DWORD kPNT2Declaration[] = {
    D3DVSD_STREAM(0),
    D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
    D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3),
    D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2),
    D3DVSD_REG(D3DVSDE_TEXCOORD1, D3DVSDT_FLOAT2),
    D3DVSD_END(),
};

DWORD CreateDeclaration(IDirect3DDevice8* device, const DWORD* declaration) {
    DWORD handle = 0;
    // No function code is passed, so the handle only declares the vertex layout for fixed-function
    // drawing.
    if (FAILED(device->CreateVertexShader(declaration, nullptr, &handle, 0))) return 0;
    return handle;
}

template <typename T>
void ReleaseAndNull(T*& object) {
    // Nulled after release so a second Destroy cannot release the same object again.
    if (object) object->Release();
    object = nullptr;
}

void LogCreateDeviceFailure(HRESULT result) {
    if (result == D3DERR_OUTOFVIDEOMEMORY) {
        Tracen(
            "IDirect3DDevice.CreateDevice - ERROR D3DERR_OUTOFVIDEOMEMORY\n"
            "Direct3D does not have enough display memory to perform the operation");
    } else if (result == D3DERR_NOTAVAILABLE) {
        Tracen(
            "IDirect3DDevice.CreateDevice - ERROR D3DERR_NOTAVAILABLE\n"
            "This device does not support the queried technique. ");
    } else if (result == D3DERR_INVALIDCALL) {
        Tracen(
            "IDirect3DDevice.CreateDevice - ERROR D3DERR_INVALIDCALL\n"
            "The method call is invalid. For example, a method's parameter may have an invalid value.");
    } else {
        TracenFormat("IDirect3DDevice.CreateDevice - ERROR %d", static_cast<int>(result));
    }
}

// One line of the block list: a name and two hexadecimal numbers, read as "%s %x %x" reads
// them (a number converts as strtoul does and keeps its low 32 bits).
bool ParseBlockListLine(const char* line, char (&name)[256], DWORD* high, DWORD* low) {
    // Leading blanks are skipped; the name runs to the next blank and is cut at 255 characters.
    const char* cursor = line;
    while (*cursor && IsSpace(*cursor)) ++cursor;
    size_t length = 0;
    while (cursor[length] && !IsSpace(cursor[length]) && length < sizeof name - 1) ++length;
    if (length == 0) return false;
    std::memcpy(name, cursor, length);
    name[length] = '\0';
    cursor += length;

    DWORD* const numbers[] = {high, low};
    for (DWORD* number : numbers) {
        char* end = nullptr;
        // strtoul skips blanks itself and accepts an optional 0x prefix; a missing number makes
        // the line unreadable. The low 32 bits are kept, and text after the second number is
        // ignored.
        const unsigned long value = std::strtoul(cursor, &end, 16);
        if (end == cursor) return false;
        *number = static_cast<DWORD>(value);
        cursor = end;
    }
    return true;
}

// The next piece of the text as a line reader with a 256-byte buffer takes it: up to and with
// the next line feed, at most 255 bytes; false at the end of the text.
bool NextBlockListLine(std::string_view& text, char (&line)[256]) {
    if (text.empty()) return false;
    size_t length = 0;
    // A longer line is split and its rest read as the next line; a final line without a line feed
    // still counts.
    while (length < sizeof line - 1 && length < text.size()) {
        if (text[length++] == '\n') break;
    }
    std::memcpy(line, text.data(), length);
    line[length] = '\0';
    text.remove_prefix(length);
    return true;
}

}  // namespace

CGraphicDevice::CGraphicDevice() = default;

// Destroying the object therefore releases all the shared device statics too.
CGraphicDevice::~CGraphicDevice() { Destroy(); }

// Registering the same bit again replaces its text.
void CGraphicDevice::RegisterWarningString(uint32_t bit, const char* text) { m_warnings[bit] = text ? text : ""; }

void CGraphicDevice::ShowWarning(HWND window, uint32_t bit) {
    const auto found = m_warnings.find(bit);
    if (found == m_warnings.end()) return;
    const char* text = found->second.c_str();
    // When the message box cannot be shown, the text goes to the error log instead.
    if (!os::ShowMessageBox(text, "Warning", window)) TraceError("[Warning] %s", text);
}

bool CGraphicDevice::ConfirmDevice(D3DCAPS8& caps, DWORD behavior, D3DFORMAT) {
    // Pure devices are refused, whatever else they support.
    if (behavior & D3DCREATE_PUREDEVICE) return false;
    if (behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) {
        const DWORD lights = D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS;
        // Hardware vertex processing also needs directional and positional lights, plus clipping
        // of transformed vertices under software tiling, or texture-coordinate generation without
        // it.
        if ((caps.VertexProcessingCaps & lights) != lights) return false;
        if (IsSoftwareTiling) {
            if (!(caps.PrimitiveMiscCaps & D3DPMISCCAPS_CLIPTLVERTS)) return false;
        } else if (!(caps.VertexProcessingCaps & D3DVTXPCAPS_TEXGEN)) {
            return false;
        }
    }
    // Each accepted call overwrites the texture limits, so they end as the last accepted
    // candidate's.
    MaxTextureWidth = caps.MaxTextureWidth;
    MaxTextureHeight = caps.MaxTextureHeight;
    return true;
}

bool CGraphicDevice::IsDriverBlockedByList(std::string_view list, const D3DADAPTER_IDENTIFIER8& identifier) {
    char driver[256];
    const size_t driverLength = strnlen(identifier.Driver, sizeof driver - 1);
    std::memcpy(driver, identifier.Driver, driverLength);
    driver[driverLength] = '\0';

    char line[256];
    while (NextBlockListLine(list, line)) {
        char name[256];
        DWORD high = 0;
        DWORD low = 0;
        // Unreadable lines are skipped. A match needs the exact, case-sensitive name and both
        // version halves, and since names stop at blanks, a driver name containing a blank never
        // matches.
        if (!ParseBlockListLine(line, name, &high, &low)) continue;
        if (std::strcmp(name, driver) == 0 && high == static_cast<DWORD>(identifier.DriverVersion.HighPart) &&
            low == identifier.DriverVersion.LowPart)
            return true;
    }
    return false;
}

bool CGraphicDevice::IsDriverBlocked(const D3DADAPTER_IDENTIFIER8& identifier) {
    std::string list;
    // No file, or one that cannot be read, blocks nothing.
    return os::ReadFileBytes("grpblk.txt", list) && IsDriverBlockedByList(list, identifier);
}

bool CGraphicDevice::CreateDevice(const SAdapterInfo& adapter, DWORD behavior, D3DFORMAT backBufferFormat,
                                  D3DFORMAT depthStencilFormat, bool windowed, int32_t width, int32_t height,
                                  int32_t refreshRate) {
    PresentSettings = {};
    PresentSettings.BackBufferWidth = static_cast<UINT>(width);
    PresentSettings.BackBufferHeight = static_cast<UINT>(height);
    // Windowed, the back buffer takes the desktop format; full screen, it takes the mode's format
    // and the requested refresh rate.
    PresentSettings.BackBufferFormat = windowed ? adapter.desktopMode.Format : backBufferFormat;
    PresentSettings.BackBufferCount = m_backBufferCount;
    PresentSettings.MultiSampleType = D3DMULTISAMPLE_NONE;
    PresentSettings.SwapEffect = D3DSWAPEFFECT_DISCARD;
    PresentSettings.hDeviceWindow = WindowHandle;
    PresentSettings.Windowed = windowed ? TRUE : FALSE;
    PresentSettings.EnableAutoDepthStencil = TRUE;
    PresentSettings.AutoDepthStencilFormat = depthStencilFormat;
    PresentSettings.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    PresentSettings.FullScreen_RefreshRateInHz = windowed ? 0 : static_cast<UINT>(refreshRate);
    PresentSettings.FullScreen_PresentationInterval = 0;
    BehaviorFlags = behavior;

    const HRESULT result =
        Direct3D->CreateDevice(adapter.ordinal, D3DDEVTYPE_HAL, WindowHandle, behavior, &PresentSettings, &Device);
    // On failure Device goes back to null, so Destroy will not release a device that was never
    // made.
    if (SUCCEEDED(result) && Device) return true;
    Device = nullptr;
    LogCreateDeviceFailure(result);
    return false;
}

uint32_t CGraphicDevice::Create(HWND window, int32_t width, int32_t height, bool windowed, int32_t,
                                int32_t refreshRate) {
    Destroy();
    // What the last device taught does not carry over to the next one.
    IsDXTSupported = true;
    IsLineDrawingDisabled = false;
    IsHalfSizeTexture = false;
    IsShadowTextureDisabled = false;

    WindowHandle = window;
    ScreenWidth = width;
    ScreenHeight = height;
    Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!Direct3D) return CREATE_NO_DIRECTX;

    CGraphicDeviceDetector& detector = GetGraphicDeviceDetector();
    if (!detector.Build(Direct3D, ConfirmDevice)) return CREATE_ENUM;
    // Returning here leaves Direct3D alive for the next Destroy to release.
    if (!detector.Find(800, 600, 32, true, &ModeIndex, &DeviceTypeIndex, &AdapterIndex)) return CREATE_DETECT;

    SAdapterInfo* adapter = detector.GetAdapter(AdapterIndex);
    if (!adapter) {
        TracenFormat("adapter %d is EMPTY", static_cast<int>(AdapterIndex));
        return CREATE_DETECT;
    }

    uint32_t result = CREATE_OK;
    // A blocked driver does not stop creation; it sets CREATE_BAD_DRIVER and shows the warning
    // registered under that bit, if any.
    if (IsDriverBlocked(adapter->identifier)) {
        result |= CREATE_BAD_DRIVER;
        ShowWarning(window, CREATE_BAD_DRIVER);
    }

    const SDeviceTypeInfo* deviceType = adapter->GetDeviceType(DeviceTypeIndex);
    const SDeviceModeInfo* mode = deviceType ? deviceType->GetMode(ModeIndex) : nullptr;
    if (!mode) {
        TracenFormat("device %d, mode %d is EMPTY", static_cast<int>(DeviceTypeIndex), static_cast<int>(ModeIndex));
        return CREATE_DETECT;
    }
    // The driver field need not end with a zero.
    const std::string_view driver(adapter->identifier.Driver,
                                  strnlen(adapter->identifier.Driver, sizeof adapter->identifier.Driver));
    // A windowed 3dfx adapter on an X8R8G8B8 desktop is refused before a device is made.
    if (windowed && StartsWithNoCaseASCII(driver, "3dfx") && adapter->desktopMode.Format == D3DFMT_X8R8G8B8)
        return CREATE_FORMAT;
    if (mode->behavior == D3DCREATE_SOFTWARE_VERTEXPROCESSING) result |= CREATE_NO_TNL;

    if (!CreateDevice(*adapter, mode->behavior, mode->format, mode->depthStencilFormat, windowed, width, height,
                      refreshRate)) {
        refreshRate = 0;
        // The retry uses the default refresh rate, and result is assigned, not combined, so the
        // bad-driver and no-TnL bits set above are dropped.
        result = CREATE_REFRESHRATE;
        if (!CreateDevice(*adapter, mode->behavior, mode->format, mode->depthStencilFormat, windowed, width, height,
                          refreshRate))
            return CREATE_DEVICE;
    }

    // DXT support is cleared if any one of DXT1, DXT3 and DXT5 is unavailable as a texture format
    // with the back-buffer format.
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        if (Direct3D->CheckDeviceFormat(adapter->ordinal, D3DDEVTYPE_HAL, PresentSettings.BackBufferFormat, 0,
                                        D3DRTYPE_TEXTURE, format) == D3DERR_NOTAVAILABLE)
            IsDXTSupported = false;
    }

    // From here an early return leaves the device alive; the next Create or the destructor
    // releases it.
    const HRESULT caps = Device->GetDeviceCaps(&DeviceCaps);
    if (FAILED(caps)) {
        TracenFormat("IDirect3DDevice.GetDeviceCaps - ERROR %d", static_cast<int>(caps));
        return CREATE_GET_DEVICE_CAPS2;
    }

    if (!windowed && window) {
        // Full screen: the window covers the screen from its top-left corner.
        window::SetWindowPosition(window, 0, 0);
        window::SetClientSize(window, width, height);
        window::ShowWindow(window, true);
    }

    Device->GetViewport(&Viewport);
    m_stateManager = std::make_unique<CStateManager>(Device);

    if (SUCCEEDED(D3DXCreateMatrixStack(0, &MatrixStack))) MatrixStack->LoadIdentity();
    PTStreamShader = CreateDeclaration(Device, kPTDeclaration);
    PNTStreamShader = CreateDeclaration(Device, kPNTDeclaration);
    PNT2StreamShader = CreateDeclaration(Device, kPNT2Declaration);

    D3DXMatrixIdentity(&IdentityMatrix);
    D3DXMatrixIdentity(&ViewMatrix);
    D3DXMatrixIdentity(&ProjectionMatrix);
    D3DXMatrixIdentity(&InverseViewMatrix);
    D3DXMatrixIdentity(&BillboardMatrix);

    // A mesh that fails to build is left null.
    if (FAILED(D3DXCreateSphere(Device, 1.0f, 32, 32, &SphereMesh, nullptr))) SphereMesh = nullptr;
    if (FAILED(D3DXCreateCylinder(Device, 1.0f, 1.0f, 1.0f, 8, 8, &CylinderMesh, nullptr))) CylinderMesh = nullptr;

    // Clears colour to opaque black and depth to 1 before anything is drawn.
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);

    if (!CreateDefaultIndexBufferList() || !CreatePDTVertexBufferList()) return CREATE_FAILED;

    // Destroy reset the query time, so this reads the new device now rather than a cached value.
    CGraphicBase::IsLowTextureMemory = GetAvailableTextureMemory() < kLowTextureMemory;
    const bool sis = StartsWithNoCaseASCII(driver, "SIS");
    if (sis) IsLineDrawingDisabled = true;
    // SiS and 3dfx drivers also get half-size textures, no shadow textures and the low-memory
    // flag; SiS alone loses line drawing.
    if (sis || StartsWithNoCaseASCII(driver, "3dfx")) {
        CGraphicBase::IsLowTextureMemory = true;
        IsHalfSizeTexture = true;
        IsShadowTextureDisabled = true;
    }
    return result;
}

bool CGraphicDevice::CreateDefaultIndexBufferList() {
    for (uint32_t i = 0; i < DEFAULT_IB_NUM; ++i) {
        const SIndexTable& table = kDefaultIndexTables[i];
        const UINT size = table.count * sizeof(WORD);
        // The managed pool keeps the index data across a device reset, so it is written only here.
        if (FAILED(Device->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                             &DefaultIndexBuffers[i]))) {
            DefaultIndexBuffers[i] = nullptr;
            return false;
        }
        BYTE* data = nullptr;
        // A size of 0 locks the whole buffer. On failure the buffer stays stored, and Destroy
        // releases it.
        if (FAILED(DefaultIndexBuffers[i]->Lock(0, 0, &data, 0))) return false;
        std::memcpy(data, table.indices, size);
        DefaultIndexBuffers[i]->Unlock();
    }
    return true;
}

bool CGraphicDevice::CreatePDTVertexBufferList() {
    for (IDirect3DVertexBuffer8*& buffer : PDTVertexBuffers) {
        // 100 buffers of 16 x 24 = 384 bytes each, dynamic and write-only in system memory;
        // SetPDTStream fills one per call.
        if (FAILED(Device->CreateVertexBuffer(PDT_VERTEX_NUM * sizeof(SPDTVertex),
                                              D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, PDT_VERTEX_FVF, D3DPOOL_SYSTEMMEM,
                                              &buffer))) {
            buffer = nullptr;
            return false;
        }
    }
    return true;
}

void CGraphicDevice::Destroy() {
    // Counted on every call, even the one Create makes before any device exists.
    ++DeviceGeneration;
    for (IDirect3DVertexBuffer8*& buffer : PDTVertexBuffers) ReleaseAndNull(buffer);
    for (IDirect3DIndexBuffer8*& buffer : DefaultIndexBuffers) ReleaseAndNull(buffer);
    for (DWORD* shader : {&PTStreamShader, &PNTStreamShader, &PNT2StreamShader}) {
        // Declarations are deleted while the device is still alive, so this must stay before
        // Device is released.
        if (*shader && Device) Device->DeleteVertexShader(*shader);
        *shader = 0;
    }
    ReleaseAndNull(SphereMesh);
    ReleaseAndNull(CylinderMesh);
    ReleaseAndNull(MatrixStack);
    ReleaseAndNull(Device);
    ReleaseAndNull(Direct3D);
    m_stateManager.reset();

    AdapterIndex = 0;
    DeviceTypeIndex = 0;
    ModeIndex = 0;
    ScreenEffectWavingEndTime = 0;
    ScreenEffectWavingPower = 0;
    PDTVertexBufferIndex = 0;
    // The remembered texture memory was the released device's.
    AvailableTextureMemory = 0;
    NextTextureMemoryQueryTime = 0;
}

bool CGraphicDevice::ResetDevice() {
    // Needs a device; every caller here tests for one first. SetDefaultState runs after each
    // successful reset, since a reset returns the device's render states to their defaults.
    if (FAILED(Device->Reset(&PresentSettings))) return false;
    if (m_stateManager) m_stateManager->SetDefaultState();
    return true;
}

bool CGraphicDevice::ResizeBackBuffer(uint32_t width, uint32_t height) {
    if (!Device) return false;
    // Full screen keeps its size and reports success.
    if (!PresentSettings.Windowed) return true;
    if (PresentSettings.BackBufferWidth == width && PresentSettings.BackBufferHeight == height) return true;
    PresentSettings.BackBufferWidth = width;
    PresentSettings.BackBufferHeight = height;
    return ResetDevice();
}

void CGraphicDevice::EnableWebBrowserMode(const RECT& rect) {
    if (!Device) return;
    IsWebBrowserMode = true;
    // Already in copy mode: only the flag is set, and neither the saved settings nor the rect
    // change.
    if (PresentSettings.SwapEffect == D3DSWAPEFFECT_COPY) return;
    // Saved for DisableWebBrowserMode. The reset that follows uses copy swapping with one back
    // buffer and immediate presentation, and its result is not checked.
    SavedPresentSettings = PresentSettings;
    PresentSettings.SwapEffect = D3DSWAPEFFECT_COPY;
    PresentSettings.BackBufferCount = 1;
    PresentSettings.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    WebBrowserRect = rect;
    ResetDevice();
}

void CGraphicDevice::DisableWebBrowserMode() {
    // Without a page shown there are no saved settings to go back to.
    if (!Device || !IsWebBrowserMode) return;
    // Restores the settings from before the page was shown, then resets.
    PresentSettings = SavedPresentSettings;
    IsWebBrowserMode = false;
    ResetDevice();
}

// Only stores the rect; nothing is reset.
void CGraphicDevice::MoveWebBrowserRect(const RECT& rect) { WebBrowserRect = rect; }
