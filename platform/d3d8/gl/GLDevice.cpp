/*
 * Serves a Direct3D 8 device from an OpenGL 3.3 core context. Setters store state in m_state and
 * raise dirty flags: target, raster, fixed-function block and per-stage sampler. Each draw first
 * checks its counts against the bound buffers. PrepareDraw then makes the context current,
 * reattaches the target if needed, reapplies dirty raster state, picks or builds a fixed-function
 * program keyed on the state, uploads the block, and binds textures and vertex attributes. Targets
 * are kept top row first. Present copies the back buffer into a window picture and draws it turned
 * over into the window. Every GL call here rests on the context being made current first.
 */
#include "platform/d3d8/gl/GLDevice.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/d3d8/D3D8Util.h"
#include "platform/d3d8/gl/GLContext.h"
#include "platform/d3d8/gl/GLFunctions.h"
#include "platform/d3d8/gl/GLResources.h"
#include "platform/window/Window.h"

namespace gl {

namespace {

// What GetAvailableTextureMem answers; GL does not say.
constexpr UINT kAvailableTextureMemory = 512u << 20;
// Buffers, textures and user-memory draws larger than this are refused.
constexpr UINT kMaxResourceBytes = 256u << 20;
// A declaration longer than this has no end token where the caller thinks.
constexpr UINT kMaxDeclarationTokens = 256;
// The one uniform-buffer binding point: Initialize binds the device's block buffer there and
// GetProgram points each program's FixedFunction block at it, so the buffer never has to be
// rebound per program.
constexpr GLuint kBlockBinding = 0;

// The window's picture, drawn into the window turned over by one triangle that covers it. A
// draw, not a flipped blit: Mesa's software rasteriser takes a flipped or format-changing blit
// through its general blitter, whose first use costs some 30 ms of shader compiling.
constexpr char kWindowImageVertexShader[] = R"(#version 330 core
void main() {
    gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
}
)";
// Reads each window pixel with texelFetch at the mirrored row, so no filtering or coordinate
// scaling takes place. For example, in a 600-row picture, window row 0 (the bottom in GL) reads
// texel row 599. Alpha is forced to 1.
constexpr char kWindowImageFragmentShader[] = R"(#version 330 core
uniform sampler2D uImage;
out vec4 color;
void main() {
    ivec2 size = textureSize(uImage, 0);
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    color = vec4(texelFetch(uImage, ivec2(pixel.x, size.y - 1 - pixel.y), 0).rgb, 1.0);
}
)";

// Maps a Direct3D primitive type to the GL draw mode; an unknown value falls back to triangles.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN:
            return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// The comparison functions have the same order in both APIs.
GLenum CompareFunction(DWORD function) {
    // D3DCMP_NEVER..D3DCMP_ALWAYS are consecutive, as are GL_NEVER..GL_ALWAYS, so an offset is
    // enough: D3DCMP_LESSEQUAL, the fourth, becomes GL_NEVER + 3 = GL_LEQUAL. Any value outside
    // the range, 0 included, passes everything as GL_ALWAYS.
    return function >= D3DCMP_NEVER && function <= D3DCMP_ALWAYS ? GL_NEVER + (function - D3DCMP_NEVER) : GL_ALWAYS;
}

// The caller's fallback covers the "both" factors and unknown values, which have no single GL
// factor; ApplyRasterState overrides the pair for the "both" factors.
GLenum BlendFactor(DWORD factor, GLenum otherwise) {
    switch (factor) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return otherwise;
    }
}

