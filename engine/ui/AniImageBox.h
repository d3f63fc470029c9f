#pragma once
// A frame animation: images shown one after another, each for `delay` updates, reporting the
// end of every loop to the script's "OnEndFrame". The window owns its frames.
#include <cstdint>
#include <vector>

#include "engine/ui/Window.h"

class CGraphicExpandedImageInstance;

namespace UI {

class CAniImageBox : public CWindow {
public:
    static DWORD Type();

    explicit CAniImageBox(ScriptHandler handler) : CWindow(handler) {}
    ~CAniImageBox() override;

    // Adds a frame of the image (nothing for a name that is not a loadable image); the current
    // frame becomes a random one.
    void AppendImage(const char* fileName, float r = 1.0f, float g = 1.0f, float b = 1.0f, float a = 1.0f);
    void AppendImageScale(const char* fileName, float scaleX, float scaleY);
    void SetDelay(uint8_t delay) { m_delay = delay; }
    void ResetFrame() { m_currentFrame = 0; }
    void SetRenderingRect(float left, float top, float right, float bottom);
    void SetRenderingMode(int mode);

    uint8_t GetDelay() const { return m_delay; }
    uint8_t GetCurrentFrame() const { return m_currentFrame; }
    const std::vector<CGraphicExpandedImageInstance*>& GetFrames() const { return m_frames; }

    void OnUpdate() override;
    void OnRender() override;
    void OnChangePosition() override;
    bool IsType(DWORD type) const override;

protected:
    // The end of one loop: the script's "OnEndFrame".
    virtual void OnEndFrame();

private:
    // Appends a frame of the image with its settings; nothing for a name without image data.
    template <class Setup>
    void AppendFrame(const char* fileName, Setup setup);

    uint8_t m_frameCounter = 0;
    uint8_t m_delay = 4;
    uint8_t m_currentFrame = 0;
    std::vector<CGraphicExpandedImageInstance*> m_frames;
};

}  // namespace UI
