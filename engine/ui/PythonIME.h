#pragma once
// The text editor bound to the scripts: it is the editor's event sink, consumes Tab, Return and
// Escape, and passes every editor event on to the application object, which hands it to the
// focused window's IME handlers. The script module `ime` works on the one instance.
#include "engine/base/Singleton.h"
#include "engine/ui/IME.h"

class CPythonIME : public IIMEEventSink, public CIME, public CSingleton<CPythonIME> {
public:
    CPythonIME();
    ~CPythonIME() override;

    // The application makes the editor for its window and empties the line; ime.Enable binds
    // that window again after ime.Disable.
    void Create(HWND window);
    HWND GetApplicationWindow() const { return m_applicationWindow; }

    // IIMEEventSink
    bool OnKeyChar(WPARAM character, LPARAM lParam) override;
    void OnUpdate() override;
    void OnChangeCodePage() override;
    void OnOpenCandidateList() override;
    void OnCloseCandidateList() override;
    void OnOpenReadingWnd() override;
    void OnCloseReadingWnd() override;

    virtual void OnTab();
    virtual void OnReturn();
    virtual void OnEscape();

private:
    HWND m_applicationWindow = nullptr;
};

// Registers the script module "ime".
void initime();
