// The OpenGL device on SDL's offscreen driver: pixels read back from the back buffer (or the
// window's picture) against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/gl/GLContext.h"
#include "platform/d3d8/gl/GLDevice.h"
#include "platform/d3d8/gl/tests/GLDeviceFixture.h"
#include "tests/support/PngWriter.h"

namespace {

using namespace gltest;

// ---------------------------------------------------------------------------------------------

TEST_F(GLDeviceTest, DescribesOneAdapterAsTheDetectorNeedsIt) {
    // Every query below goes to adapter 0; the test expects a single adapter, and index 1 is
    // refused further down.
    IDirect3D8* d3d = m_direct3D.Get();
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER8 identifier;
    // The identifier is filled for adapter 0. Its Driver string is checked here, and its
    // Description later decides whether the driver counts as a software rasteriser.
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &identifier), D3D_OK);
    EXPECT_STREQ(identifier.Driver, "opengl");
    // An adapter index equal to the count is out of range and must fail rather than describe a
    // second adapter.
    EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &identifier), D3DERR_INVALIDCALL);

    // The flag is OR-accumulated over every enumerated mode, so one matching mode anywhere in the
    // list is enough. A mode only counts if width, height and format all match.
    bool has800x600 = false;
    for (UINT i = 0; i < d3d->GetAdapterModeCount(0); ++i) {
        D3DDISPLAYMODE mode;
        ASSERT_EQ(d3d->EnumAdapterModes(0, i, &mode), D3D_OK);
        has800x600 |= mode.Width == 800 && mode.Height == 600 && mode.Format == D3DFMT_X8R8G8B8;
    }
    EXPECT_TRUE(has800x600);

    D3DCAPS8 caps;
    // Capabilities are asked for the HAL device type, the type the device is later created with.
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // Hardware transform and lighting is advertised, but not the pure-device flag. The
    // windowed-rendering capability is also required.
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    const DWORD lights = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS;
    // Masking and then comparing with the whole set fails if any one of the three
    // vertex-processing bits is missing, not only if all are.
    EXPECT_EQ(caps.VertexProcessingCaps & lights, lights);
    // Anisotropic filters are offered exactly when the driver has them and does not run on the
    // processor (llvmpipe has them, at several times the cost of the frame); the limit is the
    // driver's either way.
    const DWORD anisotropic = D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    // The decision comes from the adapter's Description text, the same string the table below
    // feeds in directly.
    const bool software = gl::IsSoftwareRasteriser(identifier.Description);
    // Both anisotropic bits must be present exactly when the driver's limit is above 1 and it is
    // not software. For example, a software driver reporting a limit of 16 must still clear both
    // bits.
    EXPECT_EQ((caps.TextureFilterCaps & anisotropic) == anisotropic, caps.MaxAnisotropy > 1 && !software)
        << identifier.Description;
    // On a software rasteriser the masked bits must be zero. On hardware the right-hand side is
    // the left-hand side again, so this line holds whatever the bits are.
    EXPECT_EQ(caps.TextureFilterCaps & anisotropic, software ? 0u : caps.TextureFilterCaps & anisotropic);
    // Fixed renderer strings are checked against the classifier independently of whichever driver
    // the test actually runs on. The first two must count as software and the last two as
    // hardware.
    const std::pair<const char*, bool> renderers[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                                                      {"softpipe", true},
                                                      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                                                      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", false}};
    // Inside this loop the structured binding `software` hides the outer `software` computed from
    // the real adapter.
    for (const auto& [renderer, software] : renderers) EXPECT_EQ(gl::IsSoftwareRasteriser(renderer), software);
    // Textures of at least 2048 texels wide must be allowed.
    EXPECT_GE(caps.MaxTextureWidth, 2048u);

    // The depth formats the detector tries, in its order; DXT with the driver's S3TC (llvmpipe has it).
    const std::pair<D3DFORMAT, HRESULT> depths[] = {{D3DFMT_D16, D3D_OK},
                                                    {D3DFMT_D24X8, D3D_OK},
                                                    {D3DFMT_D24S8, D3D_OK},
                                                    {D3DFMT_D24X4S4, D3DERR_NOTAVAILABLE},
                                                    {D3DFMT_D32, D3DERR_NOTAVAILABLE}};
    // Each depth format is checked against its expected result. The format value is streamed on
    // failure so the failing row can be identified.
    for (const auto& [format, expected] : depths) {
        EXPECT_EQ(
            d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format),
            expected)
            << format;
    }
    // D16 must pair with an X8R8G8B8 render target and adapter format.
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16), D3D_OK);
    // DXT1 as a plain texture format, with no usage flags.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1), D3D_OK);
    // HAL is accepted windowed (TRUE here) and REF full-screen (FALSE). The SW device type is
    // refused on the next line.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);

    // No window, no device; a zero size takes the client area.
    D3DPtr<IDirect3DDevice8> other;
    // Both sizes are 0, so the device must pick them itself; after creation they are read back
    // from this same structure.
    D3DPRESENT_PARAMETERS parameters = Parameters(0, 0);
    // With no device window and a null focus window passed below, the device has no window at all
    // and creation must fail.
    parameters.hDeviceWindow = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                other.Receive()),
              D3DERR_INVALIDCALL);
    // An unknown back-buffer format must also be filled in, and the check below expects X8R8G8B8.
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    // This call passes the fixture's window as the focus window, while hDeviceWindow stays null.
    // The device is created and writes the chosen size and format back into `parameters`.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                other.Receive()),
              D3D_OK);
    // The zero size became kSize in both directions, which is the size of the window's client
    // area.
    EXPECT_EQ(parameters.BackBufferWidth, kSize);
    EXPECT_EQ(parameters.BackBufferHeight, kSize);
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
}

// The context the driver is probed with has no window until a device's window takes it; the
// device then draws with it. A window that is gone does not take it, and a context that has a
// window already stays there: the next device makes its own.
TEST_F(GLDeviceTest, ADeviceTakesTheProbeContextAndDrawsWithIt) {
    std::string error;
    // Probe builds a context before any device exists. On failure it returns an empty pointer and
    // writes the reason into `error`, which is streamed.
    const std::shared_ptr<gl::GLContext> probe = gl::GLContext::Probe(&error);
    ASSERT_TRUE(probe) << error;
    // Info reports the driver's texture size limit, read through the probe context.
    EXPECT_GE(probe->Info().maxTextureSize, 2048);
    // With no window the context cannot be made current.
    EXPECT_FALSE(probe->MakeCurrent());
    // A window is created and destroyed straight away, so its handle no longer names a live
    // window.
    const HWND gone = window::CreateWindow("gl-device-test", "gone", WS_CAPTION);
    window::DestroyWindow(gone);
    // Moving onto the dead window must fail, and the probe stays windowless; that is what lets the
    // first device below take it.
    EXPECT_FALSE(probe->MoveTo(gone));

    D3DCAPS8 caps;
    // The caps are passed to GLDevice::Create directly, bypassing CreateDevice.
    ASSERT_EQ(m_direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The fixture's device is released first, so each device in the loop is made on m_window with
    // a new GLDevice::Create.
    m_device.Reset();
    // On the first pass the probe has no window and the device takes it. On the second pass the
    // probe already sits on m_window from the first pass, so the new device builds its own
    // context.
    for (const bool takes : {true, false}) {
        SCOPED_TRACE(takes ? "the probe's context" : "a context of its own");
        D3DPRESENT_PARAMETERS parameters = Parameters(kSize, kSize);
        // Each pass replaces the previous device held by m_device with a freshly created one.
        m_device.Reset(gl::GLDevice::Create(m_window, &parameters, caps, probe, &error));
        ASSERT_TRUE(m_device) << error;
        // The probe's window is m_window on both passes: on the first because it moved there, on
        // the second because it stays.
        EXPECT_EQ(probe->Window(), m_window);
        // The device and its surfaces share their context.
        EXPECT_EQ(probe.use_count() > 1, takes);
        // Clearing to green and reading pixel (3, 5) back shows that the device really draws with
        // whichever context it ended up with.
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0), D3D_OK);
        EXPECT_EQ(Pixel(3, 5), 0xFF00FF00u);
    }
}

