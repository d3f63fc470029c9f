#pragma once
// A Direct3D 8 device that draws nothing and remembers everything: the device unit tests use
// when they need no pixels.
// Keeps: the interface's results for misuse (INVALIDCALL for bad arguments, nested scenes,
// draws outside a scene or past the end of a buffer, locks of locked surfaces), state as a
// device holds it (reset by Reset), references held on bound resources, textures and buffers in
// zero-filled memory that Lock/Unlock read and write.
// Does not keep: pixels (Clear and draws only record), lost devices unless scripted, shader
// functions. Every call that changes something is recorded with its arguments; any call's result
// can be scripted, and a scripted failure changes nothing.
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/DeviceState.h"

enum class D3DCall {
    // Device.
    TestCooperativeLevel,
    GetDeviceCaps,
    Reset,
    Present,
    SetGammaRamp,
    CreateTexture,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateDepthStencilSurface,
    CreateImageSurface,
    SetRenderTarget,
    BeginScene,
    EndScene,
    Clear,
    SetTransform,
    SetViewport,
    SetMaterial,
    SetLight,
    LightEnable,
    SetClipPlane,
    SetRenderState,
    SetTexture,
    SetTextureStageState,
    DrawPrimitive,
    DrawIndexedPrimitive,
    DrawPrimitiveUP,
    DrawIndexedPrimitiveUP,
    CreateVertexShader,
    SetVertexShader,
    DeleteVertexShader,
    SetVertexShaderConstant,
    SetPixelShader,
    SetPixelShaderConstant,
    SetStreamSource,
    SetIndices,
    // Resources.
    LockRect,  // textures and surfaces
    UnlockRect,
    Lock,  // vertex and index buffers
    Unlock,
    // The Direct3D object (RecordingDirect3D).
    GetAdapterIdentifier,
    EnumAdapterModes,
    GetAdapterDisplayMode,
    CheckDeviceType,
    CheckDeviceFormat,
    CheckDepthStencilMatch,
    CreateDevice,
};

const char* GetD3DCallName(D3DCall call);

// One recorded call. `args` holds the integer arguments in this order:
//   SetRenderState {state, value}            SetTextureStageState {stage, type, value}
//   SetTexture {stage} + object              SetTransform {type} + matrix
//   SetLight {index} + light                 LightEnable {index, enable}
//   SetClipPlane {index} + floats            Set*ShaderConstant {first register, count} + floats
//   SetVertexShader / SetPixelShader / DeleteVertexShader {handle}
//   SetStreamSource {stream, stride} + object    SetIndices {base vertex} + object
//   SetRenderTarget: object (colour), object2 (depth)   SetViewport: viewport   SetMaterial: material
//   Clear {rect count, flags, colour, stencil} + z
//   Present {has source, has destination} + rects (source, destination; zero when absent)
//   DrawPrimitive {type, start vertex, primitives}
//   DrawIndexedPrimitive {type, min index, vertex count, start index, primitives}
//   DrawPrimitiveUP {type, primitives, stride}
//   DrawIndexedPrimitiveUP {type, min index, vertex count, primitives, index format, stride}
//   CreateTexture {width, height, levels, usage, format, pool} + object (the new texture)
//   CreateVertexBuffer {length, usage, fvf, pool}    CreateIndexBuffer {length, usage, format, pool}
//   CreateDepthStencilSurface {width, height, format, multisample}  CreateImageSurface {w, h, format}
//   CreateVertexShader {handle, usage, declaration tokens up to and with the end token}
//   Reset {width, height, format, count, swap effect, windowed, auto depth, depth format,
//          flags, refresh rate, interval}
//   SetGammaRamp {flags}   LockRect {level, flags} + object   UnlockRect {level} + object
//   Lock {offset, size, flags} + object   Unlock + object
//   CreateDevice {adapter, type, behaviour} + object (the new device)
struct RecordedCall {
    D3DCall call;
    HRESULT result = D3D_OK;
    std::vector<DWORD> args;
    const void* object = nullptr;
    const void* object2 = nullptr;
    D3DMATRIX matrix{};
    D3DMATERIAL8 material{};
    D3DLIGHT8 light{};
    D3DVIEWPORT8 viewport{};
    float z = 0.f;
    std::vector<float> floats;
    std::vector<RECT> rects;

    // Draws only: the vertex bytes drawn, in drawing order (an indexed draw repeats a vertex for
    // each index that names it), their stride, the index values, and the device state at the draw.
    std::vector<BYTE> vertices;
    UINT stride = 0;
    std::vector<DWORD> indices;
    std::shared_ptr<const DeviceState> state;

    DWORD Arg(size_t index) const { return index < args.size() ? args[index] : 0; }

