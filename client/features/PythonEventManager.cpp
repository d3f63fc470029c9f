/*
 * Runs scripted event text sets: each set is parsed from a pack file or a string into commands,
 * which are typed into pooled text lines and drawn inside a window that the script layer moves
 * each frame. RegisterEventSet and RegisterEventSetFromString return a slot index that every other
 * call takes, until ClearEventSet frees the slot for reuse. UpdateEventSet spends the elapsed time
 * on the set's delay and pops commands through ProcessEventSet into RunCommand, which finds each
 * command's type through the keyword map. RunCommand either edits the set's lines or calls back
 * into script handlers. A handler may clear or register sets during a call, so every call is
 * followed by IsAlive, which compares the slot, the pointer and the serial.
 */
#include "client/features/PythonEventManager.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "client/base/FrontEndGlobals.h"
#include "client/base/GameSenders.h"
#include "client/features/PythonMiniMap.h"
#include "client/player/PythonNonPlayer.h"
#include "engine/base/Locale.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/NumberText.h"
#include "engine/base/Timer.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/script/AbstractApplication.h"
#include "engine/script/PythonCall.h"
#include "platform/os/Clock.h"
#include "world/actor/ItemManager.h"

namespace {

// The position of each keyword is the event type id the constructor maps it to, so the order must
// follow the event type values; RunCommand's fade methods rely on FADE_OUT through WHITE_IN being
// consecutive here.
constexpr const char* kKeywords[CPythonEventManager::EVENT_TYPE_MAX_NUM] = {
    "LETTER",       "COLOR",       "DELAY",          "ENTER",          "WAIT",
    "CLEAR",        "QUESTION",    "NEXT",           "DONE",           "LEFTIMAGE",
    "TOPIMAGE",     "BGIMAGE",     "IMAGE",          "ADDMAPSIGNAL",   "CLEARMAPSIGNAL",
    "SETMSGPOS",    "ADJMSGPOS",   "SETCMAPPOS",     "QUESTBUTTON",    "QUESTBUTTON_CLOSE",
    "SLEEP",        "SET_CAMERA",  "BLEND_CAMERA",   "RESTORE_CAMERA", "FADE_OUT",
    "FADE_IN",      "WHITE_OUT",   "WHITE_IN",       "CLEAR_TEXT",     "TEXT_HORIZONTAL_ALIGN_CENTER",
    "TITLE_IMAGE",  "RUN_CINEMA",  "DUNGEON_RESULT", "ITEM",           "MOB",
    "COLOR256",     "WINDOW_SIZE", "INPUT",          "CONFIRM_WAIT",   "END_CONFIRM_WAIT",
    "INSERT_IMAGE", "SELECT_ITEM",
};

// "남은 시간 : %d초" in code page 949.
constexpr char kDefaultLeftTimeFormat[] = "\xB3\xB2\xC0\xBA \xBD\xC3\xB0\xA3 : %d\xC3\xCA";
// The quest button name that is shown highlighted: "조각난 용혼석?...." in code page 949.
constexpr char kHighlightedQuestName[] = "\xC1\xB6\xB0\xA2\xB3\xAD \xBF\xEB\xC8\xA5\xBC\xAE?....";

constexpr uint8_t kAlignLeft = CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT;
constexpr uint8_t kAlignCenter = CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER;

// Right-to-left layout is chosen only for the Arabic code page; InsertLine and PlaceCurrentLine
// then anchor lines at the right edge of the window.
bool IsRightToLeft() { return GetDefaultCodePage() == CGraphicTextInstance::ARABIC_CODE_PAGE; }

// Saturates instead of wrapping: INT_MAX + 5 gives INT_MAX, and INT_MIN - 1 gives INT_MIN.
int ClampToInt(int64_t value) {
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The value of the named argument; absent ones read as the empty text.
const std::string& Argument(const CEventScriptParser::SCommand& command, const char* name) {
    // A static empty string keeps the returned reference valid for absent names; when a name
    // repeats, the first match is used.
    static const std::string empty;
    for (const CEventScriptParser::SArgument& argument : command.argList)
        if (argument.name == name) return argument.value;
    return empty;
}

// A decimal integer, cut to its low 32 bits.
int IntArgument(const CEventScriptParser::SCommand& command, const char* name) {
    // Parsed in 64 bits, then only the low 32 bits are kept: "4294967297" gives 1, and "-1" stays
    // -1.
    return static_cast<int>(static_cast<uint32_t>(StringToInt64(Argument(command, name))));
}

float FloatArgument(const CEventScriptParser::SCommand& command, const char* name) {
    return static_cast<float>(StringToDouble(Argument(command, name)));
}

// The nine camera arguments; distance is the seventh argument but the last field.
SCameraSetting CameraArguments(const CEventScriptParser::SCommand& command) {
    // Each field goes through IntArgument, so every camera value is a whole number before it
    // becomes a float.
    const auto get = [&](const char* name) { return static_cast<float>(IntArgument(command, name)); };
    SCameraSetting setting;
    setting.centerX = get("x");
    setting.centerY = get("y");
    setting.centerZ = get("z");
    setting.vertical = get("up");
    setting.front = get("view");
    setting.cross = get("cross");
    setting.rotation = get("rot");
    setting.pitch = get("pitch");
    setting.distance = get("distance");
    return setting;
}

// Whether the format holds exactly one %d and otherwise only %%.
bool IsLeftTimeFormat(const std::string& format) {
    // Traces: "%d sec %%" has one number and passes; "%d%d" counts two and fails; a trailing lone
    // "%" or a "%s" fails at once.
    int numbers = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 >= format.size()) return false;
        const char next = format[++i];
        if (next == 'd')
            ++numbers;
        else if (next != '%')
            return false;
    }
    return numbers == 1;
}

