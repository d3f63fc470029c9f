/*
 * Keeps one process-wide edit line and its input method state in a single SEditorState reached
 * through State(), so every CIME object reads and writes the same text, cursor, composition,
 * candidates and reading. Window messages enter through WMChar, WMComposition, WMNotify and
 * WMInputLanguage. They pull strings from a window::Ime backend created on first use, update that
 * state and then notify the event sink. Initialize must run first, because FinalizeString,
 * EnableIME and DisableIME do nothing until it has set the window. The text is held as wide units
 * and turned into bytes of the current code page only for length limits and output, while
 * CEditorCaret lets text rendering read the cursor and composition.
 */
#include "engine/ui/IME.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/FilePath.h"
#include "engine/base/Locale.h"
#include "engine/graphics/CodePageText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/graphics/TextTag.h"
#include "platform/os/CodePage.h"
#include "platform/window/Ime.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"

namespace {

constexpr uint32_t kArabicCodePage = 1256;
constexpr uint32_t kChineseTraditionalCodePage = 950;
constexpr uint16_t kLanguageChineseTraditional = 1028;
constexpr uint16_t kLanguageChineseSimplified = 2052;
constexpr uint16_t kPrimaryLanguageKorean = 0x12;
// A simplified Chinese candidate page holds what fits into this many characters.
constexpr int32_t kChinesePageWidth = 36;

// Notification codes compared against wParam in WMNotify.
constexpr WPARAM IMN_CLOSECANDIDATE = 4;
constexpr WPARAM IMN_CHANGECANDIDATE = 3;
constexpr WPARAM IMN_OPENCANDIDATE = 5;
constexpr WPARAM IMN_SETCONVERSIONMODE = 6;
constexpr WPARAM IMN_SETOPENSTATUS = 8;
constexpr WPARAM IMN_PRIVATE = 14;

// Packs major into bits 24 to 31 and minor into bits 16 to 23. ImeId ORs the language into the low
// half, so ImeId(1028, 4, 2) is 0x04020000 | 0x0404 = 0x04020404.
constexpr uint32_t Version(uint32_t major, uint32_t minor) { return major << 24 | minor << 16; }
constexpr uint32_t ImeId(uint32_t language, uint32_t major, uint32_t minor) { return Version(major, minor) | language; }

// Everything the editors share.
struct SEditorState {
    // Null until Backend() creates the system backend or SetBackend supplies one.
    std::unique_ptr<window::Ime> backend;
    IIMEEventSink* sink = nullptr;
    HWND window = nullptr;
    bool initialized = false;
    bool captureInput = false;
    bool specialPinyin = false;
    // Set while FinalizeString runs, so a nested call returns at once.
    bool finalizing = false;

    uint32_t layout = 0;
    bool layoutSeen = false;
    uint32_t lastCodePage = 0xFFFF;
    // inputCodePage decodes incoming bytes. imeCodePage governs byte limits and output, and once
    // it is Arabic it stops following the layout.
    uint32_t inputCodePage = 0;
    uint32_t imeCodePage = 0;
    uint16_t languageId = 0;

    // Committed text only. The composition is kept apart and spliced in at the cursor only by
    // GetText.
    std::wstring text;
    int32_t cursor = 0;
    std::wstring composition;
    // Only the first compositionLength units of composition count, so zeroing it hides the
    // composition without erasing the string.
    int32_t compositionLength = 0;
    // The target clause range, as indices into the composition, set by AttributeProcess.
    int32_t targetStart = 0;
    int32_t targetEnd = 0;

    std::wstring candidates[CIME::CANDIDATE_SLOTS];
    // candidateListCount is the size of the whole list; candidatePageCount is the number of filled
    // slots on the shown page.
    int32_t candidateListCount = 0;
    int32_t candidatePageCount = 0;
    // -1 means no candidate is highlighted.
    int32_t candidateSelection = -1;

    std::wstring reading;
    int32_t readingError = 0;

    // GetImeId's result, cached for the layout it was computed for.
    uint32_t imeIdLayout = 0;
    bool imeIdCached = false;
    uint32_t imeId[2] = {0, 0};

