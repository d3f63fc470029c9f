#pragma once
// Runs the event scripts of the quest and NPC dialogs. Each running script is an event set: the
// parsed commands plus the state of its text box. A set types its text letter by letter as its
// update time allows, files finished lines, and calls back into its handler (the dialog window)
// and into the manager's interface window as its commands demand. Sets and text lines are pooled;
// nothing is freed before Destroy.
//
// A set is addressed by its index in the set vector; an operation on an index outside it or on an
// empty slot does nothing and a query answers 0. A handler may clear or register sets (or destroy
// them all) from any callback: the command that called it stops touching its set once that set
// is gone.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/base/EventScriptParser.h"
#include "engine/base/Singleton.h"
#include "engine/script/ScriptObject.h"

class CGraphicTextInstance;

class CPythonEventManager : public CSingleton<CPythonEventManager> {
public:
    // The keyword ids of the event script language, in table order.
    enum EEventType {
        EVENT_TYPE_LETTER,
        EVENT_TYPE_COLOR,
        EVENT_TYPE_DELAY,
        EVENT_TYPE_ENTER,
        EVENT_TYPE_WAIT,
        EVENT_TYPE_CLEAR,
        EVENT_TYPE_QUESTION,
        EVENT_TYPE_NEXT,
        EVENT_TYPE_DONE,
        EVENT_TYPE_LEFT_IMAGE,
        EVENT_TYPE_TOP_IMAGE,
        EVENT_TYPE_BACKGROUND_IMAGE,
        EVENT_TYPE_IMAGE,
        EVENT_TYPE_ADD_MAP_SIGNAL,
        EVENT_TYPE_CLEAR_MAP_SIGNAL,
        EVENT_TYPE_SET_MESSAGE_POSITION,
        EVENT_TYPE_ADJUST_MESSAGE_POSITION,
        EVENT_TYPE_SET_CENTER_MAP_POSITION,
        EVENT_TYPE_QUEST_BUTTON,
        EVENT_TYPE_QUEST_BUTTON_CLOSE,
        EVENT_TYPE_SLEEP,
        EVENT_TYPE_SET_CAMERA,
        EVENT_TYPE_BLEND_CAMERA,
        EVENT_TYPE_RESTORE_CAMERA,
        EVENT_TYPE_FADE_OUT,
        EVENT_TYPE_FADE_IN,
        EVENT_TYPE_WHITE_OUT,
        EVENT_TYPE_WHITE_IN,
        EVENT_TYPE_CLEAR_TEXT,
        EVENT_TYPE_TEXT_HORIZONTAL_ALIGN_CENTER,
        EVENT_TYPE_TITLE_IMAGE,
        EVENT_TYPE_RUN_CINEMA,
        EVENT_TYPE_DUNGEON_RESULT,
        EVENT_TYPE_ITEM_NAME,
        EVENT_TYPE_MONSTER_NAME,
        EVENT_TYPE_COLOR256,
        EVENT_TYPE_WINDOW_SIZE,
        EVENT_TYPE_INPUT,
        EVENT_TYPE_CONFIRM_WAIT,
        EVENT_TYPE_END_CONFIRM_WAIT,
        EVENT_TYPE_INSERT_IMAGE,
        EVENT_TYPE_SELECT_ITEM,
        EVENT_TYPE_MAX_NUM,
    };
    // The buttons "MakeNextButton" makes.
    enum EButtonType { BUTTON_TYPE_NEXT, BUTTON_TYPE_DONE, BUTTON_TYPE_CANCEL };

    static constexpr int LINE_HEIGHT = 16;    // local y per filed line
    static constexpr int BUTTON_HEIGHT = 21;  // local y per button
    static constexpr int DEFAULT_RESTRICTED_COUNT = 30;
    static constexpr int DEFAULT_VISIBLE_LINE_COUNT = 5;

    struct STextLine {
        int xOffset = 0;
        int y = 0;
        CGraphicTextInstance* instance = nullptr;
    };

    struct SEventSet {
        virtual ~SEventSet() = default;

