// The text editor against a fake input method.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Locale.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/ui/IME.h"
#include "platform/os/CodePage.h"
#include "platform/window/FakeIme.h"
#include "platform/window/Messages.h"

namespace {

// Fake window handle; the tests pass it to every handler as the window the editor is bound to.
const HWND kWindow = reinterpret_cast<HWND>(0x1000);
// Notification codes sent as the WPARAM of WM_IME_NOTIFY. kPrivate is the one the reading tests
// use, with the LPARAM deciding whether a reading window opens.
constexpr WPARAM kChangeCandidate = 3;
constexpr WPARAM kCloseCandidate = 4;
constexpr WPARAM kOpenCandidate = 5;
constexpr WPARAM kPrivate = 14;

// Bytes of wide text in a code page.
std::string Bytes(uint32_t codePage, const std::wstring& text) { return os::WideToMultiByte(codePage, text); }

// The editor under test is also its own event sink. Each sink callback is recorded as a short
// string, so a test can compare the exact sequence of reports against a literal vector.
class RecordingEditor final : public IIMEEventSink, public CIME {
public:
    // Registers itself as the sink. The destructor unregisters it again, so the editor never calls
    // back into a half-destroyed object.
    RecordingEditor() { SetEventSink(this); }
    ~RecordingEditor() override { SetEventSink(nullptr); }

    bool OnKeyChar(WPARAM character, LPARAM) override {
        events.push_back("key " + std::to_string(character));
        // A true return tells the editor the key was taken. The consumed-characters test shows
        // such a character is neither inserted nor followed by an "update" report.
        return consume.find(static_cast<char>(character)) != std::string::npos;
    }
    void OnUpdate() override { events.push_back("update"); }
    void OnChangeCodePage() override { events.push_back("codepage"); }
    void OnOpenCandidateList() override { events.push_back("open candidates"); }
    void OnCloseCandidateList() override { events.push_back("close candidates"); }
    void OnOpenReadingWnd() override { events.push_back("open reading"); }
    void OnCloseReadingWnd() override { events.push_back("close reading"); }

    std::string Text() const {
        std::string text;
        GetText(text);
        return text;
    }
    void Type(const std::string& bytes) {
        // Each byte goes in as its own WM_CHAR, so a multi-byte string arrives byte by byte.
        // Reading through unsigned char keeps high bytes such as double-byte lead bytes from
        // sign-extending into the WPARAM.
        for (unsigned char byte : bytes) WMChar(kWindow, WM_CHAR, byte, 1);
    }

    std::vector<std::string> events;
    std::string consume;  // characters OnKeyChar takes
};

class IMETest : public ::testing::Test {
protected:
    // Every test starts with US English layout 0x04090409 and code page 1252, unless it calls
    // Start again.
    void SetUp() override { Start(0x04090409, 1252); }
    void TearDown() override {
        // The editor is destroyed while its backend is still installed. Only then is the backend
        // cleared and the global default code page reset, which some tests change with
        // SetDefaultCodePage.
        m_editor.reset();
        CIME::SetBackend(nullptr);
        SetDefaultCodePage(0);
    }

    // A fresh editor bound to the window with the layout, capturing, limit 100 bytes.
    void Start(uint32_t layout, uint32_t codePage, window::ImeFileInfo file = {}) {
        // The previous editor goes first, so at most one editor exists when the new backend
        // replaces the old one.
        m_editor.reset();
        auto ime = std::make_unique<window::FakeIme>();
        // Ownership of the fake passes to CIME at SetBackend; m_ime stays a borrowed pointer for
        // scripting it until the next Start or TearDown.
        m_ime = ime.get();
        m_ime->SetLayout(layout, codePage);
        m_ime->SetFileInfo(std::move(file));
        CIME::SetBackend(std::move(ime));
        m_editor = std::make_unique<RecordingEditor>();
        ASSERT_TRUE(m_editor->Initialize(kWindow));
        m_editor->EnableCaptureInput();
        m_editor->SetMax(100);
        // Drops the reports caused by initialisation, so each test sees only the events its own
        // steps cause.
        m_editor->events.clear();
        m_ime->cancels = 0;  // binding the window finalises any composition
    }

