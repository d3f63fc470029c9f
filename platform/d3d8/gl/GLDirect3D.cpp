/*
 * The Direct3D 8 object over OpenGL. It answers adapter, display-mode, format and caps queries
 * from a driver description taken once from a probe context, and it makes devices.
 * CreateGLDirect3D probes the driver the first time it runs and keeps the DriverInfo in a static.
 * The probe's context goes only to the object made on that call, and that object hands it to its
 * first CreateDevice. RegisterGLDirect3D installs CreateGLDirect3D as the Direct3D factory. The
 * two test entry points reach the device through dynamic_cast, so they answer false for any device
 * that is not a GLDevice.
 */
#include "platform/d3d8/gl/GLDirect3D.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "platform/d3d8/DeviceState.h"
#include "platform/d3d8/gl/GLContext.h"
#include "platform/d3d8/gl/GLDevice.h"
#include "platform/d3d8/gl/GLResources.h"
#include "platform/window/Window.h"

namespace gl {

namespace {

// Display modes of 16 bits report R5G6B5; every other depth, 24 and 32 included, reports X8R8G8B8.
D3DFORMAT DisplayFormat(int bitsPerPixel) { return bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8; }

// Formats accepted as adapter, display and (in CheckDepthStencilMatch) render-target formats;
// A8R8G8B8 passes here although DisplayFormat never reports it for a mode.
bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5;
}

// The back buffers the device makes (16-bit ones are not made).
bool IsBackBufferFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; }

// Both device types get the same GL device; only the DeviceType field of the caps tells them
// apart.
bool IsDeviceType(D3DDEVTYPE type) { return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF; }

