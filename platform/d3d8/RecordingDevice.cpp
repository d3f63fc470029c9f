/*
 * A Direct3D 8 device that draws nothing and instead records its state-changing calls into a
 * D3DCallLog it shares with every surface, texture and buffer it creates. Most recorded methods
 * first append a RecordedCall whose result comes from D3DCallScript::Take, so a scripted failure
 * returns before any validation or state change. On success they validate the call, update m_state
 * and call StateChanged. Resources record their own Lock calls and adjust liveResources as they
 * are built and destroyed. Draw calls attach a state snapshot and copy the vertex bytes they would
 * read, so D3DCallRecorder can later count, find and describe them.
 */
#include "platform/d3d8/RecordingDevice.h"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <type_traits>

#include "platform/d3d8/D3D8Util.h"

// Callers fill in more of the returned entry themselves afterwards, such as its object, captured
// data or a changed result.
RecordedCall& D3DCallLog::Record(D3DCall call, HRESULT result, std::vector<DWORD> args) {
    RecordedCall& recorded = calls.emplace_back();
    recorded.call = call;
    recorded.result = result;
    recorded.args = std::move(args);
    return recorded;
}

namespace {

// Buffers and textures larger than this are refused as out of memory rather than allocated.
constexpr UINT kMaxResourceBytes = 256u << 20;
// A declaration longer than this has no end token where the caller thinks.
constexpr UINT kMaxDeclarationTokens = 256;

// ---------------------------------------------------------------------------------------------
// Surfaces: one level of memory in one format

class RecordingSurface final : public IDirect3DSurface8 {
public:
    // A surface of its own (back buffer, depth, image) or, with a container, a texture level
    // whose references are the texture's.
    RecordingSurface(std::shared_ptr<D3DCallLog> journal, IUnknown* container, UINT level, D3DFORMAT format, UINT width,
                     UINT height, DWORD usage, D3DPOOL pool, bool countsAsResource)
        : m_log(std::move(journal)),
          m_container(container),
          m_level(level),
          m_format(format),
          m_width(width),
          m_height(height),
          m_usage(usage),
          m_pool(pool),
          m_countsAsResource(countsAsResource) {
        // The layout gives the level's row pitch and row count, and the byte store covers pitch
        // times rows, all zeroed.
        GetFormatLevelLayout(format, width, height, &m_layout);
        m_bytes.assign(static_cast<size_t>(m_layout.pitch) * m_layout.rows, 0);
        // Texture levels and the implicit back buffer and depth surface pass false, so only
        // standalone depth and image surfaces count. A texture counts itself once.
        if (m_countsAsResource) ++m_log->liveResources;
    }
    ~RecordingSurface() override {
        if (m_countsAsResource) --m_log->liveResources;
    }

    // For a texture level, reference counting goes to the texture, so holding a level keeps the
    // whole texture alive and m_references goes unused. Only a standalone surface deletes itself
    // when its count reaches zero.
    ULONG AddRef() override { return m_container ? m_container->AddRef() : ++m_references; }
    ULONG Release() override {
        if (m_container) return m_container->Release();
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = {m_format, D3DRTYPE_SURFACE, m_usage, m_pool, static_cast<UINT>(m_bytes.size()), D3DMULTISAMPLE_NONE,
                 m_width,  m_height};
        return D3D_OK;
    }

    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        // The call is logged with its level and flags, and its result is overwritten by whatever
        // LockLevel returns.
        RecordedCall& call = m_log->Record(D3DCall::LockRect, D3D_OK, {m_level, flags});
        call.object = this;
        return call.result = LockLevel(locked, rect);
    }

    HRESULT UnlockRect() override {
        RecordedCall& call = m_log->Record(D3DCall::UnlockRect, D3D_OK, {m_level});
        call.object = this;
        return call.result = UnlockLevel();
    }

    // Lock and unlock without recording, for the texture that records its own call.
    HRESULT LockLevel(D3DLOCKED_RECT* locked, const RECT* rect) {
        // A scripted failure is taken before the arguments are checked, so it wins even over a bad
        // rectangle.
        const HRESULT scripted = m_log->script.Take(D3DCall::LockRect);
        if (FAILED(scripted)) return scripted;
        // Only one lock may be open at a time; a second LockRect before UnlockRect is an invalid
        // call.
        if (!locked || m_locked) return D3DERR_INVALIDCALL;
        UINT left = 0, top = 0;
        if (rect) {
            // The rectangle is half-open, and it must be non-empty and lie inside the surface.
            if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
                static_cast<UINT>(rect->right) > m_width || static_cast<UINT>(rect->bottom) > m_height)
                return D3DERR_INVALIDCALL;
            left = static_cast<UINT>(rect->left);
            top = static_cast<UINT>(rect->top);
            // A compressed lock must start on a 4x4 block edge, but its right and bottom edges may
            // end inside a block.
            if (IsCompressedFormat(m_format) && (left % 4 != 0 || top % 4 != 0)) return D3DERR_INVALIDCALL;
        }
        size_t offset;
        if (IsCompressedFormat(m_format)) {
            // DXT1 blocks take 8 bytes and the other DXT formats 16. For example, a DXT5 rect at
            // left 8, top 4 starts at 1*pitch + 2*16.
            const size_t blockBytes = m_format == D3DFMT_DXT1 ? 8 : 16;
            offset = static_cast<size_t>(top / 4) * m_layout.pitch + static_cast<size_t>(left / 4) * blockBytes;
        } else {
            offset = static_cast<size_t>(top) * m_layout.pitch +
                     static_cast<size_t>(left) * GetFormatBytesPerPixel(m_format);
        }
        // The pitch is the whole level's, so a caller locking a sub-rectangle still steps rows by
        // the full level width.
        locked->Pitch = static_cast<INT>(m_layout.pitch);
        locked->pBits = m_bytes.data() + offset;
        m_locked = true;
        return D3D_OK;
    }

    HRESULT UnlockLevel() {
        const HRESULT scripted = m_log->script.Take(D3DCall::UnlockRect);
        if (FAILED(scripted)) return scripted;
        // Unlocking a surface that is not locked fails, after any scripted result has been taken.
        if (!m_locked) return D3DERR_INVALIDCALL;
        m_locked = false;
        return D3D_OK;
    }

    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    DWORD Usage() const { return m_usage; }
    D3DFORMAT Format() const { return m_format; }

private:
    std::shared_ptr<D3DCallLog> m_log;
    IUnknown* m_container;
    ULONG m_references = 1;
    UINT m_level;
    D3DFORMAT m_format;
    UINT m_width;
    UINT m_height;
    DWORD m_usage;
    D3DPOOL m_pool;
    bool m_countsAsResource;
    FormatLevelLayout m_layout;
    std::vector<BYTE> m_bytes;
    bool m_locked = false;
};

