#pragma once
// The sky's common part: drawable quads whose corner colours move from one colour to another
// over a time, the cloud layer above the eye with its scrolling texture, the cache of images
// the faces and the cloud share, and the matrices that keep the sky centred on the camera.
// The sky box (SkyBox.h) adds the six faces and their geometry.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/graphics/Screen.h"

class CGraphicImageInstance;

// One corner's colour on its way from one colour to another.
struct SSkyColorTransition {
    DWORD current = 0xFFFFFFFF;
    uint32_t startTick = 0;  // os milliseconds (the tick counter)
    uint32_t duration = 0;   // milliseconds
    bool active = false;
    D3DXCOLOR from{1.0f, 1.0f, 1.0f, 1.0f};
    D3DXCOLOR to{1.0f, 1.0f, 1.0f, 1.0f};

    void Start(uint32_t now);
    // Moves the colour to `now`; true once it sits on the target (the transition then stops).
    bool Step(uint32_t now);
};

// A quad of the sky. Corners 0 and 1 are the first edge (bottom and top), 2 and 3 the second;
// they are kept as vertices 0, 2, 1, 3 so the vertices draw as a strip of two triangles.
class CSkyObjectQuad {
public:
    static constexpr uint32_t kCornerCount = 4;

    virtual ~CSkyObjectQuad() = default;

    void SetCorner(uint32_t corner, const D3DXVECTOR3& position, float u, float v);
    void SetTransition(uint32_t corner, const D3DXCOLOR& from, const D3DXCOLOR& to, uint32_t duration);
    void StartTransition(uint32_t now);
    // Steps every corner and copies its colour into its vertex; true when all have arrived.
    bool StepTransition(uint32_t now);

    const SPDTVertex* GetVertices() const { return m_vertices; }
    const SPDTVertex& GetCornerVertex(uint32_t corner) const { return m_vertices[VertexOf(corner)]; }
    const SSkyColorTransition& GetTransition(uint32_t corner) const { return m_transitions[corner]; }

private:
    static uint32_t VertexOf(uint32_t corner) { return (corner == 1 || corner == 2) ? 3 - corner : corner; }

    SPDTVertex m_vertices[kCornerCount]{};
    SSkyColorTransition m_transitions[kCornerCount];
};

struct SSkyObjectFace {
    std::string name;
    std::string textureName;
    std::vector<CSkyObjectQuad> quads;
};

class CSkyObject : public CScreen {
public:
    enum : uint8_t { RENDER_MODE_GRADIENT = 1, RENDER_MODE_TEXTURE = 2 };

    CSkyObject();
    ~CSkyObject() override;

    // Gives every cached image back to its pool; the faces keep their texture names.
    virtual void Destroy();
    virtual void Render() {}
    virtual void Update() {}
    virtual void StartTransition() {}

    // 2 draws the textured faces, any other value the gradient.
    void SetRenderMode(uint8_t mode) { m_renderMode = mode; }
    uint8_t GetRenderMode() const { return m_renderMode; }
    bool IsTransitionRunning() const { return m_transitionRunning; }

    const D3DXMATRIX& GetSkyWorldMatrix() const { return m_skyWorldMatrix; }
    const D3DXMATRIX& GetCloudWorldMatrix() const { return m_cloudWorldMatrix; }
    const D3DXMATRIX& GetCloudTextureMatrix() const { return m_cloudTextureMatrix; }
    const SSkyObjectFace& GetCloudFace() const { return m_cloudFace; }
    // The cached image of a texture name; null when none was made (or it is not an image).
    CGraphicImageInstance* GetTexture(const std::string& name) const;

protected:
    // Caches an image instance for the name unless one is cached (a null one when the
    // resource is not an image).
    void GenerateTexture(const std::string& name);
    // Draws the quads of a face as strips from the shared dynamic vertex buffers.
    static void RenderQuads(const SSkyObjectFace& face);
    // Keeps the world matrices centred on the camera's eye.
    void FollowCamera();

    SSkyObjectFace m_cloudFace;
    std::map<std::string, CGraphicImageInstance*> m_textures;

    D3DXMATRIX m_cloudWorldMatrix;
    D3DXMATRIX m_cloudTextureMatrix;
    D3DXMATRIX m_skyWorldMatrix;

    D3DXVECTOR2 m_cloudScale{1.0f, 1.0f};
    float m_cloudHeight = 0.0f;
    D3DXVECTOR2 m_cloudTextureScale{1.0f, 1.0f};
    D3DXVECTOR2 m_cloudScrollSpeed{0.0f, 0.0f};
    D3DXVECTOR2 m_cloudScrollOffset{0.0f, 0.0f};
    uint32_t m_lastUpdateTime = 0;  // application clock

    D3DXVECTOR3 m_lastEye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_skyBoxScale{1.0f, 1.0f, 1.0f};
    bool m_scaleChanged = false;
    uint8_t m_renderMode = RENDER_MODE_GRADIENT;
    bool m_transitionRunning = false;
};
