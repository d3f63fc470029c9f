/*
 * Answers the Direct3D 8 enumeration, capability and device-creation calls from a list of
 * described adapters rather than from a machine. Most entry points first take the scripted result
 * for their call, record it in the log with the call's arguments, and return that result unchanged
 * when it is a failure. Otherwise they check the request against the adapter's modes, device types
 * and refused formats, writing any refusal back into the recorded entry so the log matches what
 * the caller got. Create seeds the list with one default adapter. CreateDevice builds a
 * RecordingDevice from the chosen device type's caps and keeps it as the last device.
 */
#include "platform/d3d8/RecordingDirect3D.h"

#include <algorithm>
#include <cstdio>
#include <new>

// Uses nothrow new, so out of memory yields null instead of an exception; a returned object always
// starts with exactly one adapter, the default one.
RecordingDirect3D* RecordingDirect3D::Create() {
    RecordingDirect3D* direct3D = new (std::nothrow) RecordingDirect3D;
    if (direct3D) direct3D->m_adapters.push_back(DefaultAdapter());
    return direct3D;
}

// Offers six modes, each at 60 Hz: the three sizes in X8R8G8B8 and then the same three in R5G6B5.
RecordingDirect3D::Adapter RecordingDirect3D::DefaultAdapter() {
    Adapter adapter;
    std::snprintf(adapter.identifier.Driver, sizeof adapter.identifier.Driver, "recording");
    std::snprintf(adapter.identifier.Description, sizeof adapter.identifier.Description, "Recording device");
    adapter.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        for (const auto& size : sizes) adapter.modes.push_back({size[0], size[1], 60, format});
    }
    // The REF entry is the HAL caps with only DeviceType changed, so both device types report the
    // same abilities.
    D3DCAPS8 reference = RecordingDeviceCaps();
    reference.DeviceType = D3DDEVTYPE_REF;
    adapter.deviceTypes = {{D3DDEVTYPE_HAL, RecordingDeviceCaps()}, {D3DDEVTYPE_REF, reference}};
    // Only these two formats are refused by the Check calls; any other format, even one no mode
    // uses, is reported available.
    adapter.unavailableFormats = {D3DFMT_D32, D3DFMT_D24X4S4};
    return adapter;
}

const RecordingDirect3D::Adapter* RecordingDirect3D::FindAdapter(UINT adapter) const {
    // An index at or past the count gives null, which the callers turn into D3DERR_INVALIDCALL.
    return adapter < m_adapters.size() ? &m_adapters[adapter] : nullptr;
}

const RecordingDirect3D::DeviceType* RecordingDirect3D::FindDeviceType(UINT adapter, D3DDEVTYPE type) const {
    const Adapter* found = FindAdapter(adapter);
    if (!found) return nullptr;
    // If a type is listed twice, the first entry wins.
    for (const DeviceType& deviceType : found->deviceTypes)
        if (deviceType.type == type) return &deviceType;
    return nullptr;
}

// False for an unknown adapter; otherwise true unless the format is listed in unavailableFormats.
bool RecordingDirect3D::IsAvailable(UINT adapter, D3DFORMAT format) const {
    const Adapter* found = FindAdapter(adapter);
    return found && std::find(found->unavailableFormats.begin(), found->unavailableFormats.end(), format) ==
                        found->unavailableFormats.end();
}

UINT RecordingDirect3D::GetAdapterCount() { return static_cast<UINT>(m_adapters.size()); }

HRESULT RecordingDirect3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) {
    // The recorded entry starts out holding the scripted result, so a scripted failure reaches the
    // caller without any checking.
    RecordedCall& call = m_log->Record(D3DCall::GetAdapterIdentifier, m_log->script.Take(D3DCall::GetAdapterIdentifier),
                                       {adapter, flags});
    if (FAILED(call.result)) return call.result;
    const Adapter* found = FindAdapter(adapter);
    // A null output pointer is refused like an unknown adapter, and the refusal replaces the
    // recorded result.
    if (!found || !identifier) return call.result = D3DERR_INVALIDCALL;
    *identifier = found->identifier;
    return D3D_OK;
}

// Neither recorded nor scripted; an unknown adapter has zero modes.
UINT RecordingDirect3D::GetAdapterModeCount(UINT adapter) {
    const Adapter* found = FindAdapter(adapter);
    return found ? static_cast<UINT>(found->modes.size()) : 0;
}

HRESULT RecordingDirect3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
    RecordedCall& call =
        m_log->Record(D3DCall::EnumAdapterModes, m_log->script.Take(D3DCall::EnumAdapterModes), {adapter, mode});
    if (FAILED(call.result)) return call.result;
    const Adapter* found = FindAdapter(adapter);
    // With the default adapter's six modes, mode 6 or above is refused.
    if (!found || mode >= found->modes.size() || !displayMode) return call.result = D3DERR_INVALIDCALL;
    *displayMode = found->modes[mode];
    return D3D_OK;
}

