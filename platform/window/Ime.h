#pragma once
// The input method as the text editor sees it, in place of the system's input-context calls.
// Keeps: a keyboard layout with its language and ANSI code page, an input context per window
//   that can be associated or not, composition and result strings with per-character clause
//   attributes, cancelling a composition, candidate lists and reading strings where the input
//   method hands them out, the conversion mode, the clipboard's text, the composition window's
//   place. Does not keep: the contexts' private memory, Text Services, layout switching.
// The desktop backend (CreateSystemIme) works through the window layer; FakeIme is driven by
// tests. Wide text holds one character per element. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/WinTypes.h"

namespace window {

// Attribute of a composed character (the input method's own values).
constexpr uint8_t ATTR_INPUT = 0;
constexpr uint8_t ATTR_TARGET_CONVERTED = 1;
constexpr uint8_t ATTR_CONVERTED = 2;
constexpr uint8_t ATTR_TARGET_NOTCONVERTED = 3;

struct ImeCandidateList {
    std::vector<std::wstring> candidates;
    uint32_t selection = 0;
    uint32_t pageStart = 0;
    uint32_t pageSize = 0;
};

// The input method's program file and version, where the desktop names one.
struct ImeFileInfo {
    std::string name;         // "" when the layout has no input method file
    uint32_t majorMinor = 0;  // major << 24 | minor << 16, 0 when unknown
    uint32_t versionLow = 0;  // the low half of the file version
    bool hasReadingFunction = false;
};

class Ime {
public:
    virtual ~Ime() = default;

    // The current keyboard layout (language id in its low word) and the ANSI code page of
    // that language.
    virtual uint32_t GetKeyboardLayout() = 0;
    virtual uint32_t GetLayoutCodePage() = 0;
    virtual ImeFileInfo GetFileInfo() = 0;

    // The window's input context: associated (the input method composes for the window) or not.
    virtual void AssociateContext(HWND window, bool associate) = 0;
    virtual bool HasContext(HWND window) = 0;

    virtual std::wstring GetCompositionString(HWND window) = 0;
    // One ATTR_* value per character of the composition.
    virtual std::vector<uint8_t> GetCompositionAttributes(HWND window) = 0;
    virtual std::wstring GetResultString(HWND window) = 0;
    virtual void CancelComposition(HWND window) = 0;
    virtual void CloseCandidateList(HWND window) = 0;
    // False when the input method offers no list.
    virtual bool GetCandidateList(HWND window, ImeCandidateList* list) = 0;
    // Empty when there is none.
    virtual std::wstring GetReadingString(HWND window) = 0;

    virtual uint32_t GetConversionMode(HWND window) = 0;
    virtual void SetConversionMode(HWND window, uint32_t mode) = 0;

    // The clipboard's text as 8-bit text in the layout's code page; false when it holds none.
    virtual bool GetClipboardText(std::string* text) = 0;
    // Where the caret is, so the input method's own windows open beside it (client pixels).
    virtual void SetCaretRect(HWND window, const RECT& rect) = 0;
};

// The desktop's input method through the window layer (SDL): the layout is the one of the
// window layer's input code page; no candidate lists, reading strings or conversion modes.
std::unique_ptr<Ime> CreateSystemIme();

// The language a layout of this ANSI code page stands for (1252: 0x0409 English).
uint16_t LanguageOfCodePage(uint32_t codePage);

}  // namespace window
