#pragma once
// Buttons: a window drawn with one of four images (up, over, down, disable) that follows the
// pointer and calls the script's "CallEvent" when clicked. Radio buttons fire on the press and
// stay down until a script raises them; toggle buttons flip on each press; drag buttons are
// moved by the user inside a restricted area.
#include <string>

#include "engine/graphics/GraphicImageInstance.h"
#include "engine/ui/Window.h"

namespace UI {

class CButton : public CWindow {
public:
    // Presses do not capture a button (a release off it goes to the window under the pointer).
    explicit CButton(ScriptHandler handler);
    ~CButton() override;

    // False when the name is not an image resource or the image holds nothing; otherwise the
    // button takes the image's size (no rectangle update). The up visual also becomes current.
    bool SetUpVisual(const char* fileName);
    bool SetOverVisual(const char* fileName);
    bool SetDownVisual(const char* fileName);
    bool SetDisableVisual(const char* fileName);
    // The file name of the visual's image; empty without one.
    std::string GetUpVisualFileName() const { return FileNameOf(m_upVisual); }
    std::string GetOverVisualFileName() const { return FileNameOf(m_overVisual); }
    std::string GetDownVisualFileName() const { return FileNameOf(m_downVisual); }

    void SetCurrentVisual(CGraphicImageInstance* visual);
    void SetUp();
    void Down();
    void Enable();
    void Disable();
    void Flash() { m_isFlash = true; }
    bool IsEnabled() const { return m_isEnabled; }
    bool IsPressed() const { return m_isPressed; }
    bool IsFlash() const { return m_isFlash; }

    CGraphicImageInstance* GetCurrentVisual() const { return m_currentVisual; }
    CGraphicImageInstance* GetUpVisual() { return &m_upVisual; }
    CGraphicImageInstance* GetOverVisual() { return &m_overVisual; }
    CGraphicImageInstance* GetDownVisual() { return &m_downVisual; }
    CGraphicImageInstance* GetDisableVisual() { return &m_disableVisual; }

    void OnRender() override;
    void OnUpdate() override {}
    void OnChangePosition() override;
    void OnMouseOverIn() override;
    void OnMouseOverOut() override;
    bool OnMouseLeftButtonDown() override;
    bool OnMouseLeftButtonUp() override;
    bool OnMouseLeftButtonDoubleClick() override;

protected:
    bool SetVisual(CGraphicImageInstance& visual, const char* fileName);
    static std::string FileNameOf(const CGraphicImageInstance& visual);
    void PlaceCurrentVisual();

    bool m_isEnabled = true;
    bool m_isPressed = false;
    bool m_isFlash = false;
    CGraphicImageInstance* m_currentVisual = nullptr;
    CGraphicImageInstance m_upVisual;
    CGraphicImageInstance m_overVisual;
    CGraphicImageInstance m_downVisual;
    CGraphicImageInstance m_disableVisual;
};

// Fires on the press and stays down until a script calls SetUp.
class CRadioButton : public CButton {
public:
    explicit CRadioButton(ScriptHandler handler) : CButton(handler) {}
    void OnMouseOverIn() override;
    void OnMouseOverOut() override;
    bool OnMouseLeftButtonDown() override;
    bool OnMouseLeftButtonUp() override { return true; }
};

// Each press flips it: "OnToggleDown" going down, "OnToggleUp" coming up.
class CToggleButton : public CButton {
public:
    explicit CToggleButton(ScriptHandler handler) : CButton(handler) {}
    void OnMouseOverIn() override;
    void OnMouseOverOut() override;
    bool OnMouseLeftButtonDown() override;
    bool OnMouseLeftButtonUp() override { return true; }
};

// A button the user drags; every position it takes is clamped into its restrict area.
class CDragButton : public CButton {
public:
    // The area starts as the window manager's screen; drag buttons capture presses.
    explicit CDragButton(ScriptHandler handler);

    void SetRestrictMovementArea(int x, int y, int width, int height);
    const RECT& GetRestrictMovementArea() const { return m_restrictArea; }

    void OnChangePosition() override;
    void OnMouseOverIn() override;
    void OnMouseOverOut() override;

private:
    RECT m_restrictArea{0, 0, 0, 0};
};

}  // namespace UI