// The format (checked by IsLeftTimeFormat) with the seconds in place of %d.
std::string FormatLeftTime(const std::string& format, int seconds) {
    std::string text;
    for (size_t i = 0; i < format.size(); ++i) {
        // A lone trailing '%' is copied as it is; "%%" becomes "%". For example,
        // FormatLeftTime("%d s", 12) gives "12 s".
        if (format[i] != '%' || i + 1 >= format.size()) {
            text += format[i];
            continue;
        }
        text += format[++i] == 'd' ? std::to_string(seconds) : std::string("%");
    }
    return text;
}

// Whole seconds of the OS millisecond clock, cut to int; the confirm deadline and its countdown
// both use this unit.
int NowInSeconds() { return static_cast<int>(os::GetMilliseconds() / 1000); }

}  // namespace

// Starts with the default countdown format and fills the name-to-id map from the keyword table.
CPythonEventManager::CPythonEventManager() : m_leftTimeFormat(kDefaultLeftTimeFormat) {
    for (int id = 0; id < EVENT_TYPE_MAX_NUM; ++id) m_keywords[kKeywords[id]] = id;
}

// Destruction goes through Destroy, so the pools are torn down with the manager.
CPythonEventManager::~CPythonEventManager() { Destroy(); }

// ---------------------------------------------------------------------------------------------
// Sets

CPythonEventManager::SEventSet* CPythonEventManager::Find(int index) const {
    // Freed slots stay in the vector as null, so they read the same as out-of-range indices.
    if (index < 0 || static_cast<size_t>(index) >= m_eventSets.size()) return nullptr;
    return m_eventSets[static_cast<size_t>(index)];
}

// After a clear, the slot is null and the serial is zeroed; if the pool hands the memory to a new
// set, that set gets a new serial. Either case makes this false, so a caller holding SRunning
// knows the set is gone.
bool CPythonEventManager::IsAlive(const SRunning& running) const {
    const SEventSet* set = Find(running.index);
    return set == running.set && set && set->serial == running.serial;
}

const CPythonEventManager::SEventSet* CPythonEventManager::GetEventSet(int index) const { return Find(index); }

CPythonEventManager::SEventSet* CPythonEventManager::NewEventSet() {
    // The pre-increment makes the first serial 1, which keeps 0 for released sets.
    SEventSet* set = m_eventSetPool.Alloc();
    set->serial = ++m_nextSerial;
    return set;
}

// Resets all typing, wait, confirm and view state, sets the color to white and opens the first
// empty line; it runs only after the parser has been created.
void CPythonEventManager::StartEventSet(SEventSet& set) {
    set.x = 0;
    set.y = 0;
    set.width = 0;
    set.localY = 0;
    set.waiting = false;
    set.delay = 0;
    set.letterCount = 0;
    std::fill(std::begin(set.color), std::end(set.color), 1.0f);
    set.currentLineText.clear();
    set.confirmWait = false;
    set.confirmLine = nullptr;
    set.confirmEndTime = 0;
    set.visibleStartLine = 0;
    set.visibleLineCount = DEFAULT_VISIBLE_LINE_COUNT;
    set.adjustLineCount = 0;
    set.letterDelay = 0;
    set.restrictedCount = DEFAULT_RESTRICTED_COUNT;
    set.centerMode = false;
    set.paused = false;
    set.handler.Reset();
    InsertLine(set, false, 0);
}

// The first null slot is reused so indices stay small; a live set keeps its index until it is
// cleared.
size_t CPythonEventManager::GetEmptyEventSetSlot() {
    for (size_t i = 0; i < m_eventSets.size(); ++i)
        if (!m_eventSets[i]) return i;
    m_eventSets.push_back(nullptr);
    return m_eventSets.size() - 1;
}

