/*
 * Relays the text editor's events to the script application. The object registers itself as the
 * editor's event sink when constructed and unregisters when destroyed. Create binds the editor to
 * a window and remembers that window for later rebinding. Tab, Return and Escape characters are
 * handled here, and the other editor events, along with Tab and Return, are forwarded as the
 * application's RunIME calls.
 */
#include "engine/ui/PythonIME.h"

#include "engine/base/Log.h"
#include "engine/script/AbstractApplication.h"

namespace {

template <typename Call>
void ToApplication(Call call) {
    // Events that arrive while no application object exists are dropped silently.
    if (IAbstractApplication* application = IAbstractApplication::InstancePtr()) call(*application);
}

}  // namespace

CPythonIME::CPythonIME() { SetEventSink(this); }

CPythonIME::~CPythonIME() {
    Tracen("PythonIME Clear");
    SetEventSink(nullptr);
}

void CPythonIME::Create(HWND window) {
    m_applicationWindow = window;
    Initialize(window);
    SetText("");
}

bool CPythonIME::OnKeyChar(WPARAM character, LPARAM) {
    // Only the low byte is compared: 9 is Tab, 13 is Return and 27 is Escape. Tab and Escape are
    // consumed only while input is captured, and Return is always consumed.
    switch (character & 0xFF) {
        case 9:
            if (!IsCaptureInput()) return false;
            OnTab();
            return true;
        case 13:
            OnReturn();
            return true;
        case 27:
            if (!IsCaptureInput()) return false;
            OnEscape();
            return true;
        default:
            return false;
    }
}

void CPythonIME::OnUpdate() {
    ToApplication([](IAbstractApplication& application) { application.RunIMEUpdate(); });
}
void CPythonIME::OnChangeCodePage() {
    ToApplication([](IAbstractApplication& application) { application.RunIMEChangeCodePage(); });
}
void CPythonIME::OnOpenCandidateList() {
    ToApplication([](IAbstractApplication& application) { application.RunIMEOpenCandidateList(); });
}
void CPythonIME::OnCloseCandidateList() {
    ToApplication([](IAbstractApplication& application) { application.RunIMECloseCandidateList(); });
}
void CPythonIME::OnOpenReadingWnd() {
    ToApplication([](IAbstractApplication& application) { application.RunIMEOpenReadingWnd(); });
}
void CPythonIME::OnCloseReadingWnd() {
    ToApplication([](IAbstractApplication& application) { application.RunIMECloseReadingWnd(); });
}
void CPythonIME::OnTab() {
    ToApplication([](IAbstractApplication& application) { application.RunIMETabEvent(); });
}
void CPythonIME::OnReturn() {
    ToApplication([](IAbstractApplication& application) { application.RunIMEReturnEvent(); });
}
void CPythonIME::OnEscape() {}
