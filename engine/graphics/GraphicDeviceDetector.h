#pragma once
// What the machine offers before the device is made: per adapter its identifier, desktop mode,
// display modes and, for the HAL and REF device types, which back-buffer formats work, with
// which vertex processing and which depth-stencil format. Fixed limits: 10 adapters, 5 device
// types, 100 display modes and 20 formats per adapter, 150 usable modes per device type.
#include <cstdint>

#include "platform/d3d8/D3D8.h"

// Asked for each behaviour tried on a format; true accepts it.
using PFNCONFIRMDEVICE = bool (*)(D3DCAPS8& caps, DWORD behavior, D3DFORMAT format);

struct SDeviceModeInfo {
    UINT width;
    UINT height;
    DWORD behavior;
    D3DFORMAT format;
    D3DFORMAT depthStencilFormat;
};

struct SDisplayModeList {
    static constexpr uint32_t kMaxModes = 100;
    static constexpr uint32_t kMaxFormats = 20;

    // The desktop format first, then the formats of the kept modes. Modes below 640x480 and
    // repeats are left out; the rest is sorted by format (descending), width, height.
    void Build(IDirect3D8* direct3D, UINT adapter, D3DFORMAT desktopFormat);

    D3DDISPLAYMODE modes[kMaxModes];
    uint32_t modeCount = 0;
    D3DFORMAT formats[kMaxFormats];
    uint32_t formatCount = 0;
};

struct SDeviceTypeInfo {
    static constexpr uint32_t kMaxModes = 150;

    // index 0 is HAL, 1 is REF. True when at least one mode can be used.
    bool Build(IDirect3D8* direct3D, UINT adapter, uint32_t index, const SDisplayModeList& modeList,
               PFNCONFIRMDEVICE confirm);
    // The first of D16, D24X8, D24S8, D24X4S4, D32 the device takes with the format.
    bool FindDepthStencilFormat(IDirect3D8* direct3D, UINT adapter, D3DFORMAT format, D3DFORMAT* depth) const;
    const SDeviceModeInfo* GetMode(uint32_t index) const { return index < modeCount ? &modes[index] : nullptr; }

    const char* name = "";
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    D3DCAPS8 caps{};
    bool windowedCapable = false;
    SDeviceModeInfo modes[kMaxModes];
    uint32_t modeCount = 0;
};

struct SAdapterInfo {
    static constexpr uint32_t kMaxDeviceTypes = 5;

    bool Build(IDirect3D8* direct3D, UINT adapter, PFNCONFIRMDEVICE confirm);
    SDeviceTypeInfo* GetDeviceType(uint32_t index) { return index < deviceTypeCount ? &deviceTypes[index] : nullptr; }

    // The ordinal Direct3D knows the adapter by (adapters it could not read are not listed).
    UINT ordinal = 0;
    D3DADAPTER_IDENTIFIER8 identifier{};
    D3DDISPLAYMODE desktopMode{};
    SDeviceTypeInfo deviceTypes[kMaxDeviceTypes];
    uint32_t deviceTypeCount = 0;
    SDisplayModeList modeList;
};

class CGraphicDeviceDetector {
public:
    static constexpr uint32_t kMaxAdapters = 10;

    // True when at least one adapter was kept.
    bool Build(IDirect3D8* direct3D, PFNCONFIRMDEVICE confirm);
    // The first mode of that size with a format of the bit depth (16: R5G6B5, X1R5G5B5,
    // A1R5G5B5; otherwise R8G8B8, A8R8G8B8, X8R8G8B8), on a device type that can render in a
    // window when that is required.
    bool Find(UINT width, UINT height, UINT bitDepth, bool windowedRequired, uint32_t* modeIndex,
              uint32_t* deviceTypeIndex, uint32_t* adapterIndex);

    SAdapterInfo* GetAdapter(uint32_t index) { return index < m_adapterCount ? &m_adapters[index] : nullptr; }
    uint32_t GetAdapterCount() const { return m_adapterCount; }

private:
    SAdapterInfo m_adapters[kMaxAdapters];
    uint32_t m_adapterCount = 0;
};

// The one detector of the program.
CGraphicDeviceDetector& GetGraphicDeviceDetector();
