#pragma once
// A graphics device made over recording Direct3D objects, for tests that draw without pixels
// (the device, the screen, the lights, the windows). The test describes the adapters before
// Create and may change the recording device as soon as it is made (before Create goes on).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Log.h"
#include "engine/graphics/GraphicDevice.h"
#include "platform/d3d8/RecordingDirect3D.h"
#include "tests/support/TempFolder.h"

namespace graphicstest {

// Everything written to the stream so far (the tests' error log).
inline std::string ReadStream(FILE* stream) {
    std::string text;
    std::rewind(stream);
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, stream)) text += buffer;
    return text;
}

// Passes everything to a recording Direct3D object and lets the test see each new device first.
class HookedDirect3D final : public D3DObject<IDirect3D8> {
public:
    HookedDirect3D(RecordingDirect3D* inner, std::function<void(RecordingDevice&)> onDevice)
        : m_inner(inner), m_onDevice(std::move(onDevice)) {
        m_inner->AddRef();
    }

    UINT GetAdapterCount() override { return m_inner->GetAdapterCount(); }
    HRESULT GetAdapterIdentifier(UINT a, DWORD f, D3DADAPTER_IDENTIFIER8* i) override {
        return m_inner->GetAdapterIdentifier(a, f, i);
    }
    UINT GetAdapterModeCount(UINT a) override { return m_inner->GetAdapterModeCount(a); }
    HRESULT EnumAdapterModes(UINT a, UINT m, D3DDISPLAYMODE* d) override { return m_inner->EnumAdapterModes(a, m, d); }
    HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* d) override { return m_inner->GetAdapterDisplayMode(a, d); }
    HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT b, BOOL w) override {
        return m_inner->CheckDeviceType(a, t, d, b, w);
    }
    HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT f, DWORD u, D3DRESOURCETYPE r, D3DFORMAT c) override {
        return m_inner->CheckDeviceFormat(a, t, f, u, r, c);
    }
    HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT f, D3DFORMAT r, D3DFORMAT d) override {
        return m_inner->CheckDepthStencilMatch(a, t, f, r, d);
    }
    HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS8* c) override { return m_inner->GetDeviceCaps(a, t, c); }
    HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND w, DWORD b, D3DPRESENT_PARAMETERS* p,
                         IDirect3DDevice8** device) override {
        const HRESULT result = m_inner->CreateDevice(a, t, w, b, p, device);
        if (SUCCEEDED(result) && m_onDevice) m_onDevice(*m_inner->LastDevice());
        return result;
    }

private:
    ~HookedDirect3D() override { m_inner->Release(); }

    RecordingDirect3D* m_inner;
    std::function<void(RecordingDevice&)> m_onDevice;
};

class GraphicDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_errors = std::tmpfile();
        SetErrorStream(m_errors);
        m_currentFolder = std::make_unique<testsupport::ScopedCurrentFolder>(m_folder.Path());
        m_direct3D.Reset(RecordingDirect3D::Create());
        SetDirect3DFactory([this]() -> IDirect3D8* { return new HookedDirect3D(m_direct3D.Get(), m_onDevice); });
    }
    void TearDown() override {
        m_graphicDevice.Destroy();
        SetDirect3DFactory(nullptr);
        m_currentFolder.reset();
        SetErrorStream(nullptr);
        std::fclose(m_errors);
    }

public:
    // The adapters Create will see.
    RecordingDirect3D& Direct3D() { return *m_direct3D.Get(); }
    // Runs on each device as it is made.
    void OnDevice(std::function<void(RecordingDevice&)> hook) { m_onDevice = std::move(hook); }
    // The device of the last successful CreateDevice.
    RecordingDevice& Device() { return *m_direct3D->LastDevice(); }
    // What the error log received.
    std::string Errors() { return ReadStream(m_errors); }

    uint32_t Create(int32_t width = 800, int32_t height = 600, bool windowed = true, int32_t refreshRate = 0) {
        m_graphicDevice.SetBackBufferCount(2);
        return m_graphicDevice.Create(nullptr, width, height, windowed, 32, refreshRate);
    }

protected:
    CGraphicDevice m_graphicDevice;
    testsupport::TempFolder m_folder;
    std::unique_ptr<testsupport::ScopedCurrentFolder> m_currentFolder;
    D3DPtr<RecordingDirect3D> m_direct3D;
    std::function<void(RecordingDevice&)> m_onDevice;
    FILE* m_errors = nullptr;
};

}  // namespace graphicstest
