#pragma once
// The one path from the engine to the device for state changes. It keeps a copy of every state
// the engine set, skips sets that change nothing, offers one saved value per state, and applies
// the engine's default state after creation and after every device reset.
#include <functional>

#include "engine/base/Singleton.h"
#include "platform/d3d8/D3D8.h"

class CStateManager : public CSingleton<CStateManager> {
public:
    // Table sizes of the cache; an index outside them is refused with one log line.
    static constexpr DWORD kRenderStateCount = 256;
    static constexpr DWORD kStageCount = 8;
    static constexpr DWORD kStageStateCount = 128;
    static constexpr DWORD kTransformCount = 300;
    static constexpr DWORD kStreamCount = 16;
    static constexpr DWORD kLightCount = 8;
    static constexpr DWORD kVertexShaderConstantCount = 96;
    static constexpr DWORD kPixelShaderConstantCount = 8;
    // A render or stage state the cache does not know: its next set always reaches the device.
    static constexpr DWORD kUnknownState = 0x7FFFFFFF;

    explicit CStateManager(IDirect3DDevice8* device);
    ~CStateManager() override;

    // Takes a reference to the device (releasing one held before), picks the best filters the
    // device offers, sets its anisotropy limit directly and applies the default state.
    void SetDevice(IDirect3DDevice8* device);
    void SetDefaultState();

    // Sends the cached world, projection and view transforms, then begins the scene.
    bool BeginScene();
    void EndScene();

    void SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    DWORD GetRenderState(D3DRENDERSTATETYPE state) const;
    void SaveRenderState(D3DRENDERSTATETYPE state, DWORD value);
    void RestoreRenderState(D3DRENDERSTATETYPE state);

    void SetTexture(DWORD stage, IDirect3DBaseTexture8* texture);
    void SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    void SaveTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    void RestoreTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type);
    void SetBestFiltering(DWORD stage);

    // Transforms always update the cache; they reach the device only inside a scene.
    void SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix);
    void GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) const;
    void SaveTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix);
    void RestoreTransform(D3DTRANSFORMSTATETYPE type);

    void SetVertexShader(DWORD handle);
    void SaveVertexShader(DWORD handle);
    void RestoreVertexShader();
    void SetPixelShader(DWORD handle);
    void SetVertexShaderConstant(DWORD firstRegister, const void* data, DWORD registerCount);
    void SetPixelShaderConstant(DWORD firstRegister, const void* data, DWORD registerCount);

    void SetMaterial(const D3DMATERIAL8* material);
    void GetMaterial(D3DMATERIAL8* material) const;
    void SetLight(DWORD index, const D3DLIGHT8* light);
    void GetLight(DWORD index, D3DLIGHT8* light) const;

    void SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride);
    void SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex);

    // Draws forward to the device and count their primitives. The user-memory forms forget
    // stream 0 (and the index buffer), because the device unbinds them.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT primitiveCount);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride);
    DWORD GetPrimitiveCount() const { return m_primitiveCount; }
    void ResetPrimitiveCount() { m_primitiveCount = 0; }

    // A draw's arguments, for a tool that looks at what a frame draws (the sample world's frame
    // benchmark); the rest of the state is the device's. Vertices are null for the buffer forms,
    // indices null for the forms without.
    struct SDraw {
        D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
        UINT primitiveCount = 0;
        bool indexed = false;
        UINT startVertex = 0;  // DrawPrimitive
        UINT startIndex = 0;   // DrawIndexedPrimitive
        const void* vertices = nullptr;
        UINT stride = 0;
        const void* indices = nullptr;
        D3DFORMAT indexFormat = D3DFMT_INDEX16;
    };
    // Called before every draw reaches the device; none when empty.
    void SetDrawObserver(std::function<void(const SDraw&)> observer) { m_drawObserver = std::move(observer); }

    bool IsInScene() const { return m_scene; }
    IDirect3DDevice8* GetDevice() const { return m_device; }

private:
    struct SStream {
        IDirect3DVertexBuffer8* buffer;
        UINT stride;
    };
    struct SStateBlock {
        DWORD renderStates[kRenderStateCount];
        DWORD stageStates[kStageCount][kStageStateCount];
        float vertexShaderConstants[kVertexShaderConstantCount][4];
        float pixelShaderConstants[kPixelShaderConstantCount][4];
        IDirect3DBaseTexture8* textures[kStageCount];
        DWORD pixelShader;
        DWORD vertexShader;
        D3DMATRIX transforms[kTransformCount];
        D3DMATERIAL8 material;
        SStream streams[kStreamCount];
        IDirect3DIndexBuffer8* indexBuffer;
        UINT baseVertexIndex;
    };

    static void ResetBlock(SStateBlock& block);
    // Unconditional sends, for the default state that must reach the device.
    void SendTexture(DWORD stage, IDirect3DBaseTexture8* texture);
    void SendVertexShader(DWORD handle);
    void SendPixelShader(DWORD handle);

    IDirect3DDevice8* m_device = nullptr;
    bool m_scene = false;
    DWORD m_bestMinFilter = D3DTEXF_LINEAR;
    DWORD m_bestMagFilter = D3DTEXF_LINEAR;
    DWORD m_primitiveCount = 0;
    std::function<void(const SDraw&)> m_drawObserver;
    SStateBlock m_current;
    SStateBlock m_saved;

    // One table for the process, indexed by light number.
    static inline D3DLIGHT8 ms_lights[kLightCount] = {};
};
