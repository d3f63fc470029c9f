/*
 * Routes every engine state change for one Direct3D 8 device through a cache, so that a set whose
 * value already matches the cached copy never reaches the device. SetDevice takes the device and
 * chooses the best filters, then SetDefaultState clears both state blocks and pushes a fixed
 * baseline through the same Set methods. The m_current block mirrors what the device holds. The
 * m_saved block keeps one earlier value per state for the Save/Restore pairs. Transforms set
 * outside BeginScene/EndScene only reach the cache, and BeginScene later sends them. Draw calls
 * count primitives and report each draw to an optional observer before forwarding it.
 */
#include "engine/graphics/StateManager.h"

#include <cstring>

#include "engine/base/Log.h"

namespace {

// Value-initialisation zeroes all sixteen elements, so only the four diagonal ones need setting.
D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

}  // namespace

// ResetBlock leaves the material alone, so it is zeroed here. m_device is still null from its
// initialiser, so SetDevice has nothing to release. With a null device, SetDevice returns before
// SetDefaultState, and the cache stays in its reset state.
CStateManager::CStateManager(IDirect3DDevice8* device) {
    ResetBlock(m_current);
    ResetBlock(m_saved);
    m_current.material = {};
    m_saved.material = {};
    SetDevice(device);
}

// Drops the reference that SetDevice took.
CStateManager::~CStateManager() {
    if (m_device) m_device->Release();
}

void CStateManager::ResetBlock(SStateBlock& block) {
    // kUnknownState marks a slot as unknown, so the first SetRenderState or SetTextureStageState
    // for it is not skipped as a repeat.
    for (DWORD& value : block.renderStates) value = kUnknownState;
    for (auto& stage : block.stageStates)
        for (DWORD& value : stage) value = kUnknownState;
    std::memset(block.vertexShaderConstants, 0, sizeof block.vertexShaderConstants);
    std::memset(block.pixelShaderConstants, 0, sizeof block.pixelShaderConstants);
    for (auto& texture : block.textures) texture = nullptr;
    block.pixelShader = 0;
    // The shader and texture slots are reset to the same values that SetDefaultState sends. That
    // is why the default path uses the unconditional Send methods: the Set methods would see a
    // match and skip.
    block.vertexShader = D3DFVF_XYZ;
    std::memset(block.transforms, 0, sizeof block.transforms);
    for (SStream& stream : block.streams) stream = {nullptr, 0};
    block.indexBuffer = nullptr;
    block.baseVertexIndex = 0;
}

