#pragma once
// What the mini map reads of the scene, each through a narrow interface so tests place
// characters and sectors without models or terrain files: the characters around the player,
// and the current map with its 3x3 window of loaded sectors. The client's own implementations
// sit over the character manager and the background.
#include <cstdint>
#include <functional>
#include <string>

class IDirect3DTexture8;

struct SMiniMapCharacter {
    enum EKind : uint8_t { KIND_OTHER, KIND_PC, KIND_NPC, KIND_STONE, KIND_ENEMY, KIND_WARP };

    uint32_t vid = 0;
    float x = 0.0f;  // the pixel position, in the scripts' convention
    float y = 0.0f;
    float rotation = 0.0f;  // degrees
    EKind kind = KIND_OTHER;
    bool invisible = false;
    bool isMain = false;
    int32_t nameColorIndex = 0;
    uint32_t race = 0;
    const char* name = "";  // valid during the call that hands the record over
};

class IMiniMapCharacters {
public:
    virtual ~IMiniMapCharacters() = default;
    // Each character in the manager's order until the visitor answers true.
    virtual void VisitCharacters(const std::function<bool(const SMiniMapCharacter&)>& visit) = 0;
    // False without a main character.
    virtual bool GetMainCharacter(SMiniMapCharacter* main) = 0;
    // False when no character has the VID.
    virtual bool GetCharacterPosition(uint32_t vid, float* x, float* y) = 0;
};

class IMiniMapWorld {
public:
    static constexpr uint8_t kSectorSlotCount = 9;

    virtual ~IMiniMapWorld() = default;
    virtual bool IsMapCreated() const = 0;
    virtual bool IsMapReady() const = 0;
    virtual std::string GetMapName() const = 0;
    // In sectors.
    virtual void GetMapSize(int32_t* width, int32_t* height) const = 0;
    virtual void GetBasePosition(int32_t* x, int32_t* y) const = 0;
    // The sector at the centre of the window.
    virtual void GetCenterSector(int32_t* x, int32_t* y) const = 0;
    // The mini-map texture of the terrain in the window's slot; null for an empty slot.
    virtual IDirect3DTexture8* GetSectorMiniMapTexture(uint8_t slot) const = 0;
};

// The client's: the character manager's live instances and the background's map.
IMiniMapCharacters& GetSceneMiniMapCharacters();
IMiniMapWorld& GetSceneMiniMapWorld();