TEST_F(GLDeviceTest, TexturedQuadDrawnOneToOneReadsBackExactTexels) {
    // An 8x8 texture whose texels PatternTexel(x, y) reproduces for the expected values below.
    const auto texture = MakeTexture(8, 8, Pattern(8, 8));
    m_device->SetTexture(0, texture.Get());
    // Linear filtering blends neighbours unless every pixel centre meets a texel centre.
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    // With COLORARG1 left at its default, SELECTARG1 shows the texture colour alone.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Clamping keeps linear filtering at the quad's edges from pulling in texels from the opposite
    // side of the texture.
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);

    // Pre-transformed at (10, 20); through a top-left orthographic projection at (40, 30).
    ASSERT_EQ(DrawScreenRect(10, 20, 18, 28, 0xFFFFFFFF), D3D_OK);
    D3DXMATRIX projection;
    // Left 0, right kSize, bottom kSize, top 0 maps world units to pixels with y pointing down.
    // With near 0 and far 1 in a right-handed projection, z = -0.5 lands halfway into the depth
    // range.
    D3DXMatrixOrthoOffCenterRH(&projection, 0.f, static_cast<float>(kSize), static_cast<float>(kSize), 0.f, 0.f, 1.f);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    // The edges at 39.5 and 47.5 lie on pixel boundaries, so the quad covers pixels 40..47. Pixel
    // 40's centre then sits at u = 0.5 / 8, the centre of texel 0, so filtering adds nothing.
    const TexturedVertex quad[4] = {{39.5f, 29.5f, -0.5f, 0.f, 0.f},
                                    {47.5f, 29.5f, -0.5f, 1.f, 0.f},
                                    {39.5f, 37.5f, -0.5f, 0.f, 1.f},
                                    {47.5f, 37.5f, -0.5f, 1.f, 1.f}};
    m_device->SetVertexShader(kTexturedFVF);
    // Both quads use the same texture and stage states; only their vertex paths differ.
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);

    // The back buffer is read as kSize x kSize DWORDs, row-major, indexed by y * kSize + x.
    const std::vector<DWORD> pixels = ReadBack();
    ASSERT_EQ(pixels.size(), kSize * kSize);
    // For each quad a 10x10 window is checked, one pixel wider on every side. The border, x or y
    // of -1 or 8, must still be the cleared black.
    for (const auto& [left, top] : {std::pair{10, 20}, std::pair{40, 30}}) {
        for (int y = -1; y <= 8; ++y) {
            for (int x = -1; x <= 8; ++x) {
                // Alpha is forced to 0xFF so only the colour bits are compared.
                const DWORD actual = pixels[(top + y) * kSize + left + x] | 0xFF000000;
                const bool inside = x >= 0 && x < 8 && y >= 0 && y < 8;
                EXPECT_EQ(actual, inside ? PatternTexel(x, y) : kBlack)
                    << "quad at " << left << ", pixel " << x << ", " << y;
            }
        }
    }
}

TEST_F(GLDeviceTest, DepthFollowsTheRightHandedProjectionBetweenNearAndFar) {
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0.f, 0.f, 5.f), at(0.f, 0.f, 0.f), up(0.f, 1.f, 0.f);
    // The eye is 5 units along +z looking at the origin, so a point at world z lies at distance 5
    // - z from the camera.
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    // A 90-degree field of view with aspect 1 makes the view's half-width at distance d exactly d.
    // The near and far planes are at 1 and 10.
    D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 2, 1.f, 1.f, 10.f);
    m_device->SetTransform(D3DTS_VIEW, &view);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_device->SetVertexShader(kColourFVF);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);

    // A square facing the camera at a distance, covering x0..x1 of the view at that distance
    // given in fractions of the half-width.
    auto square = [&](float distance, float x0, float x1, float y0, float y1, D3DCOLOR colour) {
        // Setting z to 5 - distance puts the square at that distance from the camera. Multiplying
        // the fractions by the distance turns them into world units: at distance 4, x0 = -1 gives
        // world x -4, the view's left edge.
        const float z = 5.f - distance;
        const ColourVertex quad[4] = {{x0 * distance, y0 * distance, z, colour},
                                      {x1 * distance, y0 * distance, z, colour},
                                      {x0 * distance, y1 * distance, z, colour},
                                      {x1 * distance, y1 * distance, z, colour}};
        return m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex));
    };
    // Near red over the left two thirds, then far green over the right two thirds.
    ASSERT_EQ(square(4.f, -1.f, 1.f / 3, 0.f, 1.f, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(square(6.f, -1.f / 3, 1.f, 0.f, 1.f, 0xFF00FF00), D3D_OK);
    // Just in front of the near plane and just behind the far plane: clipped away.
    ASSERT_EQ(square(0.95f, -1.f, 1.f, -1.f, 0.f, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(square(10.5f, -1.f, 1.f, -1.f, 0.f, 0xFFFFFFFF), D3D_OK);
    // Just inside them: drawn, the far one only where nothing nearer is.
    ASSERT_EQ(square(1.05f, -1.f, -0.5f, -1.f, 0.f, 0xFF0000FF), D3D_OK);
    ASSERT_EQ(square(9.9f, -1.f, 1.f, -1.f, 0.f, 0xFFFFFF00), D3D_OK);

    // A tolerance of 0 means every checked pixel must match exactly: flat colours, no blending.
    EXPECT_TRUE(Near(Pixel(8, 16), 0xFFFF0000, 0));   // near only
    EXPECT_TRUE(Near(Pixel(32, 16), 0xFFFF0000, 0));  // both: the nearer wins
    EXPECT_TRUE(Near(Pixel(56, 16), 0xFF00FF00, 0));  // far only
    EXPECT_TRUE(Near(Pixel(4, 48), 0xFF0000FF, 0));   // inside the near plane
    EXPECT_TRUE(Near(Pixel(40, 48), 0xFFFFFF00, 0));  // inside the far plane

    // With the test at ALWAYS the later draw wins.
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    // The same green square redrawn at distance 6 now replaces the nearer red at pixel 32.
    ASSERT_EQ(square(6.f, -1.f / 3, 1.f, 0.f, 1.f, 0xFF00FF00), D3D_OK);
    EXPECT_TRUE(Near(Pixel(32, 16), 0xFF00FF00, 0));
}

TEST_F(GLDeviceTest, BlendModesCombineSourceAndDestination) {
    // Each case sets the source factor, destination factor and operation, the two colours, and the
    // per-channel result the hardware should give.
    struct Case {
        DWORD source, destination, op;
        DWORD sourceColour, destinationColour;
        // The second argument is the source alpha, shared by the three colour channels.
        std::function<double(double s, double sa, double d)> formula;  // per channel, in 0..1
    };
    // BOTHSRCALPHA overrides the destination factor with the inverse source alpha, which is why
    // its formula matches the first case even though ZERO is given. REVSUBTRACT gives destination
    // minus source; for example, in red 0xF0 - 0x20 = 208.
    const Case cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0x80FF4010, 0xFF1060F0,
         [](double s, double a, double d) { return s * a + d * (1 - a); }},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 0x80C86400, 0xFF141414,
         [](double s, double a, double d) { return s * a + d; }},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFF643200, 0xFF323232,
         [](double s, double, double d) { return s + d; }},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0xFF80FF40, 0xFFC864FF,
         [](double s, double, double d) { return d * s; }},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFF80FF40, 0xFF406080,
         [](double s, double, double d) { return s * (1 - d) + d; }},
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD, 0xFF40C080, 0xFFF0F0F0,
         [](double s, double, double d) { return d * (1 - s); }},
        {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x40FF8000, 0xFF00FF80,
         [](double s, double a, double d) { return s * a + d * (1 - a); }},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0xFF204060, 0xFFF0A040,
         [](double s, double, double d) { return d - s; }},
    };
    // Blending stays on for every case. The stage passes the diffuse colour and alpha straight
    // through, so the source is exactly sourceColour.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    int cell = 0;
    for (const Case& c : cases) {
        // Cells are 8x8-pixel blocks, eight to a row: cell 3 sits at x 24, y 0. All eight cases
        // fit in the first row.
        const LONG x = cell % 8 * 8, y = cell / 8 * 8;
        const D3DRECT area{x, y, x + 8, y + 8};
        // Only this cell's area is cleared to the destination colour, so each case blends over its
        // own background and leaves the other cells alone.
        ASSERT_EQ(m_device->Clear(1, &area, D3DCLEAR_TARGET, c.destinationColour, 1.f, 0), D3D_OK);
        m_device->SetRenderState(D3DRS_SRCBLEND, c.source);
        m_device->SetRenderState(D3DRS_DESTBLEND, c.destination);
        m_device->SetRenderState(D3DRS_BLENDOP, c.op);
        ASSERT_EQ(DrawScreenRect(x, y, x + 8, y + 8, c.sourceColour), D3D_OK);
        ++cell;
    }
    const std::vector<DWORD> pixels = ReadBack();
    cell = 0;
    for (const Case& c : cases) {
        // Alpha is the byte at bit 24. For the first case, 0x80 gives 128 / 255, about 0.502.
        const double alpha = Channel(c.sourceColour, 24) / 255.0;
        double expected[3];
        for (int i = 0; i < 3; ++i) {
            // Shifts 16, 8 and 0 give red, green and blue for i = 0, 1 and 2.
            const int shift = 16 - 8 * i;
            // The result is clamped to 0..1 before scaling, as the 8-bit target saturates. First
            // case, red: 1 x 0.502 + 16 / 255 x 0.498 = 0.533, which is 136. ONE+ONE red: 0x64 +
            // 0x32 = 150.
            expected[i] = 255.0 * std::fmin(std::fmax(c.formula(Channel(c.sourceColour, shift) / 255.0, alpha,
                                                                Channel(c.destinationColour, shift) / 255.0),
                                                      0.0),
                                            1.0);
        }
        // Each cell is sampled at its centre (+4, +4), allowing 2 steps of rounding per channel.
        EXPECT_TRUE(
            Near(pixels[(cell / 8 * 8 + 4) * kSize + cell % 8 * 8 + 4], Rgb(expected[0], expected[1], expected[2]), 2))
            << "case " << cell;
        ++cell;
    }
}