    // The last rect sent to the backend, so an unchanged position is not sent again.
    RECT caret{0, 0, 0, 0};
};

SEditorState& State() {
    // A function-local static, built on first use and shared by every CIME instance.
    static SEditorState state;
    return state;
}

window::Ime& Backend() {
    SEditorState& state = State();
    if (!state.backend) state.backend = window::CreateSystemIme();
    return *state.backend;
}

int32_t Length(const std::wstring& text) { return static_cast<int32_t>(text.size()); }

// Length in bytes after conversion to the code page, the unit that m_maxLength and m_userMaxLength
// are compared against.
size_t ByteLength(uint32_t codePage, std::wstring_view text) { return ConvertToNarrow(codePage, text).size(); }

// The composition string stays, but with its length zeroed GetText adds none of it.
void ClearLine(SEditorState& state) {
    state.text.clear();
    state.cursor = 0;
    state.compositionLength = 0;
    state.targetStart = state.targetEnd = 0;
}

// Compares the low ten bits, the primary language, so any Korean sublanguage matches: 1042 is
// 0x412, and 0x412 & 0x3FF is 0x12.
bool IsKorean(uint16_t languageId) { return (languageId & 0x3FF) == kPrimaryLanguageKorean; }

// Cuts 8-bit text of the code page to at most maxBytes without splitting a character.
void CutToCharacters(uint32_t codePage, std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return;
    // Walks whole characters from the start. For two two-byte characters and maxBytes 3, the first
    // step reaches 2 and the second would reach 4, so the text is cut to 2 bytes. A step of 0 also
    // ends the walk.
    size_t end = 0;
    for (;;) {
        const size_t step = os::CharLength(codePage, text, end);
        if (step == 0 || end + step > maxBytes) break;
        end += step;
    }
    text.resize(end);
}

// The edit line's caret reads the editor through this.
class CEditorCaret final : public ITextCaretSource {
public:
    // These forward to the static CIME getters, so the caret always sees the shared state.
    int32_t GetCursorPosition() const override { return CIME::GetCursorPosition(); }
    int32_t GetCompLen() const override { return CIME::GetCompLen(); }
    int32_t GetCompAttrStart() const override { return CIME::GetCompAttrStart(); }
    int32_t GetCompAttrEnd() const override { return CIME::GetCompAttrEnd(); }
    // The input method's own windows (candidates) open beside the caret.
    void OnCaretPlaced(const RECT& rect) const override {
        SEditorState& state = State();
        // Nothing is sent without a window or while input is not captured.
        if (!state.window || !state.captureInput) return;
        if (rect.left == state.caret.left && rect.top == state.caret.top && rect.right == state.caret.right &&
            rect.bottom == state.caret.bottom)
            return;
        state.caret = rect;
        Backend().SetCaretRect(state.window, rect);
    }
};

// The only caret source. CIME's constructor installs it and its destructor removes it, so
// destroying any CIME leaves text instances without a source.
CEditorCaret g_caret;

}  // namespace

const ITextCaretSource& CIME::GetCaretSource() { return g_caret; }

CIME::CIME() { CGraphicTextInstance::SetCaretSource(&g_caret); }

CIME::~CIME() { CGraphicTextInstance::SetCaretSource(nullptr); }

void CIME::SetBackend(std::unique_ptr<window::Ime> backend) {
    SEditorState& state = State();
    IIMEEventSink* sink = state.sink;
    // Resets the whole state, including initialized, the text and the caches, and keeps only the
    // sink. Initialize must run again before the editor works.
    state = SEditorState{};
    state.backend = std::move(backend);
    state.sink = sink;
}

void CIME::SetEventSink(IIMEEventSink* sink) { State().sink = sink; }

// --- Set-up ---

bool CIME::Initialize(HWND window) {
    SEditorState& state = State();
    // A second call keeps the first window; the result is true in every case.
    if (state.initialized) return true;
    state.window = window;
    // Must be set before FinalizeString, which returns early on an uninitialized editor.
    state.initialized = true;
    CheckInputLocale();
    SetupImeApi();
    FinalizeString();
    CheckToggleState();
    return true;
}

void CIME::Uninitialize() {
    SEditorState& state = State();
    if (!state.initialized) return;
    // The window gets its own context back.
    if (state.window) Backend().AssociateContext(state.window, true);
    state.window = nullptr;
    state.initialized = false;
}

