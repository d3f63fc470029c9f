#pragma once
// Every character the server has told the client about, one record per VID for as long as the
// server has not deleted it, whether or not it is on screen; a record gets an instance in the
// character manager once it is near the main actor (or always visible, or a fixed-position
// guild object), tested again on every pass of the game connection. The game connection owns
// the manager and turns its add, update, move and delete messages into calls here.
#include <cstdint>
#include <map>
#include <string>

#include "client/character/AffectFlagContainer.h"
#include "engine/base/ReferenceObject.h"

class CInstanceBase;
class CPythonCharacterManager;

// One actor as the server describes it. Positions are in the scripts' convention.
struct SNetworkActorRecord {
    std::string name;
    CAffectFlagContainer affectFlags;
    uint8_t type = 0;
    uint32_t vid = 0;
    uint32_t stateFlags = 0;
    uint32_t empire = 0;
    uint32_t race = 0;
    uint32_t moveSpeed = 0;
    uint32_t attackSpeed = 0;
    float rotation = 0.0f;
    int32_t currentX = 0, currentY = 0;
    int32_t sourceX = 0, sourceY = 0;
    int32_t destinationX = 0, destinationY = 0;
    uint32_t moveCommandTime = 0;  // the server's stamp of the last move
    uint32_t moveStartTime = 0;    // application milliseconds when it was received
    uint32_t moveDuration = 0;
    uint32_t armor = 0;
    uint32_t weapon = 0;
    uint32_t hair = 0;
    uint32_t sash = 0;
    uint32_t arrowType = 0;
    uint32_t attackerVID = 0;
    int16_t alignment = 0;
    int16_t prestige = 0;
    uint8_t pkMode = 0;
    uint32_t mountVnum = 0;
    uint32_t weaponEffectValue = 0;
    uint32_t guildId = 0;
    uint8_t guildRole = 0;
    int32_t level = 0;
    uint32_t aiFlags = 0;

    // Current, source and destination all become the point.
    void SetPosition(int32_t x, int32_t y);
    // A move from the current position, started now.
    void SetDestination(uint32_t commandTime, int32_t x, int32_t y, uint32_t duration);
    // The current position along the running move.
    void UpdatePosition();
};

// The changed parts of one character.
struct SNetworkUpdateActorData {
    uint32_t vid = 0;
    uint32_t guildId = 0;
    uint32_t armor = 0;
    uint32_t weapon = 0;
    uint32_t hair = 0;
    uint32_t sash = 0;
    uint32_t arrowType = 0;
    int16_t prestige = 0;
    uint32_t moveSpeed = 0;
    uint32_t attackSpeed = 0;
    int16_t alignment = 0;
    int32_t level = 0;
    uint8_t pkMode = 0;
    uint32_t unused = 0;  // the connection fills it; nothing here reads it
    uint32_t weaponEffectValue = 0;
    uint8_t guildRole = 0;
    uint32_t stateFlags = 0;
    CAffectFlagContainer affectFlags;
};

// One server movement.
struct SNetworkMoveActorData {
    uint32_t vid = 0;
    uint32_t commandTime = 0;  // server milliseconds
    int32_t x = 0;
    int32_t y = 0;
    float rotation = 0.0f;  // degrees
    uint32_t function = 0;
    uint32_t argument = 0;
    uint32_t duration = 0;  // milliseconds
};

class CNetworkActorManager : public CReferenceObject {
public:
    // Records nearer than this to the main actor get an instance.
    static constexpr int64_t kVisibleDistance = 20000;

    CNetworkActorManager() = default;
    ~CNetworkActorManager() override = default;

    void AppendActor(const SNetworkActorRecord& record);
    void UpdateActor(const SNetworkUpdateActorData& update);
    void MoveActor(const SNetworkMoveActorData& move);
    void RemoveActor(uint32_t vid);
    void SyncActor(uint32_t vid, int32_t x, int32_t y);
    void SetAttackerVID(uint32_t attackerVID, uint32_t vid);
    // Entering the loading phase: the main actor's VID is remembered and every record dropped.
    void SetMainActorVID(uint32_t vid);
    // Leaving the game phase: every record dropped (the instances go with the character
    // manager's own Destroy).
    void Destroy();
    // The visibility pass; the game connection runs it each time it is processed.
    void Update();

    uint32_t GetMainActorVID() const { return m_mainVID; }
    void GetMainActorPosition(int32_t* x, int32_t* y) const {
        *x = m_mainX;
        *y = m_mainY;
    }
    // The record of the VID, null when there is none.
    const SNetworkActorRecord* FindActor(uint32_t vid) const;
    size_t GetActorCount() const { return m_actors.size(); }

private:
    bool __IsVisibleActor(const SNetworkActorRecord& record) const;
    bool __IsVisiblePos(int32_t x, int32_t y) const;
    bool __IsMainActor(const SNetworkActorRecord& record) const { return record.vid == m_mainVID; }
    void __UpdateMainActorPosition();
    CInstanceBase* __GetOrCreateInstance(const SNetworkActorRecord& record);
    CInstanceBase* __GetOrCreateInstanceAt(const SNetworkActorRecord& record, int32_t x, int32_t y);
    CInstanceBase* __AppendCharacterManagerActor(const SNetworkActorRecord& record);
    void __RemoveAllCharacterManagerActors();
    void __RemoveCharacterManagerActor(const SNetworkActorRecord& record);

    uint32_t m_mainVID = 0;
    int32_t m_mainX = 0;
    int32_t m_mainY = 0;
    std::map<uint32_t, SNetworkActorRecord> m_actors;
};
