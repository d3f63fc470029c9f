/*
 * Turns a sector's grids into the bytes of its files and images into DDS files, and collects named
 * files for writing. The grid encoders write each value low byte first, with a short header for
 * the attribute and water files. EncodeDds picks DXT1 when it can and otherwise falls back to
 * EncodeDds32. CMapFiles keeps one entry per name, normalised by the pack manager, in the order of
 * each name's first Add, and writes them to a folder or a pack. AddSectorFiles and AddTextureSet
 * join the encoders to CMapFiles.
 */
#include "tools/map/MapWriter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/base/VaskPack.h"
#include "engine/base/VaskPackManager.h"
#include "tools/pack/PackBuilder.h"

namespace maptool {

namespace {

// The first 16-bit value of the attribute and water files, written ahead of the grid side twice.
constexpr uint16_t kAttrMagic = 2634;
constexpr uint16_t kWaterMagic = 5426;

// Low byte first: 0x1234 becomes 34 12.
void Append16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Four bytes, low byte first.
void Append32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// %g writes six significant digits at most and drops trailing zeros, so 4.0f is "4" and 0.5f is
// "0.5".
std::string FormatNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace

// Pixel (x, y) takes colorB when x / square + y / square is odd; with square 4, pixel (5, 1) gives
// 1 + 0, so colorB.
SImage MakeCheckerImage(uint32_t side, uint32_t square, uint32_t colorA, uint32_t colorB) {
    SImage image{side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
    // A zero square would divide by zero below, so it is taken as 1.
    if (square == 0) square = 1;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            image.pixels[y * side + x] = ((x / square + y / square) % 2) ? colorB : colorA;
    return image;
}

// No header: the heights in vector order, row by row including the border, 131 x 131 x 2 = 34322
// bytes for the default grid.
std::vector<uint8_t> EncodeHeightMap(const SSectorData& sector) {
    std::vector<uint8_t> out;
    out.reserve(sector.heights.size() * 2);
    for (uint16_t height : sector.heights) Append16(out, height);
    return out;
}

std::vector<uint8_t> EncodeTileMap(const SSectorData& sector) { return sector.tiles; }

// Header: magic, then the side twice, then one byte per attribute cell.
std::vector<uint8_t> EncodeAttrMap(const SSectorData& sector) {
    std::vector<uint8_t> out;
    Append16(out, kAttrMagic);
    Append16(out, SSectorData::kAttrSide);
    Append16(out, SSectorData::kAttrSide);
    out.insert(out.end(), sector.attributes.begin(), sector.attributes.end());
    return out;
}

// Layout: magic, side, side, a one-byte layer count, the 128 x 128 id bytes, then one height per
// layer.
std::vector<uint8_t> EncodeWaterMap(const SSectorData& sector) {
    std::vector<uint8_t> out;
    Append16(out, kWaterMagic);
    Append16(out, SSectorData::kWaterSide);
    Append16(out, SSectorData::kWaterSide);
    // The count keeps only the low eight bits of the layer count.
    out.push_back(static_cast<uint8_t>(sector.waterHeights.size()));
    out.insert(out.end(), sector.waterIds.begin(), sector.waterIds.end());
    for (int32_t height : sector.waterHeights) {
        // A narrow height keeps its low 16 bits: 70000 is written as 4464.
        if (sector.narrowWaterHeights)
            Append16(out, static_cast<uint16_t>(height));
        else
            Append32(out, static_cast<uint32_t>(height));
    }
    return out;
}

std::vector<uint8_t> EncodeShadowMap(const SSectorData& sector) {
    std::vector<uint8_t> out;
    out.reserve(sector.shadow.size() * 2);
    for (uint16_t value : sector.shadow) Append16(out, value);
    return out;
}

// The header is 124 bytes after the four-byte magic, so pixels start at byte 128. The pitch is the
// byte length of one row. The pixel count is not checked against the sides.
std::vector<uint8_t> EncodeDds32(const SImage& image) {
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    Append32(out, 124);
    Append32(out, 0x100F);  // caps, height, width, pitch, pixel format
    Append32(out, image.height);
    Append32(out, image.width);
    Append32(out, image.width * 4);
    Append32(out, 0);
    Append32(out, 0);
    // The reserved words stay zero up to the pixel format at byte 76.
    out.resize(76, 0);
    Append32(out, 32);
    Append32(out, 0x41);  // RGB with alpha
    Append32(out, 0);
    Append32(out, 32);
    // A 0xAARRGGBB pixel stored low byte first lies as B, G, R, A, which these masks describe.
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Append32(out, mask);
    Append32(out, 0x1000);  // a texture
    out.resize(128, 0);
    for (uint32_t pixel : image.pixels) Append32(out, pixel);
    return out;
}

namespace {

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFFFF0000 becomes 0xF800.
uint16_t To565(uint32_t argb) {
    return static_cast<uint16_t>(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F));
}

// A 565 colour's channels widened back to 8 bits, as a decoder does.
void Expand565(uint16_t color, int rgb[3]) {
    // The top bits are copied into the freed low bits, so 31 widens to 255 and 0 stays 0, matching
    // the decoder's palette.
    const int r = (color >> 11) & 31, g = (color >> 5) & 63, b = color & 31;
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

// One 4 x 4 block: the darkest and brightest pixel as end points, every pixel the nearest of the
// four palette colours.
void AppendDxt1Block(std::vector<uint8_t>& out, const uint32_t pixels[16]) {
    // Red, green and blue are weighted 2, 5 and 1. On ties the earlier pixel stays the end point.
    auto luminance = [](uint32_t p) { return 2 * ((p >> 16) & 0xFF) + 5 * ((p >> 8) & 0xFF) + (p & 0xFF); };
    uint32_t low = pixels[0], high = pixels[0];
    for (int i = 1; i < 16; ++i) {
        if (luminance(pixels[i]) < luminance(low)) low = pixels[i];
        if (luminance(pixels[i]) > luminance(high)) high = pixels[i];
    }
    uint16_t c0 = To565(high), c1 = To565(low);
    // The larger value must come first, because c0 > c1 selects the four-colour mode.
    if (c0 < c1) std::swap(c0, c1);
    int palette[4][3];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    for (int k = 0; k < 3; ++k) {
        // Colours 2 and 3 lie a third and two thirds of the way from colour 0 to colour 1, as the
        // decoder derives them.
        palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
        palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
    }
    const int used = c0 == c1 ? 1 : 4;  // equal end points make the three-colour mode: use colour 0 only
    uint32_t indexes = 0;
    for (int i = 0; i < 16; ++i) {
        const int rgb[3] = {static_cast<int>((pixels[i] >> 16) & 0xFF), static_cast<int>((pixels[i] >> 8) & 0xFF),
                            static_cast<int>(pixels[i] & 0xFF)};
        // The nearest palette colour by squared RGB distance; on ties the lower index wins.
        int best = 0, bestDistance = INT32_MAX;
        for (int p = 0; p < used; ++p) {
            int distance = 0;
            for (int k = 0; k < 3; ++k) distance += (rgb[k] - palette[p][k]) * (rgb[k] - palette[p][k]);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = p;
            }
        }
        // Two bits per pixel, pixel 0 (top left) in the lowest bits, row by row.
        indexes |= static_cast<uint32_t>(best) << (2 * i);
    }
    // Eight bytes per block: both end points, then the index word.
    Append16(out, c0);
    Append16(out, c1);
    Append32(out, indexes);
}

}  // namespace

std::vector<uint8_t> EncodeDds(const SImage& image) {
    bool opaque = true;
    // Any pixel whose alpha is not 0xFF sends the image to the 32-bit form, since this encoder has
    // no transparency.
    for (uint32_t pixel : image.pixels) opaque = opaque && (pixel >> 24) == 0xFF;
    // An empty image, sides that are not multiples of 4, or a pixel count that does not match the
    // sides also fall back.
    if (!opaque || image.width == 0 || image.height == 0 || image.width % 4 != 0 || image.height % 4 != 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height)
        return EncodeDds32(image);
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    Append32(out, 124);
    Append32(out, 0x81007);  // caps, height, width, pixel format, linear size
    Append32(out, image.height);
    Append32(out, image.width);
    // Eight bytes per 4 x 4 block: a 256 x 256 image gives 64 x 64 x 8 = 32768.
    Append32(out, image.width / 4 * (image.height / 4) * 8);
    Append32(out, 0);
    Append32(out, 0);
    out.resize(76, 0);
    Append32(out, 32);
    Append32(out, 0x4);  // four-character code
    out.insert(out.end(), {'D', 'X', 'T', '1'});
    // The rest of the pixel format stays zero up to the caps word at byte 108.
    out.resize(108, 0);
    Append32(out, 0x1000);  // a texture
    out.resize(128, 0);
    // Blocks go left to right, then top to bottom, each gathered from four rows of four pixels.
    for (uint32_t by = 0; by < image.height; by += 4) {
        for (uint32_t bx = 0; bx < image.width; bx += 4) {
            uint32_t block[16];
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x) block[y * 4 + x] = image.pixels[(by + y) * image.width + bx + x];
            AppendDxt1Block(out, block);
        }
    }
    return out;
}

// Key numbers follow each entry's position, so a skipped nameless entry leaves a gap: entries a,
// "", b give Texture001 and Texture003 under TextureCount 3.
std::string MakeTextureSetText(const std::vector<STextureSetEntry>& entries, const std::string* count) {
    std::string text = "TextureSet\r\nTextureCount " + (count ? *count : std::to_string(entries.size())) + "\r\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const STextureSetEntry& entry = entries[i];
        if (entry.fileName.empty()) continue;
        char key[32];
        // Three digits, zero-padded, counting from 1.
        std::snprintf(key, sizeof key, "Texture%03zu", i + 1);
        text += std::string(key) + " \"" + entry.fileName + "\" " + FormatNumber(entry.uScale) + " " +
                FormatNumber(entry.vScale) + " " + FormatNumber(entry.uOffset) + " " + FormatNumber(entry.vOffset) +
                " " + (entry.splat ? "1" : "0") + " " + std::to_string(entry.beginHeight) + " " +
                std::to_string(entry.endHeight) + "\r\n";
    }
    return text;
}