void CIME::EnableIME() {
    SEditorState& state = State();
    if (!state.initialized || !state.window) return;
    // Gives the window its input context back and re-reads the layout, which may have changed
    // while the context was detached.
    Backend().AssociateContext(state.window, true);
    CheckToggleState();
}

void CIME::DisableIME() {
    SEditorState& state = State();
    if (!state.initialized || !state.window) return;
    // Detaching the context turns the input method off for the window until EnableIME.
    Backend().AssociateContext(state.window, false);
}

// Only while captureInput is set do typed characters, compositions and notifications change the
// state.
void CIME::EnableCaptureInput() { State().captureInput = true; }
void CIME::DisableCaptureInput() { State().captureInput = false; }
bool CIME::IsCaptureInput() const { return State().captureInput; }

// --- Locale and the input method ---

void CIME::CheckInputLocale() {
    SEditorState& state = State();
    window::Ime& backend = Backend();
    const uint32_t layout = backend.GetKeyboardLayout();
    // Goes on only on the very first call or when the layout has changed since the last one.
    if (state.layoutSeen && layout == state.layout) return;
    state.layoutSeen = true;
    state.layout = layout;
    const uint32_t codePage = backend.GetLayoutCodePage();
    // A new layout with the same code page changes nothing more.
    if (codePage == state.lastCodePage) return;
    state.lastCodePage = codePage;
    // Incoming bytes follow the new code page even when the Arabic case below keeps imeCodePage.
    state.inputCodePage = codePage;
    // Once Arabic, the editor keeps its code page (and its line).
    if (state.imeCodePage == kArabicCodePage) return;
    // A real code page change empties the line and moves the cursor to 0.
    state.imeCodePage = codePage;
    ClearLine(state);
}

// Delegates to CheckInputLocale; the conversion-mode and open-status notifications land here.
void CIME::CheckToggleState() { CheckInputLocale(); }

void CIME::SetupImeApi() {
    SEditorState& state = State();
    state.specialPinyin = false;
    const std::string name = Backend().GetFileInfo().name;
    if (name.empty()) return;
    // Names are compared ignoring ASCII case; any other name leaves the flag false.
    state.specialPinyin = EqualNoCaseASCII(name, "QQPINYIN.IME") || EqualNoCaseASCII(name, "SOGOUPY.IME") ||
                          EqualNoCaseASCII(name, "GOOGLEPINYIN2.IME");
}

void CIME::ChangeInputLanguage() {
    SEditorState& state = State();
    const uint16_t before = state.languageId;
    // The language is the low 16 bits of the layout.
    state.languageId = static_cast<uint16_t>(Backend().GetKeyboardLayout() & 0xFFFF);
    CheckToggleState();
    SetupImeApi();
    // A pending composition is dropped only on a switch to Korean from another language.
    if (state.languageId != before && IsKorean(state.languageId)) FinalizeString();
    // The sink hears of every input language message, whether or not the code page changed.
    if (state.sink) state.sink->OnChangeCodePage();
}

void CIME::FinalizeString() {
    SEditorState& state = State();
    if (!state.initialized || state.finalizing) return;
    // Keeps FinalizeString from being entered again while the backend calls below run.
    state.finalizing = true;
    if (state.window) {
        Backend().CancelComposition(state.window);
        Backend().CloseCandidateList(state.window);
    }
    // The local list is cleared and the sink told even without a window.
    CloseCandidateList();
    state.finalizing = false;
}