int CPythonEventManager::PutEventSet(SEventSet* set) {
    const size_t slot = GetEmptyEventSetSlot();
    m_eventSets[slot] = set;
    return static_cast<int>(slot);
}

// Returns every line to the text pool, drops the handler and zeroes the serial, so any SRunning
// still pointing here fails IsAlive.
void CPythonEventManager::ReleaseEventSet(SEventSet* set) {
    FreeLines(*set);
    set->handler.Reset();
    set->serial = 0;
    m_eventSetPool.Free(set);
}

// Returns -1 when the name is null, there is no pack manager, the file is not found or the parse
// fails; otherwise the new slot index.
int CPythonEventManager::RegisterEventSet(const char* fileName) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    CMappedFile file;
    const void* data = nullptr;
    if (!fileName || !packs || !packs->Get(file, fileName, &data)) return -1;

    SEventSet* set = NewEventSet();
    if (!set->parser.Create(std::string(static_cast<const char*>(data), file.Size()))) {
        ReleaseEventSet(set);
        return -1;
    }
    StartEventSet(*set);
    return PutEventSet(set);
}

// When the first command is RUN_CINEMA, the string set is discarded and the file named by its
// "value" is loaded instead, so the index (or -1) returned belongs to that file's set.
int CPythonEventManager::RegisterEventSetFromString(const std::string& script) {
    SEventSet* set = NewEventSet();
    if (!set->parser.Create(script)) {
        ReleaseEventSet(set);
        return -1;
    }
    StartEventSet(*set);

    TCommand first;
    if (set->parser.GetCommand(first)) {
        const auto keyword = m_keywords.find(first.name);
        if (keyword != m_keywords.end() && keyword->second == EVENT_TYPE_RUN_CINEMA) {
            ReleaseEventSet(set);
            return RegisterEventSet(Argument(first, "value").c_str());
        }
    }
    return PutEventSet(set);
}

// Missing or already cleared indices are ignored; the freed slot may be handed to the next
// registration.
void CPythonEventManager::ClearEventSet(int index) {
    SEventSet* set = Find(index);
    if (!set) return;
    m_eventSets[static_cast<size_t>(index)] = nullptr;
    ReleaseEventSet(set);
}

// Drops every slot and destroys both pools at once, without a per-set release; indices held
// elsewhere then find nothing.
void CPythonEventManager::Destroy() {
    m_eventSets.clear();
    m_eventSetPool.Destroy();
    m_textLinePool.Destroy();
}

// ---------------------------------------------------------------------------------------------
// Lines

void CPythonEventManager::FreeLines(SEventSet& set) {
    // The lines own their instances; each one is destroyed and returned to the pool.
    for (const STextLine& line : set.lines) {
        line.instance->Destroy();
        m_textLinePool.Free(line.instance);
    }
    // Without a default font the current line may still be the last filed one.
    if (set.currentLine && (set.lines.empty() || set.lines.back().instance != set.currentLine)) {
        set.currentLine->Destroy();
        m_textLinePool.Free(set.currentLine);
    }
    set.lines.clear();
    set.currentLine = nullptr;
    set.confirmLine = nullptr;
    set.currentLineText.clear();
    set.letterCount = 0;
}

// FreeLines leaves localY as it was, so the fresh line opens below the old text unless a WAIT has
// reset localY to 0.
void CPythonEventManager::ClearLine(SEventSet& set) {
    FreeLines(set);
    InsertLine(set, false, 0);
}

// Files the current line with a horizontal offset, moves localY down by LINE_HEIGHT, then opens a
// new empty line. With x = 200, a text width of 100 and a set width of 300, a left-to-right line
// gets 200 - 50 - 20 = 130 and a right-to-left one gets 50 - 200 + 20 + 300 = 170.
void CPythonEventManager::InsertLine(SEventSet& set, bool center, int x) {
    CGraphicTextInstance* current = set.currentLine;
    // A line already filed (no default font came since) is not filed twice.
    if (current && (set.lines.empty() || set.lines.back().instance != current)) {
        int offset = 0;
        if (current->GetHorizontalAlign() == kAlignCenter) {
            offset = set.width / 2;
        } else {
            current->Update();
            int32_t width = 0, height = 0;
            current->GetTextSize(&width, &height);
            if (IsRightToLeft()) {
                offset = set.width;
                if (x != 0) offset = width / 2 - x + 20 + set.width;
            } else if (x != 0) {
                offset = x - width / 2 - 20;
            }
        }
        // The offset and y are kept relative to the set's origin; RefreshLinePosition adds set.x
        // and set.y every frame.
        set.lines.push_back({offset, set.localY, current});
        set.localY += LINE_HEIGHT;
    }

    // On either failure, currentLine keeps pointing at the line just filed; FreeLines and
    // RenderEventSet check for that case.
    CGraphicText* font = GetDefaultFontResource();
    if (!font) {
        TraceError("CPythonEventManager::InsertLine - CANNOT_FIND_DEFAULT_FONT");
        return;
    }
    CGraphicTextInstance* line = m_textLinePool.Alloc();
    if (!line) {
        TraceError("CPythonEventManager::InsertLine - OUT_OF_TEXT_LINE");
        return;
    }
    line->SetTextPointer(font);
    line->SetColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    line->SetValue("");
    // Once centerMode is on, every later line is centered until StartEventSet runs again.
    line->SetHorizontalAlign(set.centerMode || center ? kAlignCenter : kAlignLeft);
    set.currentLine = line;
    // The line is positioned at once, so it shows in the right place before the next
    // UpdateEventSet.
    PlaceCurrentLine(set);
    set.letterCount = 0;
    set.currentLineText.clear();
}

