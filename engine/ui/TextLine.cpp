/*
 * Keeps one text instance and passes the window's events to it. The constructor gives it a light
 * grey colour with left and top alignment. Position changes put it at the rectangle's top-left
 * corner, or at the top-right in the Arabic code page. Update and render reach the instance only
 * while the window is shown.
 */
#include "engine/ui/TextLine.h"

#include "engine/base/Locale.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicText.h"
#include "engine/ui/WindowManager.h"

namespace UI {

CTextLine::CTextLine(ScriptHandler handler) : CWindow(handler) {
    m_instance.SetColorRGBA(0.78f, 0.78f, 0.78f, 1.0f);
    m_instance.SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT);
    m_instance.SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_TOP);
}

void CTextLine::SetText(const char* text) {
    m_instance.SetValue(text);
    m_instance.Update();
}

void CTextLine::SetFontName(const char* fontName) {
    CResourceManager* manager = CResourceManager::InstancePtr();
    if (!manager || !fontName) return;
    // The name comes without an extension: a name "x" is looked up as "x.fnt".
    const std::string name = std::string(fontName) + ".fnt";
    CResource* resource = manager->GetTypeResourcePointer(name.c_str());
    // Only a font can be drawn with; anything else under that name changes nothing.
    if (resource && resource->IsType(CGraphicText::Type()))
        m_instance.SetTextPointer(static_cast<CGraphicText*>(resource));
}

int CTextLine::GetCursorPosition() const {
    const CWindowManager* manager = CWindowManager::InstancePtr();
    if (!manager) return -1;
    int x = 0;
    int y = 0;
    manager->GetMousePosition(x, y);
    // The manager's pointer position is global, so the rectangle's left is subtracted to get a
    // pixel offset inside the line; a pointer at x 150 over a line whose left is 100 asks for the
    // character at pixel 50.
    return m_instance.PixelPositionToCharacterPosition(x - GetRect().left);
}

void CTextLine::OnUpdate() {
    if (IsShow()) m_instance.Update();
}

void CTextLine::OnRender() {
    if (IsShow()) m_instance.Render();
}

void CTextLine::OnChangePosition() {
    const RECT& rect = GetRect();
    const LONG x = GetDefaultCodePage() == CGraphicTextInstance::ARABIC_CODE_PAGE ? rect.right : rect.left;
    m_instance.SetPosition(static_cast<float>(x), static_cast<float>(rect.top), 0.0f);
}

}  // namespace UI
