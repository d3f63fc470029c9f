/*
 * Holds the installed factory and calls it anew on each Direct3DCreate8 whose SDK version matches.
 */
#include "platform/d3d8/D3D8.h"

namespace {

// The factory is built on first call, so no static start-up order matters.
Direct3DFactory& InstalledFactory() {
    static Direct3DFactory factory;
    return factory;
}

}  // namespace

void SetDirect3DFactory(Direct3DFactory factory) { InstalledFactory() = std::move(factory); }

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION || !InstalledFactory()) return nullptr;
    return InstalledFactory()();
}