// Unknown operations, and D3DBLENDOP_ADD, add.
GLenum BlendEquation(DWORD op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN:
            return GL_MIN;
        case D3DBLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

// Direct3D's saturating INCRSAT/DECRSAT are GL's clamping GL_INCR/GL_DECR, while its plain
// INCR/DECR wrap around, as GL_INCR_WRAP/GL_DECR_WRAP do. Unknown values keep the stencil value.
GLenum StencilOperation(DWORD op) {
    switch (op) {
        case D3DSTENCILOP_ZERO:
            return GL_ZERO;
        case D3DSTENCILOP_REPLACE:
            return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT:
            return GL_INCR;
        case D3DSTENCILOP_DECRSAT:
            return GL_DECR;
        case D3DSTENCILOP_INVERT:
            return GL_INVERT;
        case D3DSTENCILOP_INCR:
            return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

// Both mirror modes share GL's mirrored repeat. Wrap and unknown modes repeat.
GLint AddressMode(DWORD mode) {
    switch (mode) {
        case D3DTADDRESS_MIRROR:
        case D3DTADDRESS_MIRRORONCE:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_REPEAT;
    }
}

// The size, type and normalisation passed to VertexAttribPointer for one vertex element.
struct AttributeFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// Unknown element types read as four floats.
AttributeFormat ElementFormat(uint8_t type) {
    switch (type) {
        case kElementFloat1:
            return {1, GL_FLOAT, GL_FALSE};
        case kElementFloat2:
            return {2, GL_FLOAT, GL_FALSE};
        case kElementFloat3:
            return {3, GL_FLOAT, GL_FALSE};
        // GL_BGRA as the size reads the four colour bytes in B, G, R, A memory order, the order of
        // a D3DCOLOR in memory, and normalises them to 0..1.
        case kElementColor:
            return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
        case kElementUByte4:
            return {4, GL_UNSIGNED_BYTE, GL_FALSE};
        case kElementShort2:
            return {2, GL_SHORT, GL_FALSE};
        case kElementShort4:
            return {4, GL_SHORT, GL_FALSE};
        default:
            return {4, GL_FLOAT, GL_FALSE};
    }
}

// The attribute a vertex component feeds, or -1 for what the fixed-function programs do not
// read (blend weights and indices, point sizes, the second position and normal of tweening).
int AttributeFor(uint8_t semantic) {
    switch (semantic) {
        case kSemanticPosition:
            return kAttributePosition;
        case kSemanticNormal:
            return kAttributeNormal;
        case kSemanticDiffuse:
            return kAttributeDiffuse;
        case kSemanticSpecular:
            return kAttributeSpecular;
        default:
            break;
    }
    // The eight texture-coordinate semantics are consecutive and feed eight consecutive
    // attributes.
    if (semantic >= kSemanticTexCoord0 && semantic < kSemanticTexCoord0 + 8)
        return kAttributeTexCoord0 + (semantic - kSemanticTexCoord0);
    return -1;
}

// Splits a D3DCOLOR (0xAARRGGBB) into GL's r, g, b, a order. For example, 0x80FF0000 becomes 1, 0,
// 0, 128/255.
void Unpack(D3DCOLOR argb, float* rgba) {
    rgba[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.f;
    rgba[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.f;
    rgba[2] = static_cast<float>(argb & 0xFF) / 255.f;
    rgba[3] = static_cast<float>(argb >> 24) / 255.f;
}

// Render and stage states hold floats as their bit patterns in a DWORD: 0x3F800000 reads back as
// 1.0.
float FloatOf(DWORD bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The stage states that ApplySampler reads; only these mark a stage's sampler dirty.
bool IsSamplerState(DWORD type) {
    switch (type) {
        case D3DTSS_ADDRESSU:
        case D3DTSS_ADDRESSV:
        case D3DTSS_BORDERCOLOR:
        case D3DTSS_MAGFILTER:
        case D3DTSS_MINFILTER:
        case D3DTSS_MIPFILTER:
        case D3DTSS_MIPMAPLODBIAS:
        case D3DTSS_MAXMIPLEVEL:
        case D3DTSS_MAXANISOTROPY:
            return true;
        default:
            return false;
    }
}

// The only formats the device draws into: back buffers and render-target textures must be one of
// these.
bool IsTargetFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return true;
        default:
            return false;
    }
}

// Returns the compiled shader, or 0 with the driver's message in *log (at most 1023 characters)
// and the shader deleted.
GLuint CompileShader(const GLFunctions& gl, GLenum kind, const std::string& source, std::string* log) {
    const GLuint shader = gl.CreateShader(kind);
    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    char message[1024] = {};
    gl.GetShaderInfoLog(shader, sizeof message, nullptr, message);
    *log = message;
    gl.DeleteShader(shader);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

GLDevice* GLDevice::Create(HWND window, D3DPRESENT_PARAMETERS* parameters, const D3DCAPS8& caps,
                           std::shared_ptr<GLContext> probe, std::string* error) {
    // The caller's parameters are filled in place, so it sees the sizes and formats the device
    // settled on.
    D3DPRESENT_PARAMETERS& p = *parameters;
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        RECT client{};
        window::GetClientRect(window, &client);
        // A zero size takes the window's client size, but never less than 1: a client area 0
        // pixels wide gives a 1-pixel back buffer.
        if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(std::max<LONG>(client.right, 1));
        if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(std::max<LONG>(client.bottom, 1));
    }
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    std::shared_ptr<GLContext> context =
        probe && probe->MoveTo(window) ? std::move(probe) : GLContext::Create(window, error);
    if (!context) return nullptr;
    GLDevice* device = new (std::nothrow) GLDevice(std::move(context), p, caps);
    if (!device) return nullptr;
    // Initialize makes the GL objects and the implicit surfaces; on failure *error holds the
    // reason and the half-made device is released.
    if (!device->Initialize(error)) {
        device->Release();
        return nullptr;
    }
    return device;
}

GLDevice::GLDevice(std::shared_ptr<GLContext> context, const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS8& caps)
    : m_context(std::move(context)), m_parameters(parameters), m_caps(caps) {
    m_state.SetDefaults(parameters);
    for (UINT i = 0; i < 256; ++i) {
        // An identity ramp: i * 257 spreads 0..255 over the full 16-bit range, 255 * 257 = 65535.
        const WORD level = static_cast<WORD>(i * 257);
        m_gammaRamp.red[i] = m_gammaRamp.green[i] = m_gammaRamp.blue[i] = level;
    }
    // Every stage starts dirty, so each sampler object gets its parameters on its first textured
    // draw.
    std::fill(std::begin(m_samplerDirty), std::end(m_samplerDirty), true);
}

GLDevice::~GLDevice() {
    // Bindings and implicit surfaces are dropped first, and they need no current context. The GL
    // objects below are deleted only if the window still lets the context be made current.
    m_state.ReleaseBindings();
    if (m_backBuffer) m_backBuffer->Release();
    if (m_autoDepthStencil) m_autoDepthStencil->Release();
    if (!m_context->MakeCurrent()) return;
    const GLFunctions& gl = Functions();
    // Cached programs that failed to build have name 0 and are skipped.
    for (const auto& [key, program] : m_programs)
        if (program.name) gl.DeleteProgram(program.name);
    const GLuint framebuffers[] = {m_frameBuffer, m_backBufferFrameBuffer, m_windowFrameBuffer};
    gl.DeleteFramebuffers(3, framebuffers);
    if (m_windowImage) gl.DeleteTextures(1, &m_windowImage);
    if (m_windowImageProgram) gl.DeleteProgram(m_windowImageProgram);
    const GLuint buffers[] = {m_streamVertexBuffer, m_streamIndexBuffer, m_uniformBuffer};
    gl.DeleteBuffers(3, buffers);
    gl.DeleteSamplers(D3DSTAGE_COUNT, m_samplers);
    gl.DeleteVertexArrays(1, &m_vertexArray);
}

const GLFunctions& GLDevice::Functions() const { return m_context->Functions(); }

bool GLDevice::Initialize(std::string* error) {
    if (!IsTargetFormat(m_parameters.BackBufferFormat)) {
        *error = "the back-buffer format " + std::to_string(m_parameters.BackBufferFormat) + " is not supported";
        return false;
    }
    if (!m_context->MakeCurrent()) {
        *error = "the device window has gone";
        return false;
    }
    const GLFunctions& gl = Functions();
    // A core context draws nothing without a bound vertex array. This one stays bound for the
    // device's life, and PrepareDraw rewrites its attributes on each draw.
    gl.GenVertexArrays(1, &m_vertexArray);
    gl.BindVertexArray(m_vertexArray);
    gl.GenFramebuffers(1, &m_frameBuffer);
    gl.GenFramebuffers(1, &m_backBufferFrameBuffer);
    gl.GenFramebuffers(1, &m_windowFrameBuffer);
    gl.GenBuffers(1, &m_streamVertexBuffer);
    gl.GenBuffers(1, &m_streamIndexBuffer);
    gl.GenBuffers(1, &m_uniformBuffer);
    gl.BindBuffer(GL_UNIFORM_BUFFER, m_uniformBuffer);
    // Storage sized for the whole fixed-function block. PrepareDraw later replaces its contents
    // with BufferSubData.
    gl.BufferData(GL_UNIFORM_BUFFER, sizeof m_block, nullptr, GL_DYNAMIC_DRAW);
    gl.BindBufferBase(GL_UNIFORM_BUFFER, kBlockBinding, m_uniformBuffer);
    gl.GenSamplers(D3DSTAGE_COUNT, m_samplers);
    // A sampler object stays bound to each unit, so filtering and addressing come from the stage's
    // sampler state rather than from the texture's own parameters.
    for (GLuint unit = 0; unit < D3DSTAGE_COUNT; ++unit) gl.BindSampler(unit, m_samplers[unit]);
    // Flat shading takes the colour of a triangle's first vertex, as Direct3D does.
    gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Targets are kept top row first, which turns the screen's winding over: what Direct3D sees
    // clockwise GL sees counter-clockwise.
    gl.FrontFace(GL_CCW);
    // Windowed and immediate-interval devices swap without waiting for vertical blank; any other
    // full-screen interval waits for one.
    const bool immediate =
        m_parameters.Windowed || m_parameters.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    m_context->SetSwapInterval(immediate ? 0 : 1);
    return MakeImplicitSurfaces(error);
}

bool GLDevice::MakeImplicitSurfaces(std::string* error) {
    const D3DPRESENT_PARAMETERS& p = m_parameters;
    // A driver that reports no maximum texture width is held to 4096.
    const UINT largest = m_caps.MaxTextureWidth ? m_caps.MaxTextureWidth : 4096;
    if (p.BackBufferWidth > largest || p.BackBufferHeight > largest) {
        *error = "the back buffer is larger than the driver's textures";
        return false;
    }
    DepthFormat depthFormat;
    if (p.EnableAutoDepthStencil && !GetDepthFormat(p.AutoDepthStencilFormat, &depthFormat)) {
        *error = "the depth format " + std::to_string(p.AutoDepthStencilFormat) + " is not supported";
        return false;
    }
    auto* colour = new GLSurface(m_context, GLSurface::Kind::ColorTarget, p.BackBufferFormat, p.BackBufferWidth,
                                 p.BackBufferHeight);
    GLSurface* depth = nullptr;
    if (p.EnableAutoDepthStencil) {
        depth = new GLSurface(m_context, GLSurface::Kind::DepthStencil, p.AutoDepthStencilFormat, p.BackBufferWidth,
                              p.BackBufferHeight);
    }
    // The new surfaces replace the old ones only if both allocate. On failure both are released
    // and the previous back buffer and depth surface stay in place.
    if (!colour->Allocate() || (depth && !depth->Allocate())) {
        colour->Release();
        if (depth) depth->Release();
        *error = "the driver refused a back buffer of " + std::to_string(p.BackBufferWidth) + "x" +
                 std::to_string(p.BackBufferHeight);
        return false;
    }
    if (m_backBuffer) m_backBuffer->Release();
    if (m_autoDepthStencil) m_autoDepthStencil->Release();
    m_backBuffer = colour;
    m_autoDepthStencil = depth;
    // The state's current render target and depth surface become the new implicit ones.
    Rebind(m_state.renderTarget, static_cast<IDirect3DSurface8*>(m_backBuffer));
    Rebind(m_state.depthStencil, static_cast<IDirect3DSurface8*>(m_autoDepthStencil));

    const GLFunctions& gl = Functions();
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_backBufferFrameBuffer);
    // This framebuffer holds only the back buffer's colour and is what Present reads from.
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_backBuffer->TextureName(), 0);
    // Everything dirty makes BindTarget reattach the new surfaces to the draw framebuffer and
    // makes the next draw reapply the masks and scissor changed below.
    MarkAllDirty();
    if (!BindTarget()) {
        *error = "the driver cannot draw into the back buffer";
        return false;
    }
    // A new back buffer starts black, with the depth buffer at its far end.
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFF);
    gl.ClearColor(0.f, 0.f, 0.f, 1.f);
    gl.ClearDepth(1.0);
    gl.ClearStencil(0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
}

void GLDevice::ReleaseBindings() { m_state.ReleaseBindings(); }

void GLDevice::MarkAllDirty() {
    m_targetDirty = m_rasterDirty = m_blockDirty = true;
    std::fill(std::begin(m_samplerDirty), std::end(m_samplerDirty), true);
}

// Copies the picture last shown in the device window, top row first as kept, as 0xAARRGGBB words
// with alpha 1 (the picture has no alpha). It returns false before any Present or when the window
// is gone.
bool GLDevice::ReadPresentedImage(UINT* width, UINT* height, std::vector<DWORD>* pixels) {
    if (!m_windowImage || !m_context->MakeCurrent()) return false;
    const GLFunctions& gl = Functions();
    *width = static_cast<UINT>(m_windowImageWidth);
    *height = static_cast<UINT>(m_windowImageHeight);
    pixels->assign(static_cast<size_t>(*width) * *height, 0);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_windowFrameBuffer);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.ReadPixels(0, 0, m_windowImageWidth, m_windowImageHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels->data());
    // Puts back the device's draw framebuffer for both reading and drawing.
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Device

HRESULT GLDevice::TestCooperativeLevel() { return m_lostState; }

// A fixed answer, whatever textures exist.
UINT GLDevice::GetAvailableTextureMem() { return kAvailableTextureMemory; }

HRESULT GLDevice::GetDeviceCaps(D3DCAPS8* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = m_caps;
    return D3D_OK;
}

HRESULT GLDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
    // A device that is in a scene is refused.
    if (!parameters || m_inScene) return D3DERR_INVALIDCALL;
    // A lost device refuses a Reset; any other state is cleared to D3D_OK once the surfaces are
    // rebuilt.
    if (m_lostState == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS p = *parameters;
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        RECT client{};
        window::GetClientRect(m_context->Window(), &client);
        if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(std::max<LONG>(client.right, 1));
        if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(std::max<LONG>(client.bottom, 1));
    }
    // Unlike Create, an unknown format keeps the device's current back-buffer format.
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = m_parameters.BackBufferFormat;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    if (!IsTargetFormat(p.BackBufferFormat) || !m_context->MakeCurrent()) return D3DERR_INVALIDCALL;

    const D3DPRESENT_PARAMETERS previous = m_parameters;
    // A reset device starts from its default state, with nothing bound.
    ReleaseBindings();
    m_parameters = p;
    m_state.SetDefaults(m_parameters);
    std::string error;
    if (!MakeImplicitSurfaces(&error)) {
        ReportDeviceError("GLDevice::Reset: %s", error.c_str());
        m_parameters = previous;
        m_state.SetDefaults(m_parameters);
        // Tries to rebuild the surfaces for the previous parameters so the device keeps a back
        // buffer; the call still fails.
        MakeImplicitSurfaces(&error);
        return D3DERR_INVALIDCALL;
    }
    *parameters = p;
    const bool immediate = p.Windowed || p.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    m_context->SetSwapInterval(immediate ? 0 : 1);
    m_lostState = D3D_OK;
    return D3D_OK;
}

// Keeps the window picture the size of the window's drawable. It is remade, and cleared to black,
// only when that size changes. A change reallocates the texture, so earlier presents are lost on
// resize.
bool GLDevice::EnsureWindowImage(int width, int height) {
    const GLFunctions& gl = Functions();
    if (m_windowImage && width == m_windowImageWidth && height == m_windowImageHeight) return true;
    if (!m_windowImage) gl.GenTextures(1, &m_windowImage);
    gl.BindTexture(GL_TEXTURE_2D, m_windowImage);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // RGB8 holds no alpha, so the shown picture is opaque whatever the back buffer's alpha.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_windowFrameBuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_windowImage, 0);
    // An incomplete framebuffer leaves the recorded size unchanged, so the next Present tries
    // again.
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    m_windowImageWidth = width;
    m_windowImageHeight = height;
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(0.f, 0.f, 0.f, 1.f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // Scissor, colour mask and framebuffer binding were changed here, so the next draw reattaches
    // its target and reapplies its raster state.
    m_rasterDirty = true;
    m_targetDirty = true;
    return true;
}

bool GLDevice::DrawWindowImage(int width, int height) {
    const GLFunctions& gl = Functions();
    // The program is built once. If it fails, the error is reported once and every Present falls
    // back to the flipped blit.
    if (!m_windowImageProgramTried) {
        m_windowImageProgramTried = true;
        std::string log;
        const GLuint vertex = CompileShader(gl, GL_VERTEX_SHADER, kWindowImageVertexShader, &log);
        const GLuint fragment = vertex ? CompileShader(gl, GL_FRAGMENT_SHADER, kWindowImageFragmentShader, &log) : 0;
        if (vertex && fragment) {
            const GLuint program = gl.CreateProgram();
            gl.AttachShader(program, vertex);
            gl.AttachShader(program, fragment);
            gl.LinkProgram(program);
            GLint linked = GL_FALSE;
            gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
            if (linked) {
                gl.UseProgram(program);
                // The picture is read from unit 0.
                gl.Uniform1i(gl.GetUniformLocation(program, "uImage"), 0);
                m_windowImageProgram = program;
            } else {
                char message[1024] = {};
                gl.GetProgramInfoLog(program, sizeof message, nullptr, message);
                log = message;
                gl.DeleteProgram(program);
            }
        }
        if (vertex) gl.DeleteShader(vertex);
        if (fragment) gl.DeleteShader(fragment);
        if (!m_windowImageProgram) ReportDeviceError("GLDevice::Present: the picture is blitted [%s]", log.c_str());
    }
    if (!m_windowImageProgram) return false;

    // The window's default framebuffer, bound for drawing only; the window image is read through
    // the texture unit, not as a framebuffer.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, width, height);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_CULL_FACE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Turns off every clip distance the device's programs may have enabled, and they need no
    // distances here.
    for (DWORD i = 0; i < kClipPlaneCount; ++i) gl.Disable(GL_CLIP_DISTANCE0 + i);
    gl.UseProgram(m_windowImageProgram);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, m_windowImage);
    // Three vertices with no attributes: the vertex shader places them from gl_VertexID at
    // (-1,-1), (3,-1) and (-1,3), a triangle that covers the whole clip square.
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    // The next draw sets the device's own program and states again.
    m_currentProgram = 0;
    m_rasterDirty = true;
    return true;
}

// Only the device window keeps a picture between presents; another window receives just the
// rectangle. The final argument, the dirty region, is ignored.
HRESULT GLDevice::Present(const RECT* source, const RECT* destination, HWND window, const void*) {
    if (m_lostState != D3D_OK) return D3DERR_DEVICELOST;
    if (!m_context->MakeCurrent()) return D3DERR_INVALIDCALL;
    const GLFunctions& gl = Functions();
    const LONG backWidth = static_cast<LONG>(m_parameters.BackBufferWidth);
    const LONG backHeight = static_cast<LONG>(m_parameters.BackBufferHeight);
    const RECT from = source ? *source : RECT{0, 0, backWidth, backHeight};
    // An empty or inverted source rectangle is refused.
    if (from.left >= from.right || from.top >= from.bottom) return D3DERR_INVALIDCALL;
    const HWND target = window ? window : m_context->Window();
    int width = 0, height = 0;
    if (!m_context->GetDrawableSize(target, &width, &height)) return D3DERR_INVALIDCALL;
    // A window with no drawable area (minimised, say) shows nothing, and the call still succeeds.
    if (width <= 0 || height <= 0) return D3D_OK;
    const RECT to = destination ? *destination : RECT{0, 0, width, height};
    if (to.left >= to.right || to.top >= to.bottom) return D3DERR_INVALIDCALL;
    // Equal sizes copy pixel for pixel with nearest sampling; any stretch or shrink filters
    // linearly.
    const bool stretched =
        (from.right - from.left) != (to.right - to.left) || (from.bottom - from.top) != (to.bottom - to.top);
    const GLenum filter = stretched ? GL_LINEAR : GL_NEAREST;

    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_backBufferFrameBuffer);
    if (target == m_context->Window()) {
        // The window's picture keeps what earlier presents left outside the rectangle, as a
        // copying swap does; the whole picture is then shown, turned over.
        if (!EnsureWindowImage(width, height)) return D3DERR_INVALIDCALL;
        // EnsureWindowImage may have bound the window framebuffer for both reading and drawing, so
        // the read side is set again.
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_backBufferFrameBuffer);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_windowFrameBuffer);
        gl.BlitFramebuffer(from.left, from.top, from.right, from.bottom, to.left, to.top, to.right, to.bottom,
                           GL_COLOR_BUFFER_BIT, filter);
        if (!DrawWindowImage(width, height)) {
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_windowFrameBuffer);
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // The fallback blit turns the rows over itself: the destination runs from y = height
            // down to 0, so the picture's top row lands at the window's top.
            gl.BlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        m_context->Swap(target);
    } else {
        // Another window gets the rectangle straight away.
        if (!m_context->MakeCurrentOn(target)) return D3DERR_INVALIDCALL;
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_backBufferFrameBuffer);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The destination rows are mirrored into GL's bottom-first window coordinates. With a
        // 600-pixel-high window and a destination from row 0 to 600, the blit writes from y 600
        // down to y 0.
        gl.BlitFramebuffer(from.left, from.top, from.right, from.bottom, to.left, height - to.top, to.right,
                           height - to.bottom, GL_COLOR_BUFFER_BIT, filter);
        m_context->Swap(target);
        // Returns the context to the device window so the following calls draw there.
        m_context->MakeCurrent();
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    return D3D_OK;
}