void CStateManager::SetDevice(IDirect3DDevice8* device) {
    // The new device gets its AddRef before the old one is released. When the same device is
    // passed again, its count therefore never drops to zero in between.
    if (device) device->AddRef();
    if (m_device) m_device->Release();
    m_device = device;
    // A null device returns here without SetDefaultState, so the cache keeps whatever it held for
    // the previous device.
    if (!m_device) return;

    D3DCAPS8 caps{};
    // On failure, the best filters keep their earlier values (linear at first), and no anisotropy
    // limit is sent.
    if (FAILED(m_device->GetDeviceCaps(&caps))) {
        TraceError("CStateManager::SetDevice: the device gave no capabilities");
    } else {
        m_bestMinFilter =
            (caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
        m_bestMagFilter =
            (caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC) ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
        // Caps the anisotropy at 4. A device reporting 16 gets 4, and one reporting 2 gets 2.
        const DWORD anisotropy = caps.MaxAnisotropy < 4 ? caps.MaxAnisotropy : 4;
        // This goes straight to the device, bypassing the cache. The ResetBlock in SetDefaultState
        // then marks MAXANISOTROPY as unknown, so a later SetTextureStageState for it is always
        // forwarded.
        for (DWORD stage = 0; stage < kStageCount; ++stage)
            m_device->SetTextureStageState(stage, D3DTSS_MAXANISOTROPY, anisotropy);
    }
    // Must run after the device pointer is stored, because its Set calls forward to m_device.
    SetDefaultState();
}

void CStateManager::SetDefaultState() {
    ResetBlock(m_current);
    ResetBlock(m_saved);
    // With m_scene false, the three identity transforms below only fill the cache. BeginScene
    // sends them to the device.
    m_scene = false;

    const D3DMATRIX identity = Identity();
    SetTransform(D3DTS_WORLD, &identity);
    SetTransform(D3DTS_VIEW, &identity);
    SetTransform(D3DTS_PROJECTION, &identity);

    // White diffuse and ambient with every other colour zero. SetMaterial has no repeat check, so
    // this always reaches the device.
    D3DMATERIAL8 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    SetMaterial(&material);

    static const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } kRenderStates[] = {
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_LINEPATTERN, 0xFFFFFFFF},
        {D3DRS_LASTPIXEL, FALSE},
        {D3DRS_ALPHAREF, 1},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
        {D3DRS_ZVISIBLE, FALSE},
        {D3DRS_FOGSTART, 0},  // 0.0f as bits
        {D3DRS_FOGEND, 0},
        {D3DRS_FOGDENSITY, 0},
        {D3DRS_EDGEANTIALIAS, FALSE},
        {D3DRS_ZBIAS, 0},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
        {D3DRS_AMBIENT, 0},
        {D3DRS_LOCALVIEWER, FALSE},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
        {D3DRS_CLIPPLANEENABLE, 0},
        {D3DRS_SOFTWAREVERTEXPROCESSING, FALSE},
        {D3DRS_MULTISAMPLEANTIALIAS, FALSE},
        {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
        {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
        {D3DRS_COLORWRITEENABLE, 0xFFFFFFFF},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_CULLMODE, D3DCULL_CW},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_FOGCOLOR, 0xFF000000},
        {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
        {D3DRS_RANGEFOGENABLE, FALSE},
        {D3DRS_ZENABLE, TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_DITHERENABLE, TRUE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_COLORVERTEX, FALSE},
        {D3DRS_WRAP0, 0},
        {D3DRS_WRAP1, 0},
        {D3DRS_WRAP2, 0},
        {D3DRS_WRAP3, 0},
        {D3DRS_WRAP4, 0},
        {D3DRS_WRAP5, 0},
        {D3DRS_WRAP6, 0},
        {D3DRS_WRAP7, 0},
    };
    // The cache was just reset to kUnknownState, and no value in the table equals it. So every
    // entry is forwarded to the device, not deduplicated away.
    for (const auto& entry : kRenderStates) SetRenderState(entry.state, entry.value);

    // Stage 0 modulates its texture colour with the incoming colour and takes its alpha from the
    // texture alone.
    SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Stages 1 and up are disabled for colour and alpha. Their arguments are still given defined
    // values, so enabling a stage later only needs the op.
    for (DWORD stage = 1; stage < kStageCount; ++stage) {
        SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    for (DWORD stage = 0; stage < kStageCount; ++stage) {
        // Stage n reads texture coordinate set n. For example, stage 3 uses set 3.
        SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        // The reset cache already says "no texture"; the device must hear it too.
        SendTexture(stage, nullptr);
    }

    // The cache already holds 0 and D3DFVF_XYZ after the reset, so only the Send forms make the
    // device match.
    SendPixelShader(0);
    SendVertexShader(D3DFVF_XYZ);
    static const float kZeroVertexConstants[kVertexShaderConstantCount][4] = {};
    static const float kZeroPixelConstants[kPixelShaderConstantCount][4] = {};
    // Constants have no repeat check, so this writes all 96 vertex and 8 pixel registers as zeros
    // to both the device and the cache.
    SetVertexShaderConstant(0, kZeroVertexConstants, kVertexShaderConstantCount);
    SetPixelShaderConstant(0, kZeroPixelConstants, kPixelShaderConstantCount);
}

// ---------------------------------------------------------------------------------------------
// Scene

bool CStateManager::BeginScene() {
    // m_scene is raised first so that the three SetTransform calls below forward to the device
    // rather than only caching. Each call re-sends the cached matrix unconditionally.
    m_scene = true;
    SetTransform(D3DTS_WORLD, &m_current.transforms[D3DTS_WORLD]);
    SetTransform(D3DTS_PROJECTION, &m_current.transforms[D3DTS_PROJECTION]);
    SetTransform(D3DTS_VIEW, &m_current.transforms[D3DTS_VIEW]);
    // Returns false when there is no device or when the device's BeginScene fails.
    return m_device && SUCCEEDED(m_device->BeginScene());
}

void CStateManager::EndScene() {
    if (m_device) m_device->EndScene();
    // Cleared after EndScene, so transforms set from now on stay in the cache until the next
    // BeginScene.
    m_scene = false;
}

// ---------------------------------------------------------------------------------------------
// Render states

void CStateManager::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Any state at or above 256 is logged and ignored. This keeps the index inside renderStates.
    if (state >= kRenderStateCount) {
        TraceError("CStateManager::SetRenderState: state %u out of range", static_cast<unsigned>(state));
        return;
    }
    // This is the repeat check: an unchanged value costs no device call.
    if (m_current.renderStates[state] == value) return;
    // Without a device, only the cache is updated.
    if (m_device) m_device->SetRenderState(state, value);
    m_current.renderStates[state] = value;
}

