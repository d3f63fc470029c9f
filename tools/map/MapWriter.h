#pragma once
// Writes the files of a map as the client reads them: a sector's height, tile, attribute,
// water and shadow files with its shadow and mini-map images, and a texture-set file with the
// small tile textures it names. The files are collected under their names (lower case, "/"
// separators) and written to a folder or added to a pack.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace packtool {
class CPackBuilder;
}

namespace maptool {

// An image to write: 0xAARRGGBB pixels, top row first.
struct SImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    bool IsEmpty() const { return pixels.empty(); }
};

// A side x side image of two colours in squares of `square` pixels.
SImage MakeCheckerImage(uint32_t side, uint32_t square, uint32_t colorA, uint32_t colorB);

// The grids of one sector, each as its file stores it.
struct SSectorData {
    static constexpr int kHeightSide = 131;
    static constexpr int kTileSide = 258;
    static constexpr int kAttrSide = 256;
    static constexpr int kWaterSide = 128;
    static constexpr int kShadowSide = 256;

    std::vector<uint16_t> heights = std::vector<uint16_t>(kHeightSide * kHeightSide, 0);
    std::vector<uint8_t> tiles = std::vector<uint8_t>(kTileSide * kTileSide, 1);
    std::vector<uint8_t> attributes = std::vector<uint8_t>(kAttrSide * kAttrSide, 0);
    std::vector<uint8_t> waterIds = std::vector<uint8_t>(kWaterSide * kWaterSide, 255);
    // One raw height per water layer (at most 255 layers).
    std::vector<int32_t> waterHeights;
    // Layer heights as 16-bit values (the older, shorter water file) instead of 32-bit ones.
    bool narrowWaterHeights = false;
    std::vector<uint16_t> shadow = std::vector<uint16_t>(kShadowSide * kShadowSide, 0xFFFF);
    // "shadowmap.dds" and "minimap.dds" (EncodeDds); not written when empty.
    SImage shadowTexture;
    SImage miniMap;

    // Vertex (x, y), -1 <= x, y <= 129.
    uint16_t& Height(int x, int y) { return heights[(y + 1) * kHeightSide + (x + 1)]; }
    // Tile (i, j), -1 <= i, j <= 256 (the border included).
    uint8_t& Tile(int i, int j) { return tiles[(j + 1) * kTileSide + (i + 1)]; }
    uint8_t& Attribute(int x, int y) { return attributes[y * kAttrSide + x]; }
    uint8_t& WaterId(int x, int y) { return waterIds[y * kWaterSide + x]; }
    uint16_t& Shadow(int x, int y) { return shadow[y * kShadowSide + x]; }
};

// The file bytes of each grid.
std::vector<uint8_t> EncodeHeightMap(const SSectorData& sector);
std::vector<uint8_t> EncodeTileMap(const SSectorData& sector);
std::vector<uint8_t> EncodeAttrMap(const SSectorData& sector);
std::vector<uint8_t> EncodeWaterMap(const SSectorData& sector);
std::vector<uint8_t> EncodeShadowMap(const SSectorData& sector);
// An uncompressed 32-bit DDS file (A8R8G8B8) of one level.
std::vector<uint8_t> EncodeDds32(const SImage& image);
// A DXT1 DDS file of one level, as map images usually are, when the image is opaque and its
// sides are multiples of 4; else EncodeDds32.
std::vector<uint8_t> EncodeDds(const SImage& image);

// One texture of a texture set. An entry without a file name is written as a missing key.
struct STextureSetEntry {
    std::string fileName;
    float uScale = 4.0f;
    float vScale = 4.0f;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    bool splat = true;
    uint16_t beginHeight = 0;
    uint16_t endHeight = 0;
    // Written under fileName (EncodeDds) when not empty.
    SImage image;
};

// The text of a texture-set file whose textures 1..N are the entries, N their count unless a
// count is given (a count that disagrees with the entries makes a broken file for tests).
std::string MakeTextureSetText(const std::vector<STextureSetEntry>& entries, const std::string* count = nullptr);

class CMapFiles {
public:
    using TFile = std::pair<std::string, std::vector<uint8_t>>;

    // Adds a file under the name put in normal form (lower case, "/"); a later file of the same
    // name replaces the earlier one.
    void Add(const std::string& name, std::vector<uint8_t> bytes);
    const std::vector<TFile>& GetFiles() const { return m_files; }
    // The bytes of a file; null when there is none of that name.
    const std::vector<uint8_t>* Find(const std::string& name) const;

    // Writes every file below the folder, making the folders it needs; false with the reason in
    // error when one cannot be written.
    bool WriteToFolder(const std::string& folder, std::string* error = nullptr) const;
    // Adds every file to the pack as a raw entry; false with the reason in error when one does
    // not fit.
    bool AddToPack(packtool::CPackBuilder& pack, std::string* error = nullptr) const;

private:
    std::vector<TFile> m_files;
};

// "<map folder>/<sx x 1000 + sy as six digits>".
std::string SectorFolder(const std::string& mapFolder, uint32_t sx, uint32_t sy);
// The sector's seven files in its folder.
void AddSectorFiles(CMapFiles& files, const std::string& mapFolder, uint32_t sx, uint32_t sy,
                    const SSectorData& sector);
// The texture-set file and the image of every entry that has one.
void AddTextureSet(CMapFiles& files, const std::string& setFileName, const std::vector<STextureSetEntry>& entries);

}  // namespace maptool