// A name already held is replaced in place and keeps its position, while a new name is appended.
// The search is linear over every file.
void CMapFiles::Add(const std::string& name, std::vector<uint8_t> bytes) {
    std::string normalName;
    CVaskPackManager::ConvertFileName(name, normalName);
    for (TFile& file : m_files) {
        if (file.first == normalName) {
            file.second = std::move(bytes);
            return;
        }
    }
    m_files.emplace_back(std::move(normalName), std::move(bytes));
}

const std::vector<uint8_t>* CMapFiles::Find(const std::string& name) const {
    std::string normalName;
    // Names are normalised as in Add, so any spelling of the same path finds the file.
    CVaskPackManager::ConvertFileName(name, normalName);
    for (const TFile& file : m_files)
        if (file.first == normalName) return &file.second;
    return nullptr;
}

// Files are written in the stored order and writing stops at the first failure, so the files
// written before it stay on disk.
bool CMapFiles::WriteToFolder(const std::string& folder, std::string* error) const {
    namespace fs = std::filesystem;
    for (const auto& [name, bytes] : m_files) {
        const fs::path path = fs::path(folder) / name;
        std::error_code code;
        // An existing folder is no error, and a failure shows in code rather than as an exception.
        fs::create_directories(path.parent_path(), code);
        if (code || !packtool::WriteFileBytes(path.string(), bytes)) {
            if (error) *error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

// Stops at the first entry the pack refuses; the entries added before it remain in the pack.
bool CMapFiles::AddToPack(packtool::CPackBuilder& pack, std::string* error) const {
    for (const auto& [name, bytes] : m_files)
        if (!pack.Add(name, bytes, PACK_STORAGE_RAW, error)) return false;
    return true;
}

std::string SectorFolder(const std::string& mapFolder, uint32_t sx, uint32_t sy) {
    char number[16];
    // Sector (3, 12) gives 3 x 1000 + 12 = "003012".
    std::snprintf(number, sizeof number, "%06u", sx * 1000 + sy);
    return mapFolder + "/" + number;
}

void AddSectorFiles(CMapFiles& files, const std::string& mapFolder, uint32_t sx, uint32_t sy,
                    const SSectorData& sector) {
    // The five grid files are always added; the two images only when they hold pixels.
    const std::string folder = SectorFolder(mapFolder, sx, sy);
    files.Add(folder + "/height.raw", EncodeHeightMap(sector));
    files.Add(folder + "/tile.raw", EncodeTileMap(sector));
    files.Add(folder + "/attr.atr", EncodeAttrMap(sector));
    files.Add(folder + "/water.wtr", EncodeWaterMap(sector));
    files.Add(folder + "/shadowmap.raw", EncodeShadowMap(sector));
    if (!sector.shadowTexture.IsEmpty()) files.Add(folder + "/shadowmap.dds", EncodeDds(sector.shadowTexture));
    if (!sector.miniMap.IsEmpty()) files.Add(folder + "/minimap.dds", EncodeDds(sector.miniMap));
}

void AddTextureSet(CMapFiles& files, const std::string& setFileName, const std::vector<STextureSetEntry>& entries) {
    // The count line is the entries' own count.
    const std::string text = MakeTextureSetText(entries);
    files.Add(setFileName, std::vector<uint8_t>(text.begin(), text.end()));
    // The set file is added first, then one DDS for each entry that has both a name and an image.
    for (const STextureSetEntry& entry : entries)
        if (!entry.fileName.empty() && !entry.image.IsEmpty()) files.Add(entry.fileName, EncodeDds(entry.image));
}

}  // namespace maptool