HRESULT GLDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
    // Only one back buffer is handed out, whatever BackBufferCount says. The caller gets its own
    // reference.
    if (!surface || index != 0) return D3DERR_INVALIDCALL;
    m_backBuffer->AddRef();
    *surface = m_backBuffer;
    return D3D_OK;
}

// The ramp is kept for GetGammaRamp; a windowed device does not apply it.
void GLDevice::SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp) {
    if (ramp) m_gammaRamp = *ramp;
}

void GLDevice::GetGammaRamp(D3DGAMMARAMP* ramp) {
    if (ramp) *ramp = m_gammaRamp;
}

// ---------------------------------------------------------------------------------------------
// Resources

HRESULT GLDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    FormatLevelLayout layout;
    const UINT fullChain = GetFullMipLevelCount(width, height);
    // Limits checked before any allocation: the driver's sizes, no more levels than the full
    // chain, a known format, no depth-stencil textures, and render targets only in the default
    // pool.
    if (width > m_caps.MaxTextureWidth || height > m_caps.MaxTextureHeight || levels > fullChain ||
        !GetFormatLevelLayout(format, width, height, &layout) || (usage & D3DUSAGE_DEPTHSTENCIL) ||
        ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT))
        return D3DERR_INVALIDCALL;
    TextureFormat glFormat;
    if (!GetTextureFormat(format, &glFormat)) {
        ReportDeviceError("GLDevice::CreateTexture: format %u is not supported", static_cast<unsigned>(format));
        return D3DERR_INVALIDCALL;
    }
    if ((usage & D3DUSAGE_RENDERTARGET) && !IsTargetFormat(format)) {
        ReportDeviceError("GLDevice::CreateTexture: format %u cannot be drawn into", static_cast<unsigned>(format));
        return D3DERR_INVALIDCALL;
    }
    // Memory-only pools hold compressed blocks whatever the driver offers.
    if (glFormat.compressed && !m_context->Info().s3tc && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH) {
        ReportDeviceError("GLDevice::CreateTexture: the driver holds no DXT textures");
        return D3DERR_INVALIDCALL;
    }
    // The size limit uses the format's pitch times rows, in 64 bits. For example, a pitch of 16384
    // bytes over 4096 rows is 64 MiB, within the 256 MiB limit.
    if (static_cast<uint64_t>(layout.pitch) * layout.rows > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
    *texture = GLTexture::Create(m_context, width, height, levels ? levels : fullChain, usage, format, pool);
    return *texture ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

HRESULT GLDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0) return D3DERR_INVALIDCALL;
    if (length > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
    *buffer = GLVertexBuffer::Create(m_context, length, usage, pool, D3DFMT_VERTEXDATA, fvf);
    return *buffer ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

HRESULT GLDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer8** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
    if (length > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
    *buffer = GLIndexBuffer::Create(m_context, length, usage, pool, format, 0);
    return *buffer ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

HRESULT GLDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                            IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    DepthFormat depthFormat;
    // Multisampling is ignored. The format must be a known depth format, and the size must be
    // non-zero and within the driver's texture sizes.
    if (!GetDepthFormat(format, &depthFormat) || width == 0 || height == 0 || width > m_caps.MaxTextureWidth ||
        height > m_caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    auto* made = new GLSurface(m_context, GLSurface::Kind::DepthStencil, format, width, height);
    if (!made->Allocate()) {
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *surface = made;
    return D3D_OK;
}

HRESULT GLDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    FormatLevelLayout layout;
    if (width > m_caps.MaxTextureWidth || height > m_caps.MaxTextureHeight ||
        !GetFormatLevelLayout(format, width, height, &layout))
        return D3DERR_INVALIDCALL;
    if (static_cast<uint64_t>(layout.pitch) * layout.rows > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
    *surface = new GLSurface(m_context, GLSurface::Kind::Image, format, width, height);
    return D3D_OK;
}

HRESULT GLDevice::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) {
    // A null render target keeps the current one, but a null depth surface unbinds depth.
    // dynamic_cast turns away surfaces the device did not make.
    auto* colour = dynamic_cast<GLSurface*>(renderTarget ? renderTarget : m_state.renderTarget);
    auto* depth = dynamic_cast<GLSurface*>(depthStencil);
    // The depth surface must cover the colour target: a 1024x768 depth surface fits an 800x600
    // target, but not the reverse.
    if (!colour || !colour->IsColorTarget() || (depthStencil && !depth) ||
        (depth && (depth->GetKind() != GLSurface::Kind::DepthStencil || depth->Width() < colour->Width() ||
                   depth->Height() < colour->Height())))
        return D3DERR_INVALIDCALL;
    Rebind(m_state.renderTarget, static_cast<IDirect3DSurface8*>(colour));
    Rebind(m_state.depthStencil, depthStencil);
    // A new target gets a viewport over all of it.
    m_state.viewport = {0, 0, colour->Width(), colour->Height(), 0.f, 1.f};
    // The target is reattached, the raster state reapplied, and the block refilled, since the
    // viewport feeds it too.
    m_targetDirty = m_rasterDirty = m_blockDirty = true;
    return D3D_OK;
}

HRESULT GLDevice::GetRenderTarget(IDirect3DSurface8** renderTarget) { return m_state.GetRenderTarget(renderTarget); }

HRESULT GLDevice::GetDepthStencilSurface(IDirect3DSurface8** depthStencil) {
    return m_state.GetDepthStencilSurface(depthStencil);
}

// ---------------------------------------------------------------------------------------------
// Frame

HRESULT GLDevice::BeginScene() {
    // Scenes do not nest; draws outside one are refused by CheckDraw.
    if (m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
}

HRESULT GLDevice::EndScene() {
    if (!m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = false;
    return D3D_OK;
}

HRESULT GLDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if ((rectCount > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    const auto* depth = static_cast<GLSurface*>(m_state.depthStencil);
    DepthFormat depthFormat;
    // Depth or stencil clears need a depth surface, and stencil clears need one whose format holds
    // stencil.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && (!GetDepthFormat(depth->Format(), &depthFormat) || !depthFormat.stencil))
        return D3DERR_INVALIDCALL;
    if (!m_context->MakeCurrent() || !BindTarget()) return D3DERR_INVALIDCALL;
    const GLFunctions& gl = Functions();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float rgba[4];
        Unpack(color, rgba);
        // The clear needs every colour channel and the full depth and stencil masks writable. The
        // render states' own masks come back on the next draw through m_rasterDirty.
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        gl.DepthMask(GL_TRUE);
        gl.ClearDepth(std::clamp(z, 0.f, 1.f));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        gl.StencilMask(0xFF);
        gl.ClearStencil(static_cast<GLint>(stencil & 0xFF));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Only the viewport is cleared, or the parts of the rectangles inside it.
    const D3DVIEWPORT8& vp = m_state.viewport;
    // The viewport in target rows, which are GL rows because the target is kept top row first.
    const D3DRECT viewport{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
                           static_cast<LONG>(vp.Y + vp.Height)};
    gl.Enable(GL_SCISSOR_TEST);
    // With no rectangles the loop runs once over the viewport. For example, a 640x480 viewport at
    // 0,0 and a rectangle (600,400)-(700,500) gives a 40x80 scissor at 600,400. Rectangles wholly
    // outside it are skipped.
    for (DWORD i = 0; i < std::max<DWORD>(rectCount, 1); ++i) {
        D3DRECT area = viewport;
        if (rectCount > 0) {
            area.x1 = std::max(area.x1, rects[i].x1);
            area.y1 = std::max(area.y1, rects[i].y1);
            area.x2 = std::min(area.x2, rects[i].x2);
            area.y2 = std::min(area.y2, rects[i].y2);
        }
        if (area.x1 >= area.x2 || area.y1 >= area.y2) continue;
        gl.Scissor(area.x1, area.y1, area.x2 - area.x1, area.y2 - area.y1);
        gl.Clear(mask);
    }
    gl.Disable(GL_SCISSOR_TEST);
    m_rasterDirty = true;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Fixed-function state

HRESULT GLDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    const HRESULT result = m_state.SetTransform(type, matrix);
    if (SUCCEEDED(result)) m_blockDirty = true;
    return result;
}

HRESULT GLDevice::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    *matrix = m_state.GetTransform(type);
    return D3D_OK;
}

HRESULT GLDevice::SetViewport(const D3DVIEWPORT8* viewport) {
    const auto* target = static_cast<GLSurface*>(m_state.renderTarget);
    if (!viewport || !target || viewport->Width == 0 || viewport->Height == 0 ||
        static_cast<uint64_t>(viewport->X) + viewport->Width > target->Width() ||
        static_cast<uint64_t>(viewport->Y) + viewport->Height > target->Height())
        return D3DERR_INVALIDCALL;
    m_state.viewport = *viewport;
    m_rasterDirty = m_blockDirty = true;
    return D3D_OK;
}

HRESULT GLDevice::GetViewport(D3DVIEWPORT8* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = m_state.viewport;
    return D3D_OK;
}

HRESULT GLDevice::SetMaterial(const D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    m_state.material = *material;
    m_blockDirty = true;
    return D3D_OK;
}

HRESULT GLDevice::GetMaterial(D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = m_state.material;
    return D3D_OK;
}

HRESULT GLDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
    const HRESULT result = m_state.SetLight(index, light);
    if (SUCCEEDED(result)) m_blockDirty = true;
    return result;
}

HRESULT GLDevice::GetLight(DWORD index, D3DLIGHT8* light) { return m_state.GetLight(index, light); }

HRESULT GLDevice::LightEnable(DWORD index, BOOL enable) {
    // The block is marked dirty even when the index is refused.
    m_blockDirty = true;
    return m_state.EnableLight(index, enable);
}

HRESULT GLDevice::GetLightEnable(DWORD index, BOOL* enable) { return m_state.GetLightEnable(index, enable); }

HRESULT GLDevice::SetClipPlane(DWORD index, const float* plane) {
    const HRESULT result = m_state.SetClipPlane(index, plane);
    if (SUCCEEDED(result)) m_blockDirty = true;
    return result;
}

HRESULT GLDevice::GetClipPlane(DWORD index, float* plane) { return m_state.GetClipPlane(index, plane); }

HRESULT GLDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    const HRESULT result = m_state.SetRenderState(state, value);
    if (SUCCEEDED(result)) m_rasterDirty = m_blockDirty = true;
    return result;
}

HRESULT GLDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    return m_state.GetRenderState(state, value);
}

HRESULT GLDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (stage >= D3DSTAGE_COUNT) return D3DERR_INVALIDCALL;
    // No dirty flag is needed: PrepareDraw reads the bound textures on every draw.
    Rebind(m_state.textures[stage], texture);
    return D3D_OK;
}

