#pragma once
// The client's chat: a history of the last 300 lines, the chat windows on screen (chat sets:
// position, size, the types each shows, how it fades and scrolls), the colours of the chat
// types, lines due after a delay, the ignore list and the registry of whisper windows by partner
// name. Every line, from the game connection, the client or the scripts, goes through
// AppendChat. It draws nothing by itself: the scripts call Update and Render of a chat set once
// a frame. Lines are pooled; the history and each set's list of shown lines are rings of 300,
// and a line leaving the history leaves every shown list before it is reused.
// Chat-set operations on an id that names no set do nothing (queries answer 0).
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/features/ChatRing.h"
#include "engine/base/DynamicPool.h"
#include "engine/base/Singleton.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/script/AbstractChat.h"
#include "engine/script/ScriptHandler.h"

class CWhisper;

class CPythonChat : public CSingleton<CPythonChat>, public IAbstractChat {
public:
    enum EChatType {
        CHAT_TYPE_TALKING,
        CHAT_TYPE_INFO,
        CHAT_TYPE_NOTICE,
        CHAT_TYPE_PARTY,
        CHAT_TYPE_GUILD,
        CHAT_TYPE_COMMAND,
        CHAT_TYPE_SHOUT,
        CHAT_TYPE_WHISPER,
        CHAT_TYPE_BIG_NOTICE,  // has a colour, no script constant
        CHAT_TYPE_MAX_NUM,
    };
    enum EBoardState { BOARD_STATE_VIEW, BOARD_STATE_EDIT, BOARD_STATE_LOG };

    static constexpr size_t CHAT_LINE_MAX_NUM = 300;
    static constexpr int CHAT_SET_OWN_COLOR_NUM = 3;  // chat-set ids with their own line colours
    static constexpr float VIEW_FADE_SECONDS = 5.0f;
    static constexpr size_t VIEW_KEPT_LINES = 4;  // the newest lines a view set does not fade early

    using TColor = std::array<float, 4>;  // red, green, blue, alpha

    struct SChatLine {
        int type = 0;
        float appendedTime = 0.0f;  // the application's seconds
        TColor colors[CHAT_SET_OWN_COLOR_NUM] = {};
        CGraphicTextInstance text;
        virtual ~SChatLine() { text.Destroy(); }
    };
    using TLineRing = TChatRing<SChatLine*, CHAT_LINE_MAX_NUM>;

    struct SChatSet {
        int x = 0;
        int y = 0;  // the bottom left line anchor
        int height = 0;
        int step = 15;
        float endPosition = 1.0f;  // 1.0: the newest lines at the bottom
        int boardState = BOARD_STATE_VIEW;
        std::array<int, CHAT_TYPE_MAX_NUM> modeFlags;  // 1: the set shows the type
        TLineRing showing;                             // oldest first
        SChatSet() { modeFlags.fill(1); }
    };

    CPythonChat();
    ~CPythonChat() override;

    void AppendChat(int type, const char* text) override;
    void AppendChatWithDelay(int type, const char* text, int delayMs);

    int CreateChatSet(int id);
    void Update(int id);
    void Render(int id);
    void SetBoardState(int id, int state);
    void SetPosition(int id, int x, int y);
    void SetHeight(int id, int height);
    // A step of 0 or less is ignored (the arrangement divides by it).
    void SetStep(int id, int step);
    // Types outside 0 to 8 have no flag: nothing changes.
    void ToggleChatMode(int id, int type);
    void EnableChatMode(int id, int type);
    void DisableChatMode(int id, int type);
    void SetEndPos(int id, float position);
    int GetLineCount(int id) const;
    int GetVisibleLineCount(int id) const;
    int GetLineStep(int id) const;
    void ArrangeShowingChat(int id);
    // Every shown line's time goes back to 0, so view sets fade them out from the next update.
    void Close();
    // Whispers, chat sets, history and the pools of lines and whisper windows go; the colours
    // return to the defaults. The ignore list and the waiting lines stay.
    void Destroy();

    void SetChatColor(int type, int r, int g, int b);
    uint32_t GetChatColor(int type) const;

    // A name in the list leaves it, any other joins it.
    void IgnoreCharacter(const char* name);
    bool IsIgnoreCharacter(const char* name) const;

    // The whisper windows by partner name.
    CWhisper* CreateWhisper(const char* name);
    void AppendWhisper(int type, const char* name, const char* text);
    void ClearWhisper(const char* name);
    bool GetWhisper(const char* name, CWhisper** out) const;
    // "MakeWhisperButton"(name) of the handler for every name, in name order.
    void InitWhisper(ScriptHandler handler);
    void DestroyWhisper();

    // For the tests and the chat module.
    const SChatSet* GetChatSet(int id) const;
    const TLineRing& GetHistory() const { return m_history; }
    // The colour a chat set fades of a line: its own copy for ids 0 to 2, else the one shared.
    TColor& LineColor(SChatLine& line, int id);

    static uint32_t ColorToARGB(const TColor& color);

private:
    struct SWaitingLine {
        int type;
        std::string text;
        uint32_t dueTime;  // the game clock's milliseconds
    };

    SChatSet* FindChatSet(int id);
    void SetChatMode(int id, int type, int (*change)(int));
    void PlaceLines(SChatSet& set, int id);
    void UpdateViewLines(SChatSet& set, int id);
    void UpdateEditLines(SChatSet& set, int id);
    void UpdateLogLines(SChatSet& set, int id);
    void UpdateWaitingLines();
    void ResetColors();

    static inline CDynamicPool<SChatLine> ms_linePool;

    TLineRing m_history;
    std::map<int, SChatSet> m_chatSets;
    std::map<std::string, CWhisper*> m_whispers;
    std::set<std::string> m_ignores;
    std::list<SWaitingLine> m_waitingLines;
    std::array<TColor, CHAT_TYPE_MAX_NUM> m_colors;
    TColor m_sharedColor = {1.0f, 0.0f, 0.0f, 1.0f};  // chat sets without their own colours
};
