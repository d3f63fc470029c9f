/*
 * Each test gets a 64-by-64 windowed device that has been cleared black and is already inside
 * BeginScene, with lighting, culling and depth switched off. The test draws with the helpers and
 * checks pixels read back from the lockable back buffer. DrawScreenRect draws pre-transformed
 * quads. SetPixelCamera or SetSphereCamera sets transforms for untransformed vertices. MakeTexture
 * and Pattern build sampled textures. Colours are compared per channel with a tolerance through
 * Near, and alpha is ignored.
 */
#pragma once
// The OpenGL device on SDL's offscreen driver in a small window, cleared black and inside a
// scene, with helpers that draw quads and read the back buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/d3d8/D3DX8Math.h"
#include "platform/d3d8/D3DX8Mesh.h"
#include "platform/d3d8/RecordingDevice.h"
#include "platform/d3d8/gl/GLDirect3D.h"
#include "platform/window/Window.h"
#include "tests/support/LoadedLibraries.h"

namespace gltest {

constexpr UINT kSize = 64;
constexpr D3DCOLOR kBlack = 0xFF000000;

// Pre-transformed vertex with both colours and one coordinate set.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    D3DCOLOR specular;
    float u, v;
};
constexpr DWORD kScreenFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

struct ColourVertex {
    float x, y, z;
    D3DCOLOR diffuse;
};
constexpr DWORD kColourFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct TexturedVertex {
    float x, y, z;
    float u, v;
};
constexpr DWORD kTexturedFVF = D3DFVF_XYZ | D3DFVF_TEX1;

inline LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window::DefWindowProc(window, message, wParam, lParam);
}