// ---------------------------------------------------------------------------------------------
// Textures

class RecordingTexture final : public D3DObject<IDirect3DTexture8> {
public:
    RecordingTexture(std::shared_ptr<D3DCallLog> journal, UINT width, UINT height, UINT levels, DWORD usage,
                     D3DFORMAT format, D3DPOOL pool)
        : m_log(std::move(journal)) {
        // The texture counts as one live resource, however many levels it has.
        ++m_log->liveResources;
        for (UINT level = 0; level < levels; ++level) {
            // Each level halves both sides, and a side that reaches zero is clamped to 1. For
            // 300x40, level 6 is 300>>6 = 4 by 40>>6 = 0, which becomes 1.
            const UINT w = width >> level ? width >> level : 1;
            const UINT h = height >> level ? height >> level : 1;
            m_levels.emplace_back(new RecordingSurface(m_log, this, level, format, w, h, usage, pool, false));
        }
    }
    ~RecordingTexture() override {
        // The levels are deleted directly rather than released, because their references belong to
        // this texture.
        for (RecordingSurface* level : m_levels) delete level;
        --m_log->liveResources;
    }

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_levels.size()); }

    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        if (level >= m_levels.size()) return D3DERR_INVALIDCALL;
        return m_levels[level]->GetDesc(desc);
    }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override {
        if (level >= m_levels.size() || !surface) return D3DERR_INVALIDCALL;
        // The reference goes to the texture, and the level's Release gives it back to the texture.
        AddRef();
        *surface = m_levels[level];
        return D3D_OK;
    }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        // The call is logged before the level is checked, so an out-of-range level appears in the
        // log as a failed lock.
        RecordedCall& call = m_log->Record(D3DCall::LockRect, D3D_OK, {level, flags});
        call.object = this;
        if (level >= m_levels.size()) return call.result = D3DERR_INVALIDCALL;
        return call.result = m_levels[level]->LockLevel(locked, rect);
    }
    HRESULT UnlockRect(UINT level) override {
        RecordedCall& call = m_log->Record(D3DCall::UnlockRect, D3D_OK, {level});
        call.object = this;
        if (level >= m_levels.size()) return call.result = D3DERR_INVALIDCALL;
        return call.result = m_levels[level]->UnlockLevel();
    }

    // Level returns null out of range.
    RecordingSurface* Level(UINT level) const { return level < m_levels.size() ? m_levels[level] : nullptr; }

private:
    std::shared_ptr<D3DCallLog> m_log;
    std::vector<RecordingSurface*> m_levels;
};

// ---------------------------------------------------------------------------------------------
// Vertex and index buffers

template <typename Interface, typename Desc>
class RecordingBuffer final : public D3DObject<Interface> {
public:
    RecordingBuffer(std::shared_ptr<D3DCallLog> journal, UINT length, DWORD usage, D3DPOOL pool, D3DFORMAT format,
                    DWORD fvf)
        : m_log(std::move(journal)), m_bytes(length, 0), m_usage(usage), m_pool(pool), m_format(format), m_fvf(fvf) {
        ++m_log->liveResources;
    }
    ~RecordingBuffer() override { --m_log->liveResources; }

    D3DRESOURCETYPE GetType() override {
        // The kind is decided by the format alone: D3DFMT_VERTEXDATA means a vertex buffer, and
        // anything else an index buffer.
        return m_format == D3DFMT_VERTEXDATA ? D3DRTYPE_VERTEXBUFFER : D3DRTYPE_INDEXBUFFER;
    }

    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        RecordedCall& call = m_log->Record(D3DCall::Lock, D3D_OK, {offset, size, flags});
        call.object = this;
        const HRESULT scripted = m_log->script.Take(D3DCall::Lock);
        if (FAILED(scripted)) return call.result = scripted;
        const UINT length = static_cast<UINT>(m_bytes.size());
        // The range is tested as size > length - offset only after offset <= length has passed, so
        // the subtraction cannot wrap. A size of 0 is accepted and returns a pointer at offset.
        if (!data || offset > length || size > length - offset) return call.result = D3DERR_INVALIDCALL;
        *data = m_bytes.data() + offset;
        // Locks nest: each successful Lock raises the count and each Unlock must match one.
        ++m_lockCount;
        return D3D_OK;
    }

    HRESULT Unlock() override {
        RecordedCall& call = m_log->Record(D3DCall::Unlock, D3D_OK);
        call.object = this;
        const HRESULT scripted = m_log->script.Take(D3DCall::Unlock);
        if (FAILED(scripted)) return call.result = scripted;
        if (m_lockCount == 0) return call.result = D3DERR_INVALIDCALL;
        --m_lockCount;
        return D3D_OK;
    }

    HRESULT GetDesc(Desc* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        desc->Format = m_format;
        desc->Type = GetType();
        desc->Usage = m_usage;
        desc->Pool = m_pool;
        desc->Size = static_cast<UINT>(m_bytes.size());
        // Only the vertex buffer description has an FVF field.
        if constexpr (std::is_same_v<Desc, D3DVERTEXBUFFER_DESC>) desc->FVF = m_fvf;
        return D3D_OK;
    }

    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    D3DFORMAT Format() const { return m_format; }

private:
    std::shared_ptr<D3DCallLog> m_log;
    std::vector<BYTE> m_bytes;
    DWORD m_usage;
    D3DPOOL m_pool;
    D3DFORMAT m_format;
    DWORD m_fvf;
    UINT m_lockCount = 0;
};

using RecordingVertexBuffer = RecordingBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using RecordingIndexBuffer = RecordingBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

// The depth formats accepted for depth-stencil surfaces and the automatic depth buffer.
bool IsDepthFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D32:
        case D3DFMT_D15S1:
        case D3DFMT_D24S8:
        case D3DFMT_D16:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
            return true;
        default:
            return false;
    }
}

// Values below 0x10000 print in decimal, and larger ones as eight hex digits. For example, 1000
// prints as "1000" and 65536 as "0x00010000", which fits the 16-byte buffer.
std::string FormatValue(DWORD value) {
    char text[16];
    if (value < 0x10000) {
        std::snprintf(text, sizeof text, "%" PRIu32, value);
    } else {
        std::snprintf(text, sizeof text, "0x%08" PRIX32, value);
    }
    return text;
}

// The matrix must match the identity byte for byte, so a -0.0 entry is not identity.
bool IsIdentity(const D3DMATRIX& m) {
    const D3DMATRIX identity = IdentityD3DMatrix();
    return std::memcmp(&m, &identity, sizeof m) == 0;
}