DWORD CStateManager::GetRenderState(D3DRENDERSTATETYPE state) const {
    if (state >= kRenderStateCount) {
        TraceError("CStateManager::GetRenderState: state %u out of range", static_cast<unsigned>(state));
        return 0;
    }
    // Returns the cached value, which is kUnknownState if nothing has set this state since the
    // last reset.
    return m_current.renderStates[state];
}

void CStateManager::SaveRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= kRenderStateCount) {
        TraceError("CStateManager::SaveRenderState: state %u out of range", static_cast<unsigned>(state));
        return;
    }
    // There is one saved slot per state, so a second Save before a Restore overwrites the first.
    // For example, with current 1, Save(5) stores 1, Save(7) stores 5, and Restore sets 5.
    m_saved.renderStates[state] = m_current.renderStates[state];
    SetRenderState(state, value);
}

void CStateManager::RestoreRenderState(D3DRENDERSTATETYPE state) {
    if (state >= kRenderStateCount) {
        TraceError("CStateManager::RestoreRenderState: state %u out of range", static_cast<unsigned>(state));
        return;
    }
    // The saved slot is not cleared, so a second Restore asks for the same value again and the
    // repeat check skips it.
    SetRenderState(state, m_saved.renderStates[state]);
}

// ---------------------------------------------------------------------------------------------
// Textures and stages

void CStateManager::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (stage >= kStageCount) {
        TraceError("CStateManager::SetTexture: stage %u out of range", static_cast<unsigned>(stage));
        return;
    }
    // Compares pointers only. The cache stores the raw texture pointer without taking a reference.
    if (m_current.textures[stage] == texture) return;
    SendTexture(stage, texture);
}

void CStateManager::SendTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    // Has no range check of its own, so callers must keep stage below kStageCount.
    if (m_device) m_device->SetTexture(stage, texture);
    m_current.textures[stage] = texture;
}

void CStateManager::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // Both indices are checked because stageStates is an 8 by 128 table.
    if (stage >= kStageCount || type >= kStageStateCount) {
        TraceError("CStateManager::SetTextureStageState: stage %u state %u out of range", static_cast<unsigned>(stage),
                   static_cast<unsigned>(type));
        return;
    }
    if (m_current.stageStates[stage][type] == value) return;
    if (m_device) m_device->SetTextureStageState(stage, type, value);
    m_current.stageStates[stage][type] = value;
}

void CStateManager::SaveTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kStageCount || type >= kStageStateCount) {
        TraceError("CStateManager::SaveTextureStageState: stage %u state %u out of range", static_cast<unsigned>(stage),
                   static_cast<unsigned>(type));
        return;
    }
    // Like SaveRenderState, this keeps one earlier value per stage and state.
    m_saved.stageStates[stage][type] = m_current.stageStates[stage][type];
    SetTextureStageState(stage, type, value);
}

void CStateManager::RestoreTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    if (stage >= kStageCount || type >= kStageStateCount) {
        TraceError("CStateManager::RestoreTextureStageState: stage %u state %u out of range",
                   static_cast<unsigned>(stage), static_cast<unsigned>(type));
        return;
    }
    SetTextureStageState(stage, type, m_saved.stageStates[stage][type]);
}

// Has no range check here. A bad stage is caught by each of the three SetTextureStageState calls,
// so it logs three times.
void CStateManager::SetBestFiltering(DWORD stage) {
    SetTextureStageState(stage, D3DTSS_MINFILTER, m_bestMinFilter);
    SetTextureStageState(stage, D3DTSS_MAGFILTER, m_bestMagFilter);
    // The mip filter stays linear whatever the device supports.
    SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
}

// ---------------------------------------------------------------------------------------------
// Transforms

