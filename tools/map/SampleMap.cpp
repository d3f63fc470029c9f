/*
 * Builds a small sample map from one height function, hills with a pond centred in sector (0, 0),
 * and derives every sector's heights, tile textures, water, shading, mini map and object heights
 * from it. MakeSampleSector fills the grids and MakeSampleAreaObjects places the same trees in
 * each sector and a house in one. AddSampleMap gathers the map's text, grid, texture and model
 * files into a CMapFiles. The property files go into a separate pack. RunSampleMapCommand parses
 * the command line, writes the map folder and then writes that pack beside it.
 */
#include "tools/map/SampleMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tools/model/ModelWriter.h"
#include "tools/pack/PackBuilder.h"

namespace maptool {

namespace {

// 128 cells of 200 units make a sector 25600 units wide. The cell size matches the default
// cellScale that AddSampleMap leaves in Setting.txt.
constexpr int kCellsPerSector = 128;
constexpr float kCellSize = 200.0f;
constexpr float kSectorSize = kCellsPerSector * kCellSize;
constexpr double kPi = 3.14159265358979323846;
// The pond's centre in map cells (sector (0, 0)).
constexpr int kPondCentre = 64;
// Tiles above this raw height are rock; those near the pond are earth.
constexpr int32_t kRockRawHeight = 2110;
// Attribute cells (100 units each) of the blocked square in the last sector.
constexpr int kBlockedFirst = 120;
constexpr int kBlockedLast = 135;

constexpr uint8_t kGrassTexture = 1;
constexpr uint8_t kEarthTexture = 2;
constexpr uint8_t kRockTexture = 3;

// Full paths, added to the file set under these names; the house model names the building texture
// itself.
constexpr const char* kTreeBranchTexture = "d:/dorn work/tree/branch.dds";
constexpr const char* kTreeCompositeTexture = "d:/dorn work/tree/composite.dds";
constexpr const char* kBuildingTexture = "d:/dorn work/building/sample_house.dds";

// Distance in map cells over the whole map, not per sector, so the pond lies only in and near
// sector (0, 0).
double PondDistance(double gx, double gy) { return std::hypot(gx - kPondCentre, gy - kPondCentre); }

// Hills of about 150 units up and down, never below the water's rim.
double HillRawHeight(double gx, double gy) {
    // Raw values run from 1720 to 2280: 200 from the sine product and 80 from the cosine, with
    // periods of 64, 80 and 150 cells. At (0, 0) the height is 2000 + 0 + 80 = 2080.
    return 2000.0 + 200.0 * std::sin(gx * 2.0 * kPi / 64.0) * std::sin(gy * 2.0 * kPi / 80.0) +
           80.0 * std::cos((gx + gy) * 2.0 * kPi / 150.0);
}

double RawHeightAt(double gx, double gy) {
    const double hill = HillRawHeight(gx, gy);
    const double distance = PondDistance(gx, gy);
    // Inside the pond the floor is a bowl 160 raw below the water at the centre, rising to the
    // water line at the rim. The min keeps lower hill ground where it dips beneath the bowl.
    if (distance < kPondRadius) {
        const double t = distance / kPondRadius;
        return std::min(hill, kWaterRawHeight - 160.0 * (1.0 - t * t));
    }
    // The bank rises from the water's rim to the hills over six cells.
    constexpr double kBank = 6.0;
    if (distance < kPondRadius + kBank) {
        const double t = (distance - kPondRadius) / kBank;
        // Linear from the water height at the rim to the hill height six cells out; the min keeps
        // the bank from rising above the hill.
        return std::min(hill, kWaterRawHeight + t * (hill - kWaterRawHeight));
    }
    return hill;
}

// Opaque 0xFFRRGGBB.
uint32_t Colour(uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b; }

// A noisy square of two colours, as a ground texture.
SImage GroundImage(uint32_t base, uint32_t speckle, uint32_t seed) {
    SImage image;
    image.width = image.height = 64;
    image.pixels.resize(64 * 64);
    uint32_t state = seed;
    for (uint32_t& pixel : image.pixels) {
        // A linear congruential step. A top nibble below 4 marks about one pixel in four as a
        // speckle.
        state = state * 1664525u + 1013904223u;
        pixel = (state >> 28) < 4 ? speckle : base;
    }
    return image;
}

SImage SolidImage(uint32_t side, uint32_t colour) {
    SImage image;
    image.width = image.height = side;
    image.pixels.assign(side * side, colour);
    return image;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A box house of 800 x 600 x 400 units standing on its origin, open at the bottom.
std::vector<uint8_t> BuildingModelBytes() {
    modeltool::SModelFile file;
    gr::Skeleton skeleton;
    skeleton.name = "house";
    gr::Bone root;
    root.name = "root";
    skeleton.bones = {root};
    // Run after the bones are set, since it works from them.
    modeltool::ComputeInverseWorldRest(skeleton);
    file.skeletons = {skeleton};
    // A full name: the model loader looks for a short one in the folder of the last model it
    // loaded by a relative name, which is not this one.
    file.textures = {kBuildingTexture};
    file.materials = {{"House", {}, {{gr::DiffuseColorTexture, 0}}, {}}};

    const float hx = 400.0f, hy = 300.0f, top = 400.0f;
    const D3DXVECTOR3 corners[8] = {{-hx, -hy, 0},   {hx, -hy, 0},   {hx, hy, 0},   {-hx, hy, 0},
                                    {-hx, -hy, top}, {hx, -hy, top}, {hx, hy, top}, {-hx, hy, top}};
    // Four walls and the roof, each as a quad of corner indices, outward.
    const int faces[5][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
    modeltool::SMesh mesh;
    mesh.name = "house";
    mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member;
    const D3DXVECTOR2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const auto& face : faces) {
        // The normal is edge 0→1 crossed with edge 0→3. For the face {0, 1, 5, 4} that is (800, 0,
        // 0) x (0, 0, 400) = (0, -320000, 0), which gives (0, -1, 0), facing out of the wall at y
        // = -300.
        const D3DXVECTOR3 a = corners[face[1]] - corners[face[0]];
        const D3DXVECTOR3 b = corners[face[3]] - corners[face[0]];
        D3DXVECTOR3 normal(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        D3DXVec3Normalize(&normal, &normal);
        // Each face takes four vertices of its own so its normal stays flat. The 20 vertices fit
        // the 16-bit indices.
        const uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
        for (int i = 0; i < 4; ++i) {
            gr::Vertex vertex;
            vertex.position = corners[face[i]];
            vertex.normal = normal;
            vertex.textureCoordinates0 = uvs[i];
            // Every vertex is bound wholly to bone 0.
            vertex.boneIndices = {0, 0, 0, 0};
            vertex.boneWeights = {1.0f, 0.0f, 0.0f, 0.0f};
            mesh.vertices.push_back(vertex);
        }
        // Two triangles per quad: 0-1-2 and 0-2-3.
        for (int index : {0, 1, 2, 0, 2, 3}) mesh.indices.push_back(static_cast<uint16_t>(first + index));
    }
    // The root bone's box is the house's own bounds.
    mesh.boneBindings = {{"root", {-hx, -hy, 0.0f}, {hx, hy, top}}};
    mesh.materials = {0};
    mesh.triangleGroups = {{0, 0, static_cast<uint32_t>(mesh.indices.size() / 3)}};
    file.meshes = {mesh};
    file.models = {{"house", 0, {0}}};
    return modeltool::WriteModelFile(file);
}

// The cell of a tree: spread over the sector, off the pond and the blocked square.
void TreeCell(uint32_t index, int& cx, int& cy) {
    // The same six cells in every sector; index must be below kTreesPerSector.
    static constexpr int kCells[kTreesPerSector][2] = {{20, 24}, {44, 100}, {96, 30}, {104, 88}, {30, 70}, {80, 110}};
    cx = kCells[index][0];
    cy = kCells[index][1];
}

}  // namespace

uint16_t SampleRawHeight(int32_t gx, int32_t gy) {
    // Clamped to the 16-bit range, then rounded to the nearest raw value.
    return static_cast<uint16_t>(std::lround(std::clamp(RawHeightAt(gx, gy), 0.0, 65535.0)));
}

SSectorData MakeSampleSector(const SSampleMapOptions& options, uint32_t sx, uint32_t sy) {
    SSectorData sector;
    // Grids are sampled in whole-map cells, so vertex 128 of one sector and vertex 0 of the next
    // take the same height and the edges meet.
    const int32_t originX = static_cast<int32_t>(sx) * kCellsPerSector;
    const int32_t originY = static_cast<int32_t>(sy) * kCellsPerSector;
    for (int y = -1; y <= 129; ++y)
        for (int x = -1; x <= 129; ++x) sector.Height(x, y) = SampleRawHeight(originX + x, originY + y);

    // Two tiles per cell; the texture by the ground at the tile's middle.
    for (int j = -1; j <= 256; ++j) {
        for (int i = -1; i <= 256; ++i) {
            // Tile i spans half a cell, so its middle lies at (i + 0.5) / 2 cells: tile -1 at
            // -0.25, tile 255 at 127.75.
            const double gx = originX + (i + 0.5) / 2.0, gy = originY + (j + 0.5) / 2.0;
            uint8_t texture = kGrassTexture;
            // Earth takes priority within eight cells of the rim, then rock above the raw limit,
            // else grass. Values 1 to 3 follow the order of AddSampleMap's three texture entries.
            if (PondDistance(gx, gy) < kPondRadius + 8)
                texture = kEarthTexture;
            else if (RawHeightAt(gx, gy) > kRockRawHeight)
                texture = kRockTexture;
            sector.Tile(i, j) = texture;
        }
    }

    // Only sector (0, 0) has a water layer. Each water cell is one map cell, and those within a
    // cell of the rim take layer 0; the rest keep 255, meaning no water.
    if (sx == 0 && sy == 0) {
        sector.waterHeights = {kWaterRawHeight};
        for (int y = 0; y < SSectorData::kWaterSide; ++y)
            for (int x = 0; x < SSectorData::kWaterSide; ++x)
                if (PondDistance(x + 0.5, y + 0.5) < kPondRadius + 1) sector.WaterId(x, y) = 0;
    }
    // Only the last sector, at width - 1, height - 1, gets the blocked square. It spans 16 x 16
    // attribute cells, which is map cells 60 to 67.
    if (sx + 1 == options.width && sy + 1 == options.height) {
        for (int y = kBlockedFirst; y <= kBlockedLast; ++y)
            for (int x = kBlockedFirst; x <= kBlockedLast; ++x) sector.Attribute(x, y) = kBlockedFlag;
    }

    // The shadow texture, a texel per 100 units: slopes turned from the light darker, flat ground
    // and slopes towards it white.
    sector.shadowTexture.width = sector.shadowTexture.height = SSectorData::kShadowSide;
    sector.shadowTexture.pixels.resize(SSectorData::kShadowSide * SSectorData::kShadowSide);
    for (int y = 0; y < SSectorData::kShadowSide; ++y) {
        for (int x = 0; x < SSectorData::kShadowSide; ++x) {
            // A texel centre in map cells, two texels per cell.
            const double gx = originX + (x + 0.5) / 2.0, gy = originY + (y + 0.5) / 2.0;
            // The ground's rise per unit along x and y, from raw heights half a cell apart.
            const double dx = (RawHeightAt(gx + 0.25, gy) - RawHeightAt(gx - 0.25, gy)) * kSampleHeightScale / 100.0;
            const double dy = (RawHeightAt(gx, gy + 0.25) - RawHeightAt(gx, gy - 0.25)) * kSampleHeightScale / 100.0;
            // The light comes down from the map's north (smaller y) at about 37 degrees from
            // straight above; flat ground faces it by 0.8.
            const double facing = (0.6 * dy + 0.8) / std::sqrt(dx * dx + dy * dy + 1.0);
            // Facing 0.8 maps to 1 and 0 to 0.45. Facing 0.4 gives 0.725, which is level 185.
            // Slopes facing the light beyond 0.8 clamp to white.
            const double shade = std::clamp(0.45 + 0.55 * facing / 0.8, 0.45, 1.0);
            const uint8_t level = static_cast<uint8_t>(std::lround(shade * 255.0));
            sector.shadowTexture.pixels[y * SSectorData::kShadowSide + x] = Colour(level, level, level);
        }
    }

    // The mini map: the ground's colours, a cell per pixel, every fourth cell.
    sector.miniMap.width = sector.miniMap.height = 32;
    sector.miniMap.pixels.resize(32 * 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Pixel x covers four map cells, so it samples tile 8x and water cell 4x. The colours
            // are the base colours of the ground textures.
            const uint8_t tile = sector.Tile(x * 8, y * 8);
            const bool water = sector.WaterId(x * 4, y * 4) != 255;
            sector.miniMap.pixels[y * 32 + x] = water                   ? Colour(40, 90, 170)
                                                : tile == kRockTexture  ? Colour(130, 125, 120)
                                                : tile == kEarthTexture ? Colour(140, 110, 70)
                                                                        : Colour(70, 130, 60);
        }
    }
    return sector;
}

std::vector<SAreaObject> MakeSampleAreaObjects(const SSampleMapOptions& options, uint32_t sx, uint32_t sy) {
    std::vector<SAreaObject> objects;
    const auto place = [&](int cx, int cy, uint32_t crc, const std::string& rotation) {
        SAreaObject object;
        // World x grows with the map; y is negated. The house in sector (1, 0) at cell (64, 40)
        // lands at x 38400, y -8000.
        object.x = sx * kSectorSize + cx * kCellSize;
        object.y = -(sy * kSectorSize + cy * kCellSize);
        // The ground's height at that map vertex, scaled to world units.
        object.z = SampleRawHeight(static_cast<int32_t>(sx) * kCellsPerSector + cx,
                                   static_cast<int32_t>(sy) * kCellsPerSector + cy) *
                   kSampleHeightScale;
        object.crc = crc;
        object.rotation = rotation;
        objects.push_back(object);
    };
    for (uint32_t i = 0; i < kTreesPerSector; ++i) {
        int cx = 0, cy = 0;
        TreeCell(i, cx, cy);
        // An empty rotation writes nothing after the CRC.
        place(cx, cy, kSampleTreeCRC, "");
    }
    // The house goes only in the top-right sector, with sx = width - 1 and sy = 0, turned by the
    // token "0#0#30".
    if (sx + 1 == options.width && sy == 0) place(64, 40, kSampleBuildingCRC, "0#0#30");
    return objects;
}

void AddSampleMap(CMapFiles& files, const SSampleMapOptions& options) {
    const std::string& map = options.name;
    AddText(files, map + "/MapProperty.txt", MakeMapPropertyText(options.mapType, options.parentMapName));

    SMapSetting setting;
    setting.width = options.width;
    setting.height = options.height;
    setting.heightScale = kSampleHeightScale;
    setting.textureSet = "sample.txt";
    setting.environment = options.environment;
    AddText(files, map + "/Setting.txt", MakeKeyValueText(MakeSettingLines(setting)));
    // The environment file is written only when one is named, with the default environment values.
    if (!options.environment.empty())
        AddText(files, map + "/" + options.environment, MakeEnvironmentText(SEnvironmentText()));

    // Three entries become Texture001 to Texture003, matching the tile values grass 1, earth 2 and
    // rock 3.
    std::vector<STextureSetEntry> textures(3);
    textures[0].fileName = "d:/dorn work/terrain/sample_grass.dds";
    textures[0].image = GroundImage(Colour(70, 130, 60), Colour(90, 150, 70), 1);
    textures[1].fileName = "d:/dorn work/terrain/sample_earth.dds";
    textures[1].image = GroundImage(Colour(140, 110, 70), Colour(120, 95, 60), 2);
    textures[2].fileName = "d:/dorn work/terrain/sample_rock.dds";
    textures[2].image = GroundImage(Colour(130, 125, 120), Colour(100, 98, 95), 3);
    for (STextureSetEntry& texture : textures) texture.endHeight = 65535;  // every height
    AddTextureSet(files, kSampleTextureSet, textures);

    // Sectors go row by row. Each gets its grid files, an area property named sample_<sx>_<sy>,
    // its objects, and an ambience file with no objects.
    for (uint32_t sy = 0; sy < options.height; ++sy) {
        for (uint32_t sx = 0; sx < options.width; ++sx) {
            AddSectorFiles(files, map, sx, sy, MakeSampleSector(options, sx, sy));
            const std::string folder = SectorFolder(map, sx, sy) + "/";
            char areaName[32];
            std::snprintf(areaName, sizeof areaName, "sample_%u_%u", sx, sy);
            AddText(files, folder + "AreaProperty.txt", MakeAreaPropertyText(areaName));
            AddText(files, folder + "AreaData.txt", MakeAreaDataText(MakeSampleAreaObjects(options, sx, sy)));
            AddText(files, folder + "AreaAmbienceData.txt", MakeAreaAmbienceDataText({}));
        }
    }

    // The tree file: the tree runtime grows its tree from the file's bytes.
    files.Add(kSampleTreeFile, Bytes("sample pine"));
    files.Add(kTreeBranchTexture, EncodeDds32(MakeCheckerImage(16, 4, Colour(96, 64, 32), Colour(120, 80, 40))));
    // The zero squares are fully transparent, and EncodeDds32 keeps that alpha.
    SImage leaves = MakeCheckerImage(32, 4, Colour(40, 120, 40), 0x00000000);
    files.Add(kTreeCompositeTexture, EncodeDds32(leaves));
    files.Add(kSampleBuildingFile, BuildingModelBytes());
    // Opaque and 16 pixels a side, so EncodeDds writes DXT1.
    files.Add(kBuildingTexture, EncodeDds(SolidImage(16, Colour(180, 150, 110))));

    AddText(
        files, "AtlasInfo.txt",
        MakeAtlasInfoText({{map, 0, 0, static_cast<int32_t>(options.width), static_cast<int32_t>(options.height)}}));
}

// The tree and house property files, with a shadow flag of 1 for the house, and "property/reserve"
// listing both CRCs one per line.
void AddSampleProperties(CMapFiles& files) {
    AddText(files, "property/tree/sample_pine.prt",
            MakePropertyText(kSampleTreeCRC, TreePropertyLines("sample_pine", kSampleTreeFile)));
    AddText(files, "property/building/sample_house.prb",
            MakePropertyText(kSampleBuildingCRC, BuildingPropertyLines("sample_house", kSampleBuildingFile, 1)));
    AddText(files, "property/reserve",
            std::to_string(kSampleTreeCRC) + "\r\n" + std::to_string(kSampleBuildingCRC) + "\r\n");
}

// A pack holding only the property files, returned as bytes.
std::vector<uint8_t> MakeSamplePropertyPack() {
    CMapFiles properties;
    AddSampleProperties(properties);
    packtool::CPackBuilder pack;
    properties.AddToPack(pack);
    return pack.Build();
}

int RunSampleMapCommand(const std::vector<std::string>& arguments, std::string& error) {
    SSampleMapOptions options;
    std::string folder;
    // --name takes one value and --size takes two, each 1 to 16. The first argument not starting
    // with '-' is the folder. Anything else is a usage error, including a flag short of its
    // values. atoi turns text into 0, which the range check rejects.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--name" && i + 1 < arguments.size()) {
            options.name = arguments[++i];
        } else if (argument == "--size" && i + 2 < arguments.size()) {
            const int width = std::atoi(arguments[++i].c_str());
            const int height = std::atoi(arguments[++i].c_str());
            if (width < 1 || height < 1 || width > 16 || height > 16) {
                error = "the size is 1 to 16 sectors a side";
                return 2;
            }
            options.width = static_cast<uint32_t>(width);
            options.height = static_cast<uint32_t>(height);
        } else if (folder.empty() && !argument.empty() && argument[0] != '-') {
            folder = argument;
        } else {
            error = "usage: samplemap <folder> [--name <map>] [--size <width> <height>]";
            return 2;
        }
    }
    if (folder.empty() || options.name.empty()) {
        error = "usage: samplemap <folder> [--name <map>] [--size <width> <height>]";
        return 2;
    }
    CMapFiles files;
    AddSampleMap(files, options);
    // Return 1 means a write failed; 2 means a bad command line.
    if (!files.WriteToFolder(folder, &error)) return 1;
    // The pack goes in the map folder under kPropertyPackName. Its parent folders are made first,
    // since that name may hold folders of its own.
    const std::filesystem::path packPath =
        std::filesystem::path(folder) / (std::string(kPropertyPackName) + ".velmarix");
    std::error_code failure;
    std::filesystem::create_directories(packPath.parent_path(), failure);
    if (failure || !packtool::WriteFileBytes(packPath.string(), MakeSamplePropertyPack())) {
        error = "cannot write " + packPath.string();
        return 1;
    }
    return 0;
}

}  // namespace maptool