// CheckDeviceFormat allows these formats only when the driver has S3TC; DXT2 and DXT4 are not
// among them, so they fall through to GetTextureFormat and are refused.
bool IsCompressedTexture(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

// One adapter, index 0, whose answers come from the caps, desktop mode and mode list built in the
// constructor. Every method returning an HRESULT answers D3DERR_INVALIDCALL for any other adapter;
// GetAdapterModeCount answers 0 instead.
class GLDirect3D final : public D3DObject<IDirect3D8> {
public:
    GLDirect3D(const DriverInfo& info, std::shared_ptr<GLContext> probe) : m_info(info), m_probe(std::move(probe)) {
        m_caps = PlatformDeviceCaps(static_cast<UINT>(info.maxTextureSize));
        // MaxAnisotropy is reported whenever the driver goes above 1, but the anisotropic
        // filter-cap bits only when it is not a software rasteriser, so an application testing the
        // caps bits sees no anisotropic filtering there.
        if (info.maxAnisotropy > 1) {
            if (!info.softwareRasteriser)
                m_caps.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
            m_caps.MaxAnisotropy = static_cast<DWORD>(info.maxAnisotropy);
        }
        // The desktop mode and the mode list are read once, here; a display change after the
        // object is made is not reflected in later queries.
        const window::DisplayMode desktop = window::GetDesktopMode();
        m_desktop = {static_cast<UINT>(desktop.width), static_cast<UINT>(desktop.height),
                     static_cast<UINT>(desktop.refreshRate), DisplayFormat(desktop.bitsPerPixel)};
        for (const window::DisplayMode& mode : window::GetDisplayModes()) {
            m_modes.push_back({static_cast<UINT>(mode.width), static_cast<UINT>(mode.height),
                               static_cast<UINT>(mode.refreshRate), DisplayFormat(mode.bitsPerPixel)});
        }
    }

    UINT GetAdapterCount() override { return 1; }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* identifier) override {
        if (adapter != 0 || !identifier) return D3DERR_INVALIDCALL;
        *identifier = {};
        // snprintf truncates to the fixed arrays and always terminates; the bytes after the text
        // stay zero from the clearing above.
        std::snprintf(identifier->Driver, sizeof identifier->Driver, "opengl");
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s (OpenGL %s, %s)",
                      m_info.renderer.c_str(), m_info.version.c_str(), m_info.vendor.c_str());
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter) override { return adapter == 0 ? static_cast<UINT>(m_modes.size()) : 0; }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override {
        // The mode check also covers an empty mode list, where every index is refused.
        if (adapter != 0 || mode >= m_modes.size() || !displayMode) return D3DERR_INVALIDCALL;
        *displayMode = m_modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override {
        if (adapter != 0 || !displayMode) return D3DERR_INVALIDCALL;
        *displayMode = m_desktop;
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL) override {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        // The windowed flag is ignored; only the 32-bit back-buffer formats pass, so an R5G6B5
        // display with an X8R8G8B8 back buffer is accepted but an R5G6B5 back buffer is not.
        if (!IsDeviceType(type) || !IsDisplayFormat(displayFormat) || !IsBackBufferFormat(backBufferFormat))
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        if (!IsDeviceType(type) || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
        DepthFormat depth;
        TextureFormat texture;
        // The checks are ordered. Depth-stencil usage decides alone, without looking at the
        // resource type, so D24S8 asked for as a D3DRTYPE_TEXTURE answers D3D_OK. Render-target
        // usage allows only surfaces and textures in the 32-bit formats. Any other use allows only
        // textures and surfaces.
        if (usage & D3DUSAGE_DEPTHSTENCIL) return GetDepthFormat(checkFormat, &depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_RENDERTARGET) {
            const bool drawable = resourceType == D3DRTYPE_SURFACE || resourceType == D3DRTYPE_TEXTURE;
            return drawable && IsBackBufferFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        if (resourceType != D3DRTYPE_TEXTURE && resourceType != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
        // Compressed formats are tested before GetTextureFormat because GetTextureFormat accepts
        // DXT1/3/5 whatever the driver offers.
        if (IsCompressedTexture(checkFormat)) return m_info.s3tc ? D3D_OK : D3DERR_NOTAVAILABLE;
        return GetTextureFormat(checkFormat, &texture) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        DepthFormat depth;
        // Any known depth format pairs with any display-format target; sizes and bit depths are
        // not matched against each other.
        if (!IsDeviceType(type) || !IsDisplayFormat(adapterFormat) || !IsDisplayFormat(renderTargetFormat) ||
            !GetDepthFormat(depthStencilFormat, &depth))
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
        if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
        if (!IsDeviceType(type)) return D3DERR_NOTAVAILABLE;
        *caps = m_caps;
        caps->DeviceType = type;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD, D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice8** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (adapter != 0 || !parameters) return D3DERR_INVALIDCALL;
        if (!IsDeviceType(type)) return D3DERR_NOTAVAILABLE;
        // The device window wins over the focus window, and either one must be a live window.
        const HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
        if (!window::IsWindow(window)) return D3DERR_INVALIDCALL;
        // Written into the caller's parameters, so after CreateDevice the application sees the
        // format it was given.
        if (parameters->Windowed && parameters->BackBufferFormat == D3DFMT_UNKNOWN)
            parameters->BackBufferFormat = m_desktop.Format;
        D3DCAPS8 caps = m_caps;
        caps.DeviceType = type;
        std::string error;
        // Moving m_probe empties it at the call, even when Create then fails, so only the first
        // CreateDevice of this object can be offered the probe's context; later ones pass null.
        GLDevice* made = GLDevice::Create(window, parameters, caps, std::move(m_probe), &error);
        if (!made) {
            // The reason goes only to stderr; the caller sees D3DERR_NOTAVAILABLE whatever went
            // wrong.
            std::fprintf(stderr, "GLDirect3D::CreateDevice: %s\n", error.c_str());
            std::fflush(stderr);
            return D3DERR_NOTAVAILABLE;
        }
        *device = made;
        return D3D_OK;
    }

private:
    // Private, so outside code cannot delete the object directly and must go through its reference
    // counting.
    ~GLDirect3D() override = default;

    DriverInfo m_info;
    // The probe's context, for the first device made (null after that, and in the objects made
    // after the first).
    std::shared_ptr<GLContext> m_probe;
    D3DCAPS8 m_caps;
    D3DDISPLAYMODE m_desktop;
    std::vector<D3DDISPLAYMODE> m_modes;
};

// Hands out a new Direct3D object on each call, or null when the driver cannot be probed.
IDirect3D8* CreateGLDirect3D() {
    // The driver is asked once what it offers; a driver without what the device needs gives
    // no Direct3D object, as on a machine without Direct3D.
    static std::optional<DriverInfo> driver;
    // Stays null on every call after the first successful probe, so only the first object gets a
    // probe context.
    std::shared_ptr<GLContext> probe;
    if (!driver) {
        std::string error;
        probe = GLContext::Probe(&error);
        // A failed probe leaves driver empty, so the next call probes again.
        if (!probe) {
            std::fprintf(stderr, "GLDirect3D: %s\n", error.c_str());
            std::fflush(stderr);
            return nullptr;
        }
        driver = probe->Info();
    }
    // Allocation failure answers null, the same as a driver that cannot be used.
    return new (std::nothrow) GLDirect3D(*driver, std::move(probe));
}

}  // namespace

}  // namespace gl

void RegisterGLDirect3D() { SetDirect3DFactory(&gl::CreateGLDirect3D); }

bool SetGLDeviceLostState(IDirect3DDevice8* device, HRESULT state) {
    auto* glDevice = dynamic_cast<gl::GLDevice*>(device);
    // Other HRESULTs are refused, and the device's state is left as it was.
    if (!glDevice || (state != D3D_OK && state != D3DERR_DEVICELOST && state != D3DERR_DEVICENOTRESET)) return false;
    glDevice->SetLostState(state);
    return true;
}

bool ReadGLPresentedImage(IDirect3DDevice8* device, UINT* width, UINT* height, std::vector<DWORD>* pixels) {
    auto* glDevice = dynamic_cast<gl::GLDevice*>(device);
    // Short-circuit order: the output pointers are checked before the device is asked, so
    // ReadPresentedImage never sees a null one.
    return glDevice && width && height && pixels && glDevice->ReadPresentedImage(width, height, pixels);
}
