#pragma once
// A window that shows one guild-mark cell of a mark sheet.
#include "engine/ui/Window.h"

class CGraphicMarkInstance;

namespace UI {

class CMarkBox : public CWindow {
public:
    explicit CMarkBox(ScriptHandler handler) : CWindow(handler) {}
    ~CMarkBox() override;

    // A new mark instance loads the sheet; the window takes the mark's size.
    void SetImageFileName(const char* fileName);
    void SetIndex(unsigned index);
    void SetScale(float scale);
    void SetDiffuseColor(float r, float g, float b, float a);

    CGraphicMarkInstance* GetMarkInstance() const { return m_markInstance; }

    void OnRender() override;
    void OnUpdate() override {}
    void OnChangePosition() override;

protected:
    virtual void OnCreateInstance();
    virtual void OnDestroyInstance();

private:
    CGraphicMarkInstance* m_markInstance = nullptr;
};

}  // namespace UI
