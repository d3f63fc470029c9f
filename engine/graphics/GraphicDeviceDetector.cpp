/*
 * Fills the adapter records that device creation chooses from, then searches them. Per adapter,
 * SAdapterInfo::Build reads the desktop mode and identifier, lists the display modes, and then
 * builds the HAL and REF records from that list, so the mode list must be built first. For each
 * back-buffer format, the device-type build asks the confirm callback which vertex processing to
 * use and picks a depth-stencil format. Find then walks adapters, device types and modes in stored
 * order and returns the first match.
 */
#include "engine/graphics/GraphicDeviceDetector.h"

#include <algorithm>

namespace {

bool IsListed(const D3DFORMAT* formats, uint32_t count, D3DFORMAT format) {
    return std::find(formats, formats + count, format) != formats + count;
}

}  // namespace

void SDisplayModeList::Build(IDirect3D8* direct3D, UINT adapter, D3DFORMAT desktopFormat) {
    modeCount = 0;
    formatCount = 0;
    // The desktop format always sits at index 0. SDeviceTypeInfo::Build reads windowed capability
    // from usable[0], so this slot must stay first.
    formats[formatCount++] = desktopFormat;

    const UINT count = direct3D->GetAdapterModeCount(adapter);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        if (FAILED(direct3D->EnumAdapterModes(adapter, i, &mode))) continue;
        if (mode.Width < 640 || mode.Height < 480) continue;
        // Modes that differ only in refresh rate collapse into one entry, stored with refresh rate
        // 0.
        const bool listed = std::any_of(modes, modes + modeCount, [&](const D3DDISPLAYMODE& kept) {
            return kept.Width == mode.Width && kept.Height == mode.Height && kept.Format == mode.Format;
        });
        // Once 100 modes are kept, later modes are skipped before their format is recorded, so
        // their formats never reach the format list.
        if (listed || modeCount >= kMaxModes) continue;
        modes[modeCount++] = {mode.Width, mode.Height, 0, mode.Format};
        if (!IsListed(formats, formatCount, mode.Format) && formatCount < kMaxFormats)
            formats[formatCount++] = mode.Format;
    }
    // Sorts by the numeric format value, descending. With Direct3D's values (R5G6B5 23 above
    // X8R8G8B8 22), 16-bit modes come before 32-bit ones, and sizes rise within each format.
    std::sort(modes, modes + modeCount, [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
        const int32_t formatA = static_cast<int32_t>(a.Format);
        const int32_t formatB = static_cast<int32_t>(b.Format);
        if (formatA != formatB) return formatA > formatB;
        if (a.Width != b.Width) return a.Width < b.Width;
        return a.Height < b.Height;
    });
}

bool SDeviceTypeInfo::FindDepthStencilFormat(IDirect3D8* direct3D, UINT adapter, D3DFORMAT format,
                                             D3DFORMAT* depth) const {
    // Order of preference: the first candidate that passes both checks wins.
    static const D3DFORMAT kDepthFormats[] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};
    for (D3DFORMAT candidate : kDepthFormats) {
        if (FAILED(
                direct3D->CheckDeviceFormat(adapter, type, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, candidate)))
            continue;
        if (FAILED(direct3D->CheckDepthStencilMatch(adapter, type, format, format, candidate))) continue;
        *depth = candidate;
        return true;
    }
    return false;
}