HRESULT GLDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    return m_state.GetTexture(stage, texture);
}

HRESULT GLDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    const HRESULT result = m_state.SetStageState(stage, type, value);
    // Other stage states raise no flag here.
    if (SUCCEEDED(result) && IsSamplerState(type)) m_samplerDirty[stage] = true;
    return result;
}

HRESULT GLDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    return m_state.GetStageState(stage, type, value);
}

// ---------------------------------------------------------------------------------------------
// Drawing: state

bool GLDevice::BindTarget() {
    const GLFunctions& gl = Functions();
    // Always bound, because Present and the window-picture code leave other framebuffers bound.
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    if (!m_targetDirty) return true;
    const auto* colour = static_cast<GLSurface*>(m_state.renderTarget);
    const auto* depth = static_cast<GLSurface*>(m_state.depthStencil);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour ? colour->TextureName() : 0,
                            colour ? static_cast<GLint>(colour->Level()) : 0);
    // Detaching through the depth-stencil point clears both the depth and stencil attachments, so
    // a depth-only surface or none at all leaves no old stencil behind.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    DepthFormat depthFormat;
    if (depth && GetDepthFormat(depth->Format(), &depthFormat)) {
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER,
                                   depthFormat.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                   GL_RENDERBUFFER, depth->RenderbufferName());
    }
    // An incomplete framebuffer leaves the target dirty, so the next call reattaches and checks
    // again.
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    m_targetDirty = false;
    m_rasterDirty = true;
    return true;
}