void CStateManager::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    // A null matrix is refused through the same log line as a bad index.
    if (type >= kTransformCount || !matrix) {
        TraceError("CStateManager::SetTransform: transform %u out of range", static_cast<unsigned>(type));
        return;
    }
    // Outside a scene, only the cache changes. BeginScene later sends the world, projection and
    // view entries, but not other transform types.
    if (m_scene && m_device) m_device->SetTransform(type, matrix);
    m_current.transforms[type] = *matrix;
}

void CStateManager::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) const {
    if (type >= kTransformCount || !matrix) {
        TraceError("CStateManager::GetTransform: transform %u out of range", static_cast<unsigned>(type));
        return;
    }
    *matrix = m_current.transforms[type];
}

void CStateManager::SaveTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    if (type >= kTransformCount || !matrix) {
        TraceError("CStateManager::SaveTransform: transform %u out of range", static_cast<unsigned>(type));
        return;
    }
    // Saves the cached matrix, not the device's. Both agree only while every change goes through
    // this class.
    m_saved.transforms[type] = m_current.transforms[type];
    SetTransform(type, matrix);
}

void CStateManager::RestoreTransform(D3DTRANSFORMSTATETYPE type) {
    if (type >= kTransformCount) {
        TraceError("CStateManager::RestoreTransform: transform %u out of range", static_cast<unsigned>(type));
        return;
    }
    // Goes through SetTransform, so the restore also reaches the device only inside a scene.
    SetTransform(type, &m_saved.transforms[type]);
}

// ---------------------------------------------------------------------------------------------
// Shaders and constants

void CStateManager::SetVertexShader(DWORD handle) {
    // Skips only when the handle is unchanged. A handle here can be either an FVF code or a
    // shader, matching the device call it feeds.
    if (m_current.vertexShader == handle) return;
    SendVertexShader(handle);
}

void CStateManager::SendVertexShader(DWORD handle) {
    if (m_device) m_device->SetVertexShader(handle);
    m_current.vertexShader = handle;
}

void CStateManager::SaveVertexShader(DWORD handle) {
    // Keeps one earlier handle. RestoreVertexShader sets it back through the same repeat check.
    m_saved.vertexShader = m_current.vertexShader;
    SetVertexShader(handle);
}

void CStateManager::RestoreVertexShader() { SetVertexShader(m_saved.vertexShader); }

void CStateManager::SetPixelShader(DWORD handle) {
    if (m_current.pixelShader == handle) return;
    SendPixelShader(handle);
}

void CStateManager::SendPixelShader(DWORD handle) {
    if (m_device) m_device->SetPixelShader(handle);
    m_current.pixelShader = handle;
}

void CStateManager::SetVertexShaderConstant(DWORD firstRegister, const void* data, DWORD registerCount) {
    // The limit is written as a subtraction so that first plus count cannot wrap. For example,
    // first 90 with count 6 passes (registers 90 to 95), while count 7 is refused.
    if (!data || firstRegister > kVertexShaderConstantCount ||
        registerCount > kVertexShaderConstantCount - firstRegister) {
        TraceError("CStateManager::SetVertexShaderConstant: registers %u+%u out of range",
                   static_cast<unsigned>(firstRegister), static_cast<unsigned>(registerCount));
        return;
    }
    // Constants have no repeat check: each call reaches the device.
    if (m_device) m_device->SetVertexShaderConstant(firstRegister, data, registerCount);
    // Each register holds four floats, which is 16 bytes. So count times 16 bytes are copied
    // starting at the first register.
    std::memcpy(m_current.vertexShaderConstants[firstRegister], data, static_cast<size_t>(registerCount) * 16);
}

void CStateManager::SetPixelShaderConstant(DWORD firstRegister, const void* data, DWORD registerCount) {
    // Same bounds rule as the vertex constants, but over 8 registers. For example, first 6 with
    // count 3 is refused.
    if (!data || firstRegister > kPixelShaderConstantCount ||
        registerCount > kPixelShaderConstantCount - firstRegister) {
        TraceError("CStateManager::SetPixelShaderConstant: registers %u+%u out of range",
                   static_cast<unsigned>(firstRegister), static_cast<unsigned>(registerCount));
        return;
    }
    if (m_device) m_device->SetPixelShaderConstant(firstRegister, data, registerCount);
    std::memcpy(m_current.pixelShaderConstants[firstRegister], data, static_cast<size_t>(registerCount) * 16);
}

