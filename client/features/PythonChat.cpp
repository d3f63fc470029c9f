/*
 * Keeps chat lines in a pooled history and, for each chat set, a ring of the lines it shows;
 * AppendChat is the one way into the history, and Update of an existing set also flushes the
 * delayed lines that are due. A set's board state chooses how its lines fade: view sets fade old
 * lines and drop them, edit sets fade them by age within the window, and log sets only place them.
 * ArrangeShowingChat rebuilds a shown list from the history whenever the filter, state or scroll
 * position changes. Type colours are kept as floats and turned into ARGB when a line is made and
 * when it is drawn.
 */
#include "client/features/PythonChat.h"

#include <algorithm>
#include <cmath>

#include "client/features/ChatFont.h"
#include "client/features/Whisper.h"
#include "engine/base/Timer.h"
#include "engine/script/AbstractApplication.h"
#include "engine/script/PythonCall.h"
#include "engine/script/ScriptObject.h"

namespace {

// Indexed by EChatType, so the order of the entries must follow the enum; every default has full
// alpha.
constexpr CPythonChat::TColor kDefaultColors[CPythonChat::CHAT_TYPE_MAX_NUM] = {
    {1.0f, 1.0f, 1.0f, 1.0f},                                 // talking
    {1.0f, 0.785f, 0.785f, 1.0f},                             // info
    {1.0f, 0.902f, 0.730f, 1.0f},                             // notice
    {0.542f, 1.0f, 0.949f, 1.0f},                             // party
    {0.906f, 0.847f, 1.0f, 1.0f},                             // guild
    {0.658f, 1.0f, 0.835f, 1.0f},                             // command
    {0.658f, 1.0f, 0.835f, 1.0f},                             // shout
    {74.0f / 255.0f, 225.0f / 255.0f, 74.0f / 255.0f, 1.0f},  // whisper
    {1.0f, 0.902f, 0.730f, 1.0f},                             // big notice
};
// GetChatColor gives this colour to any type outside the enum, so such lines still get a colour.
constexpr uint32_t kUnknownTypeColor = 0xFF0000FF;
// The running height an arrangement starts from.
constexpr int64_t kArrangeStartHeight = 12;

// The single range check for types; it guards every index into m_colors and modeFlags.
bool IsChatType(int type) { return type >= 0 && type < CPythonChat::CHAT_TYPE_MAX_NUM; }

// Returns 0 without an application, so appended times and view fades then count from time 0.
float GlobalTime() {
    IAbstractApplication* application = IAbstractApplication::InstancePtr();
    return application ? application->GetGlobalTime() : 0.0f;
}

// Returns 0 without a timer; then no waiting line is ever due, because an unsigned due time is
// never below 0.
uint32_t CurrentMillisecond() {
    const CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentMillisecond() : 0;
}

}  // namespace

CPythonChat::CPythonChat() { ResetColors(); }

// Destroy keeps the ignore list and the waiting lines, so they are emptied here.
CPythonChat::~CPythonChat() {
    Destroy();
    m_ignores.clear();
    m_waitingLines.clear();
}

void CPythonChat::ResetColors() { std::copy(std::begin(kDefaultColors), std::end(kDefaultColors), m_colors.begin()); }