// Shift 16, 8 or 0 selects red, green or blue.
inline int Channel(DWORD colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// An opaque colour from channel values in 0..255, rounded and clamped.
inline DWORD Rgb(double r, double g, double b) {
    // Clamps first and then rounds. Rgb(300, 127.5, -4) gives 0xFFFF8000.
    auto c = [](double v) { return static_cast<DWORD>(std::lround(std::fmin(std::fmax(v, 0.0), 255.0))); };
    return 0xFF000000 | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Compares only red, green and blue, each within the tolerance. The message shows the first
// channel that fails, as 24-bit values.
inline ::testing::AssertionResult Near(DWORD actual, DWORD expected, int tolerance) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof text, "0x%06X, expected 0x%06X (±%d)", static_cast<unsigned>(actual & 0xFFFFFF),
                          static_cast<unsigned>(expected & 0xFFFFFF), tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

class GLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window::Initialize()) << window::GetLastError();
        // The static makes the class register once per process, while each test creates its own
        // window.
        static const bool registered = window::RegisterClass("gl-device-test", &Procedure);
        ASSERT_TRUE(registered);
        m_window = window::CreateWindow("gl-device-test", "GL device test", WS_CAPTION);
        ASSERT_NE(m_window, nullptr) << window::GetLastError();
        window::SetClientSize(m_window, kSize, kSize);
        testsupport::KeepLoadedLibraries();
        RegisterGLDirect3D();
        // Direct3DCreate8 is called only after RegisterGLDirect3D, so the GL implementation is
        // what it creates.
        m_direct3D.Reset(Direct3DCreate8(D3D_SDK_VERSION));
        ASSERT_TRUE(m_direct3D);
        D3DPRESENT_PARAMETERS parameters = Parameters(kSize, kSize);
        ASSERT_EQ(m_direct3D->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                           &parameters, m_device.Receive()),
                  D3D_OK);
        // Most cases draw flat colours: no lighting, culling or depth unless they ask.
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.f, 0), D3D_OK);
        // Tests draw without calling BeginScene themselves.
        ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    }

    void TearDown() override {
        // Releases in the reverse of creation: the device, then the Direct3D object, then the
        // window system.
        m_device.Reset();
        m_direct3D.Reset();
        window::Shutdown();
    }

    D3DPRESENT_PARAMETERS Parameters(UINT width, UINT height) const {
        // Windowed, X8R8G8B8 with D16 depth.
        D3DPRESENT_PARAMETERS parameters = DefaultRecordingPresentParameters();
        parameters.BackBufferWidth = width;
        parameters.BackBufferHeight = height;
        parameters.hDeviceWindow = m_window;
        // Without this flag the back buffer could not be locked, and ReadBack depends on locking
        // it.
        parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        return parameters;
    }

    // The back buffer, ARGB, top row first.
    std::vector<DWORD> ReadBack() {
        std::vector<DWORD> pixels;
        D3DPtr<IDirect3DSurface8> surface;
        // Returns an empty vector when the back buffer cannot be fetched or locked.
        if (FAILED(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, surface.Receive()))) return pixels;
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        D3DLOCKED_RECT locked;
        if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return pixels;
        pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
        // Copies row by row, because Pitch may exceed Width * 4. Each pixel is read as 4 bytes.
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * desc.Width],
                        static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
        surface->UnlockRect();
        return pixels;
    }
    DWORD Pixel(int x, int y) {
        const std::vector<DWORD> pixels = ReadBack();
        // Reads the whole back buffer on every call and indexes rows by kSize, so it assumes the
        // buffer is kSize wide.
        return pixels.empty() ? 0 : pixels[static_cast<size_t>(y) * kSize + x];
    }

    // Covers the pixels x0..x1-1, y0..y1-1 (corners on pixel edges: Direct3D's centres are whole).
    HRESULT DrawScreenRect(float x0, float y0, float x1, float y1, D3DCOLOR diffuse, D3DCOLOR specular = 0,
                           float u0 = 0.f, float v0 = 0.f, float u1 = 1.f, float v1 = 1.f, float z = 0.5f) {
        // The half-pixel shift puts the corners on pixel edges. DrawScreenRect(0, 0, 2, 2) spans
        // -0.5 to 1.5, which covers the centres 0 and 1. The strip order (top-left, top-right,
        // bottom-left, bottom-right) gives two triangles, and rhw is 1.
        const ScreenVertex quad[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1.f, diffuse, specular, u0, v0},
                                      {x1 - 0.5f, y0 - 0.5f, z, 1.f, diffuse, specular, u1, v0},
                                      {x0 - 0.5f, y1 - 0.5f, z, 1.f, diffuse, specular, u0, v1},
                                      {x1 - 0.5f, y1 - 0.5f, z, 1.f, diffuse, specular, u1, v1}};
        m_device->SetVertexShader(kScreenFVF);
        return m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    }

    // A texture of the given texels (ARGB, rows top first), set on a stage.
    D3DPtr<IDirect3DTexture8> MakeTexture(UINT width, UINT height, const std::vector<DWORD>& texels) {
        D3DPtr<IDirect3DTexture8> texture;
        // The texture is managed, has one level and is A8R8G8B8. Failures go through EXPECT, so
        // the returned pointer may be null. texels must hold width * height values.
        EXPECT_EQ(m_device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive()),
                  D3D_OK);
        if (!texture) return texture;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &texels[y * width], width * 4);
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        return texture;
    }

    // Texel (x, y) of the pattern textures: every texel a different opaque colour.
    static DWORD PatternTexel(UINT x, UINT y) { return Rgb(x * 30 + 10, y * 30 + 10, (x * 7 + y * 13) % 8 * 30); }
    static std::vector<DWORD> Pattern(UINT width, UINT height) {
        std::vector<DWORD> texels;
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) texels.push_back(PatternTexel(x, y));
        return texels;
    }

    // An orthographic camera looking down -z, one unit per pixel, y up, centred on the target.
    void SetPixelCamera() {
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0.f, 0.f, 0.f), at(0.f, 0.f, -1.f), up(0.f, 1.f, 0.f);
        D3DXMatrixLookAtRH(&view, &eye, &at, &up);
        // A 64-unit-wide volume on a 64-pixel target gives one unit per pixel. With the eye at the
        // origin looking down -z, geometry must lie between z = -0.1 and z = -100.
        D3DXMatrixOrthoRH(&projection, static_cast<float>(kSize), static_cast<float>(kSize), 0.1f, 100.f);
        m_device->SetTransform(D3DTS_VIEW, &view);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // A D3DX sphere and its buffers, drawn as the engine draws it.
    struct Sphere {
        D3DPtr<ID3DXMesh> mesh;
        D3DPtr<IDirect3DVertexBuffer8> vertices;
        D3DPtr<IDirect3DIndexBuffer8> indices;
    };
    Sphere MakeSphere(float radius, UINT slices) {
        Sphere sphere;
        // Slices and stacks are the same count.
        EXPECT_EQ(D3DXCreateSphere(m_device.Get(), radius, slices, slices, sphere.mesh.Receive(), nullptr), D3D_OK);
        if (!sphere.mesh) return sphere;
        sphere.mesh->GetVertexBuffer(sphere.vertices.Receive());
        sphere.mesh->GetIndexBuffer(sphere.indices.Receive());
        return sphere;
    }
    HRESULT DrawSphere(const Sphere& sphere) {
        m_device->SetVertexShader(sphere.mesh->GetFVF());
        // The stride of 24 is a position plus a normal, three floats each.
        m_device->SetStreamSource(0, sphere.vertices.Get(), 24);
        m_device->SetIndices(sphere.indices.Get(), 0);
        // Draws every vertex and face of the mesh from index 0, with a base vertex of 0.
        return m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, sphere.mesh->GetNumVertices(), 0,
                                              sphere.mesh->GetNumFaces());
    }
    // A right-handed orthographic view from (0, 0, 5) towards the origin, `extent` units across.
    void SetSphereCamera(float extent) {
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0.f, 0.f, 5.f), at(0.f, 0.f, 0.f), up(0.f, 1.f, 0.f);
        D3DXMatrixLookAtRH(&view, &eye, &at, &up);
        // With the eye at z = 5, near 0.1 and far 10 keep world z from 4.9 down to -5. A sphere of
        // radius up to 4.9 at the origin stays unclipped.
        D3DXMatrixOrthoRH(&projection, extent, extent, 0.1f, 10.f);
        m_device->SetTransform(D3DTS_VIEW, &view);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
    }

    HWND m_window = nullptr;
    D3DPtr<IDirect3D8> m_direct3D;
    D3DPtr<IDirect3DDevice8> m_device;
};
}  // namespace gltest
