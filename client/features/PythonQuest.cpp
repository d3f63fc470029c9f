/*
 * Keeps the quest list in a vector ordered by when each quest was added. Every addition removes
 * any record with the same index, appends the new one at the end and stamps it with the timer's
 * current whole second. The setters look a record up by index and do nothing when it is absent.
 * GetLastTime counts down from that stamp.
 */
#include "client/features/PythonQuest.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/Timer.h"

namespace {

// Narrows a 64-bit value to int by saturating, not wrapping: 3000000000 becomes 2147483647.
int ClampToInt(int64_t value) {
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

int CPythonQuest::Now() {
    const CTimer* timer = CTimer::InstancePtr();
    // Without a timer the time reads 0. Otherwise the seconds are cut toward zero, so 12.9 becomes
    // 12.
    return timer ? ClampToInt(static_cast<int64_t>(std::trunc(static_cast<double>(timer->GetCurrentSecond())))) : 0;
}

CPythonQuest::SQuestRecord* CPythonQuest::Find(int index) {
    for (SQuestRecord& record : m_quests)
        if (record.index == index) return &record;
    return nullptr;
}

void CPythonQuest::RemoveByIndex(int index) {
    std::erase_if(m_quests, [index](const SQuestRecord& record) { return record.index == index; });
}

void CPythonQuest::RegisterQuestContent(const SQuestRecord& record) {
    // Removing first keeps one record per index and moves a re-sent quest to the end of the list.
    // The stamp passed in is replaced by the current time.
    RemoveByIndex(record.index);
    m_quests.push_back(record);
    m_quests.back().stamp = Now();
}

void CPythonQuest::MakeQuest(int index) {
    RemoveByIndex(index);
    // The new record's clockValue is 0, not negative, so GetLastTime gives stamp - Now. Made at
    // 100 and read at 130, it answers -30.
    SQuestRecord record;
    record.index = index;
    record.stamp = Now();
    m_quests.push_back(record);
}

void CPythonQuest::DeleteQuestInstance(int index) { RemoveByIndex(index); }

bool CPythonQuest::IsQuest(int index) const {
    return std::any_of(m_quests.begin(), m_quests.end(), [index](const SQuestRecord& r) { return r.index == index; });
}

void CPythonQuest::SetQuestTitle(int index, const char* text) {
    // A null text stores an empty string. An unknown index changes nothing.
    if (SQuestRecord* record = Find(index)) record->title = text ? text : "";
}

void CPythonQuest::SetQuestClockName(int index, const char* text) {
    if (SQuestRecord* record = Find(index)) record->clockName = text ? text : "";
}

void CPythonQuest::SetQuestCounterName(int index, const char* text) {
    if (SQuestRecord* record = Find(index)) record->counterName = text ? text : "";
}

void CPythonQuest::SetQuestIconFileName(int index, const char* text) {
    if (SQuestRecord* record = Find(index)) record->iconFileName = text ? text : "";
}

void CPythonQuest::SetQuestClockValue(int index, int seconds) {
    if (SQuestRecord* record = Find(index)) {
        record->clockValue = seconds;
        // Restamping restarts the countdown from the new seconds.
        record->stamp = Now();
    }
}

void CPythonQuest::SetQuestCounterValue(int index, int value) {
    if (SQuestRecord* record = Find(index)) record->counterValue = value;
}

void CPythonQuest::Clear() { m_quests.clear(); }

bool CPythonQuest::GetQuest(int position, SQuestRecord** out) {
    // The pointer handed out is only good until the next addition, removal or Clear, since each of
    // these can move or erase vector elements.
    if (position < 0 || position >= GetQuestCount()) return false;
    *out = &m_quests[static_cast<size_t>(position)];
    return true;
}

int CPythonQuest::GetLastTime(const SQuestRecord& record) {
    if (record.clockValue < 0) return 0;
    // With stamp 100 and clockValue 60, Now 130 gives 30 and Now 200 gives -40.
    return ClampToInt(static_cast<int64_t>(record.stamp) + record.clockValue - Now());
}
