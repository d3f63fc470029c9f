#pragma once
// The forest's renderer and the one forest of the program (the map manager's member). It draws
// by parts: all branches, then all fronds, leaves and billboards; within a part each tree type
// binds its textures and buffers once, then every shown instance of the type is drawn. The
// camera, light and fog also go to vertex-shader constants, which the device keeps and no
// program reads.
#include <cstdint>

#include "engine/base/Singleton.h"
#include "engine/graphics/GraphicBase.h"
#include "world/map/SpeedTreeForest.h"

class CSpeedTreeForestDirectX8 : public CSpeedTreeForest,
                                 public CGraphicBase,
                                 public CSingleton<CSpeedTreeForestDirectX8> {
public:
    // Render flags: the parts, and two bits of passes that set up the camera and stages
    // themselves. Both keep the camera and test the leaves' alpha with greater-or-equal; the
    // first also keeps stage 1, and of stage 0 sets only the alpha.
    static constexpr uint32_t kRenderBranches = 0x1;
    static constexpr uint32_t kRenderLeaves = 0x2;
    static constexpr uint32_t kRenderFronds = 0x4;
    static constexpr uint32_t kRenderBillboards = 0x8;
    static constexpr uint32_t kRenderAll = 0xF;
    static constexpr uint32_t kRenderKeepStages = 0x20;
    static constexpr uint32_t kRenderKeepCamera = 0x40;

    // Shader registers of the camera (four), the light (three) and the fog (one).
    static constexpr DWORD kCameraRegister = 0;
    static constexpr DWORD kLightRegister = 71;
    static constexpr DWORD kFogRegister = 85;

    // The sixteen light values the runtime bakes into the trees' colours (light 0).
    static constexpr float kRuntimeLight[CSpeedTreeRT::kLightAttributeCount] = {
        -0.707f, -0.3f, 0.707f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f};

    CSpeedTreeForestDirectX8() = default;
    ~CSpeedTreeForestDirectX8() override = default;

    // Keeps the device (nothing is drawn without one), sets the vertex formats of branches and
    // leaves, the runtime's four wind matrices and its light 0. Called when a map loads, before
    // its trees.
    void SetRenderingDevice(IDirect3DDevice8* device);

    void SetShaderMatrix(DWORD firstRegister, const D3DXMATRIX& matrix) override;
    void Render(uint32_t flags) override;

    DWORD GetBranchVertexFormat() const { return m_branchVertexFormat; }
    DWORD GetLeafVertexFormat() const { return m_leafVertexFormat; }

private:
    IDirect3DDevice8* m_device = nullptr;
    DWORD m_branchVertexFormat = 0;
    DWORD m_leafVertexFormat = 0;
};
