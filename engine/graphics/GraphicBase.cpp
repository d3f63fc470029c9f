/*
 * Defines the shared statics, with device pointers, buffers and counters starting empty and zero,
 * plus small helpers that read them. These are a ring of small dynamic vertex buffers filled per
 * draw, binding of the fixed index buffers through the state manager, a texture-memory reading
 * cached for five seconds, capability tests and colour packing.
 */
#include "engine/graphics/GraphicBase.h"

#include <cmath>
#include <cstring>

#include "engine/base/Timer.h"
#include "engine/graphics/StateManager.h"

IDirect3D8* CGraphicBase::Direct3D = nullptr;
IDirect3DDevice8* CGraphicBase::Device = nullptr;
HWND CGraphicBase::WindowHandle = nullptr;
int32_t CGraphicBase::ScreenWidth = 0;
int32_t CGraphicBase::ScreenHeight = 0;
uint32_t CGraphicBase::AdapterIndex = 0;
uint32_t CGraphicBase::DeviceTypeIndex = 0;
uint32_t CGraphicBase::ModeIndex = 0;
D3DPRESENT_PARAMETERS CGraphicBase::PresentSettings = {};
D3DPRESENT_PARAMETERS CGraphicBase::SavedPresentSettings = {};
RECT CGraphicBase::WebBrowserRect = {};
bool CGraphicBase::IsWebBrowserMode = false;
DWORD CGraphicBase::BehaviorFlags = 0;
D3DCAPS8 CGraphicBase::DeviceCaps = {};
D3DVIEWPORT8 CGraphicBase::Viewport = {};
ID3DXMatrixStack* CGraphicBase::MatrixStack = nullptr;
ID3DXMesh* CGraphicBase::SphereMesh = nullptr;
ID3DXMesh* CGraphicBase::CylinderMesh = nullptr;
DWORD CGraphicBase::PTStreamShader = 0;
DWORD CGraphicBase::PNTStreamShader = 0;
DWORD CGraphicBase::PNT2StreamShader = 0;
IDirect3DVertexBuffer8* CGraphicBase::PDTVertexBuffers[PDT_VERTEXBUFFER_NUM] = {};
uint32_t CGraphicBase::PDTVertexBufferIndex = 0;
IDirect3DIndexBuffer8* CGraphicBase::DefaultIndexBuffers[DEFAULT_IB_NUM] = {};
uint32_t CGraphicBase::DeviceGeneration = 0;

bool CGraphicBase::IsDXTSupported = true;
bool CGraphicBase::IsLowTextureMemory = false;
bool CGraphicBase::IsLineDrawingDisabled = false;
bool CGraphicBase::IsShadowTextureDisabled = false;
bool CGraphicBase::IsHalfSizeTexture = false;
bool CGraphicBase::IsSoftwareTiling = false;
DWORD CGraphicBase::MaxTextureWidth = 0;
DWORD CGraphicBase::MaxTextureHeight = 0;
uint32_t CGraphicBase::AvailableTextureMemory = 0;
uint32_t CGraphicBase::NextTextureMemoryQueryTime = 0;

D3DXMATRIX CGraphicBase::IdentityMatrix = {};
D3DXMATRIX CGraphicBase::ViewMatrix = {};
D3DXMATRIX CGraphicBase::ProjectionMatrix = {};
D3DXMATRIX CGraphicBase::InverseViewMatrix = {};
D3DXMATRIX CGraphicBase::BillboardMatrix = {};

// Opaque white by default.
D3DCOLOR CGraphicBase::DiffuseColor = 0xFFFFFFFF;
D3DCOLOR CGraphicBase::ClearColor = 0;
float CGraphicBase::PerspectiveFOV = 0.0f;
float CGraphicBase::PerspectiveAspect = 0.0f;
float CGraphicBase::PerspectiveNear = 0.0f;
float CGraphicBase::PerspectiveFar = 0.0f;
D3DXMATRIX CGraphicBase::WorldMatrix = {};
D3DXMATRIX CGraphicBase::WorldViewMatrix = {};
D3DXVECTOR3 CGraphicBase::PickRayOrigin = {0.0f, 0.0f, 0.0f};
D3DXVECTOR3 CGraphicBase::PickRayDirection = {0.0f, 0.0f, 0.0f};
SRay CGraphicBase::PickRay;
uint32_t CGraphicBase::FaceCount = 0;
uint32_t CGraphicBase::ScreenEffectWavingEndTime = 0;
int32_t CGraphicBase::ScreenEffectWavingPower = 0;
Frustum CGraphicBase::ViewFrustum;