std::string FormatColour(const char* label, const D3DCOLORVALUE& c) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %g %g %g %g", label, c.r, c.g, c.b, c.a);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Script

void D3DCallScript::FailNext(D3DCall call, HRESULT result, UINT times) {
    // Each failure is queued times times, and a count of 0 queues nothing.
    for (UINT i = 0; i < times; ++i) m_queued[call].push_back(result);
}

void D3DCallScript::SetResult(D3DCall call, HRESULT result) {
    // Setting D3D_OK removes the sticky result instead of storing it.
    if (result == D3D_OK) {
        m_sticky.erase(call);
    } else {
        m_sticky[call] = result;
    }
}

void D3DCallScript::Clear() {
    m_queued.clear();
    m_sticky.clear();
}

// Queued results are used first, oldest first, then any sticky result, and otherwise D3D_OK. For
// example, after FailNext(Present, E, 2) and SetResult(Present, F), Present returns E, E and then
// F on every later call.
HRESULT D3DCallScript::Take(D3DCall call) {
    const auto queued = m_queued.find(call);
    if (queued != m_queued.end() && !queued->second.empty()) {
        const HRESULT result = queued->second.front();
        queued->second.pop_front();
        return result;
    }
    const auto sticky = m_sticky.find(call);
    return sticky == m_sticky.end() ? D3D_OK : sticky->second;
}

// ---------------------------------------------------------------------------------------------
// Defaults

D3DCAPS8 RecordingDeviceCaps() { return PlatformDeviceCaps(4096); }

D3DPRESENT_PARAMETERS DefaultRecordingPresentParameters() {
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 800;
    parameters.BackBufferHeight = 600;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    return parameters;
}

// Values with no case get "?".
const char* GetD3DCallName(D3DCall call) {
    switch (call) {
        case D3DCall::TestCooperativeLevel:
            return "TestCooperativeLevel";
        case D3DCall::GetDeviceCaps:
            return "GetDeviceCaps";
        case D3DCall::Reset:
            return "Reset";
        case D3DCall::Present:
            return "Present";
        case D3DCall::SetGammaRamp:
            return "SetGammaRamp";
        case D3DCall::CreateTexture:
            return "CreateTexture";
        case D3DCall::CreateVertexBuffer:
            return "CreateVertexBuffer";
        case D3DCall::CreateIndexBuffer:
            return "CreateIndexBuffer";
        case D3DCall::CreateDepthStencilSurface:
            return "CreateDepthStencilSurface";
        case D3DCall::CreateImageSurface:
            return "CreateImageSurface";
        case D3DCall::SetRenderTarget:
            return "SetRenderTarget";
        case D3DCall::BeginScene:
            return "BeginScene";
        case D3DCall::EndScene:
            return "EndScene";
        case D3DCall::Clear:
            return "Clear";
        case D3DCall::SetTransform:
            return "SetTransform";
        case D3DCall::SetViewport:
            return "SetViewport";
        case D3DCall::SetMaterial:
            return "SetMaterial";
        case D3DCall::SetLight:
            return "SetLight";
        case D3DCall::LightEnable:
            return "LightEnable";
        case D3DCall::SetClipPlane:
            return "SetClipPlane";
        case D3DCall::SetRenderState:
            return "SetRenderState";
        case D3DCall::SetTexture:
            return "SetTexture";
        case D3DCall::SetTextureStageState:
            return "SetTextureStageState";
        case D3DCall::DrawPrimitive:
            return "DrawPrimitive";
        case D3DCall::DrawIndexedPrimitive:
            return "DrawIndexedPrimitive";
        case D3DCall::DrawPrimitiveUP:
            return "DrawPrimitiveUP";
        case D3DCall::DrawIndexedPrimitiveUP:
            return "DrawIndexedPrimitiveUP";
        case D3DCall::CreateVertexShader:
            return "CreateVertexShader";
        case D3DCall::SetVertexShader:
            return "SetVertexShader";
        case D3DCall::DeleteVertexShader:
            return "DeleteVertexShader";
        case D3DCall::SetVertexShaderConstant:
            return "SetVertexShaderConstant";
        case D3DCall::SetPixelShader:
            return "SetPixelShader";
        case D3DCall::SetPixelShaderConstant:
            return "SetPixelShaderConstant";
        case D3DCall::SetStreamSource:
            return "SetStreamSource";
        case D3DCall::SetIndices:
            return "SetIndices";
        case D3DCall::LockRect:
            return "LockRect";
        case D3DCall::UnlockRect:
            return "UnlockRect";
        case D3DCall::Lock:
            return "Lock";
        case D3DCall::Unlock:
            return "Unlock";
        case D3DCall::GetAdapterIdentifier:
            return "GetAdapterIdentifier";
        case D3DCall::EnumAdapterModes:
            return "EnumAdapterModes";
        case D3DCall::GetAdapterDisplayMode:
            return "GetAdapterDisplayMode";
        case D3DCall::CheckDeviceType:
            return "CheckDeviceType";
        case D3DCall::CheckDeviceFormat:
            return "CheckDeviceFormat";
        case D3DCall::CheckDepthStencilMatch:
            return "CheckDepthStencilMatch";
        case D3DCall::CreateDevice:
            return "CreateDevice";
    }
    return "?";
}

// ---------------------------------------------------------------------------------------------
// Device: creation, queries, scripting

RecordingDevice* RecordingDevice::Create(const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS8& caps) {
    // A failed allocation returns null. When the implicit surfaces cannot be built, the new device
    // is released and null is returned.
    RecordingDevice* device = new (std::nothrow) RecordingDevice(parameters, caps);
    if (device && !device->MakeImplicitSurfaces()) {
        device->Release();
        return nullptr;
    }
    return device;
}

RecordingDevice::RecordingDevice(const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS8& caps)
    : m_parameters(parameters), m_caps(caps) {
    m_state.SetDefaults(parameters);
    for (UINT i = 0; i < 256; ++i) {
        // Multiplying by 257 maps 0..255 onto the full 16-bit range, since 255*257 = 65535, so the
        // default ramp is the identity.
        const WORD level = static_cast<WORD>(i * 257);
        m_gammaRamp.red[i] = m_gammaRamp.green[i] = m_gammaRamp.blue[i] = level;
    }
}

RecordingDevice::~RecordingDevice() {
    // The state's bindings are released before the implicit surfaces the state may still refer to.
    ReleaseBindings();
    if (m_backBuffer) m_backBuffer->Release();
    if (m_autoDepthStencil) m_autoDepthStencil->Release();
}