        int x = 0;
        int y = 0;
        int width = 0;
        int localY = 0;
        bool waiting = false;
        int delay = 0;
        int letterCount = 0;
        float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        std::string currentLineText;
        CGraphicTextInstance* currentLine = nullptr;
        std::vector<STextLine> lines;
        bool confirmWait = false;
        CGraphicTextInstance* confirmLine = nullptr;  // null once its line went back to the pool
        int confirmEndTime = 0;                       // seconds of the system clock
        CEventScriptParser parser;
        int visibleStartLine = 0;
        int visibleLineCount = DEFAULT_VISIBLE_LINE_COUNT;
        int adjustLineCount = 0;
        int letterDelay = 0;
        int restrictedCount = DEFAULT_RESTRICTED_COUNT;
        bool centerMode = false;
        bool paused = false;
        CScriptHandlerObject handler;
        uint32_t serial = 0;  // changes with every registration
    };

    CPythonEventManager();
    ~CPythonEventManager() override;
    CPythonEventManager(const CPythonEventManager&) = delete;
    CPythonEventManager& operator=(const CPythonEventManager&) = delete;

    // The index of the new set, -1 for a missing file or a script that does not parse. A script
    // whose first command is RUN_CINEMA registers the file its value names instead.
    int RegisterEventSet(const char* fileName);
    int RegisterEventSetFromString(const std::string& script);
    void ClearEventSet(int index);

    void SetRestrictedCount(int index, int count);
    void SetEventHandler(int index, ScriptHandler handler);
    int GetEventSetLocalYPosition(int index) const;
    void AddEventSetLocalYPosition(int index, int dy);
    // Files the text as a line: centred when x is 0, else placed about x.
    void InsertText(int index, const char* text, int x);
    void UpdateEventSet(int index, int x, int y);
    void RenderEventSet(int index);
    void SetEventSetWidth(int index, int width);
    // A waiting set goes on; a typing one drops its pending delay.
    void Skip(int index);
    bool IsWait(int index) const;
    void EndEventProcess(int index);
    void SelectAnswer(int index, int answer);
    int GetLineCount(int index) const;
    // Refused past the number of filed lines (negative lines included).
    void SetVisibleStartLine(int index, int line);
    int GetVisibleStartLine(int index) const;
    void SetVisibleLineCount(int index, int count);
    void SetInterfaceWindow(ScriptHandler window);
    // Taken only with exactly one %d (and any %%); else logged and ignored.
    void SetLeftTimeString(const char* format);

    void Destroy();

    // For tests and the info lines: the set of an index, null for none.
    const SEventSet* GetEventSet(int index) const;
    size_t GetEventSetCount() const { return m_eventSets.size(); }
    size_t GetTextLineObjectCount() const { return m_textLinePool.GetObjectCount(); }

private:
    // A set being run: alive while its slot still holds it from the same registration.
    struct SRunning {
        int index;
        SEventSet* set;
        uint32_t serial;
    };
    using TCommand = CEventScriptParser::SCommand;

    SEventSet* Find(int index) const;
    bool IsAlive(const SRunning& running) const;
    SEventSet* NewEventSet();
    // Resets the set to its registration values and starts its first line.
    void StartEventSet(SEventSet& set);
    int PutEventSet(SEventSet* set);
    void ReleaseEventSet(SEventSet* set);
    size_t GetEmptyEventSetSlot();

    void InsertLine(SEventSet& set, bool center, int x);
    void ClearLine(SEventSet& set);
    void FreeLines(SEventSet& set);
    void RefreshLinePosition(SEventSet& set);
    void PlaceCurrentLine(SEventSet& set);
    // Appends text to the current line in the colour (none: the line keeps its colour), breaks
    // the line at the restricted count and sets the letter delay.
    void TypeText(SEventSet& set, const std::string& text, const float* color);
    void RefreshConfirmLine(SEventSet& set);

    // Runs one command; false when the set is gone afterwards.
    bool ProcessEventSet(const SRunning& running);
    bool RunCommand(const SRunning& running, int type, bool closing, const TCommand& command);
    // Calls the handler of the set; false when the set is gone afterwards.
    bool CallHandler(const SRunning& running, const char* method, ScriptValue args);
    bool CallInterface(const SRunning& running, const char* method, ScriptValue args);
    bool MakeNextButton(const SRunning& running, int type);
    void EndConfirmWait();

    std::map<std::string, int> m_keywords;
    std::vector<SEventSet*> m_eventSets;
    CDynamicPool<SEventSet> m_eventSetPool;
    CDynamicPool<CGraphicTextInstance> m_textLinePool;
    CScriptHandlerObject m_interfaceWindow;
    std::string m_leftTimeFormat;
    uint32_t m_nextSerial = 0;
};
