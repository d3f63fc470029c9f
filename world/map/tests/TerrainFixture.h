#pragma once
// Terrains over a recording device, reading map files that the map writer made and an in-memory
// pack serves; images (".dds") come through a resource manager of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/PackedFiles.h"
#include "tools/map/MapWriter.h"
#include "world/map/Terrain.h"
#include "world/map/TextureSet.h"

namespace maptest {

constexpr const char* kMapFolder = "map_test";
constexpr float kPatchTextureScale = 1.0f / 3200.0f;

// The folder of sector (sx, sy) of the test map, with a trailing "/".
inline std::string Sector(uint32_t sx = 0, uint32_t sy = 0) { return maptool::SectorFolder(kMapFolder, sx, sy) + "/"; }

// n textures, texture i a small checker of its own colour.
inline std::vector<maptool::STextureSetEntry> Textures(uint32_t count) {
    std::vector<maptool::STextureSetEntry> textures(count);
    for (uint32_t i = 0; i < count; ++i) {
        textures[i].fileName = "textureset/tile" + std::to_string(i + 1) + ".dds";
        textures[i].image = maptool::MakeCheckerImage(8, 2, 0xFF000000u | (0x30u * (i + 1)) << 8, 0xFF808080u);
    }
    return textures;
}

class TerrainFixture : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        m_resources = std::make_unique<CResourceManager>();
        for (const char* extension : {"dds", "tga"})
            m_resources->RegisterResourceFactory(extension, [](const char* name) { return new CGraphicImage(name); });
        CTerrainPatch::SetSoftwareTiling(false);
    }

    void TearDown() override {
        m_terrain.reset();
        CTerrain::DestroyPool();
        CTerrainImpl::SetTextureSet(nullptr);
        m_textureSet.reset();
        CTerrainPatch::SetSoftwareTiling(true);
        CGraphicImageInstance::DestroySystem();
        m_resources->__DestroyDeletingResourceMap();
        m_resources->__DestroyResourceMap();
        m_resources.reset();
        m_packs.reset();
        GraphicDeviceFixture::TearDown();
    }

    // Serves the files (replacing what was served before).
    void Serve(const maptool::CMapFiles& files) {
        testsupport::PackedFiles::TEntries entries;
        for (const auto& [name, bytes] : files.GetFiles())
            entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        m_packs.reset();
        m_packs = std::make_unique<testsupport::PackedFiles>(entries);
        ASSERT_TRUE(m_packs->IsReady());
    }

    // Loads and installs a texture set of `count` textures served with the files.
    void UseTextureSet(maptool::CMapFiles& files, uint32_t count) {
        maptool::AddTextureSet(files, "textureset/test.txt", Textures(count));
        Serve(files);
        m_textureSet = std::make_unique<CTextureSet>();
        ASSERT_TRUE(m_textureSet->Load("textureset/test.txt", kPatchTextureScale));
        CTerrainImpl::SetTextureSet(m_textureSet.get());
    }

    // A new terrain of sector (sx, sy) with the height scale, loaded from its files in the
    // outdoor map's order; the pack must serve them.
    CTerrain& LoadSector(uint16_t sx = 0, uint16_t sy = 0, float heightScale = 1.0f) {
        m_terrain = std::make_unique<CTerrain>();
        CTerrain& terrain = *m_terrain;
        const std::string folder = Sector(sx, sy);
        terrain.Clear();
        terrain.SetSectorCoordinate(sx, sy);
        terrain.CopyMapSettings(128, heightScale);
        terrain.LoadWaterMap((folder + "water.wtr").c_str());
        terrain.LoadHeightMap((folder + "height.raw").c_str());
        terrain.LoadAttrMap((folder + "attr.atr").c_str());
        terrain.RAW_AllocateSplats((folder + "tile.raw").c_str());
        terrain.LoadShadowTexture((folder + "shadowmap.dds").c_str());
        terrain.LoadShadowMap((folder + "shadowmap.raw").c_str());
        terrain.LoadMiniMapTexture((folder + "minimap.dds").c_str());
        terrain.SetName("test");
        terrain.CalculateAllPatches();
        return terrain;
    }

    // Writes one sector, serves it with a texture set of `textures` textures and loads it.
    CTerrain& WriteAndLoad(const maptool::SSectorData& sector, uint32_t textures = 2, float heightScale = 1.0f) {
        maptool::CMapFiles files;
        maptool::AddSectorFiles(files, kMapFolder, 0, 0, sector);
        UseTextureSet(files, textures);
        return LoadSector(0, 0, heightScale);
    }

    std::unique_ptr<CResourceManager> m_resources;
    std::unique_ptr<testsupport::PackedFiles> m_packs;
    std::unique_ptr<CTextureSet> m_textureSet;
    std::unique_ptr<CTerrain> m_terrain;
};

}  // namespace maptest
