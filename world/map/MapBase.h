#pragma once
// What every map object has: its type, its name (the folder of its files in the packs), the
// parent map whose folder it reads its settings and sectors from, the ready flag the map manager
// sets after a load, and the environment record it is drawn with (the manager owns the record).
#include <string>

#include "engine/graphics/Screen.h"

struct SEnvironmentData;

class CMapBase : public CScreen {
public:
    enum EMapType {
        MAPTYPE_NONE,
        MAPTYPE_INDOOR,
        MAPTYPE_OUTDOOR,
    };

    CMapBase() = default;
    ~CMapBase() override = default;

    // No name, no type, no environment, not ready.
    virtual void Clear();

    virtual bool Initialize() = 0;
    virtual bool Destroy() = 0;
    // Loads the map round a map position (x, y) at height z.
    virtual bool Load(float x, float y, float z) = 0;
    // Moves the sector window to a map position; the per-frame work follows.
    virtual bool Update(float x, float y, float z) = 0;
    virtual void UpdateAmbience(float x, float y, float z) = 0;
    // The ground at a map position: the terrain and the objects that carry height data.
    virtual float GetHeight(float x, float y) = 0;

    // The map's main render pass, while the map is ready.
    void Render() {
        if (m_ready) OnRender();
    }
    virtual void OnRender() = 0;

    // Reads "MapProperty.txt" of the map's own folder: the type and the parent map name.
    bool LoadProperty();

    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetParentMapName() const { return m_parentMapName; }
    bool HasParentMap() const { return !m_parentMapName.empty(); }
    // The folder of the settings and sector files: the parent's when there is one.
    const std::string& GetMapFolder() const { return HasParentMap() ? m_parentMapName : m_name; }
    bool IsReady() const { return m_ready; }
    void SetReady(bool ready) { m_ready = ready; }

    // The record the map is drawn with; null when none. Not owned.
    const SEnvironmentData* GetEnvironmentData() const { return m_environmentData; }
    void SetEnvironmentData(const SEnvironmentData* data) { m_environmentData = data; }

protected:
    int m_type = MAPTYPE_NONE;
    std::string m_name;
    std::string m_parentMapName;
    bool m_ready = false;
    const SEnvironmentData* m_environmentData = nullptr;
};