// The id of the old Chinese input methods whose reading strings and private notifications the
// editor knows: language | major << 24 | minor << 16, and the low half of the file version.
uint32_t CIME::GetImeId(uint32_t index) {
    // Index 0 is the id and index 1 the low half of the file version; other indices give 0.
    if (index > 1) return 0;
    SEditorState& state = State();
    window::Ime& backend = Backend();
    const uint32_t layout = backend.GetKeyboardLayout();
    if (state.imeIdCached && state.imeIdLayout == layout) return state.imeId[index];
    state.imeIdCached = true;
    state.imeIdLayout = layout;
    // Cleared before the checks, so a layout that fails them is cached as 0 and not checked again
    // until the layout changes.
    state.imeId[0] = state.imeId[1] = 0;

    if (layout != 0xE0080404 && layout != 0xE0090404 && layout != 0xE00A0404 && layout != 0xE00B0404 &&
        layout != 0xE00E0804)
        return 0;
    const window::ImeFileInfo file = backend.GetFileInfo();
    // Without a reading function, only the listed file names, compared ignoring ASCII case,
    // qualify.
    if (!file.hasReadingFunction) {
        static constexpr const char* kKnownFiles[] = {"TINTLGNT.IME", "CINTLGNT.IME", "MSTCIPHA.IME", "PINTLGNT.IME",
                                                      "MSSCIPYA.IME"};
        if (std::none_of(std::begin(kKnownFiles), std::end(kKnownFiles),
                         [&](const char* known) { return EqualNoCaseASCII(file.name, known); }))
            return 0;
    }
    const uint32_t language = layout & 0xFFFF;
    const uint32_t id = file.majorMinor | language;
    static constexpr uint32_t kKnownIds[] = {
        ImeId(1028, 4, 2), ImeId(1028, 4, 3), ImeId(1028, 4, 4), ImeId(1028, 5, 0), ImeId(1028, 5, 1),
        ImeId(1028, 5, 2), ImeId(1028, 6, 0), ImeId(2052, 4, 1), ImeId(2052, 4, 2), ImeId(2052, 5, 3),
    };
    // A file with a reading function is accepted with any version; otherwise its id must be one of
    // kKnownIds.
    if (file.hasReadingFunction || std::find(std::begin(kKnownIds), std::end(kKnownIds), id) != std::end(kKnownIds)) {
        state.imeId[0] = id;
        state.imeId[1] = file.versionLow;
    }
    return state.imeId[index];
}

// --- Insertion ---

bool CIME::IsMax(const wchar_t* units, int32_t count) const {
    const SEditorState& state = State();
    // First limit: the total units, counting the added ones, may not pass TEXT_CAPACITY.
    if (Length(state.text) + count > TEXT_CAPACITY) return true;
    const std::wstring_view added(units, static_cast<size_t>(count));
    const size_t bytes = ByteLength(state.imeCodePage, state.text) + ByteLength(state.imeCodePage, added);
    // Second limit, in bytes of imeCodePage, with a negative m_maxLength acting as 0. With
    // m_maxLength 10 and 9 bytes stored, a two-byte character makes 11 and is refused.
    if (bytes > static_cast<size_t>(std::max(m_maxLength, 0))) return true;
    // The third limit applies only when m_userMaxLength is set and differs from m_maxLength; it
    // counts bytes of both parts after StripTextTags.
    if (m_userMaxLength == 0 || m_userMaxLength == m_maxLength) return false;
    const size_t visible =
        ByteLength(state.imeCodePage, StripTextTags(state.text)) + ByteLength(state.imeCodePage, StripTextTags(added));
    return visible > static_cast<size_t>(std::max(m_userMaxLength, 0));
}

bool CIME::InsertString(const wchar_t* units, int32_t count) {
    // All or nothing: over any limit, nothing is inserted and the cursor stays put.
    if (count <= 0 || IsMax(units, count)) return false;
    SEditorState& state = State();
    state.text.insert(static_cast<size_t>(state.cursor), units, static_cast<size_t>(count));
    state.cursor += count;
    return true;
}

// The character `count` times, all or nothing (a typed bar goes in doubled, never alone).
bool CIME::InsertChar(wchar_t character, int32_t count) {
    // In number mode only ASCII digits pass.
    if (m_numberMode && !(character >= L'0' && character <= L'9')) return false;
    if (character == 22) return false;  // Ctrl+V
    const std::wstring units(static_cast<size_t>(count), character);
    return InsertString(units.data(), count);
}

// --- Text ---

void CIME::SetText(std::string_view text) {
    SEditorState& state = State();
    state.compositionLength = 0;
    state.targetStart = state.targetEnd = 0;
    // The part before the marker is decoded with inputCodePage and capped at TEXT_CAPACITY units.
    // The rest, after CODE_PAGE_MARKER_LENGTH bytes, is decoded with the code page the marker
    // names and appended only up to the space left.
    const size_t marker = FindCodePageMarker(text);
    state.text = ConvertToWide(state.inputCodePage, text.substr(0, marker));
    if (Length(state.text) > TEXT_CAPACITY) state.text.resize(TEXT_CAPACITY);
    if (marker < text.size()) {
        const std::wstring rest =
            ConvertToWide(GetCodePageFromMarker(text.substr(marker)), text.substr(marker + CODE_PAGE_MARKER_LENGTH));
        state.text.append(rest, 0, static_cast<size_t>(TEXT_CAPACITY) - state.text.size());
    }
    // The cursor keeps its place if it is still inside the new text; otherwise it moves to the
    // end.
    state.cursor = std::min(state.cursor, Length(state.text));
}

