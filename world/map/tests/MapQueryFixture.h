#pragma once
// A loaded map with a culling manager and placed objects, for the height, picking, shadow
// receiver and PC blocker tests. Height data files are written by code and served with the map.
#include <memory>
#include <vector>

#include "engine/graphics/CullingManager.h"
#include "world/map/tests/MapFixture.h"
#include "world/map/tests/PlacedObject.h"

namespace maptest {

class MapQueryFixture : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        if (HasFatalFailure()) return;
        m_resources->RegisterResourceFactory("mdatr", [](const char* name) { return new CAttributeData(name); });
        m_culling = std::make_unique<CCullingManager>();
    }
    void TearDown() override {
        m_objects.clear();
        m_manager.reset();
        m_culling.reset();
        MapFixture::TearDown();
    }

    // A 2 x 2 map of planes with a deck file (a 400-unit square at height 0) and a map loaded
    // at map position (x, y).
    CMapOutdoor& LoadMap(float x, float y, int width = 2, int height = 2) {
        maptool::CMapFiles files = MapFiles("map_test", width, height);
        const std::string deck = FlatSquareAttributeFile(400.0f, 0.0f);
        files.Add("data/deck.mdatr", std::vector<uint8_t>(deck.begin(), deck.end()));
        CMapManager& manager = Manager(files);
        EXPECT_TRUE(manager.LoadMap("map_test", x, y, 0.0f));
        return *manager.GetMapOutdoor();
    }

    CPlacedObject& Place(uint32_t type, const D3DXVECTOR3& position, float radius) {
        m_objects.push_back(std::make_unique<CPlacedObject>(type, position, radius));
        return *m_objects.back();
    }
    // A model instance with the deck's height data at world position (x, y, z).
    CPlacedObject& PlaceDeck(float x, float y, float z) {
        CPlacedObject& object = Place(kModelInstanceType, D3DXVECTOR3(x, y, z), 300.0f);
        object.SetHeightData(static_cast<CAttributeData*>(m_resources->GetResourcePointer("data/deck.mdatr")));
        return object;
    }
    // Carries out the queued sphere-tree changes, as the main loop does once a frame.
    void Integrate() { m_culling->Update(); }

    std::unique_ptr<CCullingManager> m_culling;
    std::vector<std::unique_ptr<CPlacedObject>> m_objects;
};

}  // namespace maptest
