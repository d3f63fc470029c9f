#include "tools/map/MapWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/base/VaskPack.h"
#include "engine/base/VaskPackManager.h"
#include "tools/pack/PackBuilder.h"

namespace maptool {

namespace {

constexpr uint16_t kAttrMagic = 2634;
constexpr uint16_t kWaterMagic = 5426;

void Append16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Append32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

std::string FormatNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace

SImage MakeCheckerImage(uint32_t side, uint32_t square, uint32_t colorA, uint32_t colorB) {
    SImage image{side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
    if (square == 0) square = 1;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            image.pixels[y * side + x] = ((x / square + y / square) % 2) ? colorB : colorA;
    return image;
}

std::vector<uint8_t> EncodeHeightMap(const SSectorData& sector) {
    std::vector<uint8_t> out;
    out.reserve(sector.heights.size() * 2);
    for (uint16_t height : sector.heights) Append16(out, height);
    return out;
}

std::vector<uint8_t> EncodeTileMap(const SSectorData& sector) { return sector.tiles; }

std::vector<uint8_t> EncodeAttrMap(const SSectorData& sector) {
    std::vector<uint8_t> out;
    Append16(out, kAttrMagic);
    Append16(out, SSectorData::kAttrSide);
    Append16(out, SSectorData::kAttrSide);
    out.insert(out.end(), sector.attributes.begin(), sector.attributes.end());
    return out;
}

std::vector<uint8_t> EncodeWaterMap(const SSectorData& sector) {
    std::vector<uint8_t> out;
    Append16(out, kWaterMagic);
    Append16(out, SSectorData::kWaterSide);
    Append16(out, SSectorData::kWaterSide);
    out.push_back(static_cast<uint8_t>(sector.waterHeights.size()));
    out.insert(out.end(), sector.waterIds.begin(), sector.waterIds.end());
    for (int32_t height : sector.waterHeights) {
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

std::vector<uint8_t> EncodeDds32(const SImage& image) {
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    Append32(out, 124);
    Append32(out, 0x100F);  // caps, height, width, pitch, pixel format
    Append32(out, image.height);
    Append32(out, image.width);
    Append32(out, image.width * 4);
    Append32(out, 0);
    Append32(out, 0);
    out.resize(76, 0);
    Append32(out, 32);
    Append32(out, 0x41);  // RGB with alpha
    Append32(out, 0);
    Append32(out, 32);
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Append32(out, mask);
    Append32(out, 0x1000);  // a texture
    out.resize(128, 0);
    for (uint32_t pixel : image.pixels) Append32(out, pixel);
    return out;
}

std::string MakeTextureSetText(const std::vector<STextureSetEntry>& entries, const std::string* count) {
    std::string text = "TextureSet\r\nTextureCount " + (count ? *count : std::to_string(entries.size())) + "\r\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const STextureSetEntry& entry = entries[i];
        if (entry.fileName.empty()) continue;
        char key[32];
        std::snprintf(key, sizeof key, "Texture%03zu", i + 1);
        text += std::string(key) + " \"" + entry.fileName + "\" " + FormatNumber(entry.uScale) + " " +
                FormatNumber(entry.vScale) + " " + FormatNumber(entry.uOffset) + " " + FormatNumber(entry.vOffset) +
                " " + (entry.splat ? "1" : "0") + " " + std::to_string(entry.beginHeight) + " " +
                std::to_string(entry.endHeight) + "\r\n";
    }
    return text;
}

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
    CVaskPackManager::ConvertFileName(name, normalName);
    for (const TFile& file : m_files)
        if (file.first == normalName) return &file.second;
    return nullptr;
}

bool CMapFiles::WriteToFolder(const std::string& folder, std::string* error) const {
    namespace fs = std::filesystem;
    for (const auto& [name, bytes] : m_files) {
        const fs::path path = fs::path(folder) / name;
        std::error_code code;
        fs::create_directories(path.parent_path(), code);
        if (code || !packtool::WriteFileBytes(path.string(), bytes)) {
            if (error) *error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

bool CMapFiles::AddToPack(packtool::CPackBuilder& pack, std::string* error) const {
    for (const auto& [name, bytes] : m_files)
        if (!pack.Add(name, bytes, PACK_STORAGE_RAW, error)) return false;
    return true;
}

std::string SectorFolder(const std::string& mapFolder, uint32_t sx, uint32_t sy) {
    char number[16];
    std::snprintf(number, sizeof number, "%06u", sx * 1000 + sy);
    return mapFolder + "/" + number;
}

void AddSectorFiles(CMapFiles& files, const std::string& mapFolder, uint32_t sx, uint32_t sy,
                    const SSectorData& sector) {
    const std::string folder = SectorFolder(mapFolder, sx, sy);
    files.Add(folder + "/height.raw", EncodeHeightMap(sector));
    files.Add(folder + "/tile.raw", EncodeTileMap(sector));
    files.Add(folder + "/attr.atr", EncodeAttrMap(sector));
    files.Add(folder + "/water.wtr", EncodeWaterMap(sector));
    files.Add(folder + "/shadowmap.raw", EncodeShadowMap(sector));
    if (!sector.shadowTexture.IsEmpty()) files.Add(folder + "/shadowmap.dds", EncodeDds32(sector.shadowTexture));
    if (!sector.miniMap.IsEmpty()) files.Add(folder + "/minimap.dds", EncodeDds32(sector.miniMap));
}

void AddTextureSet(CMapFiles& files, const std::string& setFileName, const std::vector<STextureSetEntry>& entries) {
    const std::string text = MakeTextureSetText(entries);
    files.Add(setFileName, std::vector<uint8_t>(text.begin(), text.end()));
    for (const STextureSetEntry& entry : entries)
        if (!entry.fileName.empty() && !entry.image.IsEmpty()) files.Add(entry.fileName, EncodeDds32(entry.image));
}

}  // namespace maptool
