#pragma once
// Creates, resets and releases the one device of the client. What it makes lives in the
// statics of CGraphicBase. Creation looks for an 800x600 32-bit mode on a device type that can
// render in a window (whatever size is asked) and uses its vertex processing and depth format;
// the result is a set of bits the application turns into script errors.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/graphics/GraphicBase.h"

class CStateManager;
struct SAdapterInfo;

class CGraphicDevice : public CGraphicBase {
public:
    enum ECreateResult : uint32_t {
        CREATE_FAILED = 0,  // the shared buffers could not be made
        CREATE_OK = 1,
        CREATE_NO_DIRECTX = 2,        // no Direct3D object
        CREATE_GET_DEVICE_CAPS = 4,   // never given
        CREATE_GET_DEVICE_CAPS2 = 8,  // the device gave no capabilities
        CREATE_DEVICE = 16,           // the device could not be made, twice
        CREATE_REFRESHRATE = 32,      // made on the second try, at the default refresh rate
        CREATE_ENUM = 64,             // no adapter could be read
        CREATE_DETECT = 128,          // no 800x600 32-bit mode on a windowed-capable device type
        CREATE_NO_TNL = 256,          // only software vertex processing
        CREATE_BAD_DRIVER = 512,      // the driver is on the block list (warning shown)
        CREATE_FORMAT = 1024,         // windowed on a 3dfx driver with a 32-bit desktop
    };

    CGraphicDevice();
    ~CGraphicDevice() override;

    // The bit depth is not consulted; the refresh rate counts only in full screen.
    uint32_t Create(HWND window, int32_t width, int32_t height, bool windowed = true, int32_t bitDepth = 32,
                    int32_t refreshRate = 0);
    void Destroy();

    // Resets a windowed device to a new back-buffer size; true in full screen and when the size
    // is unchanged, false without a device or when the reset fails.
    bool ResizeBackBuffer(uint32_t width, uint32_t height);
    // The embedded web page: presents around the rectangle with a copying swap effect.
    void EnableWebBrowserMode(const RECT& rect);
    void DisableWebBrowserMode();
    void MoveWebBrowserRect(const RECT& rect);

    void SetBackBufferCount(uint32_t count) { m_backBufferCount = count; }
    // The text shown when Create's result has the bit (512: bad driver, 256: no T&L).
    void RegisterWarningString(uint32_t bit, const char* text);

    static DWORD GetMaxTextureWidth() { return MaxTextureWidth; }
    static DWORD GetMaxTextureHeight() { return MaxTextureHeight; }
    static bool IsLowTextureMemory() { return CGraphicBase::IsLowTextureMemory; }
    static bool SupportsCompressedTextures() { return IsDXTSupported; }

    // True when "grpblk.txt" of the current folder lists the driver's file name and version.
    static bool IsDriverBlocked(const D3DADAPTER_IDENTIFIER8& identifier);
    // The same for the list's text; lines are read 255 bytes at most (a longer line in pieces).
    static bool IsDriverBlockedByList(std::string_view list, const D3DADAPTER_IDENTIFIER8& identifier);
    // Refuses pure devices, and hardware vertex processing without directional and positional
    // lights or without what tiling needs; remembers the largest texture of what it accepts.
    static bool ConfirmDevice(D3DCAPS8& caps, DWORD behavior, D3DFORMAT format);

    CStateManager* GetStateManager() const { return m_stateManager.get(); }

private:
    bool CreateDevice(const SAdapterInfo& adapter, DWORD behavior, D3DFORMAT backBufferFormat,
                      D3DFORMAT depthStencilFormat, bool windowed, int32_t width, int32_t height, int32_t refreshRate);
    bool CreateDefaultIndexBufferList();
    bool CreatePDTVertexBufferList();
    void ShowWarning(HWND window, uint32_t bit);
    // Applies the default state after a successful reset.
    bool ResetDevice();

    uint32_t m_backBufferCount = 0;
    std::map<uint32_t, std::string> m_warnings;
    std::unique_ptr<CStateManager> m_stateManager;
};
