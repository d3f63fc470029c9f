#pragma once
// A window that shows one text instance at its top-left corner (its top-right corner in the
// right-to-left code page). The scripts reach the text instance directly for its settings.
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/ui/Window.h"

namespace UI {

class CTextLine : public CWindow {
public:
    explicit CTextLine(ScriptHandler handler);

    // The whole string as the new text, laid out at once.
    void SetText(const char* text);
    CGraphicTextInstance& GetTextInstance() { return m_instance; }
    const CGraphicTextInstance& GetTextInstance() const { return m_instance; }
    // Looks the font "<name>.fnt" up in the resource manager; nothing changes when there is no
    // such font.
    void SetFontName(const char* fontName);
    // The character under the pointer's x (relative to the window's left), or -1.
    int GetCursorPosition() const;

    void OnUpdate() override;
    void OnRender() override;
    void OnChangePosition() override;

private:
    CGraphicTextInstance m_instance;
};

}  // namespace UI
