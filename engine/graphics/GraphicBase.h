#pragma once
// The root of the graphics classes. Everything the one device needs and makes lives in its
// static members, so every drawing class reaches the device, its capabilities, the shared
// vertex and index buffers and the shared matrices without holding a pointer. The device
// creates and releases them (GraphicDevice.h); the screen keeps the view statics (Screen.h).
#include <cstdint>

#include "engine/graphics/Frustum.h"
#include "engine/graphics/Ray.h"
#include "platform/d3d8/D3DX8Math.h"
#include "platform/d3d8/D3DX8Mesh.h"

// The vertex of the shared dynamic buffers: position, diffuse colour, one texture coordinate.
struct SPDTVertex {
    D3DXVECTOR3 position;
    DWORD diffuse;
    D3DXVECTOR2 texCoord;
};
static_assert(sizeof(SPDTVertex) == 24, "SPDTVertex is drawn with a stride of 24 bytes");

class CGraphicBase {
public:
    // The default index buffers. Their corners are in grid order: corner i lies at the far x
    // for bit 0 of i, at the far y for bit 1 and, for a box, at the far z for bit 2.
    enum {
        DEFAULT_IB_LINE,
        DEFAULT_IB_LINE_TRI,
        DEFAULT_IB_LINE_RECT,
        DEFAULT_IB_LINE_CUBE,
        DEFAULT_IB_FILL_TRI,
        DEFAULT_IB_FILL_RECT,
        DEFAULT_IB_FILL_CUBE,
        DEFAULT_IB_NUM,
    };
    static constexpr DWORD PDT_VERTEX_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr uint32_t PDT_VERTEXBUFFER_NUM = 100;
    // Vertices one dynamic buffer holds; a draw needs fewer than this.
    static constexpr uint32_t PDT_VERTEX_NUM = 16;

    CGraphicBase() = default;
    virtual ~CGraphicBase();

    // Fills the next dynamic buffer of the ring and binds it as stream 0. False for 0 or 16 and
    // more vertices (the ring still advances for the latter) and when the buffer won't lock.
    static bool SetPDTStream(const SPDTVertex* vertices, uint32_t count);
    // Binds default index buffer `index` (0-6; others are ignored) with base vertex 0.
    static void SetDefaultIndexBuffer(uint32_t index);

    // Bytes of texture memory the device has left, asked at most every 5000 ms.
    static uint32_t GetAvailableTextureMemory();
    static bool HasHardwareVertexShader();
    static bool IsTLVertexClipping();
    static bool CanClipTransformedVertices() { return IsTLVertexClipping(); }

    static void GetBackBufferSize(uint32_t* width, uint32_t* height);
    static uint32_t GetFaceCount() { return FaceCount; }
    static void ResetFaceCount() { FaceCount = 0; }
    static const D3DXMATRIX& GetViewMatrix() { return ViewMatrix; }
    static void NegateY(const D3DXVECTOR3& vector, D3DXVECTOR3* negated);
    // Each channel is value x 255 truncated, keeping its low 8 bits; packed as ARGB.
    static DWORD GetColor(float r, float g, float b, float a);

    // --- The device and what it made (created and released by CGraphicDevice) ---
    static IDirect3D8* Direct3D;
    static IDirect3DDevice8* Device;
    static HWND WindowHandle;
    static int32_t ScreenWidth;
    static int32_t ScreenHeight;
    static uint32_t AdapterIndex;
    static uint32_t DeviceTypeIndex;
    static uint32_t ModeIndex;
    static D3DPRESENT_PARAMETERS PresentSettings;
    static D3DPRESENT_PARAMETERS SavedPresentSettings;
    static RECT WebBrowserRect;
    static bool IsWebBrowserMode;
    static DWORD BehaviorFlags;
    static D3DCAPS8 DeviceCaps;
    static D3DVIEWPORT8 Viewport;
    static ID3DXMatrixStack* MatrixStack;
    static ID3DXMesh* SphereMesh;
    static ID3DXMesh* CylinderMesh;
    // Declaration handles; 0 when the declaration could not be made.
    static DWORD PTStreamShader;
    static DWORD PNTStreamShader;
    static DWORD PNT2StreamShader;
    static IDirect3DVertexBuffer8* PDTVertexBuffers[PDT_VERTEXBUFFER_NUM];
    static uint32_t PDTVertexBufferIndex;
    static IDirect3DIndexBuffer8* DefaultIndexBuffers[DEFAULT_IB_NUM];
    // Grows each time the device is destroyed, so an object that keeps buffers of its own
    // between frames knows they belong to a device that is gone.
    static uint32_t DeviceGeneration;

    static bool IsDXTSupported;
    static bool IsLowTextureMemory;
    static bool IsLineDrawingDisabled;
    static bool IsShadowTextureDisabled;
    static bool IsHalfSizeTexture;
    static bool IsSoftwareTiling;
    static DWORD MaxTextureWidth;
    static DWORD MaxTextureHeight;
    static uint32_t AvailableTextureMemory;
    static uint32_t NextTextureMemoryQueryTime;

    static D3DXMATRIX IdentityMatrix;
    static D3DXMATRIX ViewMatrix;
    static D3DXMATRIX ProjectionMatrix;
    static D3DXMATRIX InverseViewMatrix;
    static D3DXMATRIX BillboardMatrix;

    // --- What the screen keeps ---
    static D3DCOLOR DiffuseColor;
    static D3DCOLOR ClearColor;
    static float PerspectiveFOV;  // degrees
    static float PerspectiveAspect;
    static float PerspectiveNear;
    static float PerspectiveFar;
    static D3DXMATRIX WorldMatrix;
    static D3DXMATRIX WorldViewMatrix;
    static D3DXVECTOR3 PickRayOrigin;
    // Not normalised; it points from the scene towards the eye.
    static D3DXVECTOR3 PickRayDirection;
    static SRay PickRay;
    // Primitives drawn since the scene began; renderers add what they draw.
    static uint32_t FaceCount;
    static uint32_t ScreenEffectWavingEndTime;
    static int32_t ScreenEffectWavingPower;
    static Frustum ViewFrustum;
};