TEST_F(GLDeviceTest, CullModesFollowTheWindingOnScreen) {
    // The pixel arithmetic below treats one world unit as one pixel, with world y up and the
    // origin at the view's centre (32, 32).
    SetPixelCamera();
    m_device->SetVertexShader(kColourFVF);
    // Clockwise on the screen (y up in the world, down on the screen): left top, right top, left bottom.
    const ColourVertex triangle[3] = {
        {-8.f, 8.f, -10.f, 0xFFFFFFFF}, {8.f, 8.f, -10.f, 0xFFFFFFFF}, {-8.f, -8.f, -10.f, 0xFFFFFFFF}};
    // CCW culls counter-clockwise triangles, so the plain clockwise one stays and its mirror goes.
    // CW is the reverse, and NONE keeps both.
    const std::pair<DWORD, std::pair<bool, bool>> cases[] = {
        {D3DCULL_CCW, {true, false}}, {D3DCULL_CW, {false, true}}, {D3DCULL_NONE, {true, true}}};
    int row = 0;
    for (const auto& [mode, visible] : cases) {
        m_device->SetRenderState(D3DRS_CULLMODE, mode);
        // The same triangle, and its mirror image (which turns its winding over), side by side.
        for (int mirrored = 0; mirrored < 2; ++mirrored) {
            D3DXMATRIX world, move;
            // Scaling comes first, then translation. That flips the triangle about its own axis
            // before it moves to x = +12, so the mirror does not land on the other side of the
            // view.
            D3DXMatrixScaling(&world, mirrored ? -1.f : 1.f, 1.f, 1.f);
            // Rows are stacked at y offsets 20, 0 and -20 for rows 0, 1 and 2.
            D3DXMatrixTranslation(&move, mirrored ? 12.f : -12.f, 20.f - 20.f * row, 0.f);
            world *= move;
            m_device->SetTransform(D3DTS_WORLD, &world);
            ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex)), D3D_OK);
        }
        ++row;
    }
    const std::vector<DWORD> pixels = ReadBack();
    row = 0;
    for (const auto& [mode, visible] : cases) {
        // The solid corner of each triangle: 3 pixels in from its right-angle corner.
        const int y = 32 - (20 - 20 * row) - 5;
        const DWORD plain = pixels[y * kSize + (32 - 12 - 5)];
        const DWORD mirror = pixels[y * kSize + (32 + 12 + 4)];
        // Anything other than exact white counts as culled, since culled triangles leave the
        // cleared background.
        EXPECT_EQ(plain == 0xFFFFFFFF, visible.first) << "cull mode " << mode;
        EXPECT_EQ(mirror == 0xFFFFFFFF, visible.second) << "cull mode " << mode << ", mirrored";
        ++row;
    }
}

TEST_F(GLDeviceTest, LitSphereMatchesHandComputedColours) {
    // A unit sphere from +z, 2.5 units across the 64 pixels.
    const float extent = 2.5f;
    // The same eye position is repeated here for the local-viewer specular computation.
    const D3DXVECTOR3 eye(0.f, 0.f, 5.f);
    SetSphereCamera(extent);
    // A radius-1 sphere with 96 divisions, fine enough that vertex lighting interpolates close to
    // the per-point values computed here.
    const Sphere sphere = MakeSphere(1.f, 96);
    ASSERT_TRUE(sphere.mesh);

    const D3DXCOLOR diffuse(0.8f, 0.6f, 0.4f, 1.f), ambient(0.5f, 0.5f, 1.f, 1.f), specular(0.5f, 0.5f, 0.5f, 1.f);
    D3DMATERIAL8 material{};
    material.Diffuse = diffuse;
    material.Ambient = ambient;
    material.Specular = specular;
    material.Power = 8.f;
    m_device->SetMaterial(&material);
    m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // A global ambient of 0x20 per channel, which is 32 / 255 in `global` below.
    m_device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    // Seen through a right-handed view, the mesh's outside turns counter-clockwise.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    const double global = 32.0 / 255.0;

    auto draw = [&] {
        // Clearing colour and depth before each draw keeps the directional and point-light images
        // independent.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.f, 0);
        return DrawSphere(sphere);
    };
    // The sphere's front point under the centre of pixel (px, py) and its normal.
    auto surface = [&](int px, int py) {
        // Pixel (20, 24) gives x = (40 / 64 - 1) x 1.25 = -0.469 and y = 0.313, with y flipped
        // because rows grow downward. For a unit sphere at the origin the point on it is also its
        // normal.
        const double x = (2.0 * px / kSize - 1.0) * extent / 2, y = (1.0 - 2.0 * py / kSize) * extent / 2;
        return D3DXVECTOR3(static_cast<float>(x), static_cast<float>(y),
                           static_cast<float>(std::sqrt(1.0 - x * x - y * y)));
    };
    // Every probe lies inside the sphere's outline. The farthest, (14, 32), is at x = -0.70.
    const int probes[][2] = {{32, 32}, {20, 24}, {44, 26}, {26, 44}, {40, 40}, {14, 32}, {50, 32}, {32, 14}};

    // Directional light from the upper left front, with a specular highlight.
    D3DLIGHT8 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {1.f, 1.f, 1.f, 1.f};
    sun.Specular = {1.f, 1.f, 1.f, 1.f};
    // The light shines toward +x, -y, -z, so the direction toward it is (-1, 1, 1), normalised
    // below.
    sun.Direction = {1.f, -1.f, -1.f};
    m_device->SetLight(0, &sun);
    m_device->LightEnable(0, TRUE);
    m_device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    ASSERT_EQ(draw(), D3D_OK);
    const std::vector<DWORD> sunlit = ReadBack();
    D3DXVECTOR3 toLight(-1.f, 1.f, 1.f);
    D3DXVec3Normalize(&toLight, &toLight);
    for (const auto& probe : probes) {
        const D3DXVECTOR3 n = surface(probe[0], probe[1]);
        // At the centre probe n = (0, 0, 1) and N.L = 1 / sqrt(3) = 0.577.
        const double NdotL = std::fmax(D3DXVec3Dot(&n, &toLight), 0.0);
        // The local viewer: the direction from the point to the eye.
        D3DXVECTOR3 toEye = eye - n, half;
        D3DXVec3Normalize(&toEye, &toEye);
        half = toLight + toEye;
        D3DXVec3Normalize(&half, &half);
        // The exponent 8 matches material.Power. There is no highlight where the surface faces
        // away from the light.
        const double highlight = NdotL > 0 ? std::pow(std::fmax(D3DXVec3Dot(&n, &half), 0.0), 8.0) : 0.0;
        auto channel = [&](double a, double d, double s) {
            // Ambient plus diffuse saturates at 1 before the specular term is added. At the
            // centre, red = 0.5 x 0.125 + 0.8 x 0.577 = 0.525, and the highlight 0.888^8 = 0.387
            // adds 0.5 x 0.387 = 0.194.
            return 255.0 * (std::fmin(a * global + d * NdotL, 1.0) + s * highlight);
        };
        const DWORD expected = Rgb(channel(ambient.r, diffuse.r, specular.r), channel(ambient.g, diffuse.g, specular.g),
                                   channel(ambient.b, diffuse.b, specular.b));
        // Each probe allows 3 steps per channel, for the difference between vertex lighting and
        // this per-point value.
        EXPECT_TRUE(Near(sunlit[probe[1] * kSize + probe[0]], expected, 3)) << probe[0] << ", " << probe[1];
    }

    // A point light to the right with a range of 1.6: the left half gets only the ambient light.
    D3DLIGHT8 lamp{};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = {1.f, 1.f, 1.f, 1.f};
    lamp.Ambient = {0.1f, 0.1f, 0.1f, 1.f};
    lamp.Position = {1.5f, 0.f, 0.5f};
    lamp.Range = 1.6f;
    lamp.Attenuation0 = 0.5f;
    lamp.Attenuation1 = 0.5f;
    // The lamp replaces the sun in slot 0, which is still enabled from before.
    m_device->SetLight(0, &lamp);
    // With specular off, the expected colour below has no highlight term.
    m_device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    ASSERT_EQ(draw(), D3D_OK);
    const std::vector<DWORD> lamplit = ReadBack();
    const D3DXVECTOR3 lampPosition(1.5f, 0.f, 0.5f);
    for (const auto& probe : probes) {
        const D3DXVECTOR3 n = surface(probe[0], probe[1]);
        D3DXVECTOR3 toLamp = lampPosition - n;
        const double distance = D3DXVec3Length(&toLamp);
        // The centre probe is 1.58 from the lamp, within 0.15 of the range, so it is skipped.
        if (std::fabs(distance - lamp.Range) < 0.15) continue;  // Gouraud shading blurs the range's edge
        D3DXVec3Normalize(&toLamp, &toLamp);
        // The attenuation is 1 / (a0 + a1 x d), with both constants 0.5. At probe (50, 32) d =
        // 0.824, which gives 1.096; past the range the light contributes nothing.
        const double attenuation = distance > lamp.Range ? 0.0 : 1.0 / (0.5 + 0.5 * distance);
        const double NdotL = std::fmax(D3DXVec3Dot(&n, &toLamp), 0.0);
        auto channel = [&](double a, double d) {
            // At (50, 32), N.L = 0.498 gives red = 0.5 x (0.125 + 0.110) + 0.8 x 0.498 x 1.096 =
            // 0.554.
            return 255.0 * std::fmin(a * (global + 0.1 * attenuation) + d * NdotL * attenuation, 1.0);
        };
        const DWORD expected =
            Rgb(channel(ambient.r, diffuse.r), channel(ambient.g, diffuse.g), channel(ambient.b, diffuse.b));
        EXPECT_TRUE(Near(lamplit[probe[1] * kSize + probe[0]], expected, 3)) << probe[0] << ", " << probe[1];
    }
    // Pixel (14, 32) is 2.21 from the lamp, beyond its range, so it gets only the global ambient
    // times the material ambient: red 16, green 16, blue 32.
    EXPECT_TRUE(Near(lamplit[32 * kSize + 14],
                     Rgb(255 * ambient.r * global, 255 * ambient.g * global, 255 * ambient.b * global), 2));
    // Pixel (2, 2) maps to x = -1.17, off the sphere, so it keeps the cleared black.
    EXPECT_TRUE(Near(lamplit[2 * kSize + 2], kBlack, 0));  // outside the sphere
}

