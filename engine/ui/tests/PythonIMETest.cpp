// The script-bound editor and the ime module, run from Python 2.7.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/script/AbstractApplication.h"
#include "engine/ui/PythonIME.h"
#include "platform/window/FakeIme.h"
#include "platform/window/Messages.h"
#include "tests/support/ScriptHost.h"

namespace {

// Every message in these tests names this handle, the same one the editor is created with in
// SetUp.
const HWND kWindow = reinterpret_cast<HWND>(0x2000);

// Records the editor events the application would hand to the focused window.
class RecordingApplication final : public IAbstractApplication {
public:
    void GetMousePosition(POINT* point) override { *point = POINT{0, 0}; }
    float GetGlobalTime() override { return 0.0f; }
    float GetGlobalElapsedTime() override { return 0.0f; }
    void SkipRenderBuffering(uint32_t) override {}
    void SetServerTime(uint32_t) override {}
    int64_t GetServerTimeStamp() const override { return 0; }
    void SetCenterPosition(float, float, float) override {}
    D3DXVECTOR3 GetCenterPosition() const override { return D3DXVECTOR3(0.0f, 0.0f, 0.0f); }
    void SetEventCamera(const SCameraSetting&) override {}
    void BlendEventCamera(const SCameraSetting&, float) override {}
    void SetDefaultCamera() override {}
    bool SetCursorNum(int) override { return true; }
    int GetCursorMode() const override { return 0; }
    void SetCursorVisible(bool, bool) override {}

    void RunIMEUpdate() override { calls.push_back("Update"); }
    void RunIMETabEvent() override { calls.push_back("Tab"); }
    void RunIMEReturnEvent() override { calls.push_back("Return"); }
    void RunIMEChangeCodePage() override { calls.push_back("ChangeCodePage"); }
    void RunIMEOpenCandidateList() override { calls.push_back("OpenCandidateList"); }
    void RunIMECloseCandidateList() override { calls.push_back("CloseCandidateList"); }
    void RunIMEOpenReadingWnd() override { calls.push_back("OpenReadingWnd"); }
    void RunIMECloseReadingWnd() override { calls.push_back("CloseReadingWnd"); }

    std::vector<std::string> calls;
};

class PythonIMETest : public ::testing::Test {
protected:
    // The backend is handed over before the editor is created, and the raw pointer is taken before
    // the move so the tests can still drive the layout, clipboard and candidates.
    void SetUp() override {
        auto ime = std::make_unique<window::FakeIme>();
        m_ime = ime.get();
        m_ime->SetLayout(0x04090409, 1252);
        m_ime->SetClipboard("clip");
        CIME::SetBackend(std::move(ime));
        m_editor = std::make_unique<CPythonIME>();
        m_editor->Create(kWindow);
        // The host must be ready and import ime before any test runs script; SetMax(100) gives
        // every test room for its text.
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run("import ime\nime.SetMax(100)\n"));
        // Setup itself may report events, so the record starts empty for each test.
        m_application.calls.clear();
    }
    // The editor goes before the backend it was created over is removed.
    void TearDown() override {
        m_editor.reset();
        CIME::SetBackend(nullptr);
    }

    // When the host gives no value, the result is "<raised>", which matches no expected text, so a
    // failing expression shows up as a mismatch.
    std::string Eval(const std::string& expression) { return m_host.Eval(expression).value_or("<raised>"); }

    // The host is built with initime so that "import ime" resolves.
    testsupport::ScriptHost m_host{{initime}};
    RecordingApplication m_application;
    window::FakeIme* m_ime = nullptr;
    std::unique_ptr<CPythonIME> m_editor;
};

// One scripted case: capture picks EnableCaptureInput or DisableCaptureInput, and calls lists the
// expected reports in order.
struct CallbackCase {
    const char* name;
    bool capture;
    const char* script;  // run after the line was set to "ab", cursor at the end
    std::vector<std::string> calls;
    const char* text;  // the line afterwards
};

