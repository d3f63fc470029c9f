#pragma once
// Windows that draw a shape over their own rectangle in a colour of their own: an outlined
// box, a filled bar, a line from the top-left to the bottom-right corner, and a bar with
// bevelled edges. They replace the script's "OnRender" with that drawing.
#include "engine/ui/Window.h"

namespace UI {

// The colour every shape starts with: opaque black.
constexpr DWORD kShapeDefaultColor = 0xFF000000;

// The one colour of the plain shapes.
class CColoredShape : public CWindow {
public:
    explicit CColoredShape(ScriptHandler handler) : CWindow(handler) {}
    void SetColor(DWORD color) override { m_color = color; }
    DWORD GetColor() const { return m_color; }

protected:
    DWORD m_color = kShapeDefaultColor;
};

class CBox : public CColoredShape {
public:
    explicit CBox(ScriptHandler handler) : CColoredShape(handler) {}
    void OnRender() override;
};

class CBar : public CColoredShape {
public:
    explicit CBar(ScriptHandler handler) : CColoredShape(handler) {}
    void OnRender() override;
};

class CLine : public CColoredShape {
public:
    explicit CLine(ScriptHandler handler) : CColoredShape(handler) {}
    void OnRender() override;
};

// A filled bar lit from the top left: top and left edges in one colour, bottom and right in
// another.
class CBar3D : public CWindow {
public:
    static DWORD Type();

    explicit CBar3D(ScriptHandler handler) : CWindow(handler) {}
    using CWindow::SetColor;  // the one-colour form does nothing here
    void SetColor(DWORD leftTop, DWORD rightBottom, DWORD fill);
    DWORD GetLeftTopColor() const { return m_leftTopColor; }
    DWORD GetRightBottomColor() const { return m_rightBottomColor; }
    DWORD GetFillColor() const { return m_fillColor; }

    void OnRender() override;
    bool IsType(DWORD type) const override;

private:
    DWORD m_leftTopColor = 0xFF333333;
    DWORD m_rightBottomColor = 0xFFB3B3B3;
    DWORD m_fillColor = kShapeDefaultColor;
};

}  // namespace UI