TEST_F(GLDeviceTest, FogBandsFollowDistanceModeAndRange) {
    SetPixelCamera();
    m_device->SetVertexShader(kColourFVF);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    // Float render states are passed as their raw bit pattern. The memcpy keeps the bits; a plain
    // conversion would turn 10.f into the integer 10.
    auto setFloat = [&](D3DRENDERSTATETYPE state, float value) {
        DWORD bits;
        std::memcpy(&bits, &value, sizeof bits);
        m_device->SetRenderState(state, bits);
    };
    setFloat(D3DRS_FOGSTART, 10.f);
    setFloat(D3DRS_FOGEND, 30.f);
    // The density is used only by the EXP and EXP2 bands.
    setFloat(D3DRS_FOGDENSITY, 0.05f);

    struct Band {
        DWORD mode;
        bool range;
        float depth;
        // Linear fog with start 10 and end 30 gives (30 - d) / 20: 0.5 at 20 and 0.7 at 16,
        // clamped to 1 at 5 and 0 at 40. EXP gives exp(-0.05 x 20) and EXP2 gives exp(-(0.05 x
        // 10)^2).
        double fog;  // the factor expected at the band's centre (1: no fog)
    };
    // One band of 8 pixels per case, white under blue fog; the range band lies far off the axis.
    const Band bands[] = {
        {D3DFOG_LINEAR, false, 5.f, 1.0},
        {D3DFOG_LINEAR, false, 20.f, 0.5},
        {D3DFOG_LINEAR, false, 40.f, 0.0},
        {D3DFOG_EXP, false, 20.f, std::exp(-1.0)},
        {D3DFOG_EXP2, false, 10.f, std::exp(-0.25)},
        {D3DFOG_LINEAR, false, 16.f, 0.7},
    };
    for (size_t i = 0; i < std::size(bands); ++i) {
        const Band& band = bands[i];
        // Both states are set for every band, so a band never inherits the previous band's mode.
        m_device->SetRenderState(D3DRS_FOGVERTEXMODE, band.mode);
        m_device->SetRenderState(D3DRS_RANGEFOGENABLE, band.range);
        // Band i covers x from -32 + 8i, 8 pixels wide. The camera-space distance is the band's
        // depth, placed along -z.
        const float x0 = -32.f + 8.f * i, z = -band.depth;
        // y runs from 32 down to 0, the upper half of the view; bands are sampled at row 16.
        const ColourVertex quad[4] = {{x0, 32.f, z, 0xFFFFFFFF},
                                      {x0 + 8.f, 32.f, z, 0xFFFFFFFF},
                                      {x0, 0.f, z, 0xFFFFFFFF},
                                      {x0 + 8.f, 0.f, z, 0xFFFFFFFF}};
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex)), D3D_OK);
    }
    // Range fog on the band at depth 16 but 24..28 units to the side: 29..32 units away, so all
    // but fogged, where depth fog leaves it at 0.7.
    m_device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    m_device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
    // The quad spans x 24..28 and y -8..-12, pixels 56..60 by rows 40..44. Its centre (26, -10,
    // -16) is sqrt(1032) = 32.1 units away, past the fog end, so range fog leaves it pure fog
    // colour.
    const ColourVertex offAxis[4] = {{24.f, -8.f, -16.f, 0xFFFFFFFF},
                                     {28.f, -8.f, -16.f, 0xFFFFFFFF},
                                     {24.f, -12.f, -16.f, 0xFFFFFFFF},
                                     {28.f, -12.f, -16.f, 0xFFFFFFFF}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, offAxis, sizeof(ColourVertex)), D3D_OK);
    // Pre-transformed vertices take the factor from their specular alpha (0x40: a quarter).
    ASSERT_EQ(DrawScreenRect(0, 40, 8, 48, 0xFFFFFFFF, 0x40000000), D3D_OK);

    const std::vector<DWORD> pixels = ReadBack();
    for (size_t i = 0; i < std::size(bands); ++i) {
        // Fog mixes white with blue, so red and green scale with the factor while blue stays at
        // 255.
        const double white = 255.0 * bands[i].fog;
        EXPECT_TRUE(Near(pixels[16 * kSize + 8 * i + 4], Rgb(white, white, 255.0), 2)) << "band " << i;
    }
    // Pixel (58, 42) is the off-axis quad's centre: x 26 and y -10 in world units.
    const DWORD ranged = pixels[(32 + 10) * kSize + 32 + 26];
    EXPECT_EQ(Channel(ranged, 0), 255);
    // Corners nearer than 30 keep a little white at their vertices, so up to 16 is allowed in red
    // rather than 0.
    EXPECT_LE(Channel(ranged, 16), 16);
    // Pixel (4, 44) lies in the pre-transformed rectangle; a factor of 64 / 255 leaves 64 of
    // white.
    EXPECT_TRUE(Near(pixels[44 * kSize + 4], Rgb(64, 64, 255), 2));
}

TEST_F(GLDeviceTest, AlphaTestComparesWithTheReferenceInEightBits) {
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // Alphas 127, 128 and 129 sit one step either side of the reference, so each function's
    // behaviour at equality is tested.
    m_device->SetRenderState(D3DRS_ALPHAREF, 128);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    const DWORD alphas[] = {127, 128, 129};
    // Each row lists pass or fail for the three alphas. For example, GREATER passes only 129.
    const std::pair<DWORD, std::vector<bool>> functions[] = {{D3DCMP_GREATEREQUAL, {false, true, true}},
                                                             {D3DCMP_GREATER, {false, false, true}},
                                                             {D3DCMP_LESS, {true, false, false}},
                                                             {D3DCMP_NEVER, {false, false, false}}};
    for (size_t row = 0; row < std::size(functions); ++row) {
        m_device->SetRenderState(D3DRS_ALPHAFUNC, functions[row].first);
        for (size_t i = 0; i < 3; ++i)
            ASSERT_EQ(DrawScreenRect(8 * i, 8 * row, 8 * i + 8, 8 * row + 8, (alphas[i] << 24) | 0xFFFFFF), D3D_OK);
    }
    const std::vector<DWORD> pixels = ReadBack();
    for (size_t row = 0; row < std::size(functions); ++row)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(pixels[(8 * row + 4) * kSize + 8 * i + 4] == 0xFFFFFFFF, functions[row].second[i])
                << "function " << functions[row].first << ", alpha " << alphas[i];
}

TEST_F(GLDeviceTest, TextureCoordinatesTranslateThroughTheThirdRowAndComeFromCameraSpace) {
    const auto texture = MakeTexture(4, 4, Pattern(4, 4));
    m_device->SetTexture(0, texture.Get());
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // COUNT2 passes the first two outputs of the texture matrix to the rasteriser as u and v.
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);

    // Two-component coordinates meet the matrix as (u, v, 1): _31 and _32 move them.
    D3DXMATRIX shift;
    D3DXMatrixIdentity(&shift);
    // With a 4-texel texture, 0.25 is one texel and 0.5 is two.
    shift._31 = 0.25f;  // one texel right
    shift._32 = 0.5f;   // two texels down
    m_device->SetTransform(D3DTS_TEXTURE0, &shift);
    // The default wrap addressing folds shifted coordinates back. Pixel (3, 2) reads texel ((3 +
    // 1) % 4, (2 + 2) % 4) = (0, 0).
    ASSERT_EQ(DrawScreenRect(0, 0, 4, 4, 0xFFFFFFFF), D3D_OK);

    // Camera-space positions meet it as (x, y, z, 1): one texel per 4 units, from the view's
    // top-left corner (x -32, y 32) on.
    SetPixelCamera();
    D3DXMATRIX fromCamera;
    // The z scale of 0 drops depth from the result. At 1/16 per unit, 4 units make a quarter, one
    // texel; y is negated so v grows downward on screen.
    D3DXMatrixScaling(&fromCamera, 1.f / 16, -1.f / 16, 0.f);
    // The +2 offsets put the view's top-left corner at (0, 0): x = -32 gives u = -2 + 2 = 0, and y
    // = 32 gives v = 0.
    fromCamera._41 = 2.f;
    fromCamera._42 = 2.f;
    m_device->SetTransform(D3DTS_TEXTURE0, &fromCamera);
    // The camera-space position of each vertex replaces the texture coordinate; kColourFVF carries
    // none.
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    m_device->SetVertexShader(kColourFVF);
    // The quad covers y 0..-32, the lower half of the view (rows 32..63).
    const ColourVertex quad[4] = {{-32.f, 0.f, -5.f, 0xFFFFFFFF},
                                  {32.f, 0.f, -5.f, 0xFFFFFFFF},
                                  {-32.f, -32.f, -5.f, 0xFFFFFFFF},
                                  {32.f, -32.f, -5.f, 0xFFFFFFFF}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex)), D3D_OK);

    const std::vector<DWORD> pixels = ReadBack();
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x)
            EXPECT_EQ(pixels[y * kSize + x] | 0xFF000000, PatternTexel((x + 1) % 4, (y + 2) % 4)) << x << ", " << y;
    // Pixel (px, py) of the lower half sits at x = px - 32, y = 32 - py: texel (px / 4 % 4, py / 4 % 4).
    for (UINT py = 34; py < 64; py += 8)
        for (UINT px = 2; px < 64; px += 12)
            EXPECT_EQ(pixels[py * kSize + px] | 0xFF000000, PatternTexel(px / 4 % 4, py / 4 % 4)) << px << ", " << py;
}