bool RecordingDevice::MakeImplicitSurfaces() {
    // A back buffer side of zero is treated as 1.
    const UINT width = m_parameters.BackBufferWidth ? m_parameters.BackBufferWidth : 1;
    const UINT height = m_parameters.BackBufferHeight ? m_parameters.BackBufferHeight : 1;
    FormatLevelLayout layout;
    // Everything is checked before the old surfaces are released, so a refusal leaves the previous
    // back buffer and depth surface in place.
    if (!GetFormatLevelLayout(m_parameters.BackBufferFormat, width, height, &layout) ||
        static_cast<uint64_t>(layout.pitch) * layout.rows > kMaxResourceBytes ||
        (m_parameters.EnableAutoDepthStencil && !IsDepthFormat(m_parameters.AutoDepthStencilFormat)))
        return false;
    if (m_backBuffer) m_backBuffer->Release();
    if (m_autoDepthStencil) m_autoDepthStencil->Release();
    m_backBuffer = new RecordingSurface(m_log, nullptr, 0, m_parameters.BackBufferFormat, width, height,
                                        D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, false);
    m_autoDepthStencil = nullptr;
    if (m_parameters.EnableAutoDepthStencil) {
        m_autoDepthStencil = new RecordingSurface(m_log, nullptr, 0, m_parameters.AutoDepthStencilFormat, width, height,
                                                  D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false);
    }
    // The state's render target and depth-stencil are rebound to the new surfaces. With no
    // automatic depth buffer, the depth-stencil is rebound to null.
    Rebind(m_state.renderTarget, m_backBuffer);
    Rebind(m_state.depthStencil, m_autoDepthStencil);
    return true;
}

void RecordingDevice::ReleaseBindings() {
    m_state.ReleaseBindings();
    StateChanged();
}

std::vector<const RecordedCall*> D3DCallRecorder::CallsOf(D3DCall call) const {
    std::vector<const RecordedCall*> found;
    for (const RecordedCall& recorded : m_log->calls)
        if (recorded.call == call) found.push_back(&recorded);
    return found;
}

size_t D3DCallRecorder::Count(D3DCall call) const {
    size_t count = 0;
    for (const RecordedCall& recorded : m_log->calls)
        if (recorded.call == call) ++count;
    return count;
}

// The log is searched from the newest call back, so the latest matching call is returned.
const RecordedCall* D3DCallRecorder::Last(D3DCall call) const {
    for (auto it = m_log->calls.rbegin(); it != m_log->calls.rend(); ++it)
        if (it->call == call) return &*it;
    return nullptr;
}

UINT RecordingDevice::LiveResourceCount() const { return m_log->liveResources; }

const std::vector<DWORD>* RecordingDevice::Declaration(DWORD handle) const {
    const auto found = m_declarations.find(handle);
    return found == m_declarations.end() ? nullptr : &found->second;
}

std::vector<std::string> D3DCallRecorder::Describe() const {
    std::vector<std::string> lines;
    lines.reserve(m_log->calls.size());
    for (const RecordedCall& call : m_log->calls) lines.push_back(Describe(call));
    return lines;
}

std::string D3DCallRecorder::Describe(const RecordedCall& call) {
    std::string text = GetD3DCallName(call.call);
    text += '(';
    // The symbolic name is used when the lookup returns one, and the number otherwise. An unnamed
    // render state 200 set to 1 therefore reads "SetRenderState(200, 1)".
    auto named = [&](const char* name, DWORD value) { text += name ? name : FormatValue(value); };
    switch (call.call) {
        case D3DCall::SetRenderState:
            named(GetRenderStateName(call.Arg(0)), call.Arg(0));
            text += ", " + FormatValue(call.Arg(1));
            break;
        case D3DCall::SetTextureStageState:
            text += FormatValue(call.Arg(0)) + ", ";
            named(GetTextureStageStateName(call.Arg(1)), call.Arg(1));
            text += ", " + FormatValue(call.Arg(2));
            break;
        case D3DCall::SetTexture:
            // Only whether an object was bound is shown, never which one.
            text += FormatValue(call.Arg(0)) + (call.object ? ", texture" : ", null");
            break;
        case D3DCall::SetTransform:
            named(GetTransformName(call.Arg(0)), call.Arg(0));
            // The matrix's values are never printed; it reads only as identity or matrix.
            text += IsIdentity(call.matrix) ? ", identity" : ", matrix";
            break;
        case D3DCall::SetMaterial:
            text += FormatColour("D", call.material.Diffuse) + ", " + FormatColour("A", call.material.Ambient) + ", " +
                    FormatColour("S", call.material.Specular) + ", " + FormatColour("E", call.material.Emissive);
            {
                char power[32];
                std::snprintf(power, sizeof power, ", P %g", call.material.Power);
                text += power;
            }
            break;
        case D3DCall::SetStreamSource:
            text += FormatValue(call.Arg(0)) + (call.object ? ", buffer, " : ", null, ") + FormatValue(call.Arg(1));
            break;
        case D3DCall::SetIndices:
            text += std::string(call.object ? "buffer, " : "null, ") + FormatValue(call.Arg(0));
            break;
        default:
            // Calls without a case of their own list their recorded arguments in order.
            for (size_t i = 0; i < call.args.size(); ++i) text += (i ? ", " : "") + FormatValue(call.args[i]);
            break;
    }
    text += ')';
    // A failed call ends in " failed", whether the failure was scripted or came from validation.
    if (FAILED(call.result)) text += " failed";
    return text;
}

RecordedCall& RecordingDevice::Record(D3DCall call, HRESULT result, std::vector<DWORD> args) {
    return m_log->Record(call, result, std::move(args));
}

std::shared_ptr<const DeviceState> RecordingDevice::Snapshot() {
    // One copy of m_state is made while m_snapshot is empty and is shared by every draw until
    // m_snapshot is emptied again.
    if (!m_snapshot) m_snapshot = std::make_shared<const DeviceState>(m_state);
    return m_snapshot;
}

// ---------------------------------------------------------------------------------------------
// Device: lifetime and frame

HRESULT RecordingDevice::TestCooperativeLevel() { return m_log->script.Take(D3DCall::TestCooperativeLevel); }

UINT RecordingDevice::GetAvailableTextureMem() { return m_availableTextureMem; }

HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS8* caps) {
    // GetDeviceCaps is not logged, but a scripted result can still make it fail.
    const HRESULT scripted = m_log->script.Take(D3DCall::GetDeviceCaps);
    if (FAILED(scripted)) return scripted;
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = m_caps;
    return D3D_OK;
}

