#pragma once
// A Direct3D 8 object over adapters that a test describes, which makes recording devices.
// Keeps: the enumeration calls and their answers (INVALIDCALL for an adapter or mode past the
// count, NOTAVAILABLE for a device type or format the adapter lacks).
// Does not keep: anything of a real machine; by default it describes what the OpenGL device
// reports (one adapter, HAL and REF, the usual window modes, every format, D16/D24X8/D24S8 depth).
#include <vector>

#include "platform/d3d8/RecordingDevice.h"

class RecordingDirect3D final : public D3DObject<IDirect3D8>, public D3DCallRecorder {
public:
    struct DeviceType {
        D3DDEVTYPE type;
        D3DCAPS8 caps;
    };
    struct Adapter {
        D3DADAPTER_IDENTIFIER8 identifier{};
        D3DDISPLAYMODE desktop{};
        std::vector<D3DDISPLAYMODE> modes;
        std::vector<DeviceType> deviceTypes;
        // Formats that CheckDeviceType, CheckDeviceFormat and CheckDepthStencilMatch refuse.
        std::vector<D3DFORMAT> unavailableFormats;
    };

    // One reference for the caller.
    static RecordingDirect3D* Create();
    // The adapter the default object describes.
    static Adapter DefaultAdapter();

    std::vector<Adapter>& Adapters() { return m_adapters; }
    // The last device CreateDevice made (no reference is held), or null.
    RecordingDevice* LastDevice() const { return m_lastDevice; }

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override;

private:
    RecordingDirect3D() = default;
    ~RecordingDirect3D() override = default;

    const Adapter* FindAdapter(UINT adapter) const;
    const DeviceType* FindDeviceType(UINT adapter, D3DDEVTYPE type) const;
    bool IsAvailable(UINT adapter, D3DFORMAT format) const;

    std::vector<Adapter> m_adapters;
    RecordingDevice* m_lastDevice = nullptr;
};