void CIME::GetText(std::string& out) const {
    const SEditorState& state = State();
    // Code page 1268 is written out as UTF-8; any other code page is used as it is.
    const uint32_t codePage = state.imeCodePage == 1268 ? os::CP_UTF8 : state.imeCodePage;
    // The composition is spliced in at the cursor, so the result matches the line as it is shown.
    std::wstring whole = state.text.substr(0, static_cast<size_t>(state.cursor));
    whole.append(state.composition, 0, static_cast<size_t>(state.compositionLength));
    whole.append(state.text, static_cast<size_t>(state.cursor));
    std::string bytes = ConvertToNarrow(codePage, whole);
    // Capped at TEXT_CAPACITY bytes on a character boundary, then appended to out rather than
    // replacing it.
    CutToCharacters(codePage, bytes, TEXT_CAPACITY);
    out += bytes;
}

void CIME::PasteString(std::string_view text) {
    SEditorState& state = State();
    std::wstring units = ConvertToWide(state.inputCodePage, text);
    if (Length(units) > TEXT_CAPACITY) units.resize(TEXT_CAPACITY);
    // Goes through InsertString, so a paste that would pass a limit is dropped whole; the sink is
    // updated either way.
    InsertString(units.data(), Length(units));
    if (state.sink) state.sink->OnUpdate();
}

void CIME::PasteTextFromClipBoard() {
    if (!m_pasteEnabled) return;
    std::string text;
    // A failed or empty clipboard read does nothing.
    if (!Backend().GetClipboardText(&text) || text.empty()) return;
    PasteString(text);
}

void CIME::MoveLeft() {
    SEditorState& state = State();
    if (state.cursor == 0) return;
    // A color tag run ending at the cursor is skipped along with the character before it. A run of
    // 3 moves the cursor back 4, never below 0.
    const int32_t tag = GetColorTagRunLengthBackward(std::wstring_view(state.text).substr(0, state.cursor));
    if (tag <= 0) {
        --state.cursor;
        return;
    }
    state.cursor = std::max(state.cursor - tag - 1, 0);
}

void CIME::MoveRight() {
    SEditorState& state = State();
    if (state.cursor >= Length(state.text)) return;
    const int32_t tag = GetColorTagRunLength(std::wstring_view(state.text).substr(state.cursor));
    if (tag <= 0) {
        ++state.cursor;
        return;
    }
    // The same skip going forward, clamped to the end of the text.
    state.cursor = std::min(state.cursor + tag + 1, Length(state.text));
}

void CIME::MoveHome() { State().cursor = 0; }
void CIME::MoveEnd() { State().cursor = Length(State().text); }

void CIME::SetCursorPosition(int32_t visibleIndex) {
    SEditorState& state = State();
    // An out-of-range position puts the cursor at the end. Otherwise the visible index is mapped
    // to a text index, so tags are stepped over.
    if (visibleIndex < 0 || visibleIndex > Length(state.text)) {
        state.cursor = Length(state.text);
        return;
    }
    state.cursor = std::min(VisibleIndexToTextIndex(state.text, visibleIndex), Length(state.text));
}

void CIME::Delete() {
    SEditorState& state = State();
    if (state.cursor >= Length(state.text)) return;
    const int32_t tag = GetColorTagRunLength(std::wstring_view(state.text).substr(state.cursor));
    // Erases a tag run starting at the cursor together with the character after it, or one
    // character when there is no run.
    state.text.erase(static_cast<size_t>(state.cursor), static_cast<size_t>(std::max(tag, 0)) + 1);
    state.cursor = std::min(state.cursor, Length(state.text));
}

// --- Queries ---

uint32_t CIME::GetCodePage() { return State().imeCodePage; }
// Counts the filled slots on the page, not the whole list.
int32_t CIME::GetCandidateCount() { return State().candidatePageCount; }
int32_t CIME::GetCandidateSelection() { return State().candidateSelection; }
int32_t CIME::GetReadingError() { return State().readingError; }