HRESULT RecordingDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
    RecordedCall& call =
        m_log->Record(D3DCall::GetAdapterDisplayMode, m_log->script.Take(D3DCall::GetAdapterDisplayMode), {adapter});
    if (FAILED(call.result)) return call.result;
    const Adapter* found = FindAdapter(adapter);
    if (!found || !displayMode) return call.result = D3DERR_INVALIDCALL;
    *displayMode = found->desktop;
    return D3D_OK;
}

HRESULT RecordingDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                           D3DFORMAT backBufferFormat, BOOL windowed) {
    RecordedCall& call = m_log->Record(D3DCall::CheckDeviceType, m_log->script.Take(D3DCall::CheckDeviceType),
                                       {adapter, type, displayFormat, backBufferFormat, static_cast<DWORD>(windowed)});
    if (FAILED(call.result)) return call.result;
    // An unknown adapter is INVALIDCALL and is checked before the NOTAVAILABLE cases; the windowed
    // flag is recorded but not consulted.
    if (!FindAdapter(adapter)) return call.result = D3DERR_INVALIDCALL;
    if (!FindDeviceType(adapter, type) || !IsAvailable(adapter, displayFormat) ||
        !IsAvailable(adapter, backBufferFormat))
        return call.result = D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT RecordingDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                             D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    RecordedCall& call = m_log->Record(D3DCall::CheckDeviceFormat, m_log->script.Take(D3DCall::CheckDeviceFormat),
                                       {adapter, type, adapterFormat, usage, resourceType, checkFormat});
    if (FAILED(call.result)) return call.result;
    if (!FindAdapter(adapter)) return call.result = D3DERR_INVALIDCALL;
    // Usage and resource type are recorded only; the answer depends on the device type and the two
    // formats.
    if (!FindDeviceType(adapter, type) || !IsAvailable(adapter, adapterFormat) || !IsAvailable(adapter, checkFormat))
        return call.result = D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT RecordingDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                  D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
    RecordedCall& call =
        m_log->Record(D3DCall::CheckDepthStencilMatch, m_log->script.Take(D3DCall::CheckDepthStencilMatch),
                      {adapter, type, adapterFormat, renderTargetFormat, depthStencilFormat});
    if (FAILED(call.result)) return call.result;
    if (!FindAdapter(adapter)) return call.result = D3DERR_INVALIDCALL;
    if (!FindDeviceType(adapter, type) || !IsAvailable(adapter, renderTargetFormat) ||
        !IsAvailable(adapter, depthStencilFormat))
        return call.result = D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT RecordingDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
    // Takes the scripted result but records no call.
    const HRESULT scripted = m_log->script.Take(D3DCall::GetDeviceCaps);
    if (FAILED(scripted)) return scripted;
    if (!FindAdapter(adapter) || !caps) return D3DERR_INVALIDCALL;
    const DeviceType* found = FindDeviceType(adapter, type);
    if (!found) return D3DERR_NOTAVAILABLE;
    *caps = found->caps;
    // Reports the ordinal asked for, whatever the stored caps held.
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
}

HRESULT RecordingDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD behaviorFlags,
                                        D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) {
    RecordedCall& call =
        m_log->Record(D3DCall::CreateDevice, m_log->script.Take(D3DCall::CreateDevice), {adapter, type, behaviorFlags});
    // Checked before the scripted result, so a null output pointer is INVALIDCALL even when a
    // failure is scripted; otherwise the pointer is cleared first, leaving it null on every
    // failure below.
    if (!device) return call.result = D3DERR_INVALIDCALL;
    *device = nullptr;
    if (FAILED(call.result)) return call.result;
    const DeviceType* found = FindDeviceType(adapter, type);
    if (!FindAdapter(adapter) || !parameters) return call.result = D3DERR_INVALIDCALL;
    if (!found) return call.result = D3DERR_NOTAVAILABLE;
    D3DPRESENT_PARAMETERS used = *parameters;
    // Works on a copy, so the caller's parameters stay unchanged; a windowed device with an
    // UNKNOWN back buffer takes the desktop format, X8R8G8B8 for the default adapter.
    if (used.Windowed && used.BackBufferFormat == D3DFMT_UNKNOWN)
        used.BackBufferFormat = FindAdapter(adapter)->desktop.Format;
    RecordingDevice* made = RecordingDevice::Create(used, found->caps);
    if (!made) return call.result = D3DERR_INVALIDCALL;
    // The recorded entry and LastDevice both point at the new device.
    call.object = made;
    m_lastDevice = made;
    *device = made;
    return D3D_OK;
}