HRESULT RecordingDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
    // A null argument is logged as a failed Reset without taking a scripted result.
    if (!parameters) return Record(D3DCall::Reset, D3DERR_INVALIDCALL).result;
    const D3DPRESENT_PARAMETERS& p = *parameters;
    RecordedCall& call =
        Record(D3DCall::Reset, m_log->script.Take(D3DCall::Reset),
               {p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat, p.BackBufferCount, p.SwapEffect,
                static_cast<DWORD>(p.Windowed), static_cast<DWORD>(p.EnableAutoDepthStencil), p.AutoDepthStencilFormat,
                p.Flags, p.FullScreen_RefreshRateInHz, p.FullScreen_PresentationInterval});
    if (FAILED(call.result)) return call.result;
    // A reset during a scene is refused after the scripted result has already been taken.
    if (m_inScene) return call.result = D3DERR_INVALIDCALL;
    const D3DPRESENT_PARAMETERS previous = m_parameters;
    m_parameters = p;
    // A reset device starts from its default state, with nothing bound.
    ReleaseBindings();
    m_state.SetDefaults(m_parameters);
    // When the new parameters are refused, the previous parameters and surfaces are rebuilt and
    // the state returns to its defaults. The bindings released above stay released.
    if (!MakeImplicitSurfaces()) {
        m_parameters = previous;
        m_state.SetDefaults(m_parameters);
        MakeImplicitSurfaces();
        return call.result = D3DERR_INVALIDCALL;
    }
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::Present(const RECT* source, const RECT* destination, HWND, const void*) {
    RecordedCall& call =
        Record(D3DCall::Present, m_log->script.Take(D3DCall::Present), {source != nullptr, destination != nullptr});
    // The arguments record which rectangles were given; a missing one is stored as an all-zero
    // RECT.
    call.rects = {source ? *source : RECT{}, destination ? *destination : RECT{}};
    return call.result;
}

HRESULT RecordingDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
    // Only back buffer 0 exists. The caller receives an added reference, which it must release.
    if (!surface || index != 0) return D3DERR_INVALIDCALL;
    m_backBuffer->AddRef();
    *surface = m_backBuffer;
    return D3D_OK;
}

void RecordingDevice::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) {
    RecordedCall& call = Record(D3DCall::SetGammaRamp, m_log->script.Take(D3DCall::SetGammaRamp), {flags});
    // The ramp is stored only when it is given and the call succeeds; only the flags are logged.
    if (ramp && SUCCEEDED(call.result)) m_gammaRamp = *ramp;
}

void RecordingDevice::GetGammaRamp(D3DGAMMARAMP* ramp) {
    if (ramp) *ramp = m_gammaRamp;
}

HRESULT RecordingDevice::BeginScene() {
    RecordedCall& call = Record(D3DCall::BeginScene, m_log->script.Take(D3DCall::BeginScene));
    if (FAILED(call.result)) return call.result;
    // A BeginScene inside a scene is refused, just as EndScene outside one is.
    if (m_inScene) return call.result = D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
}

HRESULT RecordingDevice::EndScene() {
    RecordedCall& call = Record(D3DCall::EndScene, m_log->script.Take(D3DCall::EndScene));
    if (FAILED(call.result)) return call.result;
    if (!m_inScene) return call.result = D3DERR_INVALIDCALL;
    m_inScene = false;
    return D3D_OK;
}

HRESULT RecordingDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                               DWORD stencil) {
    RecordedCall& call = Record(D3DCall::Clear, m_log->script.Take(D3DCall::Clear), {rectCount, flags, color, stencil});
    call.z = z;
    if (FAILED(call.result)) return call.result;
    // A rectangle count needs rectangles, only the target, z-buffer and stencil flags are allowed,
    // and clearing depth or stencil needs a bound depth-stencil surface.
    if ((rectCount > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) ||
        ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_state.depthStencil))
        return call.result = D3DERR_INVALIDCALL;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Device: resources

HRESULT RecordingDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, IDirect3DTexture8** texture) {
    RecordedCall& call = Record(D3DCall::CreateTexture, m_log->script.Take(D3DCall::CreateTexture),
                                {width, height, levels, usage, format, pool});
    // A null out-pointer fails even when the script allowed the call. Otherwise the output is
    // cleared before any other check.
    if (!texture) return call.result = D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (FAILED(call.result)) return call.result;
    FormatLevelLayout layout;
    const UINT fullChain = GetFullMipLevelCount(width, height);
    // A levels value of 0 asks for GetFullMipLevelCount's count, and more levels than that are
    // refused. Depth-stencil usage is refused, and render-target usage needs the default pool.
    if (width > m_caps.MaxTextureWidth || height > m_caps.MaxTextureHeight || levels > fullChain ||
        !GetFormatLevelLayout(format, width, height, &layout) || (usage & D3DUSAGE_DEPTHSTENCIL) ||
        ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT))
        return call.result = D3DERR_INVALIDCALL;
    // Only level 0's size is weighed against the limit, in 64-bit arithmetic so a large pitch
    // times rows cannot wrap.
    if (static_cast<uint64_t>(layout.pitch) * layout.rows > kMaxResourceBytes)
        return call.result = D3DERR_OUTOFVIDEOMEMORY;
    *texture = new RecordingTexture(m_log, width, height, levels ? levels : fullChain, usage, format, pool);
    call.object = *texture;
    return D3D_OK;
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer8** buffer) {
    RecordedCall& call = Record(D3DCall::CreateVertexBuffer, m_log->script.Take(D3DCall::CreateVertexBuffer),
                                {length, usage, fvf, pool});
    if (!buffer) return call.result = D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (FAILED(call.result)) return call.result;
    // A zero length is an invalid call, while a length over the limit reports out of video memory.
    if (length == 0) return call.result = D3DERR_INVALIDCALL;
    if (length > kMaxResourceBytes) return call.result = D3DERR_OUTOFVIDEOMEMORY;
    *buffer = new RecordingVertexBuffer(m_log, length, usage, pool, D3DFMT_VERTEXDATA, fvf);
    call.object = *buffer;
    return D3D_OK;
}

HRESULT RecordingDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DIndexBuffer8** buffer) {
    RecordedCall& call = Record(D3DCall::CreateIndexBuffer, m_log->script.Take(D3DCall::CreateIndexBuffer),
                                {length, usage, format, pool});
    if (!buffer) return call.result = D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (FAILED(call.result)) return call.result;
    // Index buffers must be 16- or 32-bit and non-empty.
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return call.result = D3DERR_INVALIDCALL;
    if (length > kMaxResourceBytes) return call.result = D3DERR_OUTOFVIDEOMEMORY;
    *buffer = new RecordingIndexBuffer(m_log, length, usage, pool, format, 0);
    call.object = *buffer;
    return D3D_OK;
}