int32_t CIME::GetCandidate(int32_t slot, std::string& out) {
    // Returns the candidate's length in wide units, or 0 for a bad or empty slot. The text is
    // appended to out in UTF-8 behind the fixed "@9999" prefix.
    if (slot < 0 || slot >= CANDIDATE_SLOTS) return 0;
    const std::wstring& candidate = State().candidates[slot];
    if (candidate.empty()) return 0;
    out += "@9999";
    out += os::WideToMultiByte(os::CP_UTF8, candidate);
    return Length(candidate);
}

void CIME::GetReading(std::string& out) {
    const SEditorState& state = State();
    if (state.reading.empty()) return;
    // "@" and the code page modulo 10000 in four digits are written first only when imeCodePage
    // differs from the default, so 950 gives "@0950".
    if (state.imeCodePage != GetDefaultCodePage()) {
        char marker[16];
        std::snprintf(marker, sizeof(marker), "@%04u", state.imeCodePage % 10000);
        out += marker;
    }
    std::string bytes = ConvertToNarrow(state.imeCodePage, state.reading);
    // The reading is cut to READING_BYTES without splitting a character.
    CutToCharacters(state.imeCodePage, bytes, READING_BYTES);
    out += bytes;
}

uint32_t CIME::GetInputMode() {
    const SEditorState& state = State();
    // Returns 0 when no window is set; SetInputMode likewise does nothing then.
    return state.window ? Backend().GetConversionMode(state.window) : 0;
}

void CIME::SetInputMode(uint32_t mode) {
    const SEditorState& state = State();
    if (state.window) Backend().SetConversionMode(state.window, mode);
}

int32_t CIME::GetCursorPosition() {
    const SEditorState& state = State();
    // Counts only visible characters before the cursor, so tags there are not counted.
    return CountVisibleCharacters(std::wstring_view(state.text).substr(0, state.cursor));
}
int32_t CIME::GetCompLen() { return State().compositionLength; }
int32_t CIME::GetCompAttrStart() { return State().targetStart; }
int32_t CIME::GetCompAttrEnd() { return State().targetEnd; }

// --- Messages ---

LRESULT CIME::WMChar(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    SEditorState& state = State();
    // Backspace is handled before the sink sees the key, and only while capturing. It steps left
    // over one character or tag run and deletes from there.
    if (wParam == 8) {
        if (!state.captureInput) return 0;
        if (state.cursor > 0) {
            MoveLeft();
            Delete();
        }
        if (state.sink) state.sink->OnUpdate();
        return 0;
    }
    // The sink can consume any other key by returning true.
    if (state.sink && state.sink->OnKeyChar(wParam, lParam)) return 0;
    if (!state.captureInput) return 0;
    // Only the low byte of wParam is used, decoded on its own with inputCodePage. If that yields
    // no unit, nothing is inserted, but the sink still gets OnUpdate.
    const char byte = static_cast<char>(wParam & 0xFF);
    const std::wstring unit = ConvertToWide(state.inputCodePage, std::string_view(&byte, 1));
    if (!unit.empty()) InsertChar(unit[0], unit[0] == L'|' ? 2 : 1);
    if (state.sink) state.sink->OnUpdate();
    return 0;
}

// Returns 1 for the start message and keeps no state for it.
LRESULT CIME::WMStartComposition(HWND, UINT, WPARAM, LPARAM) { return 1; }

LRESULT CIME::WMComposition(HWND window, UINT, WPARAM, LPARAM lParam) {
    SEditorState& state = State();
    // Ignored unless input is captured and the window has an input context.
    if (!state.captureInput || !Backend().HasContext(window)) return 0;
    // The result is committed first, so a new composition in the same message sits after it.
    if (lParam & GCS_RESULTSTR) ResultProcess(window);
    if (lParam & GCS_COMPATTR) AttributeProcess(window);
    if (lParam & GCS_COMPSTR) {
        // With code page 950 and attributes present, a composition is taken only while the stored
        // text is under m_maxLength bytes; otherwise it is cancelled and hidden.
        if (state.imeCodePage == kChineseTraditionalCodePage && (lParam & GCS_COMPATTR)) {
            if (ByteLength(state.imeCodePage, state.text) < static_cast<size_t>(std::max(m_maxLength, 0))) {
                CompositionProcess(window);
            } else {
                Backend().CancelComposition(window);
                state.compositionLength = 0;
            }
        } else {
            CompositionProcess(window);
        }
    }
    if (state.sink) state.sink->OnUpdate();
    return 0;
}