CGraphicBase::~CGraphicBase() = default;

bool CGraphicBase::SetPDTStream(const SPDTVertex* vertices, uint32_t count) {
    if (count == 0) return false;
    // Wraps before taking a buffer, so the index read is always within the 100 slots; the slot is
    // used up even when the checks below fail.
    if (PDTVertexBufferIndex >= PDT_VERTEXBUFFER_NUM) PDTVertexBufferIndex = 0;
    IDirect3DVertexBuffer8* buffer = PDTVertexBuffers[PDTVertexBufferIndex++];
    if (count >= PDT_VERTEX_NUM || !vertices) return false;

    CStateManager* stateManager = CStateManager::InstancePtr();
    BYTE* data = nullptr;
    // A null slot or a failed lock unbinds stream 0, so a following draw cannot read whatever
    // buffer was bound before. DISCARD lets the driver hand out fresh memory instead of waiting on
    // a buffer still in use.
    if (!buffer || FAILED(buffer->Lock(0, count * sizeof(SPDTVertex), &data, D3DLOCK_DISCARD))) {
        if (stateManager) stateManager->SetStreamSource(0, nullptr, 0);
        return false;
    }
    std::memcpy(data, vertices, count * sizeof(SPDTVertex));
    buffer->Unlock();
    if (stateManager) stateManager->SetStreamSource(0, buffer, sizeof(SPDTVertex));
    return true;
}

void CGraphicBase::SetDefaultIndexBuffer(uint32_t index) {
    if (index >= DEFAULT_IB_NUM) return;
    // Without a state manager nothing is bound.
    if (CStateManager* stateManager = CStateManager::InstancePtr())
        stateManager->SetIndices(DefaultIndexBuffers[index], 0);
}

uint32_t CGraphicBase::GetAvailableTextureMemory() {
    // The first call always asks (the next-query time starts at 0).
    const uint32_t now = GetAppMilliseconds();
    // Without a device 0 is stored and returned until the next query five seconds later. Destroy
    // sets both values back to 0, so the next call asks again.
    if (now >= NextTextureMemoryQueryTime) {
        NextTextureMemoryQueryTime = now + 5000;
        AvailableTextureMemory = Device ? Device->GetAvailableTextureMem() : 0;
    }
    return AvailableTextureMemory;
}

bool CGraphicBase::HasHardwareVertexShader() {
    // Software vertex processing never counts, whatever the caps report.
    const bool hardware =
        (BehaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) != 0;
    return hardware && DeviceCaps.VertexShaderVersion >= D3DVS_VERSION(1, 1);
}

bool CGraphicBase::IsTLVertexClipping() { return (DeviceCaps.PrimitiveMiscCaps & D3DPMISCCAPS_CLIPTLVERTS) != 0; }

void CGraphicBase::GetBackBufferSize(uint32_t* width, uint32_t* height) {
    if (width) *width = PresentSettings.BackBufferWidth;
    if (height) *height = PresentSettings.BackBufferHeight;
}

void CGraphicBase::NegateY(const D3DXVECTOR3& vector, D3DXVECTOR3* negated) {
    if (negated) *negated = D3DXVECTOR3(vector.x, -vector.y, vector.z);
}

namespace {

// value x 255 truncated towards zero, its low 8 bits. A product outside the 32-bit range gives
// what the processor's truncating conversion gives there (0x80000000, so 0).
DWORD ChannelBits(float value) {
    // Examples: 1.0 gives 255; 1.5 gives 382.5, truncated to 382, low byte 126; -0.5 gives -127.5,
    // truncated to -127, low byte 0x81 (129).
    const double scaled = static_cast<double>(value * 255.0f);
    // The negated comparison also sends NaN to 0.
    if (!(scaled > -2147483649.0 && scaled < 2147483648.0)) return 0;
    return static_cast<DWORD>(static_cast<int32_t>(scaled)) & 0xFF;
}

}  // namespace

DWORD CGraphicBase::GetColor(float r, float g, float b, float a) {
    // Example: (1, 0.5, 0, 1) gives alpha FF, red FF, green 7F (127.5 truncated) and blue 00, so
    // 0xFFFF7F00.
    return (ChannelBits(a) << 24) | (ChannelBits(r) << 16) | (ChannelBits(g) << 8) | ChannelBits(b);
}
