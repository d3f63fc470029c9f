#pragma once
// The sun's glare: a main flare image at the sun's place on the screen, a full-screen
// brightening in the environment's colour, and eight flare images along the line from the sun
// through the middle of the screen, all fading as the sun leaves the middle. The map sets it
// up when an environment is applied; each frame it draws the main flare, computes the sun's
// place (used by the next frame's main flare), and after the scene draws the flares.
#include <string>
#include <vector>

#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"

// The flare images along the sun's line.
class CFlare {
public:
    struct SElement {
        CGraphicImageInstance* image = nullptr;
        float position = 0.0f;  // -1 at the sun, 0 at the middle of the screen, 1 mirrored
        float halfSize = 0.0f;  // pixels
        D3DXCOLOR color{1.0f, 1.0f, 1.0f, 1.0f};
    };
    static constexpr uint32_t kElementCount = 8;

    CFlare() = default;
    virtual ~CFlare();
    CFlare(const CFlare&) = delete;
    CFlare& operator=(const CFlare&) = delete;

    // Builds the eight elements from the images of the folder, replacing those built before.
    void Init(const std::string& folder);
    // Gives every element's image back to its pool.
    void Clear();
    // Adds the elements over the screen (additive) at the given brightness.
    void Render(float brightness, int32_t screenWidth, int32_t screenHeight, float sunX, float sunY) const;

    const std::vector<SElement>& GetElements() const { return m_elements; }

private:
    std::vector<SElement> m_elements;
};

class CLensFlare : public CScreen {
public:
    static constexpr uint32_t kOcclusionSampleCount = 45;
    static constexpr uint32_t kOcclusionSampleSize = 5;

    CLensFlare();
    ~CLensFlare() override;

    void SetMainFlare(bool lensFlareEnabled, bool mainFlareEnabled, float maxBrightness,
                      const D3DXCOLOR& brightnessColor);
    // Builds the flare elements from the images in the folder (only with the lens flare on).
    void Initialize(const std::string& folder);
    // `size` is half the main flare's width as a fraction of the screen width.
    void SetMainFlareTexture(const char* fileName, float size);

    // Places the sun from the light direction and the current camera and sets the brightness.
    void Compute(const D3DXVECTOR3& lightDirection);
    void SetPosition(float x, float y);
    void SetBrightness(float mainBrightness, float flareBrightness);
    void ClampBrightness();
    // Dims the flares by how much the two occlusion samplings differ.
    void ApplyOcclusion();

    void DrawMainFlare();
    void RenderFlares();
    void DrawBeforeFlare();

    bool IsVisible() const { return m_visible; }
    float GetMainBrightness() const { return m_mainBrightness; }
    float GetFlareBrightness() const { return m_flareBrightness; }
    // The sun in pixels and as a fraction of the screen.
    const D3DXVECTOR2& GetSunPixels() const { return m_sunPixels; }
    const D3DXVECTOR2& GetSunFraction() const { return m_sunFraction; }
    const CFlare& GetFlare() const { return m_flare; }
    void EnableFlareElements(bool enable) { m_flareElements = enable; }
    void EnableBrightening(bool enable) { m_brightening = enable; }
    // The two occlusion samplings; nothing fills them yet, so they start alike (no dimming).
    float (&GetOcclusionSamples(uint32_t which))[kOcclusionSampleCount][kOcclusionSampleSize] {
        return m_occlusionSamples[which & 1];
    }

private:
    D3DXVECTOR2 m_sunFraction{0.0f, 0.0f};
    D3DXVECTOR2 m_sunPixels{0.0f, 0.0f};
    float m_mainBrightness = 0.0f;
    float m_flareBrightness = 0.0f;
    bool m_visible = false;
    bool m_flareElements = true;
    bool m_brightening = true;
    float m_mainFlareSize = 0.0f;
    CFlare m_flare;
    float m_occlusionSamples[2][kOcclusionSampleCount][kOcclusionSampleSize] = {};
    bool m_lensFlareEnabled = true;
    bool m_mainFlareEnabled = true;
    float m_maxBrightness = 1.0f;
    D3DXCOLOR m_brightnessColor{1.0f, 1.0f, 1.0f, 1.0f};
    CGraphicImageInstance m_mainFlareImage;
};