TEST_F(GLDeviceTest, SphereMapAndCameraSpaceNormalsFollowTheSurface) {
    // A unit sphere seen from +z through a right-handed view; a 2x2 texture of four colours.
    SetSphereCamera(2.5f);
    const Sphere sphere = MakeSphere(1.f, 48);
    ASSERT_TRUE(sphere.mesh);
    // The texture is row-major 2x2: red top-left, green top-right, blue bottom-left and yellow
    // bottom-right, as the checks below expect.
    const DWORD quadrants[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    const auto texture = MakeTexture(2, 2, {quadrants[0], quadrants[1], quadrants[2], quadrants[3]});
    m_device->SetTexture(0, texture.Get());
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    // Same winding as the lit sphere: the outside faces survive.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);

    // Camera-space normals through a matrix that maps (nx, ny) to (0.5 + nx / 2, 0.5 - ny / 2).
    D3DXMATRIX fromNormal;
    // nx from -1..1 maps to u 0..1, and ny from 1..-1 maps to v 0..1. A normal pointing up and
    // left gives u and v below 0.5, the red texel.
    D3DXMatrixScaling(&fromNormal, 0.5f, -0.5f, 0.f);
    fromNormal._41 = 0.5f;
    fromNormal._42 = 0.5f;
    // Camera-space normals need the matrix above, so COUNT2 is set. The sphere map produces
    // coordinates itself, so the transform is turned off with DISABLE while the matrix stays set.
    const std::pair<DWORD, bool> generators[] = {{D3DTSS_TCI_CAMERASPACENORMAL, true}, {D3DTSS_TCI_SPHEREMAP, false}};
    for (const auto& [generator, transformed] : generators) {
        m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, generator);
        m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, transformed ? D3DTTFF_COUNT2 : D3DTTFF_DISABLE);
        m_device->SetTransform(D3DTS_TEXTURE0, &fromNormal);
        // Clearing between generators keeps one result from showing through the other's gaps.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.f, 0);
        ASSERT_EQ(DrawSphere(sphere), D3D_OK);
        // A surface turned up and left reads the top-left texel, and so on round the sphere.
        const std::vector<DWORD> pixels = ReadBack();
        // Pixel (20, 20) maps to x -0.47 and y 0.47, the upper-left part of the sphere. The other
        // three probes mirror it.
        EXPECT_EQ(pixels[20 * kSize + 20], quadrants[0]) << generator;
        EXPECT_EQ(pixels[20 * kSize + 44], quadrants[1]) << generator;
        EXPECT_EQ(pixels[44 * kSize + 20], quadrants[2]) << generator;
        EXPECT_EQ(pixels[44 * kSize + 44], quadrants[3]) << generator;
    }
}

TEST_F(GLDeviceTest, StageCascadeOperationsArgumentsAndModifiers) {
    const DWORD texel = 0x40C86432;    // T: a 64, (200, 100, 50)
    const DWORD diffuse = 0x806496C8;  // D: a 128, (100, 150, 200)
    const DWORD factor = 0xC0285078;   // F: a 192, (40, 80, 120)
    const auto texture = MakeTexture(1, 1, {texel});
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    using Stage = std::vector<std::pair<D3DTEXTURESTAGESTATETYPE, DWORD>>;
    struct Case {
        std::vector<Stage> stages;
        bool textured;
        DWORD expected;
    };
    // Channel values in 0..255. ta is the texture alpha in 0..1, used by the alpha-modulating
    // operations.
    const double t[] = {200, 100, 50}, d[] = {100, 150, 200}, f[] = {40, 80, 120};
    const double ta = 64 / 255.0;
    // Applies a per-channel formula to red, green and blue and packs the results with Rgb.
    auto each = [](auto formula) {
        double c[3];
        for (int i = 0; i < 3; ++i) c[i] = formula(i);
        return Rgb(c[0], c[1], c[2]);
    };
    // Worked reds: default 200 x 100 / 255 = 78; complement 255 - 40 = 215; ADDSIGNED 200 + 40 -
    // 127.5 = 112.5; BLENDDIFFUSEALPHA 200 x 0.502 + 40 x 0.498 = 120. The alpha case gives 64 x
    // 128 / 255 = 32 in every channel.
    const Case cases[] = {
        // Texture x diffuse, the default.
        {{{}}, true, each([&](int i) { return t[i] * d[i] / 255; })},
        // No texture on the stage: TEXTURE reads white.
        {{{}}, false, Rgb(100, 150, 200)},
        {{{{D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_COLORARG1, D3DTA_TFACTOR}}}, true, Rgb(40, 80, 120)},
        {{{{D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_COLORARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT}}},
         true,
         Rgb(215, 175, 135)},
        {{{{D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE}}},
         true,
         Rgb(64, 64, 64)},
        {{{{D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR},
           {D3DTSS_COLORARG1, D3DTA_TEXTURE},
           {D3DTSS_COLORARG2, D3DTA_DIFFUSE}}},
         true,
         each([&](int i) { return t[i] + ta * d[i]; })},
        {{{{D3DTSS_COLOROP, D3DTOP_MODULATEINVALPHA_ADDCOLOR},
           {D3DTSS_COLORARG1, D3DTA_TEXTURE},
           {D3DTSS_COLORARG2, D3DTA_DIFFUSE}}},
         true,
         each([&](int i) { return t[i] + (1 - ta) * d[i]; })},
        {{{{D3DTSS_COLOROP, D3DTOP_ADDSIGNED}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_TFACTOR}}},
         true,
         each([&](int i) { return t[i] + f[i] - 127.5; })},
        {{{{D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA},
           {D3DTSS_COLORARG1, D3DTA_TEXTURE},
           {D3DTSS_COLORARG2, D3DTA_TFACTOR}}},
         true,
         each([&](int i) { return t[i] * (128 / 255.0) + f[i] * (127 / 255.0); })},
        // Alpha goes through its own operation: texture alpha x diffuse alpha, shown by stage 1.
        {{{{D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}},
          {{D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_COLORARG1, D3DTA_CURRENT | D3DTA_ALPHAREPLICATE}}},
         true,
         Rgb(64 * 128 / 255.0, 64 * 128 / 255.0, 64 * 128 / 255.0)},
        // Two stages, then DISABLE ends the cascade: stage 3 is never reached.
        {{{{D3DTSS_COLOROP, D3DTOP_SELECTARG1}},
          {{D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_CURRENT}, {D3DTSS_COLORARG2, D3DTA_TFACTOR}},
          {{D3DTSS_COLOROP, D3DTOP_DISABLE}},
          {{D3DTSS_COLOROP, D3DTOP_ADD}, {D3DTSS_COLORARG1, D3DTA_TFACTOR}, {D3DTSS_COLORARG2, D3DTA_TFACTOR}}},
         true,
         each([&](int i) { return t[i] * f[i] / 255; })},
        // Stage 0 disabled: the diffuse colour.
        {{{{D3DTSS_COLOROP, D3DTOP_DISABLE}}}, true, Rgb(100, 150, 200)},
    };
    int cell = 0;
    for (const Case& c : cases) {
        // Back to the defaults of every stage, then the case's states.
        for (DWORD stage = 0; stage < 4; ++stage) {
            m_device->SetTextureStageState(stage, D3DTSS_COLOROP, stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
            m_device->SetTextureStageState(stage, D3DTSS_ALPHAOP, stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
            m_device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            m_device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
            m_device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            m_device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
            // `textured` decides whether every stage samples the 1x1 texture or has none.
            m_device->SetTexture(stage, c.textured ? texture.Get() : nullptr);
        }
        // Stage 0's second argument is the diffuse colour, so the default MODULATE is texture
        // times diffuse.
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        for (DWORD stage = 0; stage < c.stages.size(); ++stage)
            for (const auto& [type, value] : c.stages[stage]) m_device->SetTextureStageState(stage, type, value);
        // 12 cases: cells 0..7 fill row 0 and cells 8..11 start row 1 at y 8.
        const float x = cell % 8 * 8.f, y = cell / 8 * 8.f;
        ASSERT_EQ(DrawScreenRect(x, y, x + 8, y + 8, diffuse), D3D_OK);
        ++cell;
    }
    // The specular colour is added after the cascade.
    m_device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // The square sits at rows 56..63. Its specular colour adds 0x50, 0x40 and 0x30, with alpha 0.
    ASSERT_EQ(DrawScreenRect(0, 56, 8, 64, diffuse, 0x00504030), D3D_OK);

    const std::vector<DWORD> pixels = ReadBack();
    cell = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(pixels[(cell / 8 * 8 + 4) * kSize + cell % 8 * 8 + 4], c.expected, 2)) << "case " << cell;
        ++cell;
    }
    // 100 + 80 = 180, 150 + 64 = 214 and 200 + 48 = 248, all below saturation, so a tolerance of 1
    // is enough.
    EXPECT_TRUE(Near(pixels[60 * kSize + 4], Rgb(100 + 0x50, 150 + 0x40, 200 + 0x30), 1));
}

