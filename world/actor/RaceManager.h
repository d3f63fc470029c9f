#pragma once
// The registry of race data by race number. The start-up scripts create races and fill them
// through the chrmgr module; a race that nobody created is loaded when an actor first asks for
// it, from the name the scripts registered for its number, by searching the race folders in an
// order that depends on the number, and its motion list ("motlist.txt") is read. Every table
// keeps the first registration of a key.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Singleton.h"

class CRaceData;

class CRaceManager : public CSingleton<CRaceManager> {
public:
    CRaceManager();
    ~CRaceManager() override;

    void CreateRace(uint32_t race);
    void SelectRace(uint32_t race);
    CRaceData* GetSelectedRaceDataPointer() const { return m_pSelectedRaceData; }
    // The race data of the number, loaded on first request; false, without a line, when no
    // name is registered or no folder holds its file (a later request tries again in full).
    bool GetRaceDataPointer(uint32_t race, CRaceData** data);

    void RegisterRaceName(uint32_t race, const char* name);
    void RegisterRaceSrcName(const char* name, const char* sourceName);
    void SetPathName(const char* pathName);
    // A name starting with "." as it is, any other behind the path name; valid until the next
    // call.
    const char* GetFullPath(const char* fileName);
    void SetRaceHeight(uint32_t race, float height);
    float GetRaceHeight(uint32_t race) const;

    // Clears every race data back to its pool and the selection; the name, source-name and
    // height tables and the path name stay.
    void Destroy();

    // The folders searched for a race, in order (each "d:/dorn work/<folder>/").
    static std::vector<std::string> __GetRaceFolders(uint32_t race);
    // The motion index of a motion-list name (exact, upper case); 0 when unknown.
    static uint32_t FindMotionIndex(const std::string& name);

private:
    CRaceData* __LoadRace(uint32_t race);
    bool __LoadMotionList(CRaceData& data, const std::string& folder, const std::string& fileName);

    std::map<uint32_t, CRaceData*> m_RaceDataMap;
    std::map<std::string, std::string> m_kMap_stRaceName_stSrcName;
    std::map<uint32_t, std::string> m_kMap_dwRaceKey_stRaceName;
    std::map<uint32_t, float> m_kMap_dwRaceKey_fRaceHeight;
    std::string m_strPathName;
    std::string m_strFullPath;
    CRaceData* m_pSelectedRaceData = nullptr;
};