// Uses the same anchor InsertLine gives a line with x = 0: half the width when centered, the full
// width for right-to-left, else the left edge.
void CPythonEventManager::PlaceCurrentLine(SEventSet& set) {
    CGraphicTextInstance* line = set.currentLine;
    if (!line) return;
    int x = set.x;
    if (line->GetHorizontalAlign() == kAlignCenter)
        x += set.width / 2;
    else if (IsRightToLeft())
        x += set.width;
    line->SetPosition(static_cast<float>(x), static_cast<float>(set.localY + set.y), 0.0f);
}

// Runs on every update, so moving the window carries all filed lines and the current line with it.
void CPythonEventManager::RefreshLinePosition(SEventSet& set) {
    for (const STextLine& line : set.lines)
        line.instance->SetPosition(static_cast<float>(set.x + line.xOffset), static_cast<float>(line.y + set.y), 0.0f);
    PlaceCurrentLine(set);
}

// The whole line text is set again on each call and the color applies to the whole instance, so
// the last color typed wins for the line. The count is in bytes: with a limit of 50, 48 bytes plus
// 5 more gives 53, and those five bytes stay on the old line before it wraps. The letter delay
// then restarts the pacing.
void CPythonEventManager::TypeText(SEventSet& set, const std::string& text, const float* color) {
    set.currentLineText += text;
    if (set.currentLine) {
        set.currentLine->SetValue(set.currentLineText);
        if (color) set.currentLine->SetColorRGBA(color[0], color[1], color[2], 1.0f);
    }
    set.letterCount += static_cast<int>(text.size());
    if (set.letterCount >= set.restrictedCount) InsertLine(set, false, 0);
    set.delay = set.letterDelay;
}

// Rewrites the captured line on each update: with an end time of 1030 and now 1000 it shows 30.
// Past the deadline the number goes negative, because it is clamped only to the int range.
void CPythonEventManager::RefreshConfirmLine(SEventSet& set) {
    if (!set.confirmWait || !set.confirmLine) return;
    const int left = ClampToInt(static_cast<int64_t>(set.confirmEndTime) - NowInSeconds());
    set.confirmLine->SetValue(FormatLeftTime(m_leftTimeFormat, left));
}

// ---------------------------------------------------------------------------------------------
// Operations of the scripts

void CPythonEventManager::SetRestrictedCount(int index, int count) {
    SEventSet* set = Find(index);
    if (!set) {
        if (index >= 0 && static_cast<size_t>(index) < m_eventSets.size())
            TraceError("CPythonEventManager::SetRestrictedCount m_EventSetVector[iIndex=%d]==NULL", index);
        return;
    }
    set->restrictedCount = count;
}

void CPythonEventManager::SetEventHandler(int index, ScriptHandler handler) {
    SEventSet* set = Find(index);
    if (!set) {
        if (index >= 0 && static_cast<size_t>(index) < m_eventSets.size())
            TraceError("CPythonEventManager::SetEventHandler m_EventSetVector[iIndex=%d]==NULL", index);
        return;
    }
    set->handler.Set(handler);
}

// A missing set reads as 0, the same as a freshly started one.
int CPythonEventManager::GetEventSetLocalYPosition(int index) const {
    const SEventSet* set = Find(index);
    return set ? set->localY : 0;
}

void CPythonEventManager::AddEventSetLocalYPosition(int index, int dy) {
    if (SEventSet* set = Find(index)) set->localY += dy;
}

