// Text the scripts hand to the editor (chat lines, names, pasted text from other players) and
// the edits a player makes on it: the input's first byte picks the code page, the bytes up to
// the first zero byte are set as the line, every byte after it is one edit (move, delete,
// typed character, composition, candidates).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/IME.h"
#include "platform/window/FakeIme.h"
#include "platform/window/Messages.h"

namespace {

// The same window handle is passed to Initialize and to every message call below, so the editor
// only ever sees messages for the window it was set up with.
const HWND kWindow = reinterpret_cast<HWND>(0x10);

// The editor is its own event sink: the constructor registers it, and the destructor unregisters
// it before the CIME base is torn down. Every callback does nothing, and OnKeyChar returns false.
class Editor final : public IIMEEventSink, public CIME {
public:
    Editor() { SetEventSink(this); }
    ~Editor() override { SetEventSink(nullptr); }
    bool OnKeyChar(WPARAM, LPARAM) override { return false; }
    void OnUpdate() override {}
    void OnChangeCodePage() override {}
    void OnOpenCandidateList() override {}
    void OnCloseCandidateList() override {}
    void OnOpenReadingWnd() override {}
    void OnCloseReadingWnd() override {}
};

// The first input byte picks an entry modulo the eight entries here; for example, 0x03 gives 936
// and 0x01 gives 949.
constexpr uint32_t kCodePages[] = {1252, 949, 950, 936, 1256, 1258, 65001, 932};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const uint32_t codePage = kCodePages[data[0] % std::size(kCodePages)];
    const uint32_t language = codePage == 936 ? 0x0804 : codePage == 949 ? 0x0412 : 0x0409;

    auto ime = std::make_unique<window::FakeIme>();
    window::FakeIme* fake = ime.get();
    // Code page 936 gets a fixed layout value. Every other page repeats its language in both
    // halves; for 949 that is 0x0412 << 16 | 0x0412 = 0x04120412.
    fake->SetLayout(codePage == 936 ? 0xE00E0804 : (language << 16 | language), codePage);
    fake->SetFileInfo(window::ImeFileInfo{"x.ime", 5u << 24 | 3u << 16, 1, true});
    // The backend is installed before the editor is built. The inner block destroys the editor
    // before the backend is cleared.
    CIME::SetBackend(std::move(ime));
    {
        Editor editor;
        editor.Initialize(kWindow);
        editor.EnableCaptureInput();
        // Both limits come from the input size; a 20-byte input gives a maximum of 20 and a user
        // maximum of 20 % 64 = 20.
        editor.SetMax(static_cast<int32_t>(size % 2048));
        editor.SetUserMax(static_cast<int32_t>(size % 64));

        // The search starts at index 1 because byte 0 is the code-page byte and may itself be
        // zero.
        const size_t end = input.find('\0', 1);
        const std::string_view text = input.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
        editor.SetText(text);
        // Each byte is widened to one wide character on its own, with no code-page conversion.
        const std::wstring wide(text.begin(), text.end());
        // Edits start just after the zero byte; without one there are no edits.
        for (size_t i = end == std::string_view::npos ? size : end + 1; i < size; ++i) {
            const uint8_t op = data[i];
            switch (op % 12) {
                case 0:
                    editor.MoveLeft();
                    break;
                case 1:
                    editor.MoveRight();
                    break;
                case 2:
                    editor.Delete();
                    break;
                case 3:
                    editor.WMChar(kWindow, WM_CHAR, 8, 0);
                    break;
                case 4:
                    editor.WMChar(kWindow, WM_CHAR, op, 0);
                    break;
                case 5:
                    // op - 128 spans -128 to 127, so negative and past-the-end positions are both
                    // tried.
                    editor.SetCursorPosition(op - 128);
                    break;
                case 6:
                    editor.PasteString(text);
                    break;
                case 7:
                    // The composition string (up to 15 characters) and its attribute bytes (up to
                    // 19) get unrelated lengths, so the two can disagree.
                    fake->SetComposition(wide.substr(0, op % 16), std::vector<uint8_t>(op % 20, op % 4));
                    editor.WMComposition(kWindow, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR);
                    break;
                case 8:
                    // std::min keeps the start within the string, since substr throws
                    // std::out_of_range when the start is past the end.
                    fake->SetResult(wide.substr(std::min<size_t>(op % 8, wide.size())));
                    editor.WMComposition(kWindow, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
                    break;
                case 9: {
                    window::ImeCandidateList list;
                    // c % (size + 1) keeps each start between 0 and the length, so some candidates
                    // are empty.
                    for (size_t c = 0; c < op % 40; ++c) list.candidates.push_back(wide.substr(c % (wide.size() + 1)));
                    // The selection may exceed the number of candidates, and the page size may be
                    // zero.
                    list.selection = op;
                    list.pageSize = op % 13;
                    fake->SetCandidates(list);
                    editor.WMNotify(kWindow, WM_IME_NOTIFY, 5, 0);
                    break;
                }
                case 10:
                    editor.WMEndComposition(kWindow, WM_IME_ENDCOMPOSITION, 0, 0);
                    break;
                default: {
                    fake->SetReading(wide.substr(0, op % 200));
                    editor.WMNotify(kWindow, WM_IME_NOTIFY, 14, op % 30);
                    break;
                }
            }
        }
        std::string out;
        editor.GetText(out);
        // Slots from 0 up to and including CANDIDATE_SLOTS are queried, so the slot just past the
        // range is also asked for.
        for (int32_t slot = 0; slot <= CIME::CANDIDATE_SLOTS; ++slot) CIME::GetCandidate(slot, out);
        CIME::GetReading(out);
        // __builtin_trap makes the run stop as a crash when the cursor is negative or the output
        // exceeds 8192 bytes.
        if (CIME::GetCursorPosition() < 0 || out.size() > 8192) __builtin_trap();
    }
    CIME::SetBackend(nullptr);
    return 0;
}