    void Compose(const std::wstring& text, std::vector<uint8_t> attributes) {
        m_ime->SetComposition(text, std::move(attributes));
        // The GCS_COMPSTR | GCS_COMPATTR flags in the LPARAM make the editor read both the
        // composition string and its attributes from the fake.
        m_editor->WMComposition(kWindow, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR);
    }
    void Commit(const std::wstring& text) {
        m_ime->SetResult(text);
        // The result is delivered first and the composition is ended afterwards, in the order a
        // real input method sends these messages.
        m_editor->WMComposition(kWindow, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
        m_editor->WMEndComposition(kWindow, WM_IME_ENDCOMPOSITION, 0, 0);
    }

    window::FakeIme* m_ime = nullptr;
    std::unique_ptr<RecordingEditor> m_editor;
};

struct TypingCase {
    const char* name;
    const char* typed;
    // max is the byte limit; userMax limits the visible bytes, and 0 means no such limit.
    int32_t max;
    int32_t userMax;
    bool numberMode;
    const char* expected;
};

TEST_F(IMETest, TypedCharactersFollowTheModesAndLimits) {
    const TypingCase cases[] = {
        {"plain", "abc", 100, 0, false, "abc"},
        {"a bar goes in doubled", "a|b", 100, 0, false, "a||b"},
        {"a doubled bar that does not fit is refused whole", "ab|", 3, 0, false, "ab"},
        {"number mode drops letters", "1a2.3", 100, 0, true, "123"},
        {"Ctrl+V never goes in",
         "a\x16"
         "b",
         100, 0, false, "ab"},
        {"Ctrl+V never goes in as a digit either", "1\x16", 100, 0, true, "1"},
        {"maximum 0 takes nothing", "abc", 0, 0, false, ""},
        {"the maximum counts bytes", "abcdef", 4, 0, false, "abcd"},
        {"the user maximum counts visible bytes", "abcdef", 10, 2, false, "ab"},
        {"a user maximum equal to the maximum is the maximum", "abcdef", 3, 3, false, "abc"},
    };
    // Each case restarts the editor, so text, limits and number mode never leak from one case into
    // the next.
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(0x04090409, 1252);
        m_editor->SetMax(c.max);
        m_editor->SetUserMax(c.userMax);
        if (c.numberMode) m_editor->SetNumberMode();
        m_editor->Type(c.typed);
        EXPECT_EQ(m_editor->Text(), c.expected);
        // Every accepted or refused character still ends with an "update" report.
        EXPECT_EQ(m_editor->events.back(), "update");
    }
}

TEST_F(IMETest, ColourSpansCountOnlyTheirVisibleTextAgainstTheUserMaximum) {
    // The span's visible text "ab" counts 2 bytes against the user maximum of 3. So "c" fits and
    // "d" is refused, even though the stored text is far longer than 3 bytes.
    m_editor->SetMax(30);
    m_editor->SetUserMax(3);
    m_editor->SetText("|cFFFF0000ab|r");
    m_editor->MoveEnd();
    m_editor->Type("cd");
    EXPECT_EQ(m_editor->Text(), "|cFFFF0000ab|rc");
}

TEST_F(IMETest, BackspaceRemovesWholeDoubleByteCharactersBarsAndColourSpans) {
    Start(0x04120412, 949);
    m_editor->SetText(Bytes(949, L"가나다"));
    m_editor->MoveEnd();
    // Backspace (character 8) in code page 949 removes both bytes of the last double-byte
    // character.
    m_editor->WMChar(kWindow, WM_CHAR, 8, 1);
    EXPECT_EQ(m_editor->Text(), Bytes(949, L"가나"));
    EXPECT_EQ(m_editor->events, (std::vector<std::string>{"update"}));  // no key report for it

    // A typed bar is stored doubled, and one backspace at 151 removes both bytes of it.
    m_editor->Type("|");
    EXPECT_EQ(m_editor->Text(), Bytes(949, L"가나") + "||");
    m_editor->WMChar(kWindow, WM_CHAR, 8, 1);
    EXPECT_EQ(m_editor->Text(), Bytes(949, L"가나"));

    m_editor->SetText("x|cFFFF0000ab|ry");
    m_editor->MoveEnd();
    // MoveLeft from the end steps over "y", so the backspace removes the whole colour span
    // "|cFFFF0000ab|r" as one unit.
    m_editor->MoveLeft();
    m_editor->WMChar(kWindow, WM_CHAR, 8, 1);
    EXPECT_EQ(m_editor->Text(), "xy");
}

TEST_F(IMETest, CursorStepsOverColourSpansAndEscapedBars) {
    // Cursor positions are visible indices. "a" is 1, the span shows "bc" (2), and the escaped bar
    // counts as 1.
    m_editor->SetText("a|cFFFF0000bc|r||d");
    m_editor->MoveHome();
    m_editor->MoveRight();
    EXPECT_EQ(CIME::GetCursorPosition(), 1);
    m_editor->MoveRight();  // the whole span
    EXPECT_EQ(CIME::GetCursorPosition(), 3);
    m_editor->MoveRight();  // the escaped bar
    EXPECT_EQ(CIME::GetCursorPosition(), 4);
    m_editor->MoveLeft();
    m_editor->MoveLeft();
    EXPECT_EQ(CIME::GetCursorPosition(), 1);
    // Delete at visible index 1 removes the whole span, which leaves the escaped bar and "d".
    m_editor->Delete();
    EXPECT_EQ(m_editor->Text(), "a||d");

    m_editor->SetCursorPosition(1);  // a visible index
    m_editor->Delete();
    EXPECT_EQ(m_editor->Text(), "ad");
    // A negative position puts the cursor at the end: the visible length of "ad" is 2.
    m_editor->SetCursorPosition(-1);
    EXPECT_EQ(CIME::GetCursorPosition(), 2);
}

TEST_F(IMETest, ACompositionShowsAtTheCursorAndItsResultIsInserted) {
    Start(0x04120412, 949);
    m_editor->Type("ab");
    m_editor->MoveLeft();
    m_editor->events.clear();
    // Returns 1 for a start-composition message when input is captured.
    EXPECT_EQ(m_editor->WMStartComposition(kWindow, WM_IME_STARTCOMPOSITION, 0, 0), 1);

    // The second character carries the target attribute. So the target clause runs from 1 to 2,
    // and GetCompLen counts characters (2), not the 4 bytes in code page 949.
    Compose(L"한글", {window::ATTR_INPUT, window::ATTR_TARGET_CONVERTED});
    EXPECT_EQ(CIME::GetCompLen(), 2);
    EXPECT_EQ(CIME::GetCompAttrStart(), 1);
    EXPECT_EQ(CIME::GetCompAttrEnd(), 2);
    // The composition is shown inline at the cursor, between "a" and "b".
    EXPECT_EQ(m_editor->Text(), "a" + Bytes(949, L"한글") + "b");

    Commit(L"한글");
    EXPECT_EQ(CIME::GetCompLen(), 0);
    EXPECT_EQ(CIME::GetCompAttrEnd(), 0);
    EXPECT_EQ(m_editor->Text(), "a" + Bytes(949, L"한글") + "b");
    // The cursor lands after the inserted text: "a" plus two characters gives visible position 3.
    EXPECT_EQ(CIME::GetCursorPosition(), 3);
    // From the start message through the commit, only three "update" reports occur, and no key
    // reports.
    EXPECT_EQ(m_editor->events, (std::vector<std::string>(3, "update")));
}

TEST_F(IMETest, TheTargetClauseIsTheFirstRunOfTargetAttributes) {
    // For this attribute array the target clause is [1, 3). When no attribute starts a target run,
    // as in the second call, both ends equal the composition length.
    Compose(L"abcde", {0, 3, 3, 1, 0});
    EXPECT_EQ(CIME::GetCompAttrStart(), 1);
    EXPECT_EQ(CIME::GetCompAttrEnd(), 3);
    Compose(L"ab", {0, 2});
    EXPECT_EQ(CIME::GetCompAttrStart(), 2);  // none: both at the end
    EXPECT_EQ(CIME::GetCompAttrEnd(), 2);
}

TEST_F(IMETest, ACompositionThatDoesNotFitIsCancelledInTheInputMethod) {
    Start(0x04120412, 949);
    m_editor->SetMax(3);
    m_editor->Type("ab");
    // "ab" already uses 2 of 3 bytes, and 한 needs 2 more bytes in code page 949. So the
    // composition is cancelled in the fake and nothing is inserted.
    Compose(L"한", {1});  // two more bytes
    EXPECT_EQ(m_ime->cancels, 1);
    EXPECT_EQ(CIME::GetCompLen(), 0);
    EXPECT_EQ(m_editor->Text(), "ab");

    // Traditional Chinese is refused before the composition is read, once the text is full.
    Start(0x04040404, 950);
    m_editor->SetMax(2);
    m_editor->Type("ab");
    Compose(L"中", {1});
    EXPECT_EQ(m_ime->cancels, 1);
    EXPECT_EQ(CIME::GetCompLen(), 0);
}

TEST_F(IMETest, WithoutCaptureOrContextNothingIsEditedButReturnStillReachesTheSink) {
    m_editor->DisableCaptureInput();
    // Without capture, 'a' and carriage return are still reported to the sink. The backspace is
    // not reported, and the composition is not read.
    m_editor->Type("a\r");
    m_editor->WMChar(kWindow, WM_CHAR, 8, 1);
    Compose(L"x", {1});
    EXPECT_EQ(m_editor->Text(), "");
    EXPECT_EQ(m_editor->events, (std::vector<std::string>{"key 97", "key 13"}));

    m_editor->EnableCaptureInput();
    // Disabling the input method detaches it from the window, which the fake records as associated
    // == false.
    m_editor->DisableIME();
    EXPECT_FALSE(m_ime->associated);
    Compose(L"x", {1});
    EXPECT_EQ(CIME::GetCompLen(), 0);
    // With the input method off only single-byte characters go in.
    Start(0x04120412, 949);
    m_editor->DisableIME();
    m_editor->Type("z");
    // While the input method is off, a committed double-byte result is dropped, whereas the typed
    // "z" is kept.
    Commit(L"다");
    EXPECT_EQ(m_editor->Text(), "z");
    m_editor->EnableIME();
    EXPECT_TRUE(m_ime->associated);
    Commit(L"다");
    EXPECT_EQ(m_editor->Text(), "z" + Bytes(949, L"다"));
}

TEST_F(IMETest, ConsumedCharactersAreNotInsertedAndReportNoUpdate) {
    // Tab is consumed, so the only event is its key report: no text and no "update".
    m_editor->consume = "\t";
    m_editor->Type("\t");
    EXPECT_EQ(m_editor->Text(), "");
    EXPECT_EQ(m_editor->events, (std::vector<std::string>{"key 9"}));
}

TEST_F(IMETest, PastingInsertsWholeOrNothing) {
    m_ime->SetClipboard("hello");
    // A clipboard paste inserts the whole string and reports a single "update".
    m_editor->PasteTextFromClipBoard();
    EXPECT_EQ(m_editor->Text(), "hello");
    EXPECT_EQ(m_editor->events, (std::vector<std::string>{"update"}));

    m_editor->SetMax(7);
    // "hello" is 5 bytes, so "abc" would exceed the 7-byte maximum and is refused entirely. "ab"
    // reaches exactly 7 and goes in.
    m_editor->PasteString("abc");  // would make 8 bytes
    EXPECT_EQ(m_editor->Text(), "hello");
    m_editor->PasteString("ab");
    EXPECT_EQ(m_editor->Text(), "helloab");

    m_editor->SetMax(100);
    // While pasting is disabled, the clipboard is ignored. An empty clipboard (nullopt) also
    // leaves the text unchanged.
    m_editor->EnablePaste(false);
    m_editor->PasteTextFromClipBoard();
    EXPECT_EQ(m_editor->Text(), "helloab");
    m_editor->EnablePaste(true);
    m_ime->SetClipboard(std::nullopt);
    m_editor->PasteTextFromClipBoard();
    EXPECT_EQ(m_editor->Text(), "helloab");
}

TEST_F(IMETest, SetTextSwitchesCodePageAtTheMarkerAndGetTextUsesTheEditorsCodePage) {
    Start(0x04120412, 949);
    // The text after the "@9999" marker is read as UTF-8 and stored converted into the editor's
    // code page 949.
    m_editor->SetText("ab@9999\xED\x95\x9C");  // UTF-8 after the marker
    EXPECT_EQ(m_editor->Text(), "ab" + Bytes(949, L"한"));
    EXPECT_EQ(CIME::GetCursorPosition(), 0);  // a new line leaves the cursor where it fits
    EXPECT_EQ(CIME::GetCodePage(), 949u);
}

TEST_F(IMETest, ALayoutWithAnotherCodePageEmptiesTheLineUnlessTheEditorIsArabic) {
    m_editor->Type("abc");
    m_ime->SetLayout(0x04120412, 949);
    // Switching from a 1252 layout to a 949 layout clears the line, adopts 949 and reports
    // "codepage" last.
    m_editor->WMInputLanguage(kWindow, WM_INPUTLANGCHANGE, 0, 0);
    EXPECT_EQ(m_editor->Text(), "");
    EXPECT_EQ(CIME::GetCodePage(), 949u);
    EXPECT_EQ(m_editor->events.back(), "codepage");

    // An editor started on code page 1256 keeps both its text and its code page when the layout
    // changes.
    Start(0x04010401, 1256);
    m_editor->Type("abc");
    m_ime->SetLayout(0x04120412, 949);
    m_editor->WMInputLanguage(kWindow, WM_INPUTLANGCHANGE, 0, 0);
    EXPECT_EQ(m_editor->Text(), "abc");
    EXPECT_EQ(CIME::GetCodePage(), 1256u);
}

std::vector<std::wstring> Candidates(int count, int length) {
    std::vector<std::wstring> list;
    // Candidate i is the letter 'a' + i % 26 repeated length times, so the first candidate shown
    // identifies the page start.
    for (int i = 0; i < count; ++i) list.push_back(std::wstring(static_cast<size_t>(length), L'a' + i % 26));
    return list;
}

struct CandidateCase {
    const char* name;
    uint32_t layout;
    window::ImeFileInfo file;
    int count;
    int length;
    uint32_t selection;
    uint32_t pageSize;
    int32_t expectedCount;
    wchar_t expectedFirst;
    int32_t expectedSelection;
};

TEST_F(IMETest, CandidatePagesFollowTheLanguage) {
    // File info for the width-paged case. The same numbers give an id in the reading test when the
    // last field is true.
    const window::ImeFileInfo pinyin{"MSSCIPYA.IME", 5u << 24 | 3u << 16, 7, false};
    const CandidateCase cases[] = {
        // 4 units each with the separator: 9 fit into 36, the second page starts at 9.
        {"simplified Chinese by width", 0xE00E0804, pinyin, 15, 3, 10, 9, 6, L'j', 1},
        {"simplified Chinese unknown input method", 0x08040804, {}, 15, 3, 2, 9, 9, L'a', -1},
        {"Japanese: at most 10 from a multiple of 9", 0x04110411, {}, 20, 1, 12, 12, 10, L'j', 3},
        {"Korean reports no selection", 0x04120412, {}, 5, 1, 2, 9, 5, L'a', -1},
        {"traditional Chinese without an id reports none", 0x04040404, {}, 5, 1, 2, 9, 5, L'a', -1},
    };
    for (const CandidateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.layout, 936, c.file);
        window::ImeCandidateList list;
        list.candidates = Candidates(c.count, c.length);
        list.selection = c.selection;
        list.pageSize = c.pageSize;
        m_ime->SetCandidates(list);
        // The open-candidate notification returns 0 and reports "open candidates" once.
        EXPECT_EQ(m_editor->WMNotify(kWindow, WM_IME_NOTIFY, kOpenCandidate, 0), 0);
        EXPECT_EQ(m_editor->events, (std::vector<std::string>{"open candidates"}));
        EXPECT_EQ(CIME::GetCandidateCount(), c.expectedCount);
        EXPECT_EQ(CIME::GetCandidateSelection(), c.expectedSelection);
        std::string first;
        // GetCandidate returns the length in characters. The text is the "@9999" marker followed
        // by the candidate bytes.
        EXPECT_EQ(CIME::GetCandidate(0, first), c.length);
        EXPECT_EQ(first, "@9999" + std::string(static_cast<size_t>(c.length), static_cast<char>(c.expectedFirst)));
    }
}

