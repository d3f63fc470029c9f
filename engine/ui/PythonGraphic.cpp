/*
 * Gives the scripts' screen its 2D helpers and turns the back buffer into a JPEG. PushState and
 * PopState keep view and projection matrices on a stack, and SetViewport saves one device viewport
 * that RestoreViewport puts back. The two presets switch the state manager between unfiltered,
 * alpha-blended interface drawing on an orthographic projection and filtered, lit game drawing.
 * The cool-time shade saves and restores the stage-0 texture states it changes. SaveScreenShot
 * locks the back buffer, converts its rows to packed RGB through ConvertScreenShotRows and hands
 * them to WriteJPEGFile.
 */
#include "engine/ui/PythonGraphic.h"

#include <cmath>
#include <memory>
#include <new>

#include "engine/base/Log.h"
#include "engine/graphics/JpegFile.h"
#include "engine/graphics/StateManager.h"

namespace {

CStateManager* States() { return CStateManager::InstancePtr(); }

// A script's float as a viewport number: truncated, negative and NaN as 0, capped at 32 bits.
DWORD ToViewportNumber(float value) {
    // The negated test also catches NaN, which compares false: -3.5 and NaN give 0, and 12.9 gives
    // 12.
    if (!(value > 0.0f)) return 0;
    // The float literal rounds to 2^32, so any value reaching it would not fit the DWORD cast and
    // is capped instead.
    if (value >= 4294967295.0f) return 0xFFFFFFFF;
    return static_cast<DWORD>(value);
}

}  // namespace

bool ConvertScreenShotRows(D3DFORMAT format, const uint8_t* bits, int pitch, uint32_t width, uint32_t height,
                           uint8_t* rgb) {
    // Bytes per pixel; only the formats listed get a layout, so any other returns false before the
    // buffer is touched.
    uint32_t pixelBytes = 0;
    switch (format) {
        case D3DFMT_R8G8B8:
            pixelBytes = 3;
            break;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            pixelBytes = 4;
            break;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            pixelBytes = 2;
            break;
        default:
            return false;
    }
    // The product is taken in 64 bits so that width times pixel size cannot wrap before it is
    // compared with the pitch.
    if (pitch < 0 || static_cast<uint64_t>(pitch) < static_cast<uint64_t>(width) * pixelBytes) return false;
    for (uint32_t y = 0; y < height; ++y) {
        // Source rows start pitch bytes apart and may carry padding; the output is packed at
        // exactly width*3 bytes per row.
        const uint8_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        uint8_t* out = rgb + static_cast<size_t>(y) * width * 3;
        for (uint32_t x = 0; x < width; ++x, out += 3) {
            const uint8_t* pixel = row + static_cast<size_t>(x) * pixelBytes;
            // 24 and 32-bit pixels lie in memory as blue, green, red (then a fourth byte), so they
            // are reversed into red, green, blue and any fourth byte is dropped.
            if (pixelBytes >= 3) {
                out[0] = pixel[2];
                out[1] = pixel[1];
                out[2] = pixel[0];
                continue;
            }
            const uint32_t value = static_cast<uint32_t>(pixel[0]) | static_cast<uint32_t>(pixel[1]) << 8;
            uint32_t r, g, b;
            if (format == D3DFMT_R5G6B5) {
                // R5G6B5 keeps red in bits 11-15, green in 5-10 and blue in 0-4. Six green bits
                // widen by repeating their top two: 63 becomes 252|3 = 255.
                r = value >> 11 & 0x1F;
                g = value >> 5 & 0x3F;
                b = value & 0x1F;
                out[1] = static_cast<uint8_t>(g << 2 | g >> 4);
            } else {
                r = value >> 10 & 0x1F;
                g = value >> 5 & 0x1F;
                b = value & 0x1F;
                out[1] = static_cast<uint8_t>(g << 3 | g >> 2);
            }
            // Five bits widen by repeating their top three, so 31 maps to 248|7 = 255 and 16 maps
            // to 128|4 = 132; full intensity stays full.
            out[0] = static_cast<uint8_t>(r << 3 | r >> 2);
            out[2] = static_cast<uint8_t>(b << 3 | b >> 2);
        }
    }
    return true;
}