HRESULT RecordingDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                   D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) {
    RecordedCall& call =
        Record(D3DCall::CreateDepthStencilSurface, m_log->script.Take(D3DCall::CreateDepthStencilSurface),
               {width, height, format, multiSample});
    if (!surface) return call.result = D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (FAILED(call.result)) return call.result;
    // The sides must be non-zero and within the texture limits of the caps, and the format must be
    // a depth format.
    if (!IsDepthFormat(format) || width == 0 || height == 0 || width > m_caps.MaxTextureWidth ||
        height > m_caps.MaxTextureHeight)
        return call.result = D3DERR_INVALIDCALL;
    *surface =
        new RecordingSurface(m_log, nullptr, 0, format, width, height, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, true);
    call.object = *surface;
    return D3D_OK;
}

HRESULT RecordingDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
    RecordedCall& call =
        Record(D3DCall::CreateImageSurface, m_log->script.Take(D3DCall::CreateImageSurface), {width, height, format});
    if (!surface) return call.result = D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (FAILED(call.result)) return call.result;
    FormatLevelLayout layout;
    // Image surfaces live in system memory with no usage, and unlike texture levels they count as
    // live resources.
    if (width > m_caps.MaxTextureWidth || height > m_caps.MaxTextureHeight ||
        !GetFormatLevelLayout(format, width, height, &layout))
        return call.result = D3DERR_INVALIDCALL;
    *surface = new RecordingSurface(m_log, nullptr, 0, format, width, height, 0, D3DPOOL_SYSTEMMEM, true);
    call.object = *surface;
    return D3D_OK;
}