void GLDevice::ApplyRasterState() {
    const GLFunctions& gl = Functions();
    const DWORD* rs = m_state.renderStates;
    const D3DVIEWPORT8& vp = m_state.viewport;
    // The target is kept top row first, so Direct3D's viewport rows are GL's rows.
    gl.Viewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
                static_cast<GLsizei>(vp.Height));
    gl.DepthRange(vp.MinZ, vp.MaxZ);

    // Any z-enable value other than D3DZB_FALSE turns the depth test on, W-buffering included.
    if (rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(CompareFunction(rs[D3DRS_ZFUNC]));
    } else {
        gl.Disable(GL_DEPTH_TEST);
    }
    gl.DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);

    if (rs[D3DRS_ALPHABLENDENABLE]) {
        gl.Enable(GL_BLEND);
        GLenum source = BlendFactor(rs[D3DRS_SRCBLEND], GL_ONE);
        GLenum destination = BlendFactor(rs[D3DRS_DESTBLEND], GL_ZERO);
        // The "both" factors set the two sides at once from the source side.
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
            source = GL_SRC_ALPHA;
            destination = GL_ONE_MINUS_SRC_ALPHA;
        } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
            source = GL_ONE_MINUS_SRC_ALPHA;
            destination = GL_SRC_ALPHA;
        }
        gl.BlendFunc(source, destination);
        gl.BlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
    } else {
        gl.Disable(GL_BLEND);
    }

    // With the winding turned over and GL_CCW as the front, what Direct3D sees clockwise is GL's
    // front face. Culling clockwise faces therefore culls GL_FRONT, and culling counter-clockwise
    // faces culls GL_BACK.
    switch (rs[D3DRS_CULLMODE]) {
        case D3DCULL_CW:
            gl.Enable(GL_CULL_FACE);
            gl.CullFace(GL_FRONT);
            break;
        case D3DCULL_CCW:
            gl.Enable(GL_CULL_FACE);
            gl.CullFace(GL_BACK);
            break;
        default:
            gl.Disable(GL_CULL_FACE);
            break;
    }

    const DWORD fill = rs[D3DRS_FILLMODE];
    gl.PolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);

    // A z-bias of n pulls the primitives n depth steps towards the viewer.
    const auto bias = static_cast<float>(rs[D3DRS_ZBIAS] & 0xFF);
    if (bias > 0.f) {
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.Enable(GL_POLYGON_OFFSET_LINE);
        gl.Enable(GL_POLYGON_OFFSET_POINT);
        gl.PolygonOffset(0.f, -bias);
    } else {
        gl.Disable(GL_POLYGON_OFFSET_FILL);
        gl.Disable(GL_POLYGON_OFFSET_LINE);
        gl.Disable(GL_POLYGON_OFFSET_POINT);
    }

    if (rs[D3DRS_STENCILENABLE]) {
        gl.Enable(GL_STENCIL_TEST);
        // The reference is cut to the 8 bits of the stencil formats.
        gl.StencilFunc(CompareFunction(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF),
                       rs[D3DRS_STENCILMASK]);
        gl.StencilOp(StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                     StencilOperation(rs[D3DRS_STENCILPASS]));
    } else {
        gl.Disable(GL_STENCIL_TEST);
    }
    // The write mask applies even with the test off, as it does in Direct3D.
    gl.StencilMask(rs[D3DRS_STENCILWRITEMASK]);

    const DWORD write = rs[D3DRS_COLORWRITEENABLE];
    gl.ColorMask((write & D3DCOLORWRITEENABLE_RED) ? GL_TRUE : GL_FALSE,
                 (write & D3DCOLORWRITEENABLE_GREEN) ? GL_TRUE : GL_FALSE,
                 (write & D3DCOLORWRITEENABLE_BLUE) ? GL_TRUE : GL_FALSE,
                 (write & D3DCOLORWRITEENABLE_ALPHA) ? GL_TRUE : GL_FALSE);

    for (DWORD i = 0; i < kClipPlaneCount; ++i) {
        // Bit i of D3DRS_CLIPPLANEENABLE turns on GL clip distance i.
        if (rs[D3DRS_CLIPPLANEENABLE] & (1u << i)) {
            gl.Enable(GL_CLIP_DISTANCE0 + i);
        } else {
            gl.Disable(GL_CLIP_DISTANCE0 + i);
        }
    }
    // A point size below 1, including 0, draws 1-pixel points.
    gl.PointSize(std::max(1.f, FloatOf(rs[D3DRS_POINTSIZE])));
    m_rasterDirty = false;
}