TEST_F(IMETest, CandidateSlotsAreBoundedAndCloseEmptiesThem) {
    window::ImeCandidateList list;
    list.candidates = {L"한", std::wstring(300, L'x')};
    list.pageSize = 10;
    m_ime->SetCandidates(list);
    m_editor->WMNotify(kWindow, WM_IME_NOTIFY, kChangeCandidate, 0);
    std::string text;
    // The one-character candidate yields length 1 and marker-prefixed bytes. The 300-character
    // candidate is cut to CIME::CANDIDATE_LENGTH.
    EXPECT_EQ(CIME::GetCandidate(0, text), 1);
    EXPECT_EQ(text, "@9999\xED\x95\x9C");
    text.clear();
    EXPECT_EQ(CIME::GetCandidate(1, text), CIME::CANDIDATE_LENGTH);
    // Slots past the list (2), past a page (10) or negative (-1) return 0 and write nothing.
    for (int slot : {2, 10, -1}) {
        text.clear();
        EXPECT_EQ(CIME::GetCandidate(slot, text), 0);
        EXPECT_EQ(text, "");
    }
    m_editor->events.clear();
    m_editor->WMNotify(kWindow, WM_IME_NOTIFY, kCloseCandidate, 0);
    EXPECT_EQ(CIME::GetCandidateCount(), 0);
    // Closing empties the list, then reports "close candidates" followed by "update".
    EXPECT_EQ(m_editor->events, (std::vector<std::string>{"close candidates", "update"}));
}

