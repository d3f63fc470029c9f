#pragma once
// The client's one text editor for typed input: a single line of wide text (the text of the
// focused edit line, which the scripts copy in and out), a cursor, the input method's
// composition, its candidate page and reading string. It turns the window's character and IME
// messages into edits and reports every change to one event sink. Editing state is
// class-wide: every object works on the same line. The input method itself is a window::Ime
// (the desktop's unless a test installs another). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/WinTypes.h"

class ITextCaretSource;
namespace window {
class Ime;
}

// The editor's events, in this order.
class IIMEEventSink {
public:
    // A typed character before it is inserted; true means it was consumed.
    virtual bool OnKeyChar(WPARAM character, LPARAM lParam) = 0;
    // Text, cursor or composition changed.
    virtual void OnUpdate() = 0;
    virtual void OnChangeCodePage() = 0;
    virtual void OnOpenCandidateList() = 0;
    virtual void OnCloseCandidateList() = 0;
    virtual void OnOpenReadingWnd() = 0;
    virtual void OnCloseReadingWnd() = 0;

protected:
    ~IIMEEventSink() = default;
};

class CIME {
public:
    static constexpr int32_t TEXT_CAPACITY = 1024;  // wide characters of the line
    static constexpr int32_t CANDIDATE_SLOTS = 10;
    static constexpr int32_t CANDIDATE_LENGTH = 255;  // characters kept of a candidate
    static constexpr size_t READING_BYTES = 128;

    CIME();
    virtual ~CIME();
    CIME(const CIME&) = delete;
    CIME& operator=(const CIME&) = delete;

    // The input method every editor uses from now on (the desktop's is made on first use);
    // the line, the candidates and the binding to a window start afresh.
    static void SetBackend(std::unique_ptr<window::Ime> backend);

    // Set-up
    bool Initialize(HWND window);
    void Uninitialize();
    void EnableIME();
    void DisableIME();
    void EnableCaptureInput();
    void DisableCaptureInput();
    bool IsCaptureInput() const;
    void SetUseDefaultIME() { m_useDefaultIME = true; }

    // Limits and modes (bytes in the editor's code page)
    void SetMax(int32_t bytes) { m_maxLength = bytes; }
    void SetUserMax(int32_t bytes) { m_userMaxLength = bytes; }
    void SetNumberMode() { m_numberMode = true; }
    void SetStringMode() { m_numberMode = false; }
    void EnablePaste(bool enable) { m_pasteEnabled = enable; }
    // Kept for the scripts; no input path reads it.
    void AddExceptKey(uint16_t key) { m_exceptKeys.push_back(key); }
    void ClearExceptKey() { m_exceptKeys.clear(); }

    // Text
    void SetText(std::string_view text);
    void GetText(std::string& out) const;
    void PasteString(std::string_view text);
    void PasteTextFromClipBoard();
    void MoveLeft();
    void MoveRight();
    void MoveHome();
    void MoveEnd();
    void SetCursorPosition(int32_t visibleIndex);
    void Delete();

    // Queries
    static uint32_t GetCodePage();
    static int32_t GetCandidateCount();
    // "@9999" and the slot in UTF-8, and its length in characters; empty and 0 for an empty
    // slot or an index of 10 or more.
    static int32_t GetCandidate(int32_t slot, std::string& out);
    static int32_t GetCandidateSelection();
    static void GetReading(std::string& out);
    static int32_t GetReadingError();
    static uint32_t GetInputMode();
    static void SetInputMode(uint32_t mode);
    // For the edit line's caret: visible characters before the cursor, the composition's
    // length and its target clause.
    static int32_t GetCursorPosition();
    static int32_t GetCompLen();
    static int32_t GetCompAttrStart();
    static int32_t GetCompAttrEnd();

    // Window message handlers: each answers the message's result.
    LRESULT WMChar(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WMStartComposition(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WMComposition(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WMEndComposition(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WMNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WMInputLanguage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // What the focused edit line's caret is drawn from (bound while an editor exists).
    static const ITextCaretSource& GetCaretSource();

    // The input method's id for a layout (see the .cpp); 0 when it is none of the known ones.
    static uint32_t GetImeId(uint32_t index = 0);

protected:
    // The one sink (null: no reports).
    static void SetEventSink(IIMEEventSink* sink);

private:
    bool InsertChar(wchar_t character, int32_t count = 1);
    bool InsertString(const wchar_t* units, int32_t count);
    bool IsMax(const wchar_t* units, int32_t count) const;
    void ResultProcess(HWND window);
    void AttributeProcess(HWND window);
    void CompositionProcess(HWND window);
    void CandidateProcess(HWND window);
    void ReadingProcess(HWND window);
    static void CheckInputLocale();
    static void CheckToggleState();
    static void SetupImeApi();
    static void ChangeInputLanguage();
    static void FinalizeString();
    static void CloseCandidateList();
    static void CloseReadingWnd();

    int32_t m_maxLength = 0;
    int32_t m_userMaxLength = 0;
    bool m_numberMode = false;
    std::vector<uint16_t> m_exceptKeys;
    bool m_pasteEnabled = true;
    bool m_useDefaultIME = false;
};