TEST_F(GLDeviceTest, RasterStatesMaskFillShadeClipAndBias) {
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);

    // Colour writes limited to red and blue.
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE);
    // White with green masked off leaves magenta over the black background, read at (4, 4).
    ASSERT_EQ(DrawScreenRect(0, 0, 8, 8, 0xFFFFFFFF), D3D_OK);
    // All four channels are written again, so the later draws are unaffected.
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);

    // Wireframe: the edges (through pixel centres) are drawn, the inside is not.
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    // Only the outline shows: pixel (16, 8) on the left edge is white, and (24, 8) inside stays
    // black.
    ASSERT_EQ(DrawScreenRect(16.5f, 0.5f, 30.5f, 14.5f, 0xFFFFFFFF), D3D_OK);
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);

    // Flat shading takes the colour of the triangle's first vertex.
    m_device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // The first vertex is green, so the whole triangle is green in flat mode, as samples (42, 3)
    // and (48, 4) show. The red and blue corners are ignored.
    const ScreenVertex triangle[3] = {{39.5f, -0.5f, 0.5f, 1.f, 0xFF00FF00, 0, 0, 0},
                                      {55.5f, -0.5f, 0.5f, 1.f, 0xFFFF0000, 0, 0, 0},
                                      {39.5f, 15.5f, 0.5f, 1.f, 0xFF0000FF, 0, 0, 0}};
    m_device->SetVertexShader(kScreenFVF);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ScreenVertex)), D3D_OK);
    // Gouraud is restored so the later quads are shaded normally.
    m_device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);

    // A world-space clip plane x >= 4 (moved by the world and view transforms) keeps the right part.
    SetPixelCamera();
    D3DXMATRIX world;
    // The band's y 0..-8 becomes world y -8..-16, rows 40..47.
    D3DXMatrixTranslation(&world, 0.f, -8.f, 0.f);
    m_device->SetTransform(D3DTS_WORLD, &world);
    // The plane (1, 0, 0, -4) keeps points where x - 4 >= 0.
    const float plane[4] = {1.f, 0.f, 0.f, -4.f};
    m_device->SetClipPlane(0, plane);
    m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    m_device->SetVertexShader(kColourFVF);
    const ColourVertex band[4] = {{-16.f, 0.f, -5.f, 0xFFFFFF00},
                                  {16.f, 0.f, -5.f, 0xFFFFFF00},
                                  {-16.f, -8.f, -5.f, 0xFFFFFF00},
                                  {16.f, -8.f, -5.f, 0xFFFFFF00}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, band, sizeof(ColourVertex)), D3D_OK);
    // The clip plane is off again so the depth quads below are drawn whole.
    m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);

    // Two quads in one plane: with a z-bias the second wins a LESS test.
    D3DXMatrixTranslation(&world, 0.f, -24.f, 0.f);
    m_device->SetTransform(D3DTS_WORLD, &world);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // LESS fails on equal depth, so a second quad at the same z never replaces the first unless
    // the bias moves it.
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    const ColourVertex first[4] = {{-32.f, 0.f, -5.f, 0xFFFF0000},
                                   {0.f, 0.f, -5.f, 0xFFFF0000},
                                   {-32.f, -8.f, -5.f, 0xFFFF0000},
                                   {0.f, -8.f, -5.f, 0xFFFF0000}};
    ColourVertex second[4];
    // `second` is `first` with the colour changed, so the depth values match exactly.
    std::memcpy(second, first, sizeof second);
    for (ColourVertex& v : second) v.diffuse = 0xFF00FF00;
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, first, sizeof(ColourVertex)), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, second, sizeof(ColourVertex)), D3D_OK);
    // The second pair is moved 32 units right, to pixels 32..63.
    D3DXMatrixTranslation(&world, 32.f, -24.f, 0.f);
    m_device->SetTransform(D3DTS_WORLD, &world);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, first, sizeof(ColourVertex)), D3D_OK);
    // The bias is set only for the last draw; it stays set until the test ends.
    m_device->SetRenderState(D3DRS_ZBIAS, 1);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, second, sizeof(ColourVertex)), D3D_OK);

    const std::vector<DWORD> pixels = ReadBack();
    auto at = [&](int x, int y) { return pixels[y * kSize + x]; };
    // 0xFFFF00FF is the magenta from the masked write.
    EXPECT_EQ(at(4, 4), 0xFFFF00FFu);
    EXPECT_EQ(at(16, 8), 0xFFFFFFFFu);  // left edge
    EXPECT_EQ(at(24, 8), kBlack);       // inside
    EXPECT_EQ(at(42, 3), 0xFF00FF00u);
    EXPECT_EQ(at(48, 4), 0xFF00FF00u);
    // The band covers rows 40..47 (world y -8..-16): x = px - 32, clipped below x = 4.
    EXPECT_EQ(at(34, 44), kBlack);
    EXPECT_EQ(at(38, 44), 0xFFFFFF00u);
    EXPECT_EQ(at(45, 44), 0xFFFFFF00u);
    EXPECT_EQ(at(10, 60), 0xFFFF0000u);  // no bias: the first stays
    EXPECT_EQ(at(40, 60), 0xFF00FF00u);  // bias: the second wins
}