TEST_F(IMETest, TheDefaultInputMethodDrawsItsOwnCandidates) {
    m_editor->SetUseDefaultIME();
    window::ImeCandidateList list;
    list.candidates = {L"a"};
    list.pageSize = 10;
    m_ime->SetCandidates(list);
    m_editor->WMNotify(kWindow, WM_IME_NOTIFY, kOpenCandidate, 0);
    m_editor->WMNotify(kWindow, WM_IME_NOTIFY, kCloseCandidate, 0);
    // When the default input method is used, opening and closing candidates produce no candidate
    // reports, only one "update".
    EXPECT_EQ(m_editor->events, (std::vector<std::string>{"update"}));
}

TEST_F(IMETest, ReadingStringsOfKnownInputMethods) {
    SetDefaultCodePage(936);
    Start(0xE00E0804, 936, window::ImeFileInfo{"any.ime", 5u << 24 | 3u << 16, 9, true});
    // Id 0 combines the file's version bits with language 0x0804 = 2052, the low word of the
    // layout. Id 1 is the file's third field (9), and id 2 is 0.
    EXPECT_EQ(CIME::GetImeId(0), (5u << 24 | 3u << 16 | 2052u));
    EXPECT_EQ(CIME::GetImeId(1), 9u);
    EXPECT_EQ(CIME::GetImeId(2), 0u);

    m_ime->SetReading(L"ni");
    // A private notification the input method uses for its reading window: nothing more.
    EXPECT_EQ(m_editor->WMNotify(kWindow, WM_IME_NOTIFY, kPrivate, 16), 1);
    EXPECT_EQ(m_editor->events, (std::vector<std::string>{"open reading"}));
    std::string reading;
    CIME::GetReading(reading);
    EXPECT_EQ(reading, "ni");

    m_editor->events.clear();
    m_ime->SetReading(L"");
    EXPECT_EQ(m_editor->WMNotify(kWindow, WM_IME_NOTIFY, kPrivate, 0), 0);
    EXPECT_EQ(m_editor->events, (std::vector<std::string>{"close reading", "update"}));

    // An unknown input method file gives no id, so no reading is read.
    Start(0xE00E0804, 936, window::ImeFileInfo{"other.ime", 5u << 24 | 3u << 16, 9, false});
    EXPECT_EQ(CIME::GetImeId(0), 0u);
    m_ime->SetReading(L"ni");
    // With no id, the private notification only reports "update", and no reading window opens.
    m_editor->WMNotify(kWindow, WM_IME_NOTIFY, kPrivate, 16);
    EXPECT_EQ(m_editor->events, (std::vector<std::string>{"update"}));
}