// ---------------------------------------------------------------------------------------------
// Material and lights

void CStateManager::SetMaterial(const D3DMATERIAL8* material) {
    // A null material is ignored without a log line.
    if (!material) return;
    if (m_device) m_device->SetMaterial(material);
    m_current.material = *material;
}

void CStateManager::GetMaterial(D3DMATERIAL8* material) const {
    if (material) *material = m_current.material;
}

void CStateManager::SetLight(DWORD index, const D3DLIGHT8* light) {
    if (index >= kLightCount || !light) {
        TraceError("CStateManager::SetLight: light %u out of range", static_cast<unsigned>(index));
        return;
    }
    if (m_device) m_device->SetLight(index, light);
    // ms_lights is static, so every instance shares one table of eight lights.
    ms_lights[index] = *light;
}

void CStateManager::GetLight(DWORD index, D3DLIGHT8* light) const {
    if (index >= kLightCount || !light) {
        TraceError("CStateManager::GetLight: light %u out of range", static_cast<unsigned>(index));
        return;
    }
    *light = ms_lights[index];
}

// ---------------------------------------------------------------------------------------------
// Streams and drawing

void CStateManager::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    if (stream >= kStreamCount) {
        TraceError("CStateManager::SetStreamSource: stream %u out of range", static_cast<unsigned>(stream));
        return;
    }
    SStream& cached = m_current.streams[stream];
    // The device is called only when either the buffer or the stride differs.
    if (cached.buffer == buffer && cached.stride == stride) return;
    if (m_device) m_device->SetStreamSource(stream, buffer, stride);
    cached = {buffer, stride};
}

void CStateManager::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    // The buffer and the base vertex index are cached as a pair, so changing either one re-sends
    // both.
    if (m_current.indexBuffer == buffer && m_current.baseVertexIndex == baseVertexIndex) return;
    if (m_device) m_device->SetIndices(buffer, baseVertexIndex);
    m_current.indexBuffer = buffer;
    m_current.baseVertexIndex = baseVertexIndex;
}

HRESULT CStateManager::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    // The count grows before the device is checked. It therefore includes draws that fail or that
    // run with no device.
    m_primitiveCount += primitiveCount;
    // The observer runs before the device draws, and gets the type, count and start vertex.
    if (m_drawObserver) m_drawObserver({.type = type, .primitiveCount = primitiveCount, .startVertex = startVertex});
    return m_device ? m_device->DrawPrimitive(type, startVertex, primitiveCount) : D3DERR_INVALIDCALL;
}

HRESULT CStateManager::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                            UINT primitiveCount) {
    m_primitiveCount += primitiveCount;
    if (m_drawObserver)
        m_drawObserver({.type = type, .primitiveCount = primitiveCount, .indexed = true, .startIndex = startIndex});
    return m_device ? m_device->DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount)
                    : D3DERR_INVALIDCALL;
}

HRESULT CStateManager::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    // Clearing the cached stream 0 makes the next SetStreamSource for stream 0 reach the device,
    // even with the buffer it had before this draw.
    m_current.streams[0] = {nullptr, 0};
    m_primitiveCount += primitiveCount;
    if (m_drawObserver)
        m_drawObserver({.type = type, .primitiveCount = primitiveCount, .vertices = vertices, .stride = stride});
    return m_device ? m_device->DrawPrimitiveUP(type, primitiveCount, vertices, stride) : D3DERR_INVALIDCALL;
}

HRESULT CStateManager::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                              UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                              const void* vertices, UINT stride) {
    // Clears the cached index binding and stream 0, so the next SetIndices and SetStreamSource for
    // stream 0 are forwarded rather than skipped.
    m_current.indexBuffer = nullptr;
    m_current.baseVertexIndex = 0;
    m_current.streams[0] = {nullptr, 0};
    m_primitiveCount += primitiveCount;
    // For this form, the observer receives both the vertex and index pointers, with their stride
    // and format.
    if (m_drawObserver)
        m_drawObserver({.type = type,
                        .primitiveCount = primitiveCount,
                        .indexed = true,
                        .vertices = vertices,
                        .stride = stride,
                        .indices = indices,
                        .indexFormat = indexFormat});
    return m_device ? m_device->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices,
                                                       indexFormat, vertices, stride)
                    : D3DERR_INVALIDCALL;
}
