#pragma once
// The player's running quests as the server describes them: title, icon, an optional count-down
// clock and an optional counter. The quest packets address a quest by its index; the scripts by
// its position in the list (0 = the oldest addition). At most one record per index: every
// addition first removes the record of the same index.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Singleton.h"

class CPythonQuest : public CSingleton<CPythonQuest> {
public:
    struct SQuestRecord {
        int index = 0;
        std::string iconFileName;  // inside the quest icon folder
        std::string title;
        std::string clockName;
        std::string counterName;
        int clockValue = 0;  // seconds left when it was set; negative: no clock
        int counterValue = 0;
        int stamp = 0;  // the game clock's whole seconds when added or the clock was set
    };

    CPythonQuest() = default;
    ~CPythonQuest() override = default;

    // For the quest packets.
    void RegisterQuestContent(const SQuestRecord& record);
    void MakeQuest(int index);
    // The later records move up one position.
    void DeleteQuestInstance(int index);
    bool IsQuest(int index) const;
    void SetQuestTitle(int index, const char* text);
    void SetQuestClockName(int index, const char* text);
    void SetQuestCounterName(int index, const char* text);
    void SetQuestIconFileName(int index, const char* text);
    void SetQuestClockValue(int index, int seconds);
    void SetQuestCounterValue(int index, int value);
    void Clear();

    int GetQuestCount() const { return static_cast<int>(m_quests.size()); }
    // False for a position outside the list, negative ones included.
    bool GetQuest(int position, SQuestRecord** out);
    // 0 without a clock; else the seconds left, falling below 0 once the clock has run out
    // (computed in 64 bits and held to the int range).
    static int GetLastTime(const SQuestRecord& record);

private:
    SQuestRecord* Find(int index);
    void RemoveByIndex(int index);
    static int Now();

    std::vector<SQuestRecord> m_quests;
};