TEST_F(IMETest, TheReadingCarriesTheCodePageWhenItDiffersFromTheDefault) {
    SetDefaultCodePage(1252);
    Start(0xE00E0804, 936, window::ImeFileInfo{"x.ime", 5u << 24 | 3u << 16, 0, true});
    m_ime->SetReading(L"ni");
    m_editor->WMNotify(kWindow, WM_IME_NOTIFY, kPrivate, 0);
    std::string reading;
    CIME::GetReading(reading);
    // Because 936 differs from the default 1252, the reading is prefixed with "@" and the
    // four-digit code page.
    EXPECT_EQ(reading, "@0936ni");
}

TEST_F(IMETest, TheCaretOfTheEditLineReadsTheEditorAndPlacesTheInputMethod) {
    m_editor->Type("ab");
    const ITextCaretSource& caret = CIME::GetCaretSource();
    // The caret source reads the editor's cursor: 2 after typing "ab".
    EXPECT_EQ(caret.GetCursorPosition(), 2);
    // OnCaretPlaced forwards the rectangle to the input method, which the fake stores as its
    // caret.
    caret.OnCaretPlaced(RECT{10, 20, 11, 36});
    EXPECT_EQ(m_ime->caret.left, 10);
    EXPECT_EQ(m_ime->caret.bottom, 36);
    m_editor->SetInputMode(3);
    EXPECT_EQ(CIME::GetInputMode(), 3u);
}

}  // namespace
