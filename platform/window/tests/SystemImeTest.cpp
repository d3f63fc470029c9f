// The desktop's input method on SDL's offscreen driver: SDL's text events become the window
// layer's character and IME messages, and the system input method answers the editor's
// questions (composition, clause, result, context, clipboard) in the locale's code page.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/CodePage.h"
#include "platform/window/Ime.h"
#include "platform/window/Messages.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/Window.h"
#include "tests/support/LoadedLibraries.h"

namespace {

constexpr uint32_t kCodePage = 949;  // the locale's

// Procedure is a plain function with no context of its own, so the fixture publishes its IME here
// and clears it before freeing it.
window::Ime* g_ime = nullptr;
// Holds one string per message the procedure saw; Messages takes the strings and leaves it empty.
std::vector<std::string> g_messages;

// What the editor would read at each message, as text in the locale's code page.
LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing is logged while no IME is set.
    if (g_ime) {
        switch (message) {
            case WM_CHAR:
                g_messages.push_back("char " + std::to_string(wParam));
                break;
            case WM_IME_STARTCOMPOSITION:
                g_messages.push_back("start");
                break;
            case WM_IME_COMPOSITION:
                // The result is read from the IME as wide text and converted to kCodePage, so the
                // log holds the bytes the editor would get.
                if (lParam & GCS_RESULTSTR) {
                    g_messages.push_back("result " + os::WideToMultiByte(kCodePage, g_ime->GetResultString(window)));
                } else {
                    std::string entry =
                        "composition " + os::WideToMultiByte(kCodePage, g_ime->GetCompositionString(window)) + " [";
                    // Attribute values are appended as digits, one per attribute; "[1]" in the
                    // tests marks the whole composition as the target.
                    for (uint8_t attribute : g_ime->GetCompositionAttributes(window))
                        entry += std::to_string(attribute);
                    g_messages.push_back(entry + "]");
                }
                break;
            case WM_IME_ENDCOMPOSITION:
                g_messages.push_back("end");
                break;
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
        // Registration runs once per process, because a repeated name fails and classes survive
        // Shutdown.
        static const bool registered = window::RegisterClass("system-ime-test", &Procedure);
        ASSERT_TRUE(registered);
        m_window = window::CreateWindow("system-ime-test", "ime", WS_CAPTION);
        ASSERT_NE(m_window, nullptr) << window::GetLastError();
        m_sdl = window::GetSdlWindow(m_window);
        ASSERT_NE(m_sdl, nullptr);
        testsupport::KeepLoadedLibraries();
        // The code page is set before the IME is created.
        window::SetInputCodePage(kCodePage);
        m_ime = window::CreateSystemIme();
        g_ime = m_ime.get();
        // Pumping dispatches whatever setup queued, and the clear then drops anything it logged,
        // so each test's first Messages starts empty.
        Pump();
        g_messages.clear();
    }
    void TearDown() override {
        // The global is cleared before the IME is freed, so no later dispatch reaches a destroyed
        // IME.
        g_ime = nullptr;
        m_ime.reset();
        // Puts back 1252, the same code page WindowFixture uses.
        window::SetInputCodePage(1252);
        window::Shutdown();
    }

    void Text(const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(m_sdl);
        // The value-initialised event already ends in zero, and copying one byte less than the
        // buffer keeps that terminator even for long text.
        std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        Pump();
    }
    void Editing(const char* utf8, int start, int length) {
        SDL_Event event{};
        event.type = SDL_TEXTEDITING;
        event.edit.windowID = SDL_GetWindowID(m_sdl);
        std::strncpy(event.edit.text, utf8, sizeof(event.edit.text) - 1);
        // start and length become the composition's cursor and target clause.
        event.edit.start = start;
        event.edit.length = length;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        Pump();
    }
    void Pump() {
        window::MSG message;
        while (window::PeekMessage(&message, true)) {
            // Translation comes before dispatch, as in a normal message loop, and every message
            // reaches Procedure.
            window::TranslateMessage(message);
            window::DispatchMessage(message);
        }
    }
    // The messages since the last call.
    std::vector<std::string> Messages() { return std::exchange(g_messages, {}); }

    HWND m_window = nullptr;
    SDL_Window* m_sdl = nullptr;
    std::unique_ptr<window::Ime> m_ime;
};

TEST_F(SystemImeTest, TextAndCompositionsFromSdlArriveInTheLocalesCodePage) {
    EXPECT_EQ(m_ime->GetLayoutCodePage(), kCodePage);
    EXPECT_EQ(m_ime->GetKeyboardLayout(), 0x04120412u);  // Korean

    Text("a\xEA\xB0\x80");  // "a가": a character, then a double-byte one as a result
    // 'a' arrives as WM_CHAR 97; the double-byte character comes only as an IME result between a
    // start and an end.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"char 97", "start", "result \xB0\xA1", "end"}));

    Editing("\xEB\x82\x98", 0, 1);  // composing "나", all of it the target
    // An editing event opens a composition but commits nothing yet.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"start", "composition \xB3\xAA [1]"}));

    Text("\xEB\x82\x98");  // committed
    // Committing gives the result and the end with no new start, because the composition is
    // already open.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"result \xB3\xAA", "end"}));
}

TEST_F(SystemImeTest, TakingTheContextAwayEndsTheComposition) {
    EXPECT_TRUE(m_ime->HasContext(m_window));
    Editing("\xEB\x82\x98", 0, 1);
    Messages();
    // Taking the context away closes the open composition with an end alone and no result.
    m_ime->AssociateContext(m_window, false);
    Pump();
    EXPECT_FALSE(m_ime->HasContext(m_window));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"end"}));

    // Text typed meanwhile comes as before: it is the editor that ignores results without a context.
    Text("z\xEB\x8B\xA4");
    // As in the first test, the ASCII letter arrives as WM_CHAR 122 and the double-byte part as a
    // result.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"char 122", "start", "result \xB4\xD9", "end"}));
    m_ime->AssociateContext(m_window, true);
    EXPECT_TRUE(m_ime->HasContext(m_window));
}

TEST_F(SystemImeTest, TheClipboardIsReadInTheLocalesCodePage) {
    ASSERT_EQ(SDL_SetClipboardText("x\xEA\xB0\x80"), 0) << SDL_GetError();
    std::string text;
    // SDL holds the clipboard in UTF-8; the IME returns it converted, with 'x' unchanged and the
    // double-byte character as two bytes.
    ASSERT_TRUE(m_ime->GetClipboardText(&text));
    EXPECT_EQ(text, "x\xB0\xA1");
}

}  // namespace
