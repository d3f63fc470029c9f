/*
 * Buttons draw one of four image instances (up, over, down, disable) at the window's top-left,
 * switch between them on mouse events and report to the script through named handlers. The plain
 * button fires CallEvent on a release that follows its own press, the radio button fires on press
 * and keeps its down look, and the toggle button flips state on each press. The drag button clamps
 * each move into a restricted area, the screen by default, and rebuilds its own and its children's
 * rectangles.
 */
#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/base/ResourceManager.h"
#include "engine/base/Utils.h"
#include "engine/ui/WindowManager.h"
#include "platform/os/Clock.h"

namespace UI {

// Plain buttons carry FLAG_NOT_CAPTURE; CDragButton removes it again in its own constructor.
CButton::CButton(ScriptHandler handler) : CWindow(handler) { AddFlag(FLAG_NOT_CAPTURE); }

CButton::~CButton() = default;

// Fails when there is no resource manager, no name, no image resource or an empty image; on
// success the window takes the image's size, so the last visual set decides the button's size.
bool CButton::SetVisual(CGraphicImageInstance& visual, const char* fileName) {
    CResourceManager* manager = CResourceManager::InstancePtr();
    CResource* resource = manager && fileName ? manager->GetResourcePointer(fileName) : nullptr;
    if (!resource || !resource->IsType(CGraphicImage::Type())) return false;
    visual.SetImagePointer(static_cast<CGraphicImage*>(resource));
    if (visual.IsEmpty()) return false;
    SetSize(visual.GetWidth(), visual.GetHeight());
    return true;
}

bool CButton::SetUpVisual(const char* fileName) {
    if (!SetVisual(m_upVisual, fileName)) return false;
    // Only the up image becomes current at once; the other three wait for mouse events or state
    // changes.
    SetCurrentVisual(&m_upVisual);
    return true;
}

bool CButton::SetOverVisual(const char* fileName) { return SetVisual(m_overVisual, fileName); }
bool CButton::SetDownVisual(const char* fileName) { return SetVisual(m_downVisual, fileName); }
bool CButton::SetDisableVisual(const char* fileName) { return SetVisual(m_disableVisual, fileName); }

std::string CButton::FileNameOf(const CGraphicImageInstance& visual) {
    const CGraphicImage* image = visual.GetGraphicImagePointer();
    return image ? image->GetFileNameString() : std::string();
}

void CButton::PlaceCurrentVisual() {
    if (m_currentVisual)
        m_currentVisual->SetPosition(static_cast<float>(GetRect().left), static_cast<float>(GetRect().top));
}

void CButton::SetCurrentVisual(CGraphicImageInstance* visual) {
    m_currentVisual = visual;
    PlaceCurrentVisual();
}

void CButton::SetUp() {
    SetCurrentVisual(&m_upVisual);
    m_isPressed = false;
}

void CButton::Down() {
    m_isPressed = true;
    SetCurrentVisual(&m_downVisual);
    CallHandler("DownEvent");
}

void CButton::Enable() {
    // SetUp first shows the up image and clears the pressed state, so a button enabled mid-press
    // does not fire on release.
    SetUp();
    m_isEnabled = true;
}

void CButton::Disable() {
    m_isEnabled = false;
    // Without a disable image, the current look stays as it was.
    if (!m_disableVisual.IsEmpty()) SetCurrentVisual(&m_disableVisual);
}

void CButton::OnChangePosition() { PlaceCurrentVisual(); }

void CButton::OnRender() {
    if (!IsShow()) return;
    if (m_currentVisual) {
        // A flashing button away from the pointer blinks with a 500 ms half period.
        if (m_isFlash && !IsIn() && (os::GetMilliseconds() / 500) % 2 == 1) return;
        m_currentVisual->Render();
    }
    CallHandler("OnRender");
}

void CButton::OnMouseOverIn() {
    if (!m_isEnabled) return;
    SetCurrentVisual(&m_overVisual);
    CallHandler("ShowToolTip");
}

void CButton::OnMouseOverOut() {
    if (!m_isEnabled) return;
    SetUp();
    CallHandler("HideToolTip");
}

bool CButton::OnMouseLeftButtonDown() {
    // A disabled button still reports the click as handled.
    if (!m_isEnabled) return true;
    m_isPressed = true;
    Down();
    return true;
}

bool CButton::OnMouseLeftButtonUp() {
    if (!m_isEnabled || !m_isPressed) return true;
    m_isPressed = false;
    // CallEvent fires whether or not the pointer is still inside; only the image differs.
    SetCurrentVisual(IsIn() ? &m_overVisual : &m_upVisual);
    CallHandler("CallEvent");
    return true;
}

bool CButton::OnMouseLeftButtonDoubleClick() {
    if (m_isEnabled) OnMouseLeftButtonDown();
    return true;
}

void CRadioButton::OnMouseOverIn() {
    if (!m_isEnabled) return;
    // A pressed radio button keeps its down image while the pointer crosses it.
    if (!m_isPressed) SetCurrentVisual(&m_overVisual);
    CallHandler("ShowToolTip");
}

void CRadioButton::OnMouseOverOut() {
    if (!m_isEnabled) return;
    if (!m_isPressed) SetCurrentVisual(&m_upVisual);
    CallHandler("HideToolTip");
}

bool CRadioButton::OnMouseLeftButtonDown() {
    // Pressing an already pressed radio button does nothing; otherwise Down fires DownEvent before
    // CallEvent.
    if (!m_isEnabled || m_isPressed) return true;
    Down();
    CallHandler("CallEvent");
    return true;
}

void CToggleButton::OnMouseOverIn() {
    if (!m_isEnabled) return;
    if (!m_isPressed) SetCurrentVisual(&m_overVisual);
    CallHandler("ShowToolTip");
}

void CToggleButton::OnMouseOverOut() {
    if (!m_isEnabled) return;
    if (!m_isPressed) SetCurrentVisual(&m_upVisual);
    CallHandler("HideToolTip");
}

bool CToggleButton::OnMouseLeftButtonDown() {
    if (!m_isEnabled) return true;
    if (m_isPressed) {
        // SetUp shows the up image and clears the pressed state, then the next line swaps in the
        // over image while the pointer is inside.
        SetUp();
        SetCurrentVisual(IsIn() ? &m_overVisual : &m_upVisual);
        CallHandler("OnToggleUp");
    } else {
        Down();
        CallHandler("OnToggleDown");
    }
    return true;
}

CDragButton::CDragButton(ScriptHandler handler) : CButton(handler) {
    if (const CWindowManager* manager = CWindowManager::InstancePtr())
        m_restrictArea = RECT{0, 0, manager->GetScreenWidth(), manager->GetScreenHeight()};
    RemoveFlag(FLAG_NOT_CAPTURE);
}

void CDragButton::SetRestrictMovementArea(int x, int y, int width, int height) {
    // Width and height become the right and bottom edges: x 10 with width 100 gives right 110.
    m_restrictArea = RECT{x, y, WrapAdd32(x, width), WrapAdd32(y, height)};
}

void CDragButton::OnChangePosition() {
    int x = std::max(GetPositionX(), static_cast<int>(m_restrictArea.left));
    int y = std::max(GetPositionY(), static_cast<int>(m_restrictArea.top));
    // The highest x is the area's right edge less the width, never below 0, and it is applied
    // after the lower bound: with an area from 0 to 800 and width 100, x 750 moves to 700.
    x = std::min(x, std::max(WrapSub32(m_restrictArea.right, GetWidth()), 0));
    y = std::min(y, std::max(WrapSub32(m_restrictArea.bottom, GetHeight()), 0));
    StoreLocalPosition(x, y);

    RECT rect{x, y, 0, 0};
    if (const CWindow* parent = GetParent()) {
        rect.left = WrapAdd32(rect.left, parent->GetRect().left);
        rect.top = WrapAdd32(rect.top, parent->GetRect().top);
    }
    rect.right = WrapAdd32(rect.left, GetWidth());
    rect.bottom = WrapAdd32(rect.top, GetHeight());
    StoreRect(rect);

    const std::vector<CWindow*> children = GetChildren();
    for (CWindow* child : children) child->UpdateRect();
    PlaceCurrentVisual();
    // OnMove reaches the script only while the button is held; moves while it is not pressed stay
    // silent.
    if (m_isPressed) CallHandler("OnMove");
}

void CDragButton::OnMouseOverIn() {
    if (!m_isEnabled) return;
    CButton::OnMouseOverIn();
    CallHandler("OnMouseOverIn");
}

void CDragButton::OnMouseOverOut() {
    if (!m_isEnabled) return;
    CButton::OnMouseOverOut();
    CallHandler("OnMouseOverOut");
}

}  // namespace UI
