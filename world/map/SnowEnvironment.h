#pragma once
// Snowfall: up to 3000 camera-facing textured quads falling and swaying around a centre that
// the background moves with the player. At most 10 flakes start a frame; disabling stops new
// flakes while the falling ones go on until they die. Snow runs on the timer's clock (CTimer)
// and the program's random generator, and does nothing while no camera is current.
#include <cstdint>
#include <vector>

#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicIndexBuffer.h"
#include "engine/graphics/GraphicVertexBuffer.h"
#include "engine/graphics/Screen.h"
#include "platform/d3d8/D3DX8Math.h"

// One flake; flakes given back wait in one free list shared by every snow field.
class CSnowParticle {
public:
    static CSnowParticle* New();
    static void Delete(CSnowParticle* particle);
    // Deletes the flakes waiting in the free list.
    static void DestroyPool();

    // Starts the flake at a random place around the centre.
    void Init(const D3DXVECTOR3& center);
    // Falls and sways for `elapsed` seconds; dies below the centre or far from it.
    void Update(float elapsed, const D3DXVECTOR3& center);
    // The two half-axes of the quad facing the camera.
    void SetCameraVertices(const D3DXVECTOR3& up, const D3DXVECTOR3& cross);

    bool alive = false;
    float width = 0.0f;
    float height = 0.0f;
    D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};  // units a second
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 widthAxis{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 heightAxis{0.0f, 0.0f, 0.0f};
    float swaySpeed = 0.0f;  // radians a second
    float swayPhase = 0.0f;
};

class CSnowEnvironment : public CScreen {
public:
    static constexpr uint32_t kMaxParticleCount = 3000;
    static constexpr uint32_t kMaxSpawnPerUpdate = 10;
    static constexpr const char* kTextureFileName = "d:/dorn work/special/snow.dds";

    // Position and texture coordinates, 20 bytes.
    struct SVertex {
        D3DXVECTOR3 position;
        D3DXVECTOR2 texCoord;
    };
    static constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_TEX1;

    CSnowEnvironment();
    ~CSnowEnvironment() override;

    // Destroy, then the buffers for the maximum and the snow texture; false when a buffer
    // cannot be made.
    bool Create();
    // Releases the buffers, the flakes (live and pooled) and the texture, and disables.
    void Destroy();
    // Creates buffers and texture unless already enabled, then enables.
    void Enable();
    // Stops new flakes only.
    void Disable();
    bool IsEnabled() const { return m_enabled; }

    // Taken only while snow is active.
    void SetCenterPosition(const D3DXVECTOR3& center);
    const D3DXVECTOR3& GetCenterPosition() const { return m_center; }

    void Update();
    void Render();

    uint32_t GetParticleCount() const { return static_cast<uint32_t>(m_particles.size()); }
    const std::vector<CSnowParticle*>& GetParticles() const { return m_particles; }

private:
    // Enabled, or flakes still falling.
    bool IsActive() const { return m_enabled || !m_particles.empty(); }
    bool FillIndexBuffer();
    void FillVertexBuffer(uint32_t count);

    bool m_enabled = false;
    D3DXVECTOR3 m_center{0.0f, 0.0f, 0.0f};
    std::vector<CSnowParticle*> m_particles;
    CGraphicVertexBuffer m_vertexBuffer;
    CGraphicIndexBuffer m_indexBuffer;
    CGraphicImageInstance* m_image = nullptr;
    bool m_hasLastTime = false;
    uint32_t m_lastTime = 0;
};