namespace {

// Formats the screenshot refuses by name, as the message to the player says.
bool IsRefusedFormat(D3DFORMAT format) {
    constexpr DWORD kA2B10G10R10 = 31;
    return format == D3DFMT_A4R4G4B4 || format == D3DFMT_R3G3B2 || format == D3DFMT_A8R3G3B2 ||
           format == D3DFMT_X4R4G4B4 || static_cast<DWORD>(format) == kA2B10G10R10;
}

}  // namespace

CPythonGraphic::CPythonGraphic()
    : m_lightColor(GetColor(1.0f, 1.0f, 1.0f, 1.0f)), m_darkColor(GetColor(0.0f, 0.0f, 0.0f, 1.0f)) {}

CPythonGraphic::~CPythonGraphic() {
    Trace("Python Graphic Clear\n");
    m_stateStack.clear();
}

void CPythonGraphic::PushState() { m_stateStack.push_back(SState{ViewMatrix, ProjectionMatrix}); }

void CPythonGraphic::PopState() {
    if (m_stateStack.empty()) return;
    // The reference into the deque is read before pop_back, which destroys the element it refers
    // to.
    const SState& state = m_stateStack.back();
    ViewMatrix = state.view;
    ProjectionMatrix = state.projection;
    UpdatePipeLine();
    m_stateStack.pop_back();
}

void CPythonGraphic::SetViewport(float x, float y, float width, float height) {
    if (!Device) return;
    // Only one viewport is saved: a second SetViewport before RestoreViewport overwrites the first
    // save, and the save happens even if the new viewport is then refused.
    Device->GetViewport(&m_savedViewport);
    D3DVIEWPORT8 viewport{};
    viewport.X = ToViewportNumber(x);
    viewport.Y = ToViewportNumber(y);
    viewport.Width = ToViewportNumber(width);
    viewport.Height = ToViewportNumber(height);
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    if (FAILED(Device->SetViewport(&viewport)))
        TraceFormat("CPythonGraphic::SetViewport(%d, %d, %d, %d) - Error", static_cast<int>(viewport.X),
                    static_cast<int>(viewport.Y), static_cast<int>(viewport.Width), static_cast<int>(viewport.Height));
}

void CPythonGraphic::RestoreViewport() {
    if (Device) Device->SetViewport(&m_savedViewport);
}

void CPythonGraphic::SetInterfaceRenderState() {
    CStateManager* states = States();
    if (!states) return;
    // Interface preset: identity transforms, no texture filtering or mip-mapping, standard alpha
    // blending, then an orthographic projection of the back-buffer size with depth
    // m_interfaceDepth.
    states->SetTransform(D3DTS_PROJECTION, &IdentityMatrix);
    states->SetTransform(D3DTS_VIEW, &IdentityMatrix);
    states->SetTransform(D3DTS_WORLD, &IdentityMatrix);
    states->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_NONE);
    states->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_NONE);
    states->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    states->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    states->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetBlendOperation();
    uint32_t width = 0;
    uint32_t height = 0;
    GetBackBufferSize(&width, &height);
    SetOrtho2D(static_cast<float>(width), static_cast<float>(height), m_interfaceDepth);
    states->SetRenderState(D3DRS_LIGHTING, FALSE);
}