    // The drawn vertices as records of the caller's vertex type.
    template <typename Vertex>
    std::vector<Vertex> Vertices() const {
        std::vector<Vertex> result;
        if (stride < sizeof(Vertex)) return result;
        for (size_t offset = 0; offset + sizeof(Vertex) <= vertices.size(); offset += stride) {
            Vertex vertex;
            std::memcpy(&vertex, vertices.data() + offset, sizeof vertex);
            result.push_back(vertex);
        }
        return result;
    }
};

// Scriptable results, shared by the device and the Direct3D object.
class D3DCallScript {
public:
    // The next `times` calls of the kind answer `result`.
    void FailNext(D3DCall call, HRESULT result, UINT times = 1);
    // Every call of the kind answers `result` until set back to D3D_OK.
    void SetResult(D3DCall call, HRESULT result);
    void Clear();
    // The scripted answer for one call, or D3D_OK.
    HRESULT Take(D3DCall call);

private:
    std::map<D3DCall, std::deque<HRESULT>> m_queued;
    std::map<D3DCall, HRESULT> m_sticky;
};

// What a recording object and the resources it made share: the calls, the script and the
// count of live resources (resources may outlive their device and still record their locks).
struct D3DCallLog {
    std::vector<RecordedCall> calls;
    D3DCallScript script;
    UINT liveResources = 0;

    RecordedCall& Record(D3DCall call, HRESULT result, std::vector<DWORD> args = {});
};

// The query and scripting side of a recording object.
class D3DCallRecorder {
public:
    const std::vector<RecordedCall>& Calls() const { return m_log->calls; }
    std::vector<const RecordedCall*> CallsOf(D3DCall call) const;
    size_t Count(D3DCall call) const;
    // The last call of the kind, or null.
    const RecordedCall* Last(D3DCall call) const;
    // Every call as one line, e.g. "SetRenderState(ZENABLE, 1)"; a failed call ends in " failed".
    std::vector<std::string> Describe() const;
    static std::string Describe(const RecordedCall& call);
    void ClearCalls() { m_log->calls.clear(); }
    D3DCallScript& Script() { return m_log->script; }

protected:
    D3DCallRecorder() : m_log(std::make_shared<D3DCallLog>()) {}
    ~D3DCallRecorder() = default;

    std::shared_ptr<D3DCallLog> m_log;
};

// The capabilities both recording objects report unless a test changes them: the platform's
// (PlatformDeviceCaps) with textures up to 4096 texels.
D3DCAPS8 RecordingDeviceCaps();
// 800x600, X8R8G8B8, windowed, one back buffer, D16 depth.
D3DPRESENT_PARAMETERS DefaultRecordingPresentParameters();

class RecordingDevice final : public D3DObject<IDirect3DDevice8>, public D3DCallRecorder {
public:
    // A new device holding one reference for the caller.
    static RecordingDevice* Create(const D3DPRESENT_PARAMETERS& parameters = DefaultRecordingPresentParameters(),
                                   const D3DCAPS8& caps = RecordingDeviceCaps());

    // --- Queries (and Calls, CallsOf, Count, Last, Describe, ClearCalls, Script) ---
    const DeviceState& State() const { return m_state; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_parameters; }
    bool InScene() const { return m_inScene; }
    // Textures, buffers and surfaces made by Create* calls and not yet released.
    UINT LiveResourceCount() const;
    // The tokens of a declaration made by CreateVertexShader, or null.
    const std::vector<DWORD>* Declaration(DWORD handle) const;
    const D3DGAMMARAMP& GammaRamp() const { return m_gammaRamp; }

    // --- Scripting ---
    D3DCAPS8& Caps() { return m_caps; }
    void SetAvailableTextureMem(UINT bytes) { m_availableTextureMem = bytes; }

    // --- IDirect3DDevice8 ---
#include "platform/d3d8/DeviceOverrides.inc"

private:
    RecordingDevice(const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS8& caps);
    ~RecordingDevice() override;

    RecordedCall& Record(D3DCall call, HRESULT result, std::vector<DWORD> args = {});
    void StateChanged() { m_snapshot.reset(); }
    std::shared_ptr<const DeviceState> Snapshot();
    bool MakeImplicitSurfaces();
    void ReleaseBindings();
    HRESULT CheckDraw(D3DPRIMITIVETYPE type, UINT primitiveCount) const;

    D3DPRESENT_PARAMETERS m_parameters;
    D3DCAPS8 m_caps;
    DeviceState m_state;
    std::shared_ptr<const DeviceState> m_snapshot;
    bool m_inScene = false;
    UINT m_availableTextureMem = 256u << 20;
    D3DGAMMARAMP m_gammaRamp;
    IDirect3DSurface8* m_backBuffer = nullptr;
    IDirect3DSurface8* m_autoDepthStencil = nullptr;
    std::map<DWORD, std::vector<DWORD>> m_declarations;
    DWORD m_nextDeclaration = 1;
};
