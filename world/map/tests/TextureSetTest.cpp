// Texture-set files: entries by key with gaps, the default and error entries, the texture
// matrix, the file's required keys, counts that are negative or beyond what a tile byte names,
// and textures that fail while the rest loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/map/tests/TerrainFixture.h"

namespace {

using maptool::STextureSetEntry;

// Fixture that loads texture-set text into its own set. TearDown resets the terrain's global set
// pointer before clearing m_set, so after each test nothing is left pointing at the emptied set.
class TextureSetTest : public maptest::TerrainFixture {
protected:
    void TearDown() override {
        CTerrainImpl::SetTextureSet(nullptr);
        m_set.Clear();
        TerrainFixture::TearDown();
    }

    // Serves the text as "textureset/test.txt" with the images of the entries, and loads it.
    bool Load(const std::string& text, const std::vector<STextureSetEntry>& images = maptest::Textures(3)) {
        maptool::CMapFiles files;
        maptool::AddTextureSet(files, "textureset/images.txt", images);
        files.Add("textureset/test.txt", std::vector<uint8_t>(text.begin(), text.end()));
        Serve(files);
        return m_set.Load("textureset/test.txt", m_scale);
    }

    // Multiplies into each entry's tiling: _11 is uScale times this and _22 is minus vScale times
    // this.
    const float m_scale = 1.0f / 3200.0f;
    CTextureSet m_set;
};

// The count is the default entry 0 plus the three listed entries, so 4. The entry whose line is
// missing keeps an empty name and no texture, and any index from the count up returns the one
// error entry.
TEST_F(TextureSetTest, MissingKeysLeaveTheirEntriesWithoutTextureAndThePastTheEndIndexGetsTheErrorEntry) {
    std::vector<STextureSetEntry> entries = maptest::Textures(3);
    entries[1].fileName.clear();  // no "texture002" line
    ASSERT_TRUE(Load(maptool::MakeTextureSetText(entries)));
    ASSERT_EQ(m_set.GetTextureCount(), 4u);
    EXPECT_EQ(m_set.GetFileName(), "textureset/test.txt");

    const STerrainTexture& standard = m_set.GetTexture(0);
    EXPECT_EQ(standard.fileName, "");
    EXPECT_EQ(standard.GetD3DTexture(), nullptr);
    // The default entry has no file but tiles 4 across and splats.
    EXPECT_EQ(standard.uScale, 4.0f);
    EXPECT_TRUE(standard.splat);
    for (uint32_t i : {1u, 3u}) {
        EXPECT_EQ(m_set.GetTexture(i).fileName, "textureset/tile" + std::to_string(i) + ".dds");
        EXPECT_NE(m_set.GetTexture(i).GetD3DTexture(), nullptr) << i;
    }
    EXPECT_EQ(m_set.GetTexture(2).fileName, "");
    EXPECT_EQ(m_set.GetTexture(2).GetD3DTexture(), nullptr);

    const STerrainTexture& error = m_set.GetTexture(4);
    EXPECT_EQ(&error, &m_set.GetTexture(100000));
    EXPECT_EQ(error.GetD3DTexture(), nullptr);
    ASSERT_TRUE(error.imageInstance);
    ASSERT_NE(error.imageInstance->GetGraphicImagePointer(), nullptr);
    EXPECT_STREQ(error.imageInstance->GetGraphicImagePointer()->GetFileName(), "d:\\dorn work\\special\\error.tga");
}

// Worked numbers: uScale 2 gives _11 = 2 / 3200 = 0.000625, and vScale 3 gives _22 = -0.0009375.
// The v offset is negated into _42 and _33 is zero, so the third coordinate adds nothing.
TEST_F(TextureSetTest, TheMatrixScalesByTheTilingAndMovesByTheOffsets) {
    std::vector<STextureSetEntry> entries = maptest::Textures(1);
    entries[0].uScale = 2.0f;
    entries[0].vScale = 3.0f;
    entries[0].uOffset = 0.5f;
    entries[0].vOffset = 0.25f;
    entries[0].splat = false;
    entries[0].beginHeight = 10;
    entries[0].endHeight = 65535;
    ASSERT_TRUE(Load(maptool::MakeTextureSetText(entries)));
    const STerrainTexture& texture = m_set.GetTexture(1);
    const D3DXMATRIX& m = texture.transform;
    EXPECT_FLOAT_EQ(m._11, 2.0f * m_scale);
    EXPECT_FLOAT_EQ(m._22, -3.0f * m_scale);
    EXPECT_EQ(m._33, 0.0f);
    EXPECT_EQ(m._44, 1.0f);
    EXPECT_EQ(m._41, 0.5f);
    EXPECT_EQ(m._42, -0.25f);
    EXPECT_EQ(m._43, 0.0f);
    EXPECT_EQ(m._12, 0.0f);
    EXPECT_EQ(m._21, 0.0f);
    EXPECT_FALSE(texture.splat);
    EXPECT_EQ(texture.beginHeight, 10);
    EXPECT_EQ(texture.endHeight, 65535);
}

// With a count of zero the Texture001 line is never read, and only the default entry remains.
TEST_F(TextureSetTest, ACountOfZeroLeavesTheDefaultEntryAlone) {
    ASSERT_TRUE(Load("TextureSet\nTextureCount 0\nTexture001 \"textureset/tile1.dds\" 4 4 0 0 1 0 0\n"));
    EXPECT_EQ(m_set.GetTextureCount(), 1u);
}

// Each text lacks the TextureSet key, lacks the count or its value, or gives a negative count.
// Each one fails with its own logged line.
TEST_F(TextureSetTest, FilesWithoutTheirKeysOrWithANegativeCountAreRefused) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"TextureCount 1\n", "TextureSet::Load : syntax error, TextureSet (filename: textureset/test.txt)"},
        {"TextureSet\n", "TextureSet::Load : syntax error, TextureCount (filename: textureset/test.txt)"},
        {"TextureSet\nTextureCount\n", "TextureSet::Load : syntax error, TextureCount (filename: textureset/test.txt)"},
        {"TextureSet\nTextureCount -1\n",
         "CTextureSet::Load: negative texture count -1 (filename: textureset/test.txt)"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Load(c.text)) << c.text;
        EXPECT_NE(Errors().find(c.line), std::string::npos) << c.line;
        // A refused load leaves the set empty, without even the default entry.
        EXPECT_EQ(m_set.GetTextureCount(), 0u);
    }
    // A file that cannot be read fails the same way and logs its name.
    EXPECT_FALSE(m_set.Load("textureset/missing.txt", m_scale));
    EXPECT_NE(Errors().find("TextureSet::Load : cannot load textureset/missing.txt"), std::string::npos);
}