TEST_F(GLDeviceTest, BuffersDeclarationsAndUserMemoryDraws) {
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Fills four vertices in strip order (top-left, top-right, bottom-left, bottom-right) for an
    // 8x8 square at (x, y). The -0.5 offset puts its edges on pixel boundaries.
    auto quad = [](float x, float y, D3DCOLOR colour, ScreenVertex* out) {
        const float corners[4][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
        for (int i = 0; i < 4; ++i)
            out[i] = {x + corners[i][0] - 0.5f, y + corners[i][1] - 0.5f, 0.5f, 1.f, colour, 0, 0, 0};
    };

    // A vertex buffer of two quads (as 2 x 4 vertices), written in two locks; the second lock
    // covers only the second quad and discards.
    D3DPtr<IDirect3DVertexBuffer8> vertices;
    // Room for 8 vertices, two quads of four.
    ASSERT_EQ(m_device->CreateVertexBuffer(8 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, kScreenFVF, D3DPOOL_MANAGED,
                                           vertices.Receive()),
              D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);  // written all the same
    quad(0, 0, 0xFFFF0000, reinterpret_cast<ScreenVertex*>(data));
    // The second quad is first written black. The discard lock below then rewrites it green.
    quad(8, 0, 0xFF000000, reinterpret_cast<ScreenVertex*>(data) + 4);
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    // The lock covers only vertices 4..7. The red quad at pixel 4 must survive it.
    ASSERT_EQ(vertices->Lock(4 * sizeof(ScreenVertex), 4 * sizeof(ScreenVertex), &data, D3DLOCK_DISCARD), D3D_OK);
    quad(8, 0, 0xFF00FF00, reinterpret_cast<ScreenVertex*>(data));
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    // A second Unlock with no open lock is refused.
    EXPECT_EQ(vertices->Unlock(), D3DERR_INVALIDCALL);
    m_device->SetVertexShader(kScreenFVF);
    m_device->SetStreamSource(0, vertices.Get(), sizeof(ScreenVertex));
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // Start vertex 4 draws the second quad, the green one at x 8.
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);

    // Indexed, with the base vertex index moving the indices onto the second quad.
    D3DPtr<IDirect3DIndexBuffer8> indices;
    // Six 16-bit indices, two triangles of one quad.
    ASSERT_EQ(m_device->CreateIndexBuffer(6 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          indices.Receive()),
              D3D_OK);
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    // (0, 1, 2) and (2, 1, 3) are the two triangles of the strip order the quad lambda writes.
    const WORD list[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, list, sizeof list);
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    ASSERT_EQ(vertices->Lock(0, 4 * sizeof(ScreenVertex), &data, 0), D3D_OK);
    // Vertices 0..3 now hold a red quad at x 16, while 4..7 keep the green one at 8.
    quad(16, 0, 0xFFFF0000, reinterpret_cast<ScreenVertex*>(data));
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    // A base of 4 turns indices 0..3 into vertices 4..7.
    m_device->SetIndices(indices.Get(), 4);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);  // the green quad again, at 8
    m_device->SetIndices(indices.Get(), 0);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);  // red, now at 16
    // An index past the buffer's vertices is refused, not read.
    m_device->SetIndices(indices.Get(), 5);
    // With a base of 5 the highest index, 3, reaches vertex 8, one past the eight vertices in the
    // buffer.
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    // A strip of 2 triangles from vertex 5 needs vertices 5..8, which also runs one past the end.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 5, 2), D3DERR_INVALIDCALL);

    // The PT declaration: positions from stream 0, coordinates from stream 1.
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_STREAM(1),
                                 D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2), D3DVSD_END()};
    // CreateVertexShader writes the handle; the test requires its low bit to be set.
    DWORD handle = 0;
    ASSERT_EQ(m_device->CreateVertexShader(declaration, nullptr, &handle, 0), D3D_OK);
    EXPECT_EQ(handle & 1, 1u);
    D3DPtr<IDirect3DVertexBuffer8> positions, coordinates;
    // 12 bytes per position (three floats) and 8 per coordinate pair (two floats); no FVF is
    // given.
    ASSERT_EQ(m_device->CreateVertexBuffer(4 * 12, 0, 0, D3DPOOL_MANAGED, positions.Receive()), D3D_OK);
    ASSERT_EQ(m_device->CreateVertexBuffer(4 * 8, 0, 0, D3DPOOL_MANAGED, coordinates.Receive()), D3D_OK);
    // Edges at 23.5 and 31.5 cover pixels 24..31. z = -0.5 falls inside the orthographic depth
    // range.
    const float xyz[4][3] = {{23.5f, -0.5f, -0.5f}, {31.5f, -0.5f, -0.5f}, {23.5f, 7.5f, -0.5f}, {31.5f, 7.5f, -0.5f}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    ASSERT_EQ(positions->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, xyz, sizeof xyz);
    positions->Unlock();
    ASSERT_EQ(coordinates->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, uv, sizeof uv);
    coordinates->Unlock();
    const auto texture = MakeTexture(8, 8, Pattern(8, 8));
    m_device->SetTexture(0, texture.Get());
    // Stage 0 now selects the texture, and the quad shows the pattern.
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    D3DXMATRIX projection;
    D3DXMatrixOrthoOffCenterRH(&projection, 0.f, static_cast<float>(kSize), static_cast<float>(kSize), 0.f, 0.f, 1.f);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    m_device->SetVertexShader(handle);
    m_device->SetStreamSource(0, positions.Get(), 12);
    m_device->SetStreamSource(1, coordinates.Get(), 8);
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    m_device->SetStreamSource(1, nullptr, 0);
    // The declaration reads stream 1, so with it unbound the draw is refused.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);

    // From user memory, indexed from vertex 4 on; the device then holds no stream 0 and no indices.
    m_device->SetTexture(0, nullptr);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetVertexShader(kScreenFVF);
    // Stream 0 and the indices are bound again so the checks below can see that the draw from user
    // memory releases them.
    m_device->SetStreamSource(0, vertices.Get(), sizeof(ScreenVertex));
    m_device->SetIndices(indices.Get(), 0);
    ScreenVertex memory[8];
    // Only memory[4..7] is written, and the draw's minimum index of 4 keeps it to those.
    quad(32, 0, 0xFF0000FF, memory + 4);
    const WORD shifted[6] = {4, 5, 6, 6, 5, 7};
    ASSERT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 4, 4, 2, shifted, D3DFMT_INDEX16, memory,
                                               sizeof(ScreenVertex)),
              D3D_OK);
    D3DPtr<IDirect3DVertexBuffer8> stream;
    // Stride and base start at 1 so that a value of 0 written back can be told apart.
    UINT stride = 1;
    ASSERT_EQ(m_device->GetStreamSource(0, stream.Receive(), &stride), D3D_OK);
    EXPECT_FALSE(stream);
    EXPECT_EQ(stride, 0u);
    D3DPtr<IDirect3DIndexBuffer8> boundIndices;
    UINT base = 1;
    ASSERT_EQ(m_device->GetIndices(boundIndices.Receive(), &base), D3D_OK);
    EXPECT_FALSE(boundIndices);
    // An index outside minIndex .. minIndex + count is refused.
    const WORD outside[6] = {4, 5, 8, 6, 5, 7};
    EXPECT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 4, 4, 2, outside, D3DFMT_INDEX16, memory,
                                               sizeof(ScreenVertex)),
              D3DERR_INVALIDCALL);

    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    // After EndScene, a draw outside a scene is refused.
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, memory, sizeof(ScreenVertex)), D3DERR_INVALIDCALL);

    const std::vector<DWORD> pixels = ReadBack();
    // Pixels 4, 12, 20, 28 and 36 sample red, green, the index-drawn red, the texel (4, 4) and
    // blue. Pixel 44 was never drawn.
    EXPECT_EQ(pixels[4 * kSize + 4], 0xFFFF0000u);
    EXPECT_EQ(pixels[4 * kSize + 12], 0xFF00FF00u);
    EXPECT_EQ(pixels[4 * kSize + 20], 0xFFFF0000u);
    EXPECT_EQ(pixels[4 * kSize + 28] | 0xFF000000, PatternTexel(4, 4));
    EXPECT_EQ(pixels[4 * kSize + 36], 0xFF0000FFu);
    EXPECT_EQ(pixels[4 * kSize + 44], kBlack);
}