void CIME::ResultProcess(HWND window) {
    std::wstring result = Backend().GetResultString(window);
    if (Length(result) > TEXT_CAPACITY) result.resize(TEXT_CAPACITY);
    // Goes through InsertString, so a result that would pass a limit is dropped whole.
    if (!result.empty()) InsertString(result.data(), Length(result));
}

void CIME::AttributeProcess(HWND window) {
    SEditorState& state = State();
    std::vector<uint8_t> attributes = Backend().GetCompositionAttributes(window);
    if (attributes.size() > static_cast<size_t>(TEXT_CAPACITY)) attributes.resize(TEXT_CAPACITY);
    const int32_t count = static_cast<int32_t>(attributes.size());
    int32_t start = 0;
    // Finds the first run of target attributes: input, ATTR_TARGET_CONVERTED,
    // ATTR_TARGET_CONVERTED, input gives start 1 and end 3. With no target, both land on the
    // attribute count.
    while (start < count && attributes[start] != window::ATTR_TARGET_CONVERTED &&
           attributes[start] != window::ATTR_TARGET_NOTCONVERTED)
        ++start;
    int32_t end = start;
    while (end < count && attributes[end] == attributes[start]) ++end;
    state.targetStart = start;
    state.targetEnd = start < count ? end : count;
}

void CIME::CompositionProcess(HWND window) {
    SEditorState& state = State();
    state.composition = Backend().GetCompositionString(window);
    if (Length(state.composition) > TEXT_CAPACITY) state.composition.resize(TEXT_CAPACITY);
    state.compositionLength = Length(state.composition);
    // Checked as if the composition were added to the text. Over a limit, the backend composition
    // is cancelled and its length zeroed.
    if (IsMax(state.composition.data(), state.compositionLength)) {
        Backend().CancelComposition(window);
        state.compositionLength = 0;
    }
}

LRESULT CIME::WMEndComposition(HWND, UINT, WPARAM, LPARAM) {
    SEditorState& state = State();
    // Hides the composition and its target range before the sink redraws.
    state.compositionLength = 0;
    state.targetStart = state.targetEnd = 0;
    if (state.sink) state.sink->OnUpdate();
    return 0;
}

LRESULT CIME::WMNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SEditorState& state = State();
    // Notifications are ignored entirely while input is not captured.
    if (!state.captureInput) return 0;
    LRESULT result = 0;
    window::Ime& backend = Backend();
    switch (wParam) {
        case IMN_CHANGECANDIDATE:
        case IMN_OPENCANDIDATE:
            if (!backend.HasContext(window)) break;
            CandidateProcess(window);
            // With m_useDefaultIME the window's default handling takes over, but the state was
            // filled first either way. Both paths return before the OnUpdate at the end.
            if (m_useDefaultIME) return window::DefWindowProc(window, message, wParam, lParam);
            if (state.sink) state.sink->OnOpenCandidateList();
            return 0;
        case IMN_CLOSECANDIDATE:
            // Default handling closes the list and supplies the result; otherwise the local list
            // is cleared and the sink told.
            if (m_useDefaultIME) {
                result = window::DefWindowProc(window, message, wParam, lParam);
            } else {
                CloseCandidateList();
            }
            break;
        case IMN_SETCONVERSIONMODE:
        case IMN_SETOPENSTATUS:
            CheckToggleState();
            break;
        case IMN_PRIVATE: {
            if (!backend.HasContext(window)) break;
            ReadingProcess(window);
            // The old Chinese input methods report their reading window through these private
            // notifications; nothing else is to be done for them.
            const uint32_t id = GetImeId(0);
            const bool oldReading = id == ImeId(2052, 4, 1) || id == ImeId(2052, 4, 2) || id == ImeId(1028, 4, 2) ||
                                    id == ImeId(1028, 4, 3) || id == ImeId(1028, 4, 4);
            const bool newReading = id == ImeId(1028, 5, 0) || id == ImeId(1028, 5, 1) || id == ImeId(1028, 5, 2) ||
                                    id == ImeId(1028, 6, 0) || id == ImeId(2052, 5, 3);
            // For the listed ids and notification values the message is answered with 1 and
            // handled no further; other private notifications fall through to OnUpdate.
            if ((oldReading && (lParam == 1 || lParam == 2)) ||
                (newReading && (lParam == 16 || lParam == 17 || lParam == 26 || lParam == 27 || lParam == 28)))
                return 1;
            break;
        }
        default:
            break;
    }
    if (state.sink) state.sink->OnUpdate();
    return result;
}