HRESULT RecordingDevice::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) {
    RecordedCall& call = Record(D3DCall::SetRenderTarget, m_log->script.Take(D3DCall::SetRenderTarget));
    // The requested objects are logged before validation, so refused calls still show what was
    // passed.
    call.object = renderTarget;
    call.object2 = depthStencil;
    if (FAILED(call.result)) return call.result;
    // A null render target keeps the current one. The dynamic_cast rejects surfaces that are not
    // RecordingSurfaces.
    auto* colour = dynamic_cast<RecordingSurface*>(renderTarget ? renderTarget : m_state.renderTarget);
    auto* depth = dynamic_cast<RecordingSurface*>(depthStencil);
    // The colour surface needs render-target usage, and any depth surface needs depth-stencil
    // usage and at least the colour surface's size.
    if (!colour || !(colour->Usage() & D3DUSAGE_RENDERTARGET) || (depthStencil && !depth) ||
        (depth && (!(depth->Usage() & D3DUSAGE_DEPTHSTENCIL) || depth->Width() < colour->Width() ||
                   depth->Height() < colour->Height())))
        return call.result = D3DERR_INVALIDCALL;
    Rebind(m_state.renderTarget, static_cast<IDirect3DSurface8*>(colour));
    // A null depth-stencil unbinds depth.
    Rebind(m_state.depthStencil, depthStencil);
    // The viewport is reset to cover the whole new target, with depth from 0 to 1.
    m_state.viewport = {0, 0, colour->Width(), colour->Height(), 0.f, 1.f};
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetRenderTarget(IDirect3DSurface8** renderTarget) {
    return m_state.GetRenderTarget(renderTarget);
}

HRESULT RecordingDevice::GetDepthStencilSurface(IDirect3DSurface8** depthStencil) {
    return m_state.GetDepthStencilSurface(depthStencil);
}

// ---------------------------------------------------------------------------------------------
// Device: fixed-function state

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    RecordedCall& call = Record(D3DCall::SetTransform, m_log->script.Take(D3DCall::SetTransform), {type});
    // The matrix is captured even when the call then fails, so the log shows what was passed.
    if (matrix) call.matrix = *matrix;
    if (FAILED(call.result)) return call.result;
    if (FAILED(call.result = m_state.SetTransform(type, matrix))) return call.result;
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    *matrix = m_state.GetTransform(type);
    return D3D_OK;
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT8* viewport) {
    RecordedCall& call = Record(D3DCall::SetViewport, m_log->script.Take(D3DCall::SetViewport));
    // A null viewport is still logged, then refused once the script allows the call.
    if (viewport) call.viewport = *viewport;
    if (FAILED(call.result)) return call.result;
    if (!viewport) return call.result = D3DERR_INVALIDCALL;
    m_state.viewport = *viewport;
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetViewport(D3DVIEWPORT8* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = m_state.viewport;
    return D3D_OK;
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL8* material) {
    RecordedCall& call = Record(D3DCall::SetMaterial, m_log->script.Take(D3DCall::SetMaterial));
    if (material) call.material = *material;
    if (FAILED(call.result)) return call.result;
    if (!material) return call.result = D3DERR_INVALIDCALL;
    m_state.material = *material;
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetMaterial(D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = m_state.material;
    return D3D_OK;
}

HRESULT RecordingDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
    RecordedCall& call = Record(D3DCall::SetLight, m_log->script.Take(D3DCall::SetLight), {index});
    if (light) call.light = *light;
    if (FAILED(call.result)) return call.result;
    if (FAILED(call.result = m_state.SetLight(index, light))) return call.result;
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetLight(DWORD index, D3DLIGHT8* light) { return m_state.GetLight(index, light); }

HRESULT RecordingDevice::LightEnable(DWORD index, BOOL enable) {
    RecordedCall& call =
        Record(D3DCall::LightEnable, m_log->script.Take(D3DCall::LightEnable), {index, static_cast<DWORD>(enable)});
    if (FAILED(call.result)) return call.result;
    // LightEnable reports success whenever the script allows it, for any index.
    m_state.EnableLight(index, enable);
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetLightEnable(DWORD index, BOOL* enable) { return m_state.GetLightEnable(index, enable); }

HRESULT RecordingDevice::SetClipPlane(DWORD index, const float* plane) {
    RecordedCall& call = Record(D3DCall::SetClipPlane, m_log->script.Take(D3DCall::SetClipPlane), {index});
    // A clip plane is four floats.
    if (plane) call.floats.assign(plane, plane + 4);
    if (FAILED(call.result)) return call.result;
    if (FAILED(call.result = m_state.SetClipPlane(index, plane))) return call.result;
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetClipPlane(DWORD index, float* plane) { return m_state.GetClipPlane(index, plane); }

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    RecordedCall& call = Record(D3DCall::SetRenderState, m_log->script.Take(D3DCall::SetRenderState), {state, value});
    if (FAILED(call.result)) return call.result;
    if (FAILED(call.result = m_state.SetRenderState(state, value))) return call.result;
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    return m_state.GetRenderState(state, value);
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    RecordedCall& call = Record(D3DCall::SetTexture, m_log->script.Take(D3DCall::SetTexture), {stage});
    call.object = texture;
    if (FAILED(call.result)) return call.result;
    // Stages at or above D3DSTAGE_COUNT are refused, and a null texture unbinds the stage.
    if (stage >= D3DSTAGE_COUNT) return call.result = D3DERR_INVALIDCALL;
    Rebind(m_state.textures[stage], texture);
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    return m_state.GetTexture(stage, texture);
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    RecordedCall& call =
        Record(D3DCall::SetTextureStageState, m_log->script.Take(D3DCall::SetTextureStageState), {stage, type, value});
    if (FAILED(call.result)) return call.result;
    if (FAILED(call.result = m_state.SetStageState(stage, type, value))) return call.result;
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    return m_state.GetStageState(stage, type, value);
}

// ---------------------------------------------------------------------------------------------
// Device: drawing

HRESULT RecordingDevice::CheckDraw(D3DPRIMITIVETYPE type, UINT primitiveCount) const {
    // A draw needs an open scene, a primitive count within the caps, and a primitive type for
    // which GetPrimitiveVertexCount gives a non-zero count. A count of 0 passes.
    if (!m_inScene || primitiveCount > m_caps.MaxPrimitiveCount || GetPrimitiveVertexCount(type, 1) == 0)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    RecordedCall& call =
        Record(D3DCall::DrawPrimitive, m_log->script.Take(D3DCall::DrawPrimitive), {type, startVertex, primitiveCount});
    // The snapshot is attached before validation, so failed draws also carry the state they saw.
    call.state = Snapshot();
    if (FAILED(call.result) || FAILED(call.result = CheckDraw(type, primitiveCount))) return call.result;
    const auto* buffer = dynamic_cast<const RecordingVertexBuffer*>(m_state.streams[0].buffer);
    const UINT stride = m_state.streams[0].stride;
    if (!buffer || stride == 0) return call.result = D3DERR_INVALIDCALL;
    // The byte range is computed in 64 bits. With a stride of 32, start vertex 10 and
    // GetPrimitiveVertexCount giving 6, it runs from 320 to 512, and it must fit in stream 0's
    // buffer.
    const uint64_t begin = static_cast<uint64_t>(startVertex) * stride;
    const uint64_t end = begin + static_cast<uint64_t>(GetPrimitiveVertexCount(type, primitiveCount)) * stride;
    if (end > buffer->Bytes().size()) return call.result = D3DERR_INVALIDCALL;
    call.stride = stride;
    call.vertices.assign(buffer->Bytes().begin() + static_cast<ptrdiff_t>(begin),
                         buffer->Bytes().begin() + static_cast<ptrdiff_t>(end));
    return D3D_OK;
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                              UINT primitiveCount) {
    RecordedCall& call = Record(D3DCall::DrawIndexedPrimitive, m_log->script.Take(D3DCall::DrawIndexedPrimitive),
                                {type, minIndex, vertexCount, startIndex, primitiveCount});
    call.state = Snapshot();
    if (FAILED(call.result) || FAILED(call.result = CheckDraw(type, primitiveCount))) return call.result;
    const auto* vertices = dynamic_cast<const RecordingVertexBuffer*>(m_state.streams[0].buffer);
    const auto* indices = dynamic_cast<const RecordingIndexBuffer*>(m_state.indices);
    const UINT stride = m_state.streams[0].stride;
    if (!vertices || !indices || stride == 0) return call.result = D3DERR_INVALIDCALL;
    // The bound buffer's format decides whether each index takes 4 bytes or 2.
    const bool wide = indices->Format() == D3DFMT_INDEX32;
    const uint64_t indexCount = GetPrimitiveVertexCount(type, primitiveCount);
    // The index range is checked once up front, and each referenced vertex is checked inside the
    // loop.
    if ((static_cast<uint64_t>(startIndex) + indexCount) * (wide ? 4 : 2) > indices->Bytes().size())
        return call.result = D3DERR_INVALIDCALL;
    call.stride = stride;
    for (uint64_t i = 0; i < indexCount; ++i) {
        const DWORD index = ReadIndex(indices->Bytes().data(), wide, startIndex + i);
        // baseVertexIndex is added to each index before it is scaled by the stride.
        const uint64_t offset = (static_cast<uint64_t>(m_state.baseVertexIndex) + index) * stride;
        // An out-of-range vertex discards what was captured so far, so a failed draw carries no
        // partial data.
        if (offset + stride > vertices->Bytes().size()) {
            call.vertices.clear();
            call.indices.clear();
            return call.result = D3DERR_INVALIDCALL;
        }
        call.indices.push_back(index);
        call.vertices.insert(call.vertices.end(), vertices->Bytes().begin() + static_cast<ptrdiff_t>(offset),
                             vertices->Bytes().begin() + static_cast<ptrdiff_t>(offset + stride));
    }
    return D3D_OK;
}

HRESULT RecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                         UINT stride) {
    RecordedCall& call =
        Record(D3DCall::DrawPrimitiveUP, m_log->script.Take(D3DCall::DrawPrimitiveUP), {type, primitiveCount, stride});
    // The device forgets stream 0 whether or not the draw succeeds.
    Rebind(m_state.streams[0].buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
    // Stream 0's stride is cleared along with its buffer, so later buffer draws fail until
    // SetStreamSource is called again.
    m_state.streams[0].stride = 0;
    StateChanged();
    call.state = Snapshot();
    if (FAILED(call.result) || FAILED(call.result = CheckDraw(type, primitiveCount))) return call.result;
    if (!vertices || stride == 0) return call.result = D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const BYTE*>(vertices);
    call.stride = stride;
    // The caller's memory is taken to hold exactly the vertex count for primitiveCount primitives.
    call.vertices.assign(bytes, bytes + static_cast<size_t>(GetPrimitiveVertexCount(type, primitiveCount)) * stride);
    return D3D_OK;
}

HRESULT RecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                                UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                const void* vertices, UINT stride) {
    RecordedCall& call = Record(D3DCall::DrawIndexedPrimitiveUP, m_log->script.Take(D3DCall::DrawIndexedPrimitiveUP),
                                {type, minIndex, vertexCount, primitiveCount, indexFormat, stride});
    // The device forgets stream 0 and the index buffer whether or not the draw succeeds.
    Rebind(m_state.streams[0].buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
    m_state.streams[0].stride = 0;
    Rebind(m_state.indices, static_cast<IDirect3DIndexBuffer8*>(nullptr));
    StateChanged();
    call.state = Snapshot();
    if (FAILED(call.result) || FAILED(call.result = CheckDraw(type, primitiveCount))) return call.result;
    // The format must be 16- or 32-bit; any other value is refused.
    if (!indices || !vertices || stride == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return call.result = D3DERR_INVALIDCALL;
    const bool wide = indexFormat == D3DFMT_INDEX32;
    const UINT indexCount = GetPrimitiveVertexCount(type, primitiveCount);
    const auto* bytes = static_cast<const BYTE*>(vertices);
    call.stride = stride;
    // The caller's vertex memory is only known to hold minIndex + vertexCount vertices.
    for (UINT i = 0; i < indexCount; ++i) {
        const DWORD index = ReadIndex(static_cast<const BYTE*>(indices), wide, i);
        // The unsigned test accepts indices from minIndex to minIndex + vertexCount - 1. With
        // minIndex 4 and vertexCount 3, that is 4 to 6.
        if (index < minIndex || index - minIndex >= vertexCount) {
            call.vertices.clear();
            call.indices.clear();
            return call.result = D3DERR_INVALIDCALL;
        }
        call.indices.push_back(index);
        // Vertices are copied from index * stride, counted from the start of the caller's memory,
        // not from minIndex.
        call.vertices.insert(call.vertices.end(), bytes + static_cast<size_t>(index) * stride,
                             bytes + static_cast<size_t>(index + 1) * stride);
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Device: vertex layouts and shader constants

HRESULT RecordingDevice::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                            DWORD usage) {
    RecordedCall& call =
        Record(D3DCall::CreateVertexShader, m_log->script.Take(D3DCall::CreateVertexShader), {0, usage});
    if (FAILED(call.result)) return call.result;
    // A non-null function is refused, so only declaration-only shaders are created.
    if (!declaration || !handle || function) return call.result = D3DERR_INVALIDCALL;
    std::vector<DWORD> tokens;
    for (UINT i = 0;; ++i) {
        // At most 256 tokens, including the end token, are read. A declaration with no end token
        // within them is refused.
        if (i == kMaxDeclarationTokens) return call.result = D3DERR_INVALIDCALL;
        tokens.push_back(declaration[i]);
        if (declaration[i] == D3DVSD_END()) break;
    }
    *handle = (m_nextDeclaration++ << 16) | 1;
    // The new handle replaces the placeholder in args[0], and the declaration tokens are appended
    // after the usage.
    call.args[0] = *handle;
    call.args.insert(call.args.end(), tokens.begin(), tokens.end());
    m_declarations[*handle] = std::move(tokens);
    return D3D_OK;
}

HRESULT RecordingDevice::SetVertexShader(DWORD handle) {
    RecordedCall& call = Record(D3DCall::SetVertexShader, m_log->script.Take(D3DCall::SetVertexShader), {handle});
    if (FAILED(call.result)) return call.result;
    // Odd values must name a live declaration, since every created handle has bit 0 set. Even
    // values are stored without any lookup.
    if ((handle & 1) && !m_declarations.count(handle)) return call.result = D3DERR_INVALIDCALL;
    m_state.vertexShader = handle;
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetVertexShader(DWORD* handle) {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = m_state.vertexShader;
    return D3D_OK;
}

HRESULT RecordingDevice::DeleteVertexShader(DWORD handle) {
    RecordedCall& call = Record(D3DCall::DeleteVertexShader, m_log->script.Take(D3DCall::DeleteVertexShader), {handle});
    if (FAILED(call.result)) return call.result;
    // Deleting an unknown handle is refused, because erase removes nothing.
    if (!m_declarations.erase(handle)) return call.result = D3DERR_INVALIDCALL;
    // Deleting the current declaration also resets the current vertex shader to 0.
    if (m_state.vertexShader == handle) {
        m_state.vertexShader = 0;
        StateChanged();
    }
    return D3D_OK;
}

HRESULT RecordingDevice::SetVertexShaderConstant(DWORD firstRegister, const void* data, DWORD registerCount) {
    RecordedCall& call = Record(D3DCall::SetVertexShaderConstant, m_log->script.Take(D3DCall::SetVertexShaderConstant),
                                {firstRegister, registerCount});
    if (FAILED(call.result)) return call.result;
    if (FAILED(call.result = m_state.SetVertexShaderConstants(firstRegister, data, registerCount))) return call.result;
    // The floats are captured only after the state accepts the registers, four per register.
    const auto* values = static_cast<const float*>(data);
    call.floats.assign(values, values + static_cast<size_t>(registerCount) * 4);
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::SetPixelShader(DWORD handle) {
    RecordedCall& call = Record(D3DCall::SetPixelShader, m_log->script.Take(D3DCall::SetPixelShader), {handle});
    if (FAILED(call.result)) return call.result;
    // No pixel shader can be created, so 0 is the only handle there is.
    if (handle != 0) return call.result = D3DERR_INVALIDCALL;
    // 0 is the only value that reaches this line.
    m_state.pixelShader = handle;
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetPixelShader(DWORD* handle) {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = m_state.pixelShader;
    return D3D_OK;
}

HRESULT RecordingDevice::SetPixelShaderConstant(DWORD firstRegister, const void* data, DWORD registerCount) {
    RecordedCall& call = Record(D3DCall::SetPixelShaderConstant, m_log->script.Take(D3DCall::SetPixelShaderConstant),
                                {firstRegister, registerCount});
    if (FAILED(call.result)) return call.result;
    if (FAILED(call.result = m_state.SetPixelShaderConstants(firstRegister, data, registerCount))) return call.result;
    const auto* values = static_cast<const float*>(data);
    call.floats.assign(values, values + static_cast<size_t>(registerCount) * 4);
    StateChanged();
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Device: streams

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    RecordedCall& call =
        Record(D3DCall::SetStreamSource, m_log->script.Take(D3DCall::SetStreamSource), {stream, stride});
    call.object = buffer;
    if (FAILED(call.result)) return call.result;
    // Strides above the caps are refused. A stride of 0 is accepted here, but draws from that
    // stream then fail.
    if (stream >= kDeviceStreamCount || stride > m_caps.MaxStreamStride) return call.result = D3DERR_INVALIDCALL;
    Rebind(m_state.streams[stream].buffer, buffer);
    m_state.streams[stream].stride = stride;
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
    return m_state.GetStreamSource(stream, buffer, stride);
}

HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    RecordedCall& call = Record(D3DCall::SetIndices, m_log->script.Take(D3DCall::SetIndices), {baseVertexIndex});
    call.object = buffer;
    if (FAILED(call.result)) return call.result;
    Rebind(m_state.indices, buffer);
    // baseVertexIndex is stored even when buffer is null, and indexed draws add it to every index.
    m_state.baseVertexIndex = baseVertexIndex;
    StateChanged();
    return D3D_OK;
}

HRESULT RecordingDevice::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) {
    return m_state.GetIndices(buffer, baseVertexIndex);
}