// Each case starts from "ab" with the cursor at the end, so cases do not depend on each other; for
// example, backspace while capturing leaves "a" and reports Update, while without capture it
// leaves "ab" and reports nothing.
TEST_F(PythonIMETest, EditorEventsReachTheApplication) {
    const CallbackCase cases[] = {
        {"Return is always taken", false, "ime.PasteReturn()", {"Return"}, "ab"},
        {"Return while capturing", true, "ime.PasteReturn()", {"Return"}, "ab"},
        {"backspace while capturing", true, "ime.PasteBackspace()", {"Update"}, "a"},
        {"backspace without capture", false, "ime.PasteBackspace()", {}, "ab"},
        {"pasted text", true, "ime.PasteString('cd')", {"Update"}, "abcd"},
        {"the clipboard", true, "ime.PasteTextFromClipBoard()", {"Update"}, "abclip"},
        {"cursor moves, Delete and SetText say nothing",
         true,
         "ime.MoveLeft()\nime.MoveHome()\nime.MoveEnd()\nime.MoveRight()\nime.SetCursorPosition(0)\nime.Delete()\n"
         "ime.SetText('xb')",
         {},
         "xb"},
    };
    for (const CallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture switch runs first, then the text and cursor are reset, then the case's own
        // script.
        ASSERT_TRUE(m_host.Run(std::string(c.capture ? "ime.EnableCaptureInput()\n" : "ime.DisableCaptureInput()\n") +
                               "ime.SetText('ab')\nime.MoveEnd()\n" + c.script + "\n"));
        EXPECT_EQ(m_application.calls, c.calls);
        EXPECT_EQ(Eval("ime.GetText()"), c.text);
        // Cleared after each case so the next one compares only its own reports.
        m_application.calls.clear();
    }
}

// One keystroke case; character is the WM_CHAR value, with 9, 13 and 27 being Tab, Return and
// Escape, and text is the line afterwards, starting empty.
struct KeyCase {
    const char* name;
    bool capture;
    WPARAM character;
    std::vector<std::string> calls;
    const char* text;
};

TEST_F(PythonIMETest, TabReturnAndEscapeAreTakenByTheEditor) {
    const KeyCase cases[] = {
        {"Tab while capturing", true, 9, {"Tab"}, ""},
        {"Tab without capture is not taken and not inserted", false, 9, {}, ""},
        {"Escape while capturing is swallowed", true, 27, {}, ""},
        {"Return without capture", false, 13, {"Return"}, ""},
        {"a letter", true, 'x', {"Update"}, "x"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_host.Run(std::string(c.capture ? "ime.EnableCaptureInput()\n" : "ime.DisableCaptureInput()\n") +
                               "ime.SetText('')\n"));
        // WMChar answers 0 for every case, taken or not; the difference shows only in the reports
        // and the text.
        EXPECT_EQ(m_editor->WMChar(kWindow, WM_CHAR, c.character, 1), 0);
        EXPECT_EQ(m_application.calls, c.calls);
        EXPECT_EQ(Eval("ime.GetText()"), c.text);
        m_application.calls.clear();
    }
}

// After the first notify, two candidates are readable and the second is selected; an index past
// the list gives an empty entry and 0.
TEST_F(PythonIMETest, CandidateAndCodePageEventsReachTheApplication) {
    ASSERT_TRUE(m_host.Run("ime.EnableCaptureInput()\n"));
    window::ImeCandidateList list;
    list.candidates = {L"x", L"y"};
    list.pageSize = 10;
    list.selection = 1;
    m_ime->SetCandidates(list);
    m_editor->WMNotify(kWindow, WM_IME_NOTIFY, 5, 0);
    EXPECT_EQ(Eval("ime.GetCandidateCount()"), "2");
    EXPECT_EQ(Eval("ime.GetCandidate(1)"), "('@9999y', 1)");
    EXPECT_EQ(Eval("ime.GetCandidate(10)"), "('', 0)");
    EXPECT_EQ(Eval("ime.GetCandidateSelection()"), "1");
    m_editor->WMNotify(kWindow, WM_IME_NOTIFY, 4, 0);
    // The new layout carries code page 949, which the input-language message makes the editor
    // report and GetCodePage return.
    m_ime->SetLayout(0x04120412, 949);
    m_editor->WMInputLanguage(kWindow, WM_INPUTLANGCHANGE, 0, 0);
    EXPECT_EQ(m_application.calls, (std::vector<std::string>{"OpenCandidateList", "CloseCandidateList", "Update",
                                                             "CloseCandidateList", "ChangeCodePage"}));
    EXPECT_EQ(Eval("ime.GetCodePage()"), "949");
}