void GLDevice::ApplySampler(DWORD stage) {
    const GLFunctions& gl = Functions();
    const DWORD* ss = m_state.stageStates[stage];
    const GLuint sampler = m_samplers[stage];
    // Every filter from linear upward, anisotropic and the cubic ones included, filters linearly.
    const bool magLinear = ss[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
    const bool minLinear = ss[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    // Without a mip filter only the top level is read: lower levels may never have been filled.
    if (ss[D3DTSS_MIPFILTER] == D3DTEXF_POINT) {
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else if (ss[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR) {
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(ss[D3DTSS_ADDRESSU]));
    gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(ss[D3DTSS_ADDRESSV]));
    float border[4];
    Unpack(ss[D3DTSS_BORDERCOLOR], border);
    gl.SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // MAXMIPLEVEL names the largest level to use, counted from the top.
    gl.SamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(std::min<DWORD>(ss[D3DTSS_MAXMIPLEVEL], 16)));
    gl.SamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatOf(ss[D3DTSS_MIPMAPLODBIAS]));
    // The anisotropy limit counts only while a filter asks for anisotropic filtering.
    const float largest = m_context->Info().maxAnisotropy;
    // A driver without anisotropic filtering never has the parameter set.
    if (largest > 1) {
        const bool anisotropic =
            ss[D3DTSS_MINFILTER] == D3DTEXF_ANISOTROPIC || ss[D3DTSS_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        // For example, a MAXANISOTROPY of 16 on a driver that offers 8 gives 8. A stage that no
        // longer asks for anisotropy is set back to 1, so an earlier limit does not linger.
        const float limit = anisotropic ? std::clamp(static_cast<float>(ss[D3DTSS_MAXANISOTROPY]), 1.f, largest) : 1.f;
        gl.SamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, limit);
    }
    m_samplerDirty[stage] = false;
}

// Builds a program on first sight of a key and caches it. Failures are cached as well, with name
// 0, so a failing key costs one compile and one report; callers treat 0 as no program.
uint32_t GLDevice::GetProgram(const ProgramKey& key) {
    const auto found = m_programs.find(key);
    if (found != m_programs.end()) return found->second.name;
    const GLFunctions& gl = Functions();
    std::string log;
    Program program;
    const GLuint vertex = CompileShader(gl, GL_VERTEX_SHADER, GenerateVertexShader(key), &log);
    const GLuint fragment = vertex ? CompileShader(gl, GL_FRAGMENT_SHADER, GenerateFragmentShader(key), &log) : 0;
    if (vertex && fragment) {
        program.name = gl.CreateProgram();
        gl.AttachShader(program.name, vertex);
        gl.AttachShader(program.name, fragment);
        gl.LinkProgram(program.name);
        GLint linked = GL_FALSE;
        gl.GetProgramiv(program.name, GL_LINK_STATUS, &linked);
        if (!linked) {
            char message[1024] = {};
            gl.GetProgramInfoLog(program.name, sizeof message, nullptr, message);
            log = message;
            gl.DeleteProgram(program.name);
            program.name = 0;
        }
    }
    // Once linked, the program no longer needs its shaders.
    if (vertex) gl.DeleteShader(vertex);
    if (fragment) gl.DeleteShader(fragment);
    if (program.name) {
        // The program is made current here because Uniform1i acts on the current program.
        // m_currentProgram follows it so PrepareDraw does not switch again.
        gl.UseProgram(program.name);
        m_currentProgram = program.name;
        gl.UniformBlockBinding(program.name, gl.GetUniformBlockIndex(program.name, "FixedFunction"), kBlockBinding);
        for (int i = 0; i < key.stageCount; ++i) {
            if (!key.stages[i].textured) continue;
            const std::string name = "uTexture" + std::to_string(i);
            // Each textured stage's sampler uniform reads the texture unit of the same number.
            gl.Uniform1i(gl.GetUniformLocation(program.name, name.c_str()), i);
        }
    } else {
        // Kept as failed, so the report comes once per combination of states.
        ReportDeviceError("GLDevice: a fixed-function program did not build: %s", log.c_str());
    }
    m_programs.emplace(key, program);
    return program.name;
}

// Odd handles are declarations from CreateVertexShader; even ones are read as FVF codes and
// decoded once into a cache. Unknown declarations and undecodable codes give null, which the draws
// refuse.
const VertexLayout* GLDevice::CurrentLayout() {
    const DWORD handle = m_state.vertexShader;
    if (handle & 1) {
        const auto found = m_declarations.find(handle);
        return found == m_declarations.end() ? nullptr : &found->second;
    }
    const auto found = m_fvfLayouts.find(handle);
    if (found != m_fvfLayouts.end()) return &found->second;
    VertexLayout layout;
    if (!DecodeFVF(handle, &layout)) return nullptr;
    return &m_fvfLayouts.emplace(handle, std::move(layout)).first->second;
}

HRESULT GLDevice::CheckDraw(D3DPRIMITIVETYPE type) const {
    // A primitive type that yields no vertices for one primitive is refused, as is any draw
    // outside a scene.
    if (!m_inScene || GetPrimitiveVertexCount(type, 1) == 0) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

bool GLDevice::CheckStreams(const VertexLayout& layout, uint64_t lastVertex, StreamBinding* streams) {
    // Each stream the layout reads must be bound with a non-zero stride and hold the last vertex's
    // elements. With stride 32, an extent of 24 and last vertex 99, it needs 99 * 32 + 24 = 3192
    // bytes.
    for (UINT stream = 0; stream < kDeviceStreamCount; ++stream) {
        const uint32_t extent = layout.StreamExtent(static_cast<uint8_t>(stream));
        if (extent == 0) continue;
        auto* buffer = dynamic_cast<GLVertexBuffer*>(m_state.streams[stream].buffer);
        const UINT stride = m_state.streams[stream].stride;
        if (!buffer || stride == 0 || lastVertex * stride + extent > buffer->Length()) return false;
        // Buffer contents reach GL before the draw reads them.
        buffer->Upload();
        streams[stream] = {buffer->Name(), 0, stride};
    }
    return true;
}

bool GLDevice::PrepareDraw(const VertexLayout& layout, const StreamBinding* streams) {
    // The order matters: context, then target, then raster state. ApplyRasterState's viewport and
    // masks act on the framebuffer BindTarget just bound.
    if (!m_context->MakeCurrent() || !BindTarget()) return false;
    const GLFunctions& gl = Functions();
    if (m_rasterDirty) ApplyRasterState();

    uint32_t textured = 0;
    GLuint textureNames[D3DSTAGE_COUNT] = {};
    for (DWORD i = 0; i < D3DSTAGE_COUNT; ++i) {
        const auto* texture = dynamic_cast<const GLTexture*>(m_state.textures[i]);
        // A texture with no GL name counts as no texture, both in the key and at binding.
        if (texture && texture->Name()) {
            textureNames[i] = texture->Name();
            textured |= 1u << i;
        }
    }
    const ProgramKey key = MakeProgramKey(m_state, layout, textured);
    // An unchanged key with a program still current skips the cache lookup. DrawWindowImage zeroes
    // m_currentProgram so this shortcut is not taken after it.
    GLuint program = m_currentProgram && key == m_lastKey ? m_currentProgram : GetProgram(key);
    if (!program) return false;
    if (program != m_currentProgram) gl.UseProgram(program);
    m_currentProgram = program;
    m_lastKey = key;

    if (m_blockDirty) {
        FillFixedFunctionBlock(m_state, &m_block);
        gl.BindBuffer(GL_UNIFORM_BUFFER, m_uniformBuffer);
        gl.BufferSubData(GL_UNIFORM_BUFFER, 0, sizeof m_block, &m_block);
        m_blockDirty = false;
    }
    // Only stages the key marks textured are bound; their dirty samplers are updated on the unit
    // just made active.
    for (int i = 0; i < key.stageCount; ++i) {
        if (!key.stages[i].textured) continue;
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        gl.BindTexture(GL_TEXTURE_2D, textureNames[i]);
        if (m_samplerDirty[i]) ApplySampler(static_cast<DWORD>(i));
    }

    bool used[kAttributeCount] = {};
    for (const VertexElement& element : layout.elements) {
        const int location = AttributeFor(element.semantic);
        if (location < 0) continue;
        // The stream array's offsets and strides feed every attribute; the buffer is bound to
        // GL_ARRAY_BUFFER because VertexAttribPointer takes its offset from that binding.
        const StreamBinding& stream = streams[element.stream];
        const AttributeFormat format = ElementFormat(element.type);
        gl.BindBuffer(GL_ARRAY_BUFFER, stream.buffer);
        gl.VertexAttribPointer(static_cast<GLuint>(location), format.size, format.type, format.normalized,
                               static_cast<GLsizei>(stream.stride),
                               reinterpret_cast<const void*>(static_cast<uintptr_t>(stream.offset + element.offset)));
        gl.EnableVertexAttribArray(static_cast<GLuint>(location));
        used[location] = true;
    }
    // What a vertex lacks reads as Direct3D supplies it: white diffuse, no specular, zeros.
    for (GLuint location = 0; location < kAttributeCount; ++location) {
        if (used[location]) continue;
        gl.DisableVertexAttribArray(location);
        // Missing position reads (0,0,0,1), missing diffuse (1,1,1,1), and everything else
        // (0,0,0,0).
        const float value = location == kAttributeDiffuse ? 1.f : 0.f;
        gl.VertexAttrib4f(location, value, value, value,
                          location == kAttributePosition || location == kAttributeDiffuse ? 1.f : 0.f);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing

HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (FAILED(CheckDraw(type))) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    // For example, 10 triangles in a list from vertex 5 are 30 vertices, the last being vertex 34;
    // that last vertex is what CheckStreams tests.
    const UINT count = GetPrimitiveVertexCount(type, primitiveCount);
    const VertexLayout* layout = CurrentLayout();
    StreamBinding streams[kDeviceStreamCount];
    // The start must fit the GLint that DrawArrays takes.
    if (!layout || primitiveCount > m_caps.MaxPrimitiveCount || startVertex > static_cast<UINT>(INT_MAX) ||
        !CheckStreams(*layout, static_cast<uint64_t>(startVertex) + count - 1, streams))
        return D3DERR_INVALIDCALL;
    if (!PrepareDraw(*layout, streams)) return D3DERR_DRIVERINTERNALERROR;
    Functions().DrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    return D3D_OK;
}

// The minimum-index and vertex-count arguments are ignored; the index data itself bounds the
// vertices read.
HRESULT GLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT startIndex, UINT primitiveCount) {
    if (FAILED(CheckDraw(type))) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    auto* indices = dynamic_cast<GLIndexBuffer*>(m_state.indices);
    const VertexLayout* layout = CurrentLayout();
    if (!indices || !layout || primitiveCount > m_caps.MaxPrimitiveCount ||
        m_state.baseVertexIndex > static_cast<UINT>(INT_MAX))
        return D3DERR_INVALIDCALL;
    const bool wide = indices->Format() == D3DFMT_INDEX32;
    const UINT indexSize = wide ? 4 : 2;
    const UINT count = GetPrimitiveVertexCount(type, primitiveCount);
    // The indices must lie within the buffer. With 16-bit indices, start 6 and 12 indices, it must
    // hold (6 + 12) * 2 = 36 bytes.
    if ((static_cast<uint64_t>(startIndex) + count) * indexSize > indices->Length()) return D3DERR_INVALIDCALL;
    // Every index must name a vertex the streams hold.
    const uint64_t lastVertex = static_cast<uint64_t>(m_state.baseVertexIndex) + indices->MaxIndex(startIndex, count);
    StreamBinding streams[kDeviceStreamCount];
    if (!CheckStreams(*layout, lastVertex, streams)) return D3DERR_INVALIDCALL;
    if (!PrepareDraw(*layout, streams)) return D3DERR_DRIVERINTERNALERROR;
    // The indices were checked in our copy; GL must read the same ones.
    indices->Upload();
    const GLFunctions& gl = Functions();
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->Name());
    gl.DrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(count),
                              wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * indexSize),
                              static_cast<GLint>(m_state.baseVertexIndex));
    return D3D_OK;
}