// Replaces the current line's text instead of adding to it. With x = 0 the line is centered, and
// InsertLine then files it at half the set width.
void CPythonEventManager::InsertText(int index, const char* text, int x) {
    SEventSet* set = Find(index);
    if (!set) return;
    set->currentLineText = text ? text : "";
    if (set->currentLine) {
        set->currentLine->SetValue(set->currentLineText);
        if (x == 0) set->currentLine->SetHorizontalAlign(kAlignCenter);
        set->currentLine->Update();
    }
    InsertLine(*set, false, x);
}

void CPythonEventManager::SetEventSetWidth(int index, int width) {
    if (SEventSet* set = Find(index)) set->width = width;
}

// Outside a wait, the negative delay is floored to 0 at the start of the next unpaused
// UpdateEventSet, which cuts any pending sleep or letter delay short.
void CPythonEventManager::Skip(int index) {
    SEventSet* set = Find(index);
    if (!set) return;
    if (set->waiting) {
        set->waiting = false;
        set->delay = 0;
    } else {
        set->delay = -1000;
    }
}

bool CPythonEventManager::IsWait(int index) const {
    const SEventSet* set = Find(index);
    return set && set->waiting;
}

void CPythonEventManager::EndEventProcess(int index) {
    if (SEventSet* set = Find(index)) set->paused = false;
}

// The index is only checked against the vector size, not for a live set, and the answer is cut to
// 8 bits: 257 is sent as 1.
void CPythonEventManager::SelectAnswer(int index, int answer) {
    if (index < 0 || static_cast<size_t>(index) >= m_eventSets.size()) return;
    if (IGameSenders* senders = IGameSenders::InstancePtr())
        senders->SendScriptAnswerPacket(static_cast<uint8_t>(answer));
}

// Each NEXT, DONE or inserted image adds 2 through adjustLineCount; the current line is not
// counted until it is filed.
int CPythonEventManager::GetLineCount(int index) const {
    const SEventSet* set = Find(index);
    return set ? static_cast<int>(set->lines.size()) + set->adjustLineCount : 0;
}

// Accepts 0 through lines.size(); a negative value turns into a huge unsigned number and is
// ignored, for example -1 becomes 4294967295.
void CPythonEventManager::SetVisibleStartLine(int index, int line) {
    SEventSet* set = Find(index);
    if (set && static_cast<uint32_t>(line) <= set->lines.size()) set->visibleStartLine = line;
}

int CPythonEventManager::GetVisibleStartLine(int index) const {
    const SEventSet* set = Find(index);
    return set ? set->visibleStartLine : 0;
}

void CPythonEventManager::SetVisibleLineCount(int index, int count) {
    if (SEventSet* set = Find(index)) set->visibleLineCount = count;
}

void CPythonEventManager::SetInterfaceWindow(ScriptHandler window) { m_interfaceWindow.Set(window); }

// A rejected format leaves the previous one in place, so FormatLeftTime always receives a format
// with exactly one %d.
void CPythonEventManager::SetLeftTimeString(const char* format) {
    const std::string text = format ? format : "";
    if (!IsLeftTimeFormat(text)) {
        TraceError("CPythonEventManager::SetLeftTimeString: not one %%d [%s]", text.c_str());
        return;
    }
    m_leftTimeFormat = text;
}

// Draws lines numbered in [first, first + count), worked out in 64 bits so a large count cannot
// overflow; an unfiled current line is numbered right after the filed ones.
void CPythonEventManager::RenderEventSet(int index) {
    SEventSet* set = Find(index);
    if (!set) return;
    const int64_t first = set->visibleStartLine;
    const int64_t end = first + set->visibleLineCount;
    const auto draw = [&](int64_t number, CGraphicTextInstance* line) {
        if (number < first || number >= end || !line) return;
        line->Update();
        line->Render();
    };
    for (size_t i = 0; i < set->lines.size(); ++i) draw(static_cast<int64_t>(i), set->lines[i].instance);
    if (set->lines.empty() || set->lines.back().instance != set->currentLine)
        draw(static_cast<int64_t>(set->lines.size()), set->currentLine);
}

// ---------------------------------------------------------------------------------------------
// The typing loop