// Each component is clamped to 0..1 and rounded: 0.785 gives 0.785*255+0.5 = 200.675, so 200.
// Alpha goes to the top byte, then red, green and blue.
uint32_t CPythonChat::ColorToARGB(const TColor& color) {
    const auto byte = [](float component) {
        return static_cast<uint32_t>(std::clamp(component, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    return byte(color[3]) << 24 | byte(color[0]) << 16 | byte(color[1]) << 8 | byte(color[2]);
}

// Only ids 0 to 2 keep a colour per line; every other set shares one colour for all lines, so
// fading in one such set fades the others too.
CPythonChat::TColor& CPythonChat::LineColor(SChatLine& line, int id) {
    return id >= 0 && id < CHAT_SET_OWN_COLOR_NUM ? line.colors[id] : m_sharedColor;
}

CPythonChat::SChatSet* CPythonChat::FindChatSet(int id) {
    const auto found = m_chatSets.find(id);
    return found == m_chatSets.end() ? nullptr : &found->second;
}

const CPythonChat::SChatSet* CPythonChat::GetChatSet(int id) const {
    const auto found = m_chatSets.find(id);
    return found == m_chatSets.end() ? nullptr : &found->second;
}

// Without a chat font the line is dropped before a pool slot is taken.
void CPythonChat::AppendChat(int type, const char* text) {
    CGraphicText* font = GetChatFont("CPythonChat::AppendChat");
    if (!font) return;
    SChatLine* line = ms_linePool.Alloc();
    line->type = type;
    line->text.SetValue(text);
    line->text.SetTextPointer(font);
    line->appendedTime = GlobalTime();
    // The type's colour goes to ARGB and back to floats, so each own colour starts at the type
    // colour rounded to 8 bits per channel.
    const uint32_t argb = GetChatColor(type);
    const TColor color = {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
                          static_cast<float>(argb >> 24) / 255.0f};
    for (TColor& own : line->colors) own = color;

    if (m_history.full()) {
        // The oldest line leaves every shown list before it goes back to the pool.
        SChatLine* oldest = m_history.front();
        m_history.pop_front();
        for (auto& [id, set] : m_chatSets) set.showing.erase_if([oldest](SChatLine* shown) { return shown == oldest; });
        oldest->text.Destroy();
        ms_linePool.Free(oldest);
    }
    m_history.push_back(line);

    // Edit sets rebuild from the history so that their filter and scroll apply; view and log sets
    // take every line whatever its type, and drop their oldest line when full.
    for (auto& [id, set] : m_chatSets) {
        if (set.boardState == BOARD_STATE_EDIT) {
            ArrangeShowingChat(id);
            continue;
        }
        if (set.showing.full()) set.showing.pop_front();
        set.showing.push_back(line);
    }
}

// The text is copied, so the caller's buffer may go; a null text waits as an empty line.
void CPythonChat::AppendChatWithDelay(int type, const char* text, int delayMs) {
    m_waitingLines.push_back({type, text ? text : "", CurrentMillisecond() + static_cast<uint32_t>(delayMs)});
}

// An id already in use keeps its set and settings; the id is returned either way.
int CPythonChat::CreateChatSet(int id) {
    m_chatSets.try_emplace(id);
    return id;
}

// Lines that come due are appended after this set was placed, so the next update positions them.
void CPythonChat::Update(int id) {
    SChatSet* set = FindChatSet(id);
    if (!set) return;
    switch (set->boardState) {
        case BOARD_STATE_VIEW:
            UpdateViewLines(*set, id);
            break;
        case BOARD_STATE_EDIT:
            UpdateEditLines(*set, id);
            break;
        case BOARD_STATE_LOG:
            UpdateLogLines(*set, id);
            break;
        default:
            break;
    }
    UpdateWaitingLines();
}

// Oldest first, the newest one step above the anchor; each with this set's colour.
void CPythonChat::PlaceLines(SChatSet& set, int id) {
    const size_t count = set.showing.size();
    for (size_t k = 0; k < count; ++k) {
        SChatLine& line = *set.showing[k];
        // With y = 400, step 15 and three lines, they sit at 355, 370 and 385: the newest is one
        // step above y.
        const float y = static_cast<float>(set.y) - static_cast<float>(count - k) * static_cast<float>(set.step);
        line.text.SetPosition(static_cast<float>(set.x), y, 0.0f);
        line.text.SetColor(ColorToARGB(LineColor(line, id)));
        line.text.Update();
    }
}

// A line stays untouched while it is younger than VIEW_FADE_SECONDS and among the newest four; any
// other line loses a tenth of its alpha per update and leaves once alpha is 0.1 or below, which
// from 1 takes 22 updates.
void CPythonChat::UpdateViewLines(SChatSet& set, int id) {
    const float now = GlobalTime();
    const size_t count = set.showing.size();
    std::array<bool, CHAT_LINE_MAX_NUM> leaving{};
    for (size_t k = 0; k < count; ++k) {
        SChatLine& line = *set.showing[k];
        if (now - line.appendedTime < VIEW_FADE_SECONDS && count - k <= VIEW_KEPT_LINES) continue;
        float& alpha = LineColor(line, id)[3];
        alpha -= alpha / 10.0f;
        leaving[k] = alpha <= 0.1f;
    }
    // Placed as if the leaving lines were still there.
    PlaceLines(set, id);
    // The lambda pairs each visited line with the next flag, so lines must be visited in ring
    // order.
    size_t k = 0;
    set.showing.erase_if([&](SChatLine*) { return leaving[k++]; });
}

void CPythonChat::UpdateEditLines(SChatSet& set, int id) {
    const int64_t visible = set.height / set.step + 1;
    const int64_t total = static_cast<int64_t>(set.showing.size());
    // Example: height 150 and step 15 give visible 11; with 20 lines around is 11, so targets rise
    // by 1/11 per line: the oldest fades toward 0, and the 12th line and later fade toward 1.
    const int64_t around = total - visible + 2;
    // When few enough lines fit, each one gains 0.05 alpha per update, up to 1.
    if (around <= 0) {
        for (size_t k = 0; k < set.showing.size(); ++k) {
            float& alpha = LineColor(*set.showing[k], id)[3];
            alpha = std::min(alpha + 0.05f, 1.0f);
        }
    } else {
        // The oldest lines fade toward low alpha, the newest toward full.
        const float stepTarget = 1.0f / static_cast<float>(around);
        float target = 0.0f;
        for (size_t k = 0; k < set.showing.size(); ++k) {
            float& alpha = LineColor(*set.showing[k], id)[3];
            alpha += (target - alpha) / 10.0f;
            target = std::min(target + stepTarget, 1.0f);
        }
    }
    PlaceLines(set, id);
}

void CPythonChat::UpdateLogLines(SChatSet& set, int id) { PlaceLines(set, id); }

// A line is due only when its time is strictly before now, and lines come out in the order they
// were added.
void CPythonChat::UpdateWaitingLines() {
    const uint32_t now = CurrentMillisecond();
    for (auto line = m_waitingLines.begin(); line != m_waitingLines.end();) {
        if (line->dueTime < now) {
            AppendChat(line->type, line->text.c_str());
            line = m_waitingLines.erase(line);
        } else {
            ++line;
        }
    }
}

// Draws in ring order, oldest first, at the positions set by the last Update.
void CPythonChat::Render(int id) {
    SChatSet* set = FindChatSet(id);
    if (!set) return;
    for (size_t k = 0; k < set->showing.size(); ++k) set->showing[k]->text.Render();
}

// Any state value is stored; Update does nothing for a set whose state is outside the three.
void CPythonChat::SetBoardState(int id, int state) {
    SChatSet* set = FindChatSet(id);
    if (!set) return;
    set->boardState = state;
    ArrangeShowingChat(id);
}

void CPythonChat::SetPosition(int id, int x, int y) {
    if (SChatSet* set = FindChatSet(id)) {
        set->x = x;
        set->y = y;
    }
}

void CPythonChat::SetHeight(int id, int height) {
    if (SChatSet* set = FindChatSet(id)) set->height = height;
}

void CPythonChat::SetStep(int id, int step) {
    if (step <= 0) return;
    if (SChatSet* set = FindChatSet(id)) set->step = step;
}

// Every flag change rebuilds the set's shown lines from the history.
void CPythonChat::SetChatMode(int id, int type, int (*change)(int)) {
    SChatSet* set = FindChatSet(id);
    if (!set || !IsChatType(type)) return;
    set->modeFlags[static_cast<size_t>(type)] = change(set->modeFlags[static_cast<size_t>(type)]);
    ArrangeShowingChat(id);
}

void CPythonChat::ToggleChatMode(int id, int type) {
    SetChatMode(id, type, [](int flag) { return 1 - flag; });
}

void CPythonChat::EnableChatMode(int id, int type) {
    SetChatMode(id, type, [](int) { return 1; });
}

void CPythonChat::DisableChatMode(int id, int type) {
    SetChatMode(id, type, [](int) { return 0; });
}

// NaN is refused because clamp would pass it through and it would never compare equal; an
// unchanged position skips the rebuild.
void CPythonChat::SetEndPos(int id, float position) {
    SChatSet* set = FindChatSet(id);
    if (!set || std::isnan(position)) return;
    position = std::clamp(position, 0.0f, 1.0f);
    if (position == set->endPosition) return;
    set->endPosition = position;
    ArrangeShowingChat(id);
}

// Counts the history lines the set's filter lets through, which can be more than the lines shown.
int CPythonChat::GetLineCount(int id) const {
    const SChatSet* set = GetChatSet(id);
    if (!set) return 0;
    int count = 0;
    for (size_t k = 0; k < m_history.size(); ++k) {
        const int type = m_history[k]->type;
        if (IsChatType(type) && set->modeFlags[static_cast<size_t>(type)]) ++count;
    }
    return count;
}

int CPythonChat::GetVisibleLineCount(int id) const {
    const SChatSet* set = GetChatSet(id);
    return set ? static_cast<int>(set->showing.size()) : 0;
}

int CPythonChat::GetLineStep(int id) const {
    const SChatSet* set = GetChatSet(id);
    return set ? set->step : 0;
}

void CPythonChat::ArrangeShowingChat(int id) {
    SChatSet* set = FindChatSet(id);
    if (!set) return;
    set->showing.clear();
    // Left uninitialised: only the first count entries are written and read.
    std::array<SChatLine*, CHAT_LINE_MAX_NUM> collected;
    int64_t count = 0;
    for (size_t k = 0; k < m_history.size(); ++k) {
        SChatLine* line = m_history[k];
        if (IsChatType(line->type) && set->modeFlags[static_cast<size_t>(line->type)]) collected[count++] = line;
    }
    const int64_t height = set->height;
    const int64_t step = set->step;  // never below 1
    // Example: height 150, step 15 and 40 matching lines give visible = min(40, 165/15) = 11 and,
    // at end position 1, last = min(39, 11+28) = 39; at end position 0, last is 11. With no
    // matching lines, last is -1 and nothing is shown.
    const int64_t visible = std::min(count, (height + step) / step);
    const int64_t last =
        std::min(count - 1, visible + static_cast<int64_t>(std::trunc(static_cast<double>(count - visible - 1) *
                                                                      static_cast<double>(set->endPosition))));
    int64_t running = kArrangeStartHeight;
    for (int64_t i = last; i >= 0; --i) {
        if (running >= height + step) break;
        set->showing.push_front(collected[static_cast<size_t>(i)]);
        running += step;
    }
}

// Only view sets read appendedTime, so edit and log sets look the same afterwards.
void CPythonChat::Close() {
    for (auto& [id, set] : m_chatSets)
        for (size_t k = 0; k < set.showing.size(); ++k) set.showing[k]->appendedTime = 0.0f;
}

// Whisper windows go before CWhisper's system, and the sets and history drop their line pointers
// before the pool that owns the lines is destroyed.
void CPythonChat::Destroy() {
    DestroyWhisper();
    m_chatSets.clear();
    m_history.clear();
    ms_linePool.Destroy();
    CWhisper::DestroySystem();
    ResetColors();
}

// Lines already in the history keep the colour they got when appended; ColorToARGB clamps the
// components when they are read.
void CPythonChat::SetChatColor(int type, int r, int g, int b) {
    if (!IsChatType(type)) return;
    m_colors[static_cast<size_t>(type)] = {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                                           static_cast<float>(b) / 255.0f, 1.0f};
}

uint32_t CPythonChat::GetChatColor(int type) const {
    return IsChatType(type) ? ColorToARGB(m_colors[static_cast<size_t>(type)]) : kUnknownTypeColor;
}

// A null name counts as the empty name, here and in the check below.
void CPythonChat::IgnoreCharacter(const char* name) {
    const std::string key = name ? name : "";
    if (!m_ignores.erase(key)) m_ignores.insert(key);
}

bool CPythonChat::IsIgnoreCharacter(const char* name) const { return m_ignores.count(name ? name : "") != 0; }

// operator[] inserts a null entry for a new name, and the next line fills it; an existing window
// is returned unchanged.
CWhisper* CPythonChat::CreateWhisper(const char* name) {
    CWhisper*& whisper = m_whispers[name ? name : ""];
    if (!whisper) whisper = CWhisper::New();
    return whisper;
}

void CPythonChat::AppendWhisper(int type, const char* name, const char* text) {
    CreateWhisper(name)->AppendChat(type, text);
}

// The window is deleted through the iterator before erase makes that iterator invalid.
void CPythonChat::ClearWhisper(const char* name) {
    const auto found = m_whispers.find(name ? name : "");
    if (found == m_whispers.end()) return;
    found->second->Delete();
    m_whispers.erase(found);
}

// *out is left untouched when the name has no window.
bool CPythonChat::GetWhisper(const char* name, CWhisper** out) const {
    const auto found = m_whispers.find(name ? name : "");
    if (found == m_whispers.end()) return false;
    *out = found->second;
    return true;
}

void CPythonChat::InitWhisper(ScriptHandler handler) {
    for (const auto& [name, whisper] : m_whispers)
        RunObjectMethod(handler, "MakeWhisperButton", BuildStringArgs(name.c_str()));
}

// The map is emptied only after the loop, so no iterator is invalidated while windows are deleted.
void CPythonChat::DestroyWhisper() {
    for (auto& [name, whisper] : m_whispers) whisper->Delete();
    m_whispers.clear();
}