HRESULT GLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    // The device forgets stream 0 whether or not the draw succeeds.
    Rebind(m_state.streams[0].buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
    // Cleared before the checks, so even a refused draw leaves stream 0 empty.
    m_state.streams[0].stride = 0;
    if (FAILED(CheckDraw(type)) || primitiveCount > m_caps.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    return DrawUserMemory(type, GetPrimitiveVertexCount(type, primitiveCount), vertices, stride, nullptr, 0, false, 0);
}

HRESULT GLDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                         const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                         UINT stride) {
    // The device forgets stream 0 and the index buffer whether or not the draw succeeds.
    Rebind(m_state.streams[0].buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
    m_state.streams[0].stride = 0;
    Rebind(m_state.indices, static_cast<IDirect3DIndexBuffer8*>(nullptr));
    if (FAILED(CheckDraw(type)) || primitiveCount > m_caps.MaxPrimitiveCount || !indices ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) || minIndex > static_cast<UINT>(INT_MAX))
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    const bool wide = indexFormat == D3DFMT_INDEX32;
    const UINT count = GetPrimitiveVertexCount(type, primitiveCount);
    // The caller's memory is only known to hold vertices minIndex .. minIndex + vertexCount - 1.
    for (UINT i = 0; i < count; ++i) {
        const DWORD index = ReadIndex(static_cast<const BYTE*>(indices), wide, i);
        if (index < minIndex || index - minIndex >= vertexCount) return D3DERR_INVALIDCALL;
    }
    return DrawUserMemory(type, vertexCount, vertices, stride, indices, count, wide, minIndex);
}

