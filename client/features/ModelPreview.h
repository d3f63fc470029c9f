#pragma once
// A model preview: one character model, slowly turning, drawn every frame into its own texture,
// optionally over a background picture; a render-target window of the interface shows the
// texture. The scripts choose the model and its armour, weapon, hair and sash through the
// "renderTarget" module. The model and the picture belong to the preview, never to a pool, so
// they outlive the character manager's teardown when the game phase is left. Main thread only.
#include <cstdint>
#include <memory>

#include "engine/graphics/GraphicRenderTargetTexture.h"
#include "engine/ui/RenderTargetManager.h"

class CInstanceBase;
class CGraphicImageInstance;

class CModelPreview final : public CRenderTarget {
public:
    // The preview camera and the motion its models loop.
    static constexpr uint8_t kPreviewCamera = 3;
    static constexpr uint32_t kPreviewMotion = 1;

    // Null (one log line) when the texture cannot be made.
    static std::shared_ptr<CModelPreview> Create(int32_t width, int32_t height);
    ~CModelPreview() override;
    CModelPreview(const CModelPreview&) = delete;
    CModelPreview& operator=(const CModelPreview&) = delete;

    // An NPC-type model of the race; race 0 removes the model. A race that cannot be made
    // leaves no model.
    void SelectModel(uint32_t race);
    // A player model for races 0 to 8, an NPC-type one above.
    void SelectModelActor(uint32_t race);

    // Armour, weapon and hair change only while shown; the sash changes shown or not.
    void ChangeArmor(uint32_t vnum);
    void ChangeWeapon(uint32_t vnum);
    void ChangeHair(uint32_t value);
    void ChangeEstola(uint32_t value);

    void SetVisibility(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }
    // The picture scaled so that, drawn over a window of that size, it fills the preview.
    // False when there is a picture already, or the file is missing or no image.
    bool SetBackground(const char* fileName, int32_t windowWidth, int32_t windowHeight);

    void SetRenderingRect(const RECT& rect) override;
    void RenderTexture() override;

    // The frame's steps; each does nothing while hidden or without a model (or picture).
    void UpdateModel();
    void DeformModel();
    void RenderBackground();
    void RenderModel();

    // Around a device reset.
    void ReleaseTextures();
    void CreateTextures();

    CInstanceBase* GetModel() const { return m_model.get(); }
    CGraphicImageInstance* GetBackground() const { return m_background.get(); }
    const CGraphicRenderTargetTexture& GetTexture() const { return m_texture; }
    float GetAngle() const { return m_angle; }

private:
    struct SModelDeleter {
        void operator()(CInstanceBase* model) const;
    };

    CModelPreview() = default;
    void ChangeModel(uint32_t race, uint8_t instanceType);
    bool CanDrawIntoTexture() const;
    void RefreshMotion();

    // Destroyed from the bottom: the texture, the picture, the model.
    std::unique_ptr<CInstanceBase, SModelDeleter> m_model;
    std::unique_ptr<CGraphicImageInstance> m_background;
    CGraphicRenderTargetTexture m_texture;
    RECT m_renderingRect{0, 0, 0, 0};  // kept over a device reset
    float m_angle = 0.0f;
    bool m_shown = false;
};
