#pragma once
// The Direct3D 8 device over an OpenGL 3.3 core context (see GLDirect3D.h for what it keeps).
// Draws go into a framebuffer of its own kept top row first, as Direct3D addresses pixels;
// Present copies it into the window's picture, which is then shown turned over.
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/d3d8/DeviceState.h"
#include "platform/d3d8/gl/FixedFunction.h"
#include "platform/d3d8/gl/VertexLayout.h"

namespace gl {

class GLContext;
class GLSurface;
struct GLFunctions;

class GLDevice final : public D3DObject<IDirect3DDevice8> {
public:
    // The device on a window; null with the reason in *error. Zero back-buffer sizes take the
    // window's client size and an unknown format the desktop's, written back into the parameters.
    // A context without a window (GLContext::Probe's, may be null) becomes the device's when the
    // window takes it; else the device makes its own.
    static GLDevice* Create(HWND window, D3DPRESENT_PARAMETERS* parameters, const D3DCAPS8& caps,
                            std::shared_ptr<GLContext> probe, std::string* error);

    // Test hooks: what TestCooperativeLevel answers (D3D_OK, D3DERR_DEVICELOST or
    // D3DERR_DEVICENOTRESET) and the picture the last Present left in the window (ARGB, top row first).
    void SetLostState(HRESULT state) { m_lostState = state; }
    bool ReadPresentedImage(UINT* width, UINT* height, std::vector<DWORD>* pixels);

    // IDirect3DDevice8.
#include "platform/d3d8/DeviceOverrides.inc"

private:
    // Where the vertices of a draw come from, per stream: a GL buffer and the byte offset of
    // vertex 0 in it.
    struct StreamBinding {
        uint32_t buffer = 0;
        uint64_t offset = 0;
        UINT stride = 0;
    };
    struct Program {
        uint32_t name = 0;  // 0 when the program did not build
    };

    GLDevice(std::shared_ptr<GLContext> context, const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS8& caps);
    ~GLDevice() override;

    bool Initialize(std::string* error);
    bool MakeImplicitSurfaces(std::string* error);
    void ReleaseBindings();
    void MarkAllDirty();
    const GLFunctions& Functions() const;

    // Drawing.
    const VertexLayout* CurrentLayout();
    HRESULT CheckDraw(D3DPRIMITIVETYPE type) const;
    bool BindTarget();
    bool PrepareDraw(const VertexLayout& layout, const StreamBinding* streams);
    void ApplyRasterState();
    void ApplySampler(DWORD stage);
    uint32_t GetProgram(const ProgramKey& key);
    // False when a stream the layout reads is unbound or too short for vertices 0..lastVertex;
    // otherwise GL's store of each such stream holds the buffer's bytes.
    bool CheckStreams(const VertexLayout& layout, uint64_t lastVertex, StreamBinding* streams);
    HRESULT DrawUserMemory(D3DPRIMITIVETYPE type, UINT vertexCount, const void* vertices, UINT stride,
                           const void* indices, UINT indexCount, bool wideIndices, UINT minIndex);

    // Presentation.
    bool EnsureWindowImage(int width, int height);
    // Draws the window's picture into the window turned over; false when the program that
    // does it did not build (the caller then blits).
    bool DrawWindowImage(int width, int height);

    std::shared_ptr<GLContext> m_context;
    D3DPRESENT_PARAMETERS m_parameters;
    D3DCAPS8 m_caps;
    DeviceState m_state;
    bool m_inScene = false;
    HRESULT m_lostState = D3D_OK;
    D3DGAMMARAMP m_gammaRamp;
    GLSurface* m_backBuffer = nullptr;
    GLSurface* m_autoDepthStencil = nullptr;

    // Declarations by handle, and the layouts of the FVF codes drawn so far.
    std::map<DWORD, VertexLayout> m_declarations;
    std::unordered_map<DWORD, VertexLayout> m_fvfLayouts;
    DWORD m_nextDeclaration = 1;

    // GL objects.
    uint32_t m_vertexArray = 0;
    uint32_t m_frameBuffer = 0;            // the current render target and depth buffer
    uint32_t m_backBufferFrameBuffer = 0;  // reads the back buffer for Present
    uint32_t m_windowFrameBuffer = 0;      // the window's picture, top row first
    uint32_t m_windowImage = 0;
    int m_windowImageWidth = 0;
    int m_windowImageHeight = 0;
    uint32_t m_windowImageProgram = 0;
    bool m_windowImageProgramTried = false;
    uint32_t m_streamVertexBuffer = 0;  // vertices and indices of draws from user memory
    uint32_t m_streamIndexBuffer = 0;
    uint32_t m_uniformBuffer = 0;
    uint32_t m_samplers[D3DSTAGE_COUNT] = {};
    std::unordered_map<ProgramKey, Program, ProgramKeyHash> m_programs;
    ProgramKey m_lastKey{};
    uint32_t m_currentProgram = 0;
    FixedFunctionBlock m_block{};

    // What changed since the last draw.
    bool m_targetDirty = true;
    bool m_rasterDirty = true;
    bool m_blockDirty = true;
    bool m_samplerDirty[D3DSTAGE_COUNT];
};

}  // namespace gl