void CPythonGraphic::SetGameRenderState() {
    CStateManager* states = States();
    if (!states) return;
    // Turns on linear filtering and lighting and turns off blending, but leaves the transforms and
    // projection as the previous preset left them.
    states->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    states->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    states->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    states->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    states->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void CPythonGraphic::SetCursorPosition(int x, int y) {
    uint32_t width = 0;
    uint32_t height = 0;
    GetBackBufferSize(&width, &height);
    CScreen::SetCursorPosition(x, y, static_cast<int32_t>(width), static_cast<int32_t>(height));
}

DWORD CPythonGraphic::GenerateColor(float r, float g, float b, float a) { return GetColor(r, g, b, a); }

DWORD CPythonGraphic::GetAvailableTextureMemory() { return CGraphicBase::GetAvailableTextureMemory(); }

IDirect3D8* CPythonGraphic::GetDirect3D() { return Direct3D; }

void CPythonGraphic::SetGamma(float factor) { CScreen::SetGamma(factor); }

void CPythonGraphic::SetOmniLight() {
    CStateManager* states = States();
    if (!states || !Device) return;
    // A white diffuse material with a dim ambient and a slight emissive term, so unlit sides stay
    // faintly visible.
    D3DMATERIAL8 material{};
    material.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 1.0f};
    material.Emissive = D3DCOLORVALUE{0.1f, 0.1f, 0.1f, 1.0f};
    states->SetMaterial(&material);

    D3DLIGHT8 spot{};
    // Spot light 0 sits at (50, 150, 350) and points mostly down the negative z axis, at full
    // brightness inside a 30-degree inner cone that fades out by 45 degrees.
    spot.Type = D3DLIGHT_SPOT;
    spot.Diffuse = spot.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    spot.Position = D3DVECTOR{50.0f, 150.0f, 350.0f};
    spot.Direction = D3DVECTOR{-0.15f, -0.3f, -0.9f};
    spot.Range = 500.0f;
    spot.Falloff = 1.0f;
    spot.Attenuation0 = 0.0f;
    // With only the linear term set, Direct3D's attenuation 1/(a0 + a1 d + a2 d²) gives 1 at
    // distance 200 and 0.5 at 400; nothing past range 500 is lit.
    spot.Attenuation1 = 0.005f;
    spot.Attenuation2 = 0.0f;
    spot.Theta = D3DXToRadian(30.0f);
    spot.Phi = D3DXToRadian(45.0f);
    states->SetLight(0, &spot);
    Device->LightEnable(0, TRUE);

    D3DLIGHT8 point{};
    point.Type = D3DLIGHT_POINT;
    point.Diffuse = point.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    point.Position = D3DVECTOR{0.0f, 200.0f, 200.0f};
    point.Range = 500.0f;
    point.Falloff = 1.0f;
    point.Attenuation0 = 0.1f;
    point.Attenuation1 = 0.01f;
    point.Attenuation2 = 0.0f;
    states->SetLight(1, &point);
    Device->LightEnable(1, TRUE);
}

void CPythonGraphic::RenderDownButton(float sx, float sy, float ex, float ey) {
    // Pressed look: dark top and left edges, light bottom and right edges, the reverse of
    // RenderUpButton.
    RenderButtonEdges(sx, sy, ex, ey, m_darkColor, m_lightColor);
}

void CPythonGraphic::RenderUpButton(float sx, float sy, float ex, float ey) {
    RenderButtonEdges(sx, sy, ex, ey, m_lightColor, m_darkColor);
}

void CPythonGraphic::RenderButtonEdges(float sx, float sy, float ex, float ey, DWORD topLeft, DWORD bottomRight) {
    RenderBox2d(sx, sy, ex, ey);
    SetColor(topLeft);
    RenderLine2d(sx, sy, ex, sy);
    RenderLine2d(sx, sy, sx, ey);
    SetColor(bottomRight);
    RenderLine2d(sx, ey, ex, ey);
    RenderLine2d(ex, sy, ex, ey);
}