LRESULT CIME::WMInputLanguage(HWND, UINT, WPARAM, LPARAM) {
    ChangeInputLanguage();
    return 0;
}

// --- Candidates and reading ---

void CIME::CandidateProcess(HWND window) {
    SEditorState& state = State();
    window::ImeCandidateList list;
    if (!Backend().GetCandidateList(window, &list)) return;
    // Sizes are clamped to the int32 range before use.
    const int32_t count = static_cast<int32_t>(std::min<size_t>(list.candidates.size(), INT32_MAX));
    const int32_t selection = static_cast<int32_t>(std::min<uint32_t>(list.selection, INT32_MAX));
    state.candidateListCount = count;
    const uint16_t language = static_cast<uint16_t>(Backend().GetKeyboardLayout() & 0xFFFF);

    int32_t pageStart = 0;
    int32_t pageSize = 0;
    if (language == kLanguageChineseSimplified) {
        // As many candidates as fit into the page width, each counted with a separator.
        int32_t width = 0;
        int32_t walked = 0;
        // Each candidate counts its length plus one. In a list of at least 13 candidates of 5
        // units each, the width reaches 42 at index 6. If the selection is 7, the page restarts at
        // 6, and the next overflow at index 12 stops the walk, giving a page of 6 with selection
        // 1.
        for (; walked < count; ++walked) {
            const int32_t length = Length(list.candidates[walked]) + 1;
            width += length;
            if (width > kChinesePageWidth) {
                if (walked > selection) break;
                pageStart = walked;
                width = length;
            }
        }
        pageSize = walked - pageStart;
        // -1 for an input method that GetImeId does not know.
        state.candidateSelection = GetImeId(0) == 0 ? -1 : selection - pageStart;
    } else {
        pageSize = static_cast<int32_t>(std::min<uint32_t>(list.pageSize, CANDIDATE_SLOTS));
        // Pages here start at multiples of nine: selection 20 gives page start 18 and selection 2.
        pageStart = selection / 9 * 9;
        state.candidateSelection = selection - pageStart;
    }
    pageSize = std::clamp(pageSize, 0, static_cast<int32_t>(CANDIDATE_SLOTS));

    int32_t filled = 0;
    // Every slot is cleared, then filled from pageStart while inside both the page and the list;
    // each candidate is cut to CANDIDATE_LENGTH units.
    for (int32_t slot = 0; slot < CANDIDATE_SLOTS; ++slot) {
        std::wstring& candidate = state.candidates[slot];
        candidate.clear();
        const int32_t index = pageStart + slot;
        if (slot < pageSize && index < count) {
            candidate = list.candidates[index].substr(0, CANDIDATE_LENGTH);
            ++filled;
        }
    }
    state.candidatePageCount = filled;
    // Korean, and traditional Chinese with an unknown input method, show no highlight.
    if (IsKorean(language) || (language == kLanguageChineseTraditional && GetImeId(0) == 0))
        state.candidateSelection = -1;
}

void CIME::CloseCandidateList() {
    SEditorState& state = State();
    // candidateSelection is not reset here.
    state.candidateListCount = 0;
    state.candidatePageCount = 0;
    for (std::wstring& candidate : state.candidates) candidate.clear();
    if (state.sink) state.sink->OnCloseCandidateList();
}

void CIME::CloseReadingWnd() {
    if (IIMEEventSink* sink = State().sink) sink->OnCloseReadingWnd();
}

void CIME::ReadingProcess(HWND window) {
    SEditorState& state = State();
    // Only known input methods get a reading; an empty reading closes the reading window through
    // the sink.
    if (GetImeId(0) == 0) return;
    state.reading = Backend().GetReadingString(window);
    if (!state.reading.empty()) {
        if (state.sink) state.sink->OnOpenReadingWnd();
    } else {
        CloseReadingWnd();
    }
}
