// The editor over the desktop's input method: SDL text events on SDL's offscreen driver,
// through the window layer's messages, into the line.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/ui/PythonIME.h"
#include "platform/window/Ime.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/Window.h"
#include "tests/support/LoadedLibraries.h"

namespace {

// The editor Procedure forwards to; it is set only between SetUp and TearDown, so any message
// dispatched outside a test goes to the default procedure.
CPythonIME* g_editor = nullptr;

// Routes character and composition messages to the editor and everything else, or everything when
// there is no editor, to DefWindowProc.
LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_editor) {
        switch (message) {
            case WM_CHAR:
                return g_editor->WMChar(window, message, wParam, lParam);
            case WM_IME_STARTCOMPOSITION:
                return g_editor->WMStartComposition(window, message, wParam, lParam);
            case WM_IME_COMPOSITION:
                return g_editor->WMComposition(window, message, wParam, lParam);
            case WM_IME_ENDCOMPOSITION:
                return g_editor->WMEndComposition(window, message, wParam, lParam);
            default:
                break;
        }
    }
    return window::DefWindowProc(window, message, wParam, lParam);
}

class SystemImeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window::Initialize()) << window::GetLastError();
        // Static, so the window class is registered once for the whole test program, on the first
        // SetUp.
        static const bool registered = window::RegisterClass("system-ime-test", &Procedure);
        ASSERT_TRUE(registered);
        m_window = window::CreateWindow("system-ime-test", "ime", WS_CAPTION);
        ASSERT_NE(m_window, nullptr) << window::GetLastError();
        m_sdl = window::GetSdlWindow(m_window);
        ASSERT_NE(m_sdl, nullptr);
        testsupport::KeepLoadedLibraries();
        // The code page is set before the input backend and the editor are made, and the first
        // test checks CIME reports it.
        window::SetInputCodePage(949);  // the locale's

        // TearDown undoes these in reverse: the global pointer first so no message reaches a
        // deleted editor, then the editor, then the backend.
        CIME::SetBackend(window::CreateSystemIme());
        m_editor = std::make_unique<CPythonIME>();
        g_editor = m_editor.get();
        m_editor->Create(m_window);
        m_editor->EnableCaptureInput();
        m_editor->SetMax(100);
    }
    void TearDown() override {
        g_editor = nullptr;
        m_editor.reset();
        CIME::SetBackend(nullptr);
        window::SetInputCodePage(1252);
        window::Shutdown();
    }

    // The event is zeroed and the copy stops one byte short, so the text stays NUL-terminated even
    // when cut; Pump runs at once so the line is updated before this returns.
    void Text(const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(m_sdl);
        std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        Pump();
    }
    void Editing(const char* utf8, int start, int length) {
        SDL_Event event{};
        event.type = SDL_TEXTEDITING;
        event.edit.windowID = SDL_GetWindowID(m_sdl);
        std::strncpy(event.edit.text, utf8, sizeof(event.edit.text) - 1);
        event.edit.start = start;
        event.edit.length = length;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        Pump();
    }
    void Pump() {
        window::MSG message;
        // Drains every pending message, translating each before dispatching it to Procedure.
        while (window::PeekMessage(&message, true)) {
            window::TranslateMessage(message);
            window::DispatchMessage(message);
        }
    }
    std::string Line() {
        std::string text;
        m_editor->GetText(text);
        return text;
    }

    HWND m_window = nullptr;
    SDL_Window* m_sdl = nullptr;
    std::unique_ptr<CPythonIME> m_editor;
};

TEST_F(SystemImeTest, TextAndCompositionsFromSdlReachTheLineInTheLocalesCodePage) {
    EXPECT_EQ(CIME::GetCodePage(), 949u);
    Text("a\xEA\xB0\x80");  // "a가": a character, then a double-byte one as a result
    EXPECT_EQ(Line(), "a\xB0\xA1");

    Editing("\xEB\x82\x98", 0, 1);  // composing "나", all of it the target
    EXPECT_EQ(CIME::GetCompLen(), 1);
    EXPECT_EQ(CIME::GetCompAttrStart(), 0);
    EXPECT_EQ(CIME::GetCompAttrEnd(), 1);
    EXPECT_EQ(Line(), "a\xB0\xA1\xB3\xAA");

    Text("\xEB\x82\x98");  // committed
    EXPECT_EQ(CIME::GetCompLen(), 0);
    // The cursor is 3 while the line holds five bytes, so it counts characters.
    EXPECT_EQ(CIME::GetCursorPosition(), 3);
    EXPECT_EQ(Line(), "a\xB0\xA1\xB3\xAA");
}

TEST_F(SystemImeTest, WithTheInputMethodOffOnlySingleByteCharactersGoIn) {
    Editing("\xEB\x82\x98", 0, 1);
    m_editor->DisableIME();  // drops the composition
    Pump();
    EXPECT_EQ(CIME::GetCompLen(), 0);
    // With the input method off the single-byte "z" is kept and the following multi-byte character
    // is dropped.
    Text("z\xEB\x8B\xA4");
    EXPECT_EQ(Line(), "z");
    m_editor->EnableIME();
    Text("\xEB\x8B\xA4");
    EXPECT_EQ(Line(), "z\xB4\xD9");
}

TEST_F(SystemImeTest, TheClipboardIsPastedInTheLocalesCodePage) {
    // SDL_SetClipboardText answers 0 on success.
    ASSERT_EQ(SDL_SetClipboardText("x\xEA\xB0\x80"), 0) << SDL_GetError();
    m_editor->PasteTextFromClipBoard();
    EXPECT_EQ(Line(), "x\xB0\xA1");
}

}  // namespace
