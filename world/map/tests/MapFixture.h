#pragma once
// Maps written with the map writer and served from an in-memory pack, loaded by a map manager
// over a recording device.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/TextFileLoader.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThingInstance.h"
#include "tests/support/PackedFiles.h"
#include "tools/map/MapWriter.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"
#include "world/map/tests/TerrainFixture.h"

namespace maptest {

// The text files of a map folder.
struct SMapText {
    std::string mapType = "Outdoor";
    std::string parentMapName;
    std::string viewRadius = "128";
    std::string mapSize = "2 2";
    std::string textureSet = "test.txt";
    // Key lines added to "Setting.txt" (each with its line end).
    std::string extraSettingLines;
    // Required keys left out of "Setting.txt".
    std::vector<std::string> missingKeys;

    // Chained edits for tables of cases.
    SMapText& Type(std::string value) { return mapType = std::move(value), *this; }
    SMapText& Parent(std::string value) { return parentMapName = std::move(value), *this; }
    SMapText& Radius(std::string value) { return viewRadius = std::move(value), *this; }
    SMapText& Size(std::string value) { return mapSize = std::move(value), *this; }
    SMapText& Textures(std::string value) { return textureSet = std::move(value), *this; }
    SMapText& Lines(std::string value) { return extraSettingLines = std::move(value), *this; }
    SMapText& Without(std::string key) { return missingKeys.push_back(std::move(key)), *this; }
};

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

inline void AddMapProperty(maptool::CMapFiles& files, const std::string& map, const SMapText& text) {
    std::string property = "ScriptType MapProperty\r\nMapType " + text.mapType + "\r\n";
    if (!text.parentMapName.empty()) property += "ParentMapName " + text.parentMapName + "\r\n";
    files.Add(map + "/MapProperty.txt", Bytes(property));
}

inline void AddSetting(maptool::CMapFiles& files, const std::string& folder, const SMapText& text) {
    const std::pair<const char*, std::string> keys[] = {{"ScriptType", "MapSetting"}, {"ViewRadius", text.viewRadius},
                                                        {"CellScale", "200"},         {"HeightScale", "1.0"},
                                                        {"MapSize", text.mapSize},    {"TextureSet", text.textureSet}};
    std::string setting;
    for (const auto& [key, value] : keys) {
        bool missing = false;
        for (const std::string& name : text.missingKeys) missing |= name == key;
        if (!missing) setting += std::string(key) + " " + value + "\r\n";
    }
    files.Add(folder + "/Setting.txt", Bytes(setting + text.extraSettingLines));
}

inline void AddSector(maptool::CMapFiles& files, const std::string& folder, uint32_t sx, uint32_t sy,
                      const maptool::SSectorData& sector) {
    maptool::AddSectorFiles(files, folder, sx, sy, sector);
    files.Add(maptool::SectorFolder(folder, sx, sy) + "/AreaProperty.txt",
              Bytes("ScriptType AreaProperty\r\nAreaName \"sector " + std::to_string(sx) + " " + std::to_string(sy) +
                    "\"\r\n"));
}

// Heights 100 + 10 i along x (a plane).
inline maptool::SSectorData PlaneSector() {
    maptool::SSectorData sector;
    for (int y = -1; y <= 129; ++y)
        for (int x = -1; x <= 129; ++x) sector.Height(x, y) = static_cast<uint16_t>(100 + 10 * std::max(x, 0));
    return sector;
}

class MapFixture : public TerrainFixture {
protected:
    void TearDown() override {
        m_manager.reset();
        // The process-wide pools the map's files and objects drew from.
        CTextFileLoader::DestroySystem();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
        TerrainFixture::TearDown();
    }

    // The map files of a W x H map with every sector a plane, and the texture set.
    static maptool::CMapFiles MapFiles(const std::string& map, int width, int height, const SMapText& text = {}) {
        maptool::CMapFiles files;
        AddMapProperty(files, map, text);
        const std::string& folder = text.parentMapName.empty() ? map : text.parentMapName;
        AddSetting(files, folder, text);
        const maptool::SSectorData sector = PlaneSector();
        for (int sy = 0; sy < height; ++sy)
            for (int sx = 0; sx < width; ++sx) AddSector(files, folder, sx, sy, sector);
        maptool::AddTextureSet(files, "textureset/test.txt", Textures(2));
        return files;
    }

    // Serves the files and makes the manager with its map object.
    CMapManager& Manager(const maptool::CMapFiles& files) {
        Serve(files);
        if (!m_manager) m_manager = std::make_unique<CMapManager>();
        m_manager->CreateMap();
        return *m_manager;
    }

    // The errors logged since the last call.
    std::string NewErrors() {
        const std::string all = Errors();
        std::string fresh = all.substr(std::min(m_errorsSeen, all.size()));
        m_errorsSeen = all.size();
        return fresh;
    }

    int TerrainCount() const { return static_cast<int>(m_manager->GetMapOutdoor()->GetTerrainList().size()); }

    std::unique_ptr<CMapManager> m_manager;
    size_t m_errorsSeen = 0;
};

}  // namespace maptest