// Each call in results has a missing or wrong-typed argument and must answer None; the final text
// being two characters long shows the SetMax(2) limit was kept.
TEST_F(PythonIMETest, BadArgumentsAnswerNoneAndChangeNothing) {
    ASSERT_TRUE(
        m_host.Run("ime.EnableCaptureInput()\nime.SetMax(2)\n"
                   "results = [ime.SetMax(), ime.SetMax('x'), ime.SetText(5), ime.PasteString(None),\n"
                   "           ime.SetCursorPosition(), ime.GetCandidate(), ime.EnablePaste()]\n"
                   "ime.PasteString('abc')\nime.PasteString('ab')\n"));
    EXPECT_EQ(Eval("results"), "[None, None, None, None, None, None, None]");
    EXPECT_EQ(Eval("ime.GetText()"), "ab");  // the limit of 2 stayed
    EXPECT_EQ(Eval("ime.GetText(1)"), "ab");
}

// Number mode drops the letters of "a1b2", leaving "12"; with the limit at 3 only the "a" of "ab"
// fits, giving "12a".
TEST_F(PythonIMETest, ModesLimitsAndTheInputMethodSwitches) {
    ASSERT_TRUE(m_host.Run("ime.EnableCaptureInput()\nime.SetNumberMode()\n"));
    // The unsigned char cast keeps any character above 127 from widening into a negative value.
    for (char c : std::string("a1b2")) m_editor->WMChar(kWindow, WM_CHAR, static_cast<unsigned char>(c), 1);
    EXPECT_EQ(Eval("ime.GetText()"), "12");
    ASSERT_TRUE(
        m_host.Run("ime.SetStringMode()\nime.SetUserMax(3)\nime.SetMax(3)\n"
                   "ime.AddExceptKey(5)\nime.ClearExceptKey()\n"));
    for (char c : std::string("ab")) m_editor->WMChar(kWindow, WM_CHAR, static_cast<unsigned char>(c), 1);
    EXPECT_EQ(Eval("ime.GetText()"), "12a");

    ASSERT_TRUE(m_host.Run("ime.DisableIME()\n"));
    EXPECT_FALSE(m_ime->associated);
    ASSERT_TRUE(m_host.Run("ime.EnableIME()\nime.SetInputMode(9)\n"));
    EXPECT_TRUE(m_ime->associated);
    EXPECT_EQ(Eval("ime.GetInputMode()"), "9");
    // With paste turned off, pasting the clipboard leaves "12a" unchanged.
    ASSERT_TRUE(m_host.Run("ime.EnablePaste(0)\nime.PasteTextFromClipBoard()\n"));
    EXPECT_EQ(Eval("ime.GetText()"), "12a");

    // Disable unbinds the window and gives it its context back; Enable binds it again.
    ASSERT_TRUE(m_host.Run("ime.DisableIME()\nime.Disable()\n"));
    EXPECT_TRUE(m_ime->associated);
    // While disabled the input mode reads 0; Enable brings back the 9 set earlier.
    EXPECT_EQ(Eval("ime.GetInputMode()"), "0");
    ASSERT_TRUE(m_host.Run("ime.Enable()\n"));
    EXPECT_EQ(Eval("ime.GetInputMode()"), "9");
    EXPECT_EQ(Eval("(ime.GetReading(), ime.GetReadingError())"), "('', 0)");
}

}  // namespace
