// The desktop's input method as SDL reports it through the window layer: compositions and
// results come with the IME messages (GetImeText), in UTF-8.
#include <set>

#include "platform/os/CodePage.h"
#include "platform/window/Ime.h"
#include "platform/window/Window.h"

namespace window {
namespace {

class SystemIme final : public Ime {
public:
    // There is no keyboard layout to ask: the layout is the language of the code page the
    // window layer delivers characters in (the locale's).
    uint32_t GetKeyboardLayout() override {
        const uint32_t language = LanguageOfCodePage(GetInputCodePage());
        return language << 16 | language;
    }
    uint32_t GetLayoutCodePage() override { return GetInputCodePage(); }
    ImeFileInfo GetFileInfo() override { return ImeFileInfo{}; }

    // Every window has its context until the editor takes it away.
    void AssociateContext(HWND window, bool associate) override {
        if (associate) {
            m_withoutContext.erase(window);
            return;
        }
        if (m_withoutContext.insert(window).second) ::window::CancelComposition(window);
    }
    bool HasContext(HWND window) override { return IsWindow(window) && !m_withoutContext.count(window); }

    std::wstring GetCompositionString(HWND) override {
        return os::MultiByteToWide(os::CP_UTF8, GetImeText().composition);
    }
    std::vector<uint8_t> GetCompositionAttributes(HWND window) override {
        const ImeText& ime = GetImeText();
        std::vector<uint8_t> attributes(GetCompositionString(window).size(), ATTR_INPUT);
        const int64_t end = static_cast<int64_t>(ime.targetStart) + ime.targetLength;
        for (int64_t i = ime.targetStart; i < end; ++i) {
            if (i >= 0 && static_cast<size_t>(i) < attributes.size()) attributes[i] = ATTR_TARGET_CONVERTED;
        }
        return attributes;
    }
    std::wstring GetResultString(HWND) override { return os::MultiByteToWide(os::CP_UTF8, GetImeText().result); }
    void CancelComposition(HWND window) override { ::window::CancelComposition(window); }

    // SDL hands out no candidate lists, reading strings or conversion modes.
    void CloseCandidateList(HWND) override {}
    bool GetCandidateList(HWND, ImeCandidateList*) override { return false; }
    std::wstring GetReadingString(HWND) override { return {}; }
    uint32_t GetConversionMode(HWND) override { return 0; }
    void SetConversionMode(HWND, uint32_t) override {}

    bool GetClipboardText(std::string* text) override { return ::window::GetClipboardText(text); }
    void SetCaretRect(HWND window, const RECT& rect) override { SetImeRect(window, rect); }

private:
    std::set<HWND> m_withoutContext;
};

}  // namespace

std::unique_ptr<Ime> CreateSystemIme() { return std::make_unique<SystemIme>(); }

uint16_t LanguageOfCodePage(uint32_t codePage) {
    switch (codePage) {
        case 874:
            return 0x041E;  // Thai
        case 932:
            return 0x0411;  // Japanese
        case 936:
            return 0x0804;  // Chinese (simplified)
        case 949:
            return 0x0412;  // Korean
        case 950:
            return 0x0404;  // Chinese (traditional)
        case 1250:
            return 0x0415;  // Polish
        case 1251:
            return 0x0419;  // Russian
        case 1253:
            return 0x0408;  // Greek
        case 1254:
            return 0x041F;  // Turkish
        case 1255:
            return 0x040D;  // Hebrew
        case 1256:
            return 0x0401;  // Arabic
        case 1257:
            return 0x0427;  // Lithuanian
        case 1258:
            return 0x042A;  // Vietnamese
        default:
            return 0x0409;  // English
    }
}

}  // namespace window
