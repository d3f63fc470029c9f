/*
 * Each getter returns whatever the matching Set* control or public field last stored, and each
 * state-changing override writes into those same members, so a test can read them back after the
 * code under test has run. All state lives in the object, with one copy shared by every window
 * handle. The calls need no order. The only derived answer is HasContext, which needs both a
 * non-null window and the associated flag.
 */
#pragma once
// An input method for tests: the layout, the composition, candidates, reading string,
// conversion mode and clipboard are what the test sets; cancels and caret places are counted.
#include <optional>
#include <string>
#include <vector>

#include "platform/window/Ime.h"

namespace window {

class FakeIme final : public Ime {
public:
    // Test controls
    void SetLayout(uint32_t layout, uint32_t codePage) {
        m_layout = layout;
        m_codePage = codePage;
    }
    void SetFileInfo(ImeFileInfo info) { m_file = std::move(info); }
    // Pass one attribute per character of text to match what GetCompositionAttributes promises;
    // the default leaves the attributes empty.
    void SetComposition(std::wstring text, std::vector<uint8_t> attributes = {}) {
        m_composition = std::move(text);
        m_attributes = std::move(attributes);
    }
    void SetResult(std::wstring text) { m_result = std::move(text); }
    void SetCandidates(std::optional<ImeCandidateList> list) { m_candidates = std::move(list); }
    void SetReading(std::wstring text) { m_reading = std::move(text); }
    void SetClipboard(std::optional<std::string> text) { m_clipboard = std::move(text); }

    // AssociateContext writes this and HasContext reads it for any window, so dissociating one
    // window dissociates them all.
    bool associated = true;  // the window has its context
    int cancels = 0;
    int candidateCloses = 0;
    uint32_t conversionMode = 0;
    RECT caret{0, 0, 0, 0};

    // Ime
    uint32_t GetKeyboardLayout() override { return m_layout; }
    uint32_t GetLayoutCodePage() override { return m_codePage; }
    ImeFileInfo GetFileInfo() override { return m_file; }
    void AssociateContext(HWND, bool associate) override { associated = associate; }
    // A null window never has a context, even while associated is true.
    bool HasContext(HWND window) override { return window && associated; }
    std::wstring GetCompositionString(HWND) override { return m_composition; }
    std::vector<uint8_t> GetCompositionAttributes(HWND) override { return m_attributes; }
    std::wstring GetResultString(HWND) override { return m_result; }
    // Empties the composition and its attributes, so the next GetCompositionString returns ""; the
    // result string and candidates stay as the test set them.
    void CancelComposition(HWND) override {
        ++cancels;
        m_composition.clear();
        m_attributes.clear();
    }
    void CloseCandidateList(HWND) override { ++candidateCloses; }
    // With no list set, returns false and leaves *list as it was; otherwise hands back a copy of
    // the set list on every call.
    bool GetCandidateList(HWND, ImeCandidateList* list) override {
        if (!m_candidates) return false;
        *list = *m_candidates;
        return true;
    }
    std::wstring GetReadingString(HWND) override { return m_reading; }
    uint32_t GetConversionMode(HWND) override { return conversionMode; }
    void SetConversionMode(HWND, uint32_t mode) override { conversionMode = mode; }
    bool GetClipboardText(std::string* text) override {
        if (!m_clipboard) return false;
        *text = *m_clipboard;
        return true;
    }
    void SetCaretRect(HWND, const RECT& rect) override { caret = rect; }

private:
    // The low word 0x0409 is the language id, the one LanguageOfCodePage gives for 1252, so the
    // default layout and code page agree.
    uint32_t m_layout = 0x04090409;
    uint32_t m_codePage = 1252;
    ImeFileInfo m_file;
    std::wstring m_composition;
    std::vector<uint8_t> m_attributes;
    std::wstring m_result;
    std::optional<ImeCandidateList> m_candidates;
    std::wstring m_reading;
    std::optional<std::string> m_clipboard;
};

}  // namespace window