void CPythonEventManager::UpdateEventSet(int index, int x, int y) {
    // Position and countdown are refreshed even while paused; only typing stops.
    SEventSet* set = Find(index);
    if (!set) return;
    set->x = x;
    set->y = y;
    RefreshLinePosition(*set);
    RefreshConfirmLine(*set);
    if (set->paused) return;

    const CTimer* timer = CTimer::InstancePtr();
    // The elapsed time is read as a 32-bit value; without a timer it is 0, and the function
    // returns before any command runs.
    const int64_t elapsed = timer ? static_cast<int32_t>(timer->GetElapsedMillisecond()) : 0;
    set->delay = ClampToInt(std::max<int64_t>(0, set->delay - elapsed));
    if (elapsed <= 0) return;

    // The delay is lowered by the elapsed time once more here; every command that sets a delay
    // lets the loop go on with the time still owed.
    const SRunning running{index, set, set->serial};
    // Trace with delay 0, elapsed 30 and a letter delay of 20: a letter is typed and the delay
    // becomes 20; then 20 - 30 = -10 leaves 10 owed, a second letter is typed, and 20 - 10 = 10
    // stops the loop with 10 left. A command that sets no delay leaves it negative, so the check
    // below ends the frame after it.
    int64_t owed = elapsed;
    for (;;) {
        int64_t delay = static_cast<int64_t>(set->delay) - owed;
        set->delay = ClampToInt(delay);
        if (delay > 0) return;
        owed = -delay;
        if (owed == 0) return;
        // False means a script call removed or replaced the set, so set must not be touched after
        // this.
        if (!ProcessEventSet(running)) return;
        if (set->delay < 0) {
            set->delay = 0;
            return;
        }
    }
}

// Nothing is popped while waiting, and running out of commands turns into a wait. A leading '/'
// marks a closing tag that maps to the same id with the closing flag.
bool CPythonEventManager::ProcessEventSet(const SRunning& running) {
    SEventSet& set = *running.set;
    if (set.waiting) return true;
    TCommand command;
    if (!set.parser.PopCommand(command)) {
        set.waiting = true;
        return true;
    }
    const bool closing = !command.name.empty() && command.name[0] == '/';
    const auto keyword = m_keywords.find(closing ? command.name.substr(1) : command.name);
    if (keyword == m_keywords.end()) {
        TraceFormat(" !! PARSING ERROR - Strange Command : %s\n", command.name.c_str());
        // An unknown command is only logged; since it sets no delay, UpdateEventSet ends the frame
        // after it.
        return true;
    }
    return RunCommand(running, keyword->second, closing, command);
}

// The result tells whether the set survived the script call; callers return false at once and must
// not use set after a false.
bool CPythonEventManager::CallHandler(const SRunning& running, const char* method, ScriptValue args) {
    RunObjectMethod(running.set->handler.Get(), method, args);
    return IsAlive(running);
}

bool CPythonEventManager::CallInterface(const SRunning& running, const char* method, ScriptValue args) {
    RunObjectMethod(m_interfaceWindow.Get(), method, args);
    return IsAlive(running);
}

// The button's height is reserved in localY before the handler builds it.
bool CPythonEventManager::MakeNextButton(const SRunning& running, int type) {
    running.set->localY += BUTTON_HEIGHT;
    return CallHandler(running, "MakeNextButton", BuildIntArgs(type));
}

// Ends the confirm wait of every set, not only the caller's; RunCommand checks IsAlive on its own
// set afterwards.
void CPythonEventManager::EndConfirmWait() {
    // The vector is read again after every call: a handler may clear or register sets.
    for (size_t i = 0; i < m_eventSets.size(); ++i) {
        SEventSet* set = m_eventSets[i];
        if (!set || !set->confirmWait) continue;
        set->confirmWait = false;
        set->confirmLine = nullptr;
        set->confirmEndTime = 0;
        RunObjectMethod(set->handler.Get(), "CloseSelf", BuildEmptyArgs());
    }
}