HRESULT GLDevice::DrawUserMemory(D3DPRIMITIVETYPE type, UINT vertexCount, const void* vertices, UINT stride,
                                 const void* indices, UINT indexCount, bool wideIndices, UINT minIndex) {
    const VertexLayout* layout = CurrentLayout();
    // User-memory draws need a layout, vertex data and a non-zero stride.
    if (!layout || !vertices || stride == 0) return D3DERR_INVALIDCALL;
    // User memory feeds stream 0 only, and each vertex must hold every element.
    for (const VertexElement& element : layout->elements)
        if (element.stream != 0) return D3DERR_INVALIDCALL;
    const uint64_t bytes = static_cast<uint64_t>(vertexCount) * stride;
    // A vertex's elements must fit within one stride, and the copy must fit the 256 MiB limit.
    if (layout->StreamExtent(0) > stride || bytes > kMaxResourceBytes) return D3DERR_INVALIDCALL;
    if (!m_context->MakeCurrent()) return D3DERR_INVALIDCALL;
    const GLFunctions& gl = Functions();
    gl.BindBuffer(GL_ARRAY_BUFFER, m_streamVertexBuffer);
    // Only the vertices from minIndex onward are copied. For a non-indexed draw minIndex is 0 and
    // vertexCount covers every vertex drawn.
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes),
                  static_cast<const BYTE*>(vertices) + static_cast<size_t>(minIndex) * stride, GL_STREAM_DRAW);
    StreamBinding streams[kDeviceStreamCount];
    streams[0] = {m_streamVertexBuffer, 0, stride};
    if (!PrepareDraw(*layout, streams)) return D3DERR_DRIVERINTERNALERROR;
    if (!indices) {
        gl.DrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(vertexCount));
        return D3D_OK;
    }
    const UINT indexSize = wideIndices ? 4 : 2;
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_streamIndexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * indexSize, indices, GL_STREAM_DRAW);
    // The uploaded vertices start at minIndex.
    gl.DrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(indexCount),
                              wideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr,
                              -static_cast<GLint>(minIndex));
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Vertex layouts and shader constants

HRESULT GLDevice::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD) {
    // Only declarations are taken: a shader function is refused, since drawing uses the
    // fixed-function programs alone.
    if (!declaration || !handle || function) return D3DERR_INVALIDCALL;
    VertexLayout layout;
    if (!DecodeDeclaration(declaration, kMaxDeclarationTokens, &layout)) return D3DERR_INVALIDCALL;
    *handle = (m_nextDeclaration++ << 16) | 1;
    m_declarations[*handle] = std::move(layout);
    return D3D_OK;
}

HRESULT GLDevice::SetVertexShader(DWORD handle) {
    // Even handles are not checked here: an FVF code is decoded only when a draw needs it.
    if ((handle & 1) && !m_declarations.count(handle)) return D3DERR_INVALIDCALL;
    m_state.vertexShader = handle;
    return D3D_OK;
}

HRESULT GLDevice::GetVertexShader(DWORD* handle) {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = m_state.vertexShader;
    return D3D_OK;
}

HRESULT GLDevice::DeleteVertexShader(DWORD handle) {
    if (!m_declarations.erase(handle)) return D3DERR_INVALIDCALL;
    // Deleting the current declaration leaves handle 0 as the current vertex shader.
    if (m_state.vertexShader == handle) m_state.vertexShader = 0;
    return D3D_OK;
}

HRESULT GLDevice::SetVertexShaderConstant(DWORD firstRegister, const void* data, DWORD registerCount) {
    return m_state.SetVertexShaderConstants(firstRegister, data, registerCount);
}

HRESULT GLDevice::SetPixelShader(DWORD handle) {
    // No pixel shader can be created, so 0 is the only handle there is.
    if (handle != 0) return D3DERR_INVALIDCALL;
    m_state.pixelShader = handle;
    return D3D_OK;
}

HRESULT GLDevice::GetPixelShader(DWORD* handle) {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = m_state.pixelShader;
    return D3D_OK;
}

HRESULT GLDevice::SetPixelShaderConstant(DWORD firstRegister, const void* data, DWORD registerCount) {
    return m_state.SetPixelShaderConstants(firstRegister, data, registerCount);
}

// ---------------------------------------------------------------------------------------------
// Streams

HRESULT GLDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    // The stride is limited by the caps; a stride of 0 is accepted here but refused by any draw
    // that reads the stream.
    if (stream >= kDeviceStreamCount || stride > m_caps.MaxStreamStride) return D3DERR_INVALIDCALL;
    Rebind(m_state.streams[stream].buffer, buffer);
    m_state.streams[stream].stride = stride;
    return D3D_OK;
}

HRESULT GLDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
    return m_state.GetStreamSource(stream, buffer, stride);
}

HRESULT GLDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    Rebind(m_state.indices, buffer);
    // The base vertex is checked against INT_MAX at draw time, since GL takes it as a GLint.
    m_state.baseVertexIndex = baseVertexIndex;
    return D3D_OK;
}

HRESULT GLDevice::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) {
    return m_state.GetIndices(buffer, baseVertexIndex);
}

}  // namespace gl