// The count 300 asks for more textures than a tile byte can name (0 to 255). Only 256 entries are
// kept, and 256 to 300 all resolve to the error entry, as 327 checks.
TEST_F(TextureSetTest, ACountBeyond255LoadsWhatATileCanNameAndLogsTheRest) {
    const std::string count = "300";
    std::vector<STextureSetEntry> entries = maptest::Textures(256);
    ASSERT_TRUE(Load(maptool::MakeTextureSetText(entries, &count), entries));
    ASSERT_EQ(m_set.GetTextureCount(), 256u);
    EXPECT_NE(m_set.GetTexture(255).GetD3DTexture(), nullptr);
    EXPECT_EQ(&m_set.GetTexture(256), &m_set.GetTexture(300));
    EXPECT_NE(Errors().find("CTextureSet::Load: textures 256 to 300 can never be named by a tile"), std::string::npos);

    // The terrain's splats cover every index a tile can name.
    maptool::SSectorData sector;
    sector.Tile(5, 5) = 255;
    // Serves the sector and the texture set together and installs m_set for the terrain, so its
    // splats reach index 255. The pointer is cleared again before the test ends.
    maptool::CMapFiles files = {};
    maptool::AddSectorFiles(files, maptest::kMapFolder, 0, 0, sector);
    maptool::AddTextureSet(files, "textureset/images.txt", entries);
    const std::string text = maptool::MakeTextureSetText(entries, &count);
    files.Add("textureset/test.txt", std::vector<uint8_t>(text.begin(), text.end()));
    Serve(files);
    ASSERT_TRUE(m_set.Load("textureset/test.txt", m_scale));
    CTerrainImpl::SetTextureSet(&m_set);
    CTerrain& terrain = LoadSector();
    EXPECT_TRUE(terrain.GetSplat(255).active);
    EXPECT_NE(terrain.GetSplatTexture(255), nullptr);
    CTerrainImpl::SetTextureSet(nullptr);
}

// Texture002 names a file that is not an image and Texture003 gives only 3 of its 8 values. Both
// entries are left without texture, while 1 and 4 still load, and the count is still 5.
TEST_F(TextureSetTest, ATextureThatFailsLeavesItsEntryEmptyAndTheRestLoads) {
    ASSERT_TRUE(
        Load("TextureSet\n"
             "TextureCount 4\n"
             "Texture001 \"textureset/tile1.dds\" 4 4 0 0 1 0 0\n"
             "Texture002 \"textureset/readme.txt\" 4 4 0 0 1 0 0\n"
             "Texture003 \"textureset/tile3.dds\" 4 4\n"
             "Texture004 \"textureset/tile2.dds\" 4 4 0 0 1 0 0\n"));
    EXPECT_EQ(m_set.GetTextureCount(), 5u);
    EXPECT_NE(m_set.GetTexture(1).GetD3DTexture(), nullptr);
    EXPECT_EQ(m_set.GetTexture(2).GetD3DTexture(), nullptr);
    EXPECT_EQ(m_set.GetTexture(3).GetD3DTexture(), nullptr);
    EXPECT_NE(m_set.GetTexture(4).GetD3DTexture(), nullptr);
    const std::string errors = Errors();
    EXPECT_NE(errors.find("CTerrainImpl::GenerateTexture : textureset/readme.txt is NOT Image File"),
              std::string::npos);
    EXPECT_NE(errors.find("CTextureSet::Load : SetTexture failed : Filename: textureset/readme.txt"),
              std::string::npos);
    EXPECT_NE(errors.find("CTextureSet::Load: texture003 has 3 of its 8 values"), std::string::npos);

    // Valid indexes run from 0 to the size minus one, so index 5 in a set of 5 is refused and
    // logged.
    EXPECT_FALSE(m_set.SetTexture(5, "textureset/tile1.dds", 4, 4, 0, 0, true, 0, 0, m_scale));
    EXPECT_NE(Errors().find("CTextureSet::SetTexture : Index Error : Index(5) is Larger than TextureSet Size(5)"),
              std::string::npos);

    // Clear drops every entry, the default one as well.
    m_set.Clear();
    EXPECT_EQ(m_set.GetTextureCount(), 0u);
}

}  // namespace