// A new buffer reads as zeros wherever no lock wrote, through a draw as through a lock.
TEST_F(GLDeviceTest, NewBuffersReadAsZerosUntilWritten) {
    // Four colours of 4 bytes, for the second stream.
    constexpr UINT kColourBytes = 4 * sizeof(D3DCOLOR);
    constexpr UINT kIndexBytes = 6 * sizeof(WORD);
    BYTE* data = nullptr;
    // Positions written; colours in a second stream never locked; the first triangle's indices
    // written, the second's left as they came.
    D3DPtr<IDirect3DVertexBuffer8> positions, colours;
    // Positions get 12 bytes each for four vertices. The colour buffer below is never locked
    // before the draw.
    ASSERT_EQ(m_device->CreateVertexBuffer(4 * 12, 0, 0, D3DPOOL_MANAGED, positions.Receive()), D3D_OK);
    ASSERT_EQ(m_device->CreateVertexBuffer(kColourBytes, 0, 0, D3DPOOL_MANAGED, colours.Receive()), D3D_OK);
    D3DPtr<IDirect3DIndexBuffer8> indices;
    ASSERT_EQ(m_device->CreateIndexBuffer(kIndexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          indices.Receive()),
              D3D_OK);
    // The four corners cover pixels 0..7, written in strip order.
    const float xyz[4][3] = {{-0.5f, -0.5f, -0.5f}, {7.5f, -0.5f, -0.5f}, {-0.5f, 7.5f, -0.5f}, {7.5f, 7.5f, -0.5f}};
    ASSERT_EQ(positions->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, xyz, sizeof xyz);
    ASSERT_EQ(positions->Unlock(), D3D_OK);
    const WORD first[3] = {0, 1, 2};
    // Only the first 3 of the 6 indices (6 bytes) are written.
    ASSERT_EQ(indices->Lock(0, sizeof first, &data, 0), D3D_OK);
    std::memcpy(data, first, sizeof first);
    ASSERT_EQ(indices->Unlock(), D3D_OK);

    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_STREAM(1),
                                 D3DVSD_REG(D3DVSDE_DIFFUSE, D3DVSDT_D3DCOLOR), D3DVSD_END()};
    DWORD handle = 0;
    ASSERT_EQ(m_device->CreateVertexShader(declaration, nullptr, &handle, 0), D3D_OK);
    D3DXMATRIX projection;
    D3DXMatrixOrthoOffCenterRH(&projection, 0.f, static_cast<float>(kSize), static_cast<float>(kSize), 0.f, 0.f, 1.f);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    // Grey plus the diffuse colour: grey where the colours are zero.
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF404040);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_device->SetVertexShader(handle);
    m_device->SetStreamSource(0, positions.Get(), 12);
    m_device->SetStreamSource(1, colours.Get(), sizeof(D3DCOLOR));
    m_device->SetIndices(indices.Get(), 0);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    const std::vector<DWORD> pixels = ReadBack();
    EXPECT_EQ(pixels[1 * kSize + 1], 0xFF404040u);  // the first triangle, its colours zero
    // The unwritten indices are all 0, so the second triangle is vertex 0 three times and covers
    // nothing. Pixel (6, 6) lies in its half of the square (x + y > 7).
    EXPECT_EQ(pixels[6 * kSize + 6], kBlack);       // the second is three times vertex 0

    ASSERT_EQ(colours->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    // A read-only lock of the never-written colour buffer must also show zeros.
    EXPECT_EQ(std::vector<BYTE>(data, data + kColourBytes), std::vector<BYTE>(kColourBytes, 0));
    colours->Unlock();
    // An offset of 6 bytes reaches the three indices the first lock never covered.
    ASSERT_EQ(indices->Lock(sizeof first, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::vector<BYTE>(data, data + sizeof first), std::vector<BYTE>(sizeof first, 0));
    indices->Unlock();
}

TEST_F(GLDeviceTest, PresentShowsTheBackBufferUprightAndKeepsWhatBandsLeaveOut) {
    // A green mark in the back buffer's top-left corner on red.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0), D3D_OK);
    // A 4x4 mark in the top-left corner.
    const D3DRECT mark{0, 0, 4, 4};
    ASSERT_EQ(m_device->Clear(1, &mark, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    UINT width = 0, height = 0;
    std::vector<DWORD> shown;
    // The window's picture is read as width, height and pixels in the same row-major order.
    ASSERT_TRUE(ReadGLPresentedImage(m_device.Get(), &width, &height, &shown));
    ASSERT_EQ(width, kSize);
    ASSERT_EQ(height, kSize);
    // Green at (1, 1) and red near the bottom-left mean the picture is not upside down; flipped,
    // the mark would be at the bottom.
    EXPECT_EQ(shown[1 * kSize + 1], 0xFF00FF00u);
    EXPECT_EQ(shown[(kSize - 2) * kSize + 1], 0xFFFF0000u);

    // Web-page mode: four bands around (L, T, R, B) = (16, 12, 40, 50), each its own source and
    // destination; the page's rectangle keeps what the window showed before.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0), D3D_OK);
    // Blue fills the back buffer. The region x 16..40, y 12..50 is never presented, so it keeps
    // the red of the last full Present.
    const LONG W = kSize, H = kSize, L = 16, T = 12, R = 40, B = 50;
    // Top band, bottom band, then the left and right pieces between them; together they cover
    // everything outside the page rectangle.
    const RECT bands[4] = {{0, 0, W, T}, {0, B, W, H}, {0, T, L, B}, {R, T, W, B}};
    // Each band is its own source and destination, so nothing is scaled or moved.
    for (const RECT& band : bands) ASSERT_EQ(m_device->Present(&band, &band, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(ReadGLPresentedImage(m_device.Get(), &width, &height, &shown));
    for (LONG y = 0; y < H; ++y) {
        for (LONG x = 0; x < W; ++x) {
            const bool page = x >= L && x < R && y >= T && y < B;
            // The green mark lay in the top band, so it is now blue like the rest.
            ASSERT_EQ(shown[y * W + x], page ? 0xFFFF0000u : 0xFF0000FFu) << x << ", " << y;
        }
    }
}

TEST_F(GLDeviceTest, TheDrawAfterAPresentHasTheDeviceStates) {
    // Present draws the picture into the window with a program and states of its own; the
    // device's next draw blends, and stays inside the viewport, again.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // The viewport covers only the top-left 32x32. The rectangle at 40..48 lies outside it and
    // must stay black.
    const D3DVIEWPORT8 half{0, 0, kSize / 2, kSize / 2, 0.f, 1.f};
    ASSERT_EQ(m_device->SetViewport(&half), D3D_OK);
    // Frames of half white over what the last left, from black: 128, 191, 223. The first
    // Present also makes the window's picture, which sets every state again by itself.
    const int expected[] = {128, 191, 223};
    for (int frame = 0; frame < 3; ++frame) {
        // Frame 0 draws in a scene that must already be open, since it calls no BeginScene.
        if (frame > 0) {
            ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            ASSERT_EQ(m_device->BeginScene(), D3D_OK);
        }
        ASSERT_EQ(DrawScreenRect(8, 8, 16, 16, 0x80FFFFFF), D3D_OK);
        ASSERT_EQ(DrawScreenRect(40, 40, 48, 48, 0xFFFFFFFF), D3D_OK);
        ASSERT_EQ(m_device->EndScene(), D3D_OK);
        const int grey = expected[frame];
        EXPECT_TRUE(Near(Pixel(10, 10), Rgb(grey, grey, grey), 2)) << "frame " << frame;
        // If the viewport were lost after Present, the second rectangle would turn white here.
        EXPECT_EQ(Pixel(44, 44), kBlack) << "frame " << frame;
    }
}

TEST_F(GLDeviceTest, ForcedLostDeviceRunsTheRestorePath) {
    // Fog is turned on so the reset below can be seen to set it back.
    m_device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);

    // The helper forces a lost state; for E_FAIL at the end it returns false.
    ASSERT_TRUE(SetGLDeviceLostState(m_device.Get(), D3DERR_DEVICELOST));
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // 32x48 parameters, so the reset's new size is visible.
    D3DPRESENT_PARAMETERS parameters = Parameters(32, 48);
    // While the device is lost, Reset is refused; it only succeeds once the state is NOTRESET.
    EXPECT_EQ(m_device->Reset(&parameters), D3DERR_DEVICELOST);

    ASSERT_TRUE(SetGLDeviceLostState(m_device.Get(), D3DERR_DEVICENOTRESET));
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(m_device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    // After the reset, Present works again.
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // The reset device has the new size and Direct3D's starting state.
    D3DPtr<IDirect3DSurface8> backBuffer;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.Receive()), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 48u);
    D3DVIEWPORT8 viewport;
    ASSERT_EQ(m_device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 48u);
    DWORD fog = 1, lighting = 0;
    m_device->GetRenderState(D3DRS_FOGENABLE, &fog);
    m_device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(fog, 0u);
    // Direct3D's starting state has fog off and lighting on.
    EXPECT_EQ(lighting, 1u);
    // And draws there.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.f, 0), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Index 47 x 32 + 31 is the last pixel of the 32x48 surface.
    EXPECT_EQ(static_cast<DWORD*>(locked.pBits)[47 * 32 + 31], 0xFF123456u);
    backBuffer->UnlockRect();
    EXPECT_FALSE(SetGLDeviceLostState(m_device.Get(), E_FAIL));
}

// One frame of several features together, saved as build/gl-composite.png to be looked at.
TEST_F(GLDeviceTest, CompositeFrameIsSavedForInspection) {
    const auto texture = MakeTexture(8, 8, Pattern(8, 8));
    m_device->SetTexture(0, texture.Get());
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.f, 0);
    // The extra arguments are a specular colour of 0 and texture coordinates from 0, 0 to 3, 3.
    // The 24-pixel square therefore repeats the pattern three times, 8 pixels each.
    ASSERT_EQ(DrawScreenRect(4, 4, 28, 28, 0xFFFFFFFF, 0, 0.f, 0.f, 3.f, 3.f), D3D_OK);

    // A lit, fogged sphere on the right.
    D3DXMATRIX view, projection, world;
    const D3DXVECTOR3 eye(0.f, 0.f, 6.f), at(0.f, 0.f, 0.f), up(0.f, 1.f, 0.f);
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 3, 1.f, 1.f, 20.f);
    // The sphere is moved right and down, away from the textured square.
    D3DXMatrixTranslation(&world, 1.6f, -1.2f, 0.f);
    m_device->SetTransform(D3DTS_VIEW, &view);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    m_device->SetTransform(D3DTS_WORLD, &world);
    const Sphere sphere = MakeSphere(1.2f, 32);
    ASSERT_TRUE(sphere.mesh);
    D3DMATERIAL8 material{};
    material.Diffuse = {1.f, 0.8f, 0.3f, 1.f};
    material.Ambient = {1.f, 1.f, 1.f, 1.f};
    m_device->SetMaterial(&material);
    D3DLIGHT8 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {1.f, 1.f, 1.f, 1.f};
    sun.Direction = {1.f, -1.f, -1.f};
    m_device->SetLight(0, &sun);
    m_device->LightEnable(0, TRUE);
    m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0xFF203040);
    m_device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
    const float density = 0.12f;
    DWORD bits;
    std::memcpy(&bits, &density, sizeof bits);
    // Exponential fog with density 0.12 fades the sphere toward the background colour.
    m_device->SetRenderState(D3DRS_FOGDENSITY, bits);
    // Without a texture, MODULATE uses white for the texture, so the sphere shows its lit colour.
    m_device->SetTexture(0, nullptr);
    ASSERT_EQ(DrawSphere(sphere), D3D_OK);

    // Translucent bars over everything.
    m_device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Alpha is taken from the diffuse colour, so each bar is half transparent.
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // The red bar covers rows 40..45 across the full width; the green bar covers columns 20..25
    // top to bottom.
    ASSERT_EQ(DrawScreenRect(0, 40, 64, 46, 0x80FF0000), D3D_OK);
    ASSERT_EQ(DrawScreenRect(20, 0, 26, 64, 0x8000FF00), D3D_OK);

    const std::vector<DWORD> pixels = ReadBack();
    ASSERT_EQ(pixels.size(), kSize * kSize);
    // The PNG is written to the build directory from the same pixels the checks below read.
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/gl-composite.png", kSize, kSize, pixels));
    // The textured quad repeats the pattern three times; the bars cross over it.
    EXPECT_EQ(pixels[4 * kSize + 4] | 0xFF000000, PatternTexel(0, 0));
    // Pixel (13, 12) is 9 pixels in and 8 down, the second repeat's texel (1, 0).
    EXPECT_EQ(pixels[(4 + 8) * kSize + 4 + 9] | 0xFF000000, PatternTexel(1, 0));
    // Pixel (2, 43) is the red bar half over the background 0x203040: (255 + 32) / 2, 48 / 2 and
    // 64 / 2.
    EXPECT_TRUE(Near(pixels[43 * kSize + 2], Rgb((255 + 0x20) / 2.0, 0x30 / 2.0, 0x40 / 2.0), 2));
    // Pixel (44, 36) must differ from the background, so the sphere drew something there.
    EXPECT_NE(pixels[36 * kSize + 44], 0xFF203040u);  // the sphere
}

}  // namespace