bool SDeviceTypeInfo::Build(IDirect3D8* direct3D, UINT adapter, uint32_t index, const SDisplayModeList& modeList,
                            PFNCONFIRMDEVICE confirm) {
    name = index == 0 ? "HAL" : "REF";
    type = index == 0 ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF;
    windowedCapable = false;
    modeCount = 0;
    caps = {};
    // On failure the record keeps modeCount 0 and false is returned, so the adapter reuses this
    // slot for the next device type.
    if (FAILED(direct3D->GetDeviceCaps(adapter, type, &caps))) return false;

    // Indexed in step with modeList.formats; entries stay unusable unless every check below
    // passes.
    struct SUsableFormat {
        bool usable = false;
        DWORD behavior = 0;
        D3DFORMAT depth = D3DFMT_UNKNOWN;
    } usable[SDisplayModeList::kMaxFormats];

    for (uint32_t i = 0; i < modeList.formatCount; ++i) {
        const D3DFORMAT format = modeList.formats[i];
        if (FAILED(direct3D->CheckDeviceType(adapter, type, format, format, FALSE))) continue;

        DWORD behavior = 0;
        const bool hardwareTransform = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
        // Preference runs pure, then hardware, then mixed. Pure is tried only when the caps report
        // a pure device.
        if (hardwareTransform) {
            const DWORD pure = D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING;
            if ((caps.DevCaps & D3DDEVCAPS_PUREDEVICE) && confirm(caps, pure, format))
                behavior = pure;
            else if (confirm(caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, format))
                behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
            else if (confirm(caps, D3DCREATE_MIXED_VERTEXPROCESSING, format))
                behavior = D3DCREATE_MIXED_VERTEXPROCESSING;
        }
        // Software processing is the fallback when there is no hardware transform or every
        // hardware behaviour was refused.
        if (behavior == 0 && confirm(caps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, format))
            behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        if (behavior == 0) continue;

        D3DFORMAT depth = D3DFMT_UNKNOWN;
        if (!FindDepthStencilFormat(direct3D, adapter, format, &depth)) continue;
        usable[i] = {true, behavior, depth};
    }

    // Keeps the sorted display-mode order. Formats are unique, so each mode matches at most one
    // entry; the record holds at most 150 modes.
    for (uint32_t m = 0; m < modeList.modeCount; ++m) {
        const D3DDISPLAYMODE& mode = modeList.modes[m];
        for (uint32_t f = 0; f < modeList.formatCount; ++f) {
            if (!usable[f].usable || modeList.formats[f] != mode.Format || modeCount >= kMaxModes) continue;
            modes[modeCount++] = {mode.Width, mode.Height, usable[f].behavior, mode.Format, usable[f].depth};
        }
    }
    // Windowed use needs the desktop format (index 0) to be usable and the caps flag to be set.
    windowedCapable = modeList.formatCount > 0 && usable[0].usable && (caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    return modeCount > 0;
}

bool SAdapterInfo::Build(IDirect3D8* direct3D, UINT adapter, PFNCONFIRMDEVICE confirm) {
    ordinal = adapter;
    deviceTypeCount = 0;
    identifier = {};
    if (FAILED(direct3D->GetAdapterDisplayMode(adapter, &desktopMode))) return false;
    // The result is not checked. The identifier was zeroed just above, so on failure its fields
    // stay zero.
    direct3D->GetAdapterIdentifier(adapter, D3DENUM_NO_WHQL_LEVEL, &identifier);
    // The driver name is compared as text: keep it terminated whatever the adapter filled in.
    identifier.Driver[sizeof identifier.Driver - 1] = '\0';
    modeList.Build(direct3D, adapter, desktopMode.Format);
    // When HAL fails, REF is built into slot 0, so deviceTypes[0] is not always HAL.
    for (uint32_t index = 0; index < 2; ++index) {
        if (deviceTypes[deviceTypeCount].Build(direct3D, adapter, index, modeList, confirm)) ++deviceTypeCount;
    }
    return deviceTypeCount > 0;
}

bool CGraphicDeviceDetector::Build(IDirect3D8* direct3D, PFNCONFIRMDEVICE confirm) {
    m_adapterCount = 0;
    // A missing Direct3D object or callback leaves zero adapters.
    if (!direct3D || !confirm) return false;
    // Adapters beyond the tenth are ignored.
    const UINT count = std::min<UINT>(direct3D->GetAdapterCount(), kMaxAdapters);
    for (UINT adapter = 0; adapter < count; ++adapter) {
        // A record that fails is reused for the next adapter.
        if (m_adapters[m_adapterCount].Build(direct3D, adapter, confirm)) ++m_adapterCount;
    }
    return m_adapterCount > 0;
}

bool CGraphicDeviceDetector::Find(UINT width, UINT height, UINT bitDepth, bool windowedRequired, uint32_t* modeIndex,
                                  uint32_t* deviceTypeIndex, uint32_t* adapterIndex) {
    // Any depth other than 16, such as 24, selects the 32-bit range. Both ranges rely on
    // Direct3D's contiguous values (20 to 22 and 23 to 25).
    const auto formatFits = [bitDepth](D3DFORMAT format) {
        if (bitDepth == 16) return format >= D3DFMT_R5G6B5 && format <= D3DFMT_A1R5G5B5;
        return format >= D3DFMT_R8G8B8 && format <= D3DFMT_X8R8G8B8;
    };
    for (uint32_t a = 0; a < m_adapterCount; ++a) {
        const SAdapterInfo& adapter = m_adapters[a];
        for (uint32_t d = 0; d < adapter.deviceTypeCount; ++d) {
            const SDeviceTypeInfo& deviceType = adapter.deviceTypes[d];
            if (windowedRequired && !deviceType.windowedCapable) continue;
            for (uint32_t m = 0; m < deviceType.modeCount; ++m) {
                const SDeviceModeInfo& mode = deviceType.modes[m];
                // Example: 800, 600, 32 on sorted modes [R5G6B5 800x600, X8R8G8B8 800x600,
                // A8R8G8B8 800x600] returns index 1. X8R8G8B8 comes before A8R8G8B8 because of the
                // descending sort.
                if (mode.width != width || mode.height != height || !formatFits(mode.format)) continue;
                *modeIndex = m;
                *deviceTypeIndex = d;
                *adapterIndex = a;
                return true;
            }
        }
    }
    // The output indices are left untouched when nothing matches.
    return false;
}

CGraphicDeviceDetector& GetGraphicDeviceDetector() {
    // Created on the first call and shared by every later caller.
    static CGraphicDeviceDetector detector;
    return detector;
}