void CPythonGraphic::RenderCoolTime(float centerX, float centerY, float radius, float progress) {
    if (!(progress < 1.0f)) return;  // also NaN
    // Negative progress counts as 0, with the whole square shaded.
    if (progress < 0.0f) progress = 0.0f;
    // Corners and edge midpoints in the order the fan visits them after the top middle: top-left,
    // left, bottom-left, bottom, bottom-right, right, top-right, top middle (screen y grows
    // downward).
    static constexpr float kRim[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
    constexpr DWORD kShade = 0x80000000;

    // Each rim step covers an eighth of the square's outline, so remaining counts the steps still
    // shaded: progress 0.3 gives 5.6, which is five whole steps and 0.6 of the sixth.
    const float remaining = 8.0f - 8.0f * progress;
    const int count = static_cast<int>(remaining);
    const float fraction = remaining - static_cast<float>(count);

    SPDTVertex vertices[11];
    uint32_t used = 0;
    auto add = [&](float x, float y) {
        vertices[used].position = D3DXVECTOR3(x, y, 0.0f);
        vertices[used].diffuse = kShade;
        vertices[used].texCoord = D3DXVECTOR2(0.0f, 0.0f);
        ++used;
    };
    auto rim = [&](int i, float* x, float* y) {
        *x = kRim[i][0] * radius + centerX;
        *y = kRim[i][1] * radius + centerY;
    };
    add(centerX, centerY);
    add(centerX, centerY - radius);
    for (int i = 0; i < count; ++i) {
        float x, y;
        rim(i, &x, &y);
        add(x, y);
    }
    if (fraction > 0.0f) {
        float fromX, fromY, toX, toY;
        // The partial point lies that fraction of the way from the last whole rim point to the
        // next one. With no whole step, (0+7)%8 picks the top middle, which is the start itself.
        // In the 0.3 example it lies 0.6 of the way from bottom-right to right, at (centerX +
        // radius, centerY + 0.4 radius).
        rim((count + 7) % 8, &fromX, &fromY);
        rim((count + 8) % 8, &toX, &toY);
        add(fromX + (toX - fromX) * fraction, fromY + (toY - fromY) * fraction);
    }
    if (used < 3) return;

    CStateManager* states = States();
    if (!states) return;
    states->SetTexture(0, nullptr);
    states->SetTexture(1, nullptr);
    // Stage 0 takes colour and alpha from the vertices only, with textures unset; the Save and
    // Restore pairs put the caller's stage states back even if the stream cannot be set.
    states->SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    states->SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states->SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    states->SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states->SetVertexShader(PDT_VERTEX_FVF);
    // A fan of n vertices holds n - 2 triangles, so the 8 vertices of the example give 6.
    if (SetPDTStream(vertices, used)) states->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, used - 2);
    states->RestoreTextureStageState(0, D3DTSS_COLORARG1);
    states->RestoreTextureStageState(0, D3DTSS_COLOROP);
    states->RestoreTextureStageState(0, D3DTSS_ALPHAARG1);
    states->RestoreTextureStageState(0, D3DTSS_ALPHAOP);
}

bool CPythonGraphic::SaveScreenShot(const char* fileName) {
    if (!Device) return false;
    IDirect3DSurface8* surface = nullptr;
    HRESULT result = Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface);
    if (FAILED(result) || !surface) {
        TraceError("Failed to get back buffer (0x%08x)", static_cast<unsigned>(result));
        return false;
    }
    D3DSURFACE_DESC desc{};
    result = surface->GetDesc(&desc);
    if (FAILED(result)) {
        TraceError("Failed to get surface desc (0x%08x)", static_cast<unsigned>(result));
        surface->Release();
        return false;
    }
    if (IsRefusedFormat(desc.Format)) {
        TraceError("Unsupported BackBuffer Format(%d). Please contact Torva 2 Administrator.",
                   static_cast<int>(desc.Format));
        surface->Release();
        return false;
    }
    D3DLOCKED_RECT locked{};
    result = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE | D3DLOCK_NOSYSLOCK);
    if (FAILED(result)) {
        TraceError("Failed to lock the surface (0x%08x)", static_cast<unsigned>(result));
        surface->Release();
        return false;
    }
    // Packed RGB needs three bytes per pixel, so 1024 by 768 needs 2,359,296 bytes; nothrow new
    // turns a failed allocation into a logged false instead of an exception.
    const size_t bytes = static_cast<size_t>(desc.Width) * desc.Height * 3;
    std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[bytes]);
    if (!rgb) {
        surface->UnlockRect();
        surface->Release();
        TraceError("Failed to allocate screenshot buffer");
        return false;
    }
    const bool converted = ConvertScreenShotRows(desc.Format, static_cast<const uint8_t*>(locked.pBits), locked.Pitch,
                                                 desc.Width, desc.Height, rgb.get());
    // The surface is unlocked and released right after conversion, before its result is checked,
    // so the later returns hold no device resource.
    surface->UnlockRect();
    surface->Release();
    if (!converted) {
        // Pixel layouts the conversion does not know are refused rather than read past the rows.
        TraceError("Unsupported BackBuffer Format(%d). Please contact Torva 2 Administrator.",
                   static_cast<int>(desc.Format));
        return false;
    }
    if (!WriteJPEGFile(rgb.get(), static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height),
                       kScreenShotQuality, fileName)) {
        TraceError("Failed to save JPEG file. (%s, %d, %d)", fileName ? fileName : "", static_cast<int>(desc.Width),
                   static_cast<int>(desc.Height));
        return false;
    }
    return true;
}