// Returns false only when a script call removed or replaced the running set; every other path
// returns true, including the no-op and failed lookups.
bool CPythonEventManager::RunCommand(const SRunning& running, int type, bool closing, const TCommand& command) {
    SEventSet& set = *running.set;
    const auto arg = [&](const char* name) -> const std::string& { return Argument(command, name); };
    const auto integer = [&](const char* name) { return IntArgument(command, name); };
    const auto real = [&](const char* name) { return FloatArgument(command, name); };

    switch (type) {
        case EVENT_TYPE_LETTER:
            TypeText(set, arg("value"), set.color);
            return true;
        case EVENT_TYPE_COLOR:
        case EVENT_TYPE_COLOR256: {
            // COLOR256 takes 0..255 (an r of 128 becomes about 0.502) and COLOR takes values as
            // given; a closing tag returns to white.
            const float scale = type == EVENT_TYPE_COLOR256 ? 255.0f : 1.0f;
            if (closing) {
                std::fill(std::begin(set.color), std::end(set.color), 1.0f);
            } else {
                set.color[0] = real("r") / scale;
                set.color[1] = real("g") / scale;
                set.color[2] = real("b") / scale;
                set.color[3] = 1.0f;
            }
            return true;
        }
        case EVENT_TYPE_DELAY:
            // The per-letter pause that TypeText loads after each piece of text; the closing tag
            // removes it.
            set.letterDelay = closing ? 0 : integer("value");
            return true;
        case EVENT_TYPE_ENTER:
            InsertLine(set, false, 0);
            return true;
        case EVENT_TYPE_WAIT:
            // The next page starts at the top, and typing stops until Skip clears the wait.
            set.localY = 0;
            set.waiting = true;
            return true;
        case EVENT_TYPE_CLEAR:
        case EVENT_TYPE_CLEAR_TEXT:
            ClearLine(set);
            return true;
        case EVENT_TYPE_QUESTION: {
            // Each argument's value becomes one answer, numbered by its position; argument names
            // are ignored.
            const int count = static_cast<int>(command.argList.size());
            if (count == 0) return true;
            if (!CallHandler(running, "MakeQuestion", BuildIntArgs(count))) return false;
            for (int i = 0; i < count; ++i)
                if (!CallHandler(running, "AppendQuestion", BuildArgs({command.argList[i].value, i}))) return false;
            return true;
        }
        case EVENT_TYPE_NEXT:
            if (!MakeNextButton(running, BUTTON_TYPE_NEXT)) return false;
            // Two lines are reserved for the button in GetLineCount.
            set.adjustLineCount += 2;
            return true;
        case EVENT_TYPE_DONE:
            if (!MakeNextButton(running, BUTTON_TYPE_DONE)) return false;
            if (!CallHandler(running, "DoneEvent", BuildEmptyArgs())) return false;
            set.adjustLineCount += 2;
            return true;
        case EVENT_TYPE_LEFT_IMAGE:
            return CallHandler(running, "OnLeftImage", BuildStringArgs(arg("src").c_str()));
        case EVENT_TYPE_TOP_IMAGE:
            return CallHandler(running, "OnTopImage", BuildStringArgs(arg("src").c_str()));
        case EVENT_TYPE_BACKGROUND_IMAGE:
            return CallHandler(running, "OnBackgroundImage", BuildStringArgs(arg("src").c_str()));
        case EVENT_TYPE_TITLE_IMAGE:
            return CallHandler(running, "OnTitleImage", BuildStringArgs(arg("src").c_str()));
        case EVENT_TYPE_IMAGE:
            return CallHandler(running, "OnImage", BuildArgs({integer("x"), integer("y"), arg("src")}));
        case EVENT_TYPE_ADD_MAP_SIGNAL:
            // Each signal also opens the atlas window.
            if (CPythonMiniMap* miniMap = CPythonMiniMap::InstancePtr()) {
                miniMap->AddSignalPoint(real("x"), real("y"));
                miniMap->OpenAtlasWindow();
            }
            return true;
        case EVENT_TYPE_CLEAR_MAP_SIGNAL:
            if (CPythonMiniMap* miniMap = CPythonMiniMap::InstancePtr()) miniMap->ClearAllSignalPoint();
            return true;
        case EVENT_TYPE_SET_CENTER_MAP_POSITION:
            if (CPythonMiniMap* miniMap = CPythonMiniMap::InstancePtr())
                miniMap->SetAtlasCenterPosition(integer("x"), integer("y"));
            return true;
        case EVENT_TYPE_SET_MESSAGE_POSITION:
        case EVENT_TYPE_ADJUST_MESSAGE_POSITION:
        // These do nothing here; RUN_CINEMA acts only as the first command of a string script.
        case EVENT_TYPE_RUN_CINEMA:
            return true;
        case EVENT_TYPE_QUEST_BUTTON: {
            const int id = integer("idx");
            const std::string& name = arg("name");
            const std::string& iconName = arg("icon_name");
            // That one quest name forces the "highlight" icon type; a quest with no icon name goes
            // to the plain RecvQuest.
            if (name == kHighlightedQuestName)
                return CallInterface(running, "BINARY_RecvQuest", BuildArgs({id, name, "highlight", ""}));
            if (iconName.empty()) return CallInterface(running, "RecvQuest", BuildArgs({id, name}));
            return CallInterface(running, "BINARY_RecvQuest", BuildArgs({id, name, arg("icon_type"), iconName}));
        }
        case EVENT_TYPE_QUEST_BUTTON_CLOSE:
            return CallInterface(running, "BINARY_ClearQuest", BuildIntArgs(integer("idx")));
        case EVENT_TYPE_SLEEP:
            // The sleep replaces the current delay; the loop then spends the remaining owed time
            // on it, and a negative value ends the frame at 0.
            set.delay = integer("value");
            return true;
        case EVENT_TYPE_SET_CAMERA:
            if (IAbstractApplication* application = IAbstractApplication::InstancePtr())
                application->SetEventCamera(CameraArguments(command));
            return true;
        case EVENT_TYPE_BLEND_CAMERA:
            if (IAbstractApplication* application = IAbstractApplication::InstancePtr())
                application->BlendEventCamera(CameraArguments(command), static_cast<float>(integer("blendtime")));
            return true;
        case EVENT_TYPE_RESTORE_CAMERA:
            if (IAbstractApplication* application = IAbstractApplication::InstancePtr())
                application->SetDefaultCamera();
            return true;
        case EVENT_TYPE_FADE_OUT:
        case EVENT_TYPE_FADE_IN:
        case EVENT_TYPE_WHITE_OUT:
        case EVENT_TYPE_WHITE_IN: {
            // Indexed by the type minus FADE_OUT; the set stays paused until EndEventProcess is
            // called.
            static constexpr const char* kMethods[] = {"FadeOut", "FadeIn", "WhiteOut", "WhiteIn"};
            set.paused = true;
            return CallHandler(running, kMethods[type - EVENT_TYPE_FADE_OUT], BuildFloatArgs(real("speed")));
        }
        case EVENT_TYPE_TEXT_HORIZONTAL_ALIGN_CENTER:
            // Centers the current line now and every line opened after it.
            set.centerMode = true;
            if (set.currentLine) {
                set.currentLine->SetHorizontalAlign(kAlignCenter);
                PlaceCurrentLine(set);
            }
            return true;
        case EVENT_TYPE_DUNGEON_RESULT:
            return CallInterface(
                running, "ShowDungeonResult",
                BuildArgs({integer("killstone_count"), integer("killmob_count"), integer("find_hidden"),
                           integer("hidden_total"), integer("use_potion"), integer("is_revived"), integer("killallmob"),
                           integer("total_time"), integer("bonus_exp")}));
        case EVENT_TYPE_ITEM_NAME: {
            CItemManager* items = CItemManager::InstancePtr();
            CItemData* item = nullptr;
            // An unknown item id or a missing item manager skips the command silently.
            if (!items || !items->GetItemDataPointer(static_cast<uint32_t>(integer("value")), &item)) return true;
            // Item names are typed in a fixed reddish color that stays on the whole line.
            static constexpr float kItemColor[4] = {1.0f, 0.2f, 0.2f, 1.0f};
            TypeText(set, item->GetName(), kItemColor);
            return true;
        }
        case EVENT_TYPE_MONSTER_NAME: {
            const CPythonNonPlayer* monsters = CPythonNonPlayer::InstancePtr();
            const char* name = nullptr;
            if (!monsters || !monsters->GetName(static_cast<uint32_t>(integer("value")), &name) || !name) return true;
            TypeText(set, name, nullptr);
            return true;
        }
        case EVENT_TYPE_WINDOW_SIZE:
            return CallHandler(running, "OnSize", BuildIntArgs(integer("width"), integer("height")));
        case EVENT_TYPE_INPUT:
            // The current line is filed before the script is asked to show its input.
            InsertLine(set, false, 0);
            return CallHandler(running, "OnInput", BuildEmptyArgs());
        case EVENT_TYPE_CONFIRM_WAIT: {
            // The line in progress becomes the countdown line: with now 1000 and a timeout of 30,
            // the end time is 1030. A new centered line opens below it, followed by a cancel
            // button.
            set.confirmWait = true;
            set.confirmLine = set.currentLine;
            // Formed in 64 bits: a server's timeout near the int limit must not wrap to the past.
            set.confirmEndTime = ClampToInt(static_cast<int64_t>(NowInSeconds()) + integer("timeout"));
            InsertLine(set, true, 0);
            return MakeNextButton(running, BUTTON_TYPE_CANCEL);
        }
        case EVENT_TYPE_END_CONFIRM_WAIT:
            // Closes the confirm waits of all sets; the handler calls may remove this set, so its
            // liveness is checked again.
            EndConfirmWait();
            return IsAlive(running);
        case EVENT_TYPE_INSERT_IMAGE: {
            const std::string& imageName = arg("image_name");
            const std::string& title = arg("title");
            const std::string& description = arg("desc");
            // Without an image name, an item icon is asked for instead; the image path passes the
            // title twice.
            const bool called =
                imageName.empty()
                    ? CallHandler(running, "OnInsertItemIcon",
                                  BuildArgs({integer("image_type"), integer("idx"), title, description,
                                             integer("index"), integer("total")}))
                    : CallHandler(
                          running, "OnInsertImage",
                          BuildArgs({imageName, title, title, description, integer("index"), integer("total")}));
            if (!called) return false;
            set.adjustLineCount += 2;
            return true;
        }
        case EVENT_TYPE_SELECT_ITEM:
            return CallInterface(running, "BINARY_OpenSelectItemWindow", BuildEmptyArgs());
        // Known ids with no action here fall through as done.
        default:
            return true;
    }
}
