#pragma once
// A number drawn from one image per character ("0.sub" to "9.sub", "percent.sub", "plus.sub",
// ...) taken from a folder of character images, aligned left, centred or right of its position.
#include <string>
#include <vector>

#include "engine/ui/Window.h"

class CGraphicImageInstance;

namespace UI {

class CNumberLine : public CWindow {
public:
    static constexpr const char* kDefaultPath = "d:/dorn work/ui/game/taskbar/";

    explicit CNumberLine(ScriptHandler handler);
    // A number line of a slot window: no handler, placed relative to the owner but not one of
    // its children.
    explicit CNumberLine(CWindow* owner);
    ~CNumberLine() override;

    // The folder of the character images; images already made stay.
    void SetPath(const char* path);
    void SetNumber(const char* number);
    void SetHorizontalAlign(int align);

    const std::string& GetPath() const { return m_path; }
    const std::string& GetNumber() const { return m_number; }
    int GetTotalWidth() const { return m_totalWidth; }
    const std::vector<CGraphicImageInstance*>& GetDigitImages() const { return m_digitImages; }

    void OnRender() override;
    void OnChangePosition() override;

private:
    void ClearDigitImages();

    std::string m_path = kDefaultPath;
    std::string m_number;
    std::vector<CGraphicImageInstance*> m_digitImages;
    int m_horizontalAlign = HORIZONTAL_ALIGN_LEFT;
    int m_totalWidth = 0;
};

}  // namespace UI
