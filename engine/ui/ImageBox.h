#pragma once
// Windows that show one image from the packs: the image box (optionally drawn as a cool-time
// image, the part still cooling shaded away) and the expanded image box, whose image also
// scales, rotates about an origin, reaches beyond its rectangle and blends in a mode.
// The window owns its image instance and gives it back to the pool it came from.
#include "engine/ui/Window.h"

class CGraphicImageInstance;
class CGraphicExpandedImageInstance;

namespace UI {

class CImageBox : public CWindow {
public:
    explicit CImageBox(ScriptHandler handler) : CWindow(handler) {}
    ~CImageBox() override;

    // False for an empty name, a resource that is not an image or an image without data;
    // otherwise the window takes the image's size.
    bool LoadImage(const char* fileName);
    // The image's size; 0 without one.
    int GetImageWidth() const;
    int GetImageHeight() const;
    void SetDiffuseColor(float r, float g, float b, float a);
    // Seconds of the cool time (0: drawn normally) and its start on the application clock.
    void SetCoolTimeDuration(float seconds) { m_coolTimeDuration = seconds; }
    void SetCoolTimeStart(float seconds) { m_coolTimeStart = seconds; }
    float GetCoolTimeDuration() const { return m_coolTimeDuration; }
    float GetCoolTimeStart() const { return m_coolTimeStart; }

    CGraphicImageInstance* GetImageInstance() const { return m_imageInstance; }

    void OnRender() override;
    void OnUpdate() override {}
    void OnChangePosition() override;

protected:
    // Replaces the instance by a new one from the pool.
    virtual void OnCreateInstance();
    // Gives the instance back to its pool.
    virtual void OnDestroyInstance();

    CGraphicImageInstance* m_imageInstance = nullptr;

private:
    float m_coolTimeDuration = 0.0f;
    float m_coolTimeStart = 0.0f;
};

class CExpandedImageBox : public CImageBox {
public:
    static DWORD Type();

    explicit CExpandedImageBox(ScriptHandler handler) : CImageBox(handler) {}
    ~CExpandedImageBox() override;

    // The window becomes the image's size times the scale (truncated); no rectangle update.
    void SetScale(float x, float y);
    void SetOrigin(float x, float y);
    void SetRotation(float degrees);
    void SetRenderingRect(float left, float top, float right, float bottom);
    void SetRenderingMode(int mode);

    CGraphicExpandedImageInstance* GetExpandedInstance() const;

    bool IsType(DWORD type) const override;

protected:
    void OnCreateInstance() override;
    void OnDestroyInstance() override;
};

}  // namespace UI
