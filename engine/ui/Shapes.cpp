/*
 * Each shape window draws itself on every OnRender: it turns its window rectangle into float
 * screen edges, sets the screen's drawing colour and calls one 2D primitive at depth 0. CBar3D
 * combines a filled bar with four edge lines in two further colours, and it has its own type
 * identifier so that IsType can pick it out of the window tree.
 */
#include "engine/ui/Shapes.h"

#include "engine/base/Hash.h"
#include "engine/graphics/Screen.h"

namespace UI {

namespace {

struct SEdges {
    float left, top, right, bottom;
};

// The long fields are converted one by one, so a rect of 10, 20, 110, 40 gives edges of 10.0,
// 20.0, 110.0 and 40.0.
SEdges EdgesOf(const RECT& rect) {
    return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
            static_cast<float>(rect.bottom)};
}

}  // namespace

void CBox::OnRender() {
    const SEdges e = EdgesOf(GetRect());
    CScreen::SetColor(m_color);
    CScreen::RenderBox2d(e.left, e.top, e.right, e.bottom, 0.0f);
}

void CBar::OnRender() {
    const SEdges e = EdgesOf(GetRect());
    CScreen::SetColor(m_color);
    CScreen::RenderBar2d(e.left, e.top, e.right, e.bottom, 0.0f);
}

void CLine::OnRender() {
    const SEdges e = EdgesOf(GetRect());
    CScreen::SetColor(m_color);
    CScreen::RenderLine2d(e.left, e.top, e.right, e.bottom, 0.0f);
}

DWORD CBar3D::Type() {
    // The CRC of the class name is worked out on the first call only and then reused.
    static const DWORD type = GetStringCRC32("CBar3D");
    return type;
}

bool CBar3D::IsType(DWORD type) const { return type == Type() || CWindow::IsType(type); }

void CBar3D::SetColor(DWORD leftTop, DWORD rightBottom, DWORD fill) {
    m_leftTopColor = leftTop;
    m_rightBottomColor = rightBottom;
    m_fillColor = fill;
}

// The fill goes first so that the four edge lines lie over it; each SetColor applies to the lines
// drawn after it.
void CBar3D::OnRender() {
    const SEdges e = EdgesOf(GetRect());
    CScreen::SetColor(m_fillColor);
    CScreen::RenderBar2d(e.left, e.top, e.right, e.bottom, 0.0f);
    CScreen::SetColor(m_leftTopColor);
    CScreen::RenderLine2d(e.left, e.top, e.right, e.top, 0.0f);
    CScreen::RenderLine2d(e.left, e.top, e.left, e.bottom, 0.0f);
    CScreen::SetColor(m_rightBottomColor);
    CScreen::RenderLine2d(e.left, e.bottom, e.right, e.bottom, 0.0f);
    CScreen::RenderLine2d(e.right, e.top, e.right, e.bottom, 0.0f);
}

}  // namespace UI
