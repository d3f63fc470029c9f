/*
 * Reads the raw grids of one terrain sector (heights, tiles, attributes, water ids with their
 * layer heights, and shadow words) and answers shadow colour lookups from them. Each Load function
 * opens its file through the pack manager with OpenFile and passes the bytes to the matching Read
 * function. That function checks the length and any header before it writes into a grid, so a
 * refused file changes nothing. Clear and Initialize reset only the water layers, the shadow map
 * and the alpha textures; heights, tiles, attributes and water ids stay until the next successful
 * read. Every terrain shares one static texture set, and a default set is installed when none is
 * given.
 */
#include "world/map/TerrainImpl.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/Timer.h"
#include "engine/base/VaskPackManager.h"
#include "platform/os/ByteReader.h"
#include "world/map/TextureSet.h"

namespace {

constexpr uint32_t kWaterIdBytes = CTerrainImpl::kWaterMapSide * CTerrainImpl::kWaterMapSide;  // 16384
// Magic, width and height as u16 values, plus the layer count as one byte: 2 + 2 + 2 + 1.
constexpr uint32_t kWaterHeaderBytes = 7;

// The whole file from the pack manager; false when it cannot be opened.
bool OpenFile(CMappedFile& file, const char* fileName, std::span<const uint8_t>& bytes) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    const void* data = nullptr;
    if (!packs || !packs->Get(file, fileName, &data)) return false;
    // A null data pointer yields an empty range, which the size or header check of each reader
    // refuses.
    bytes = {static_cast<const uint8_t*>(data), data ? file.Size() : 0};
    return true;
}

// A grid of little-endian 16-bit values from bytes known to hold it.
template <size_t N>
void ReadWords(std::span<const uint8_t> bytes, std::array<uint16_t, N>& grid) {
    // The index is not bounds-checked here, so callers must first confirm that bytes holds 2 * N
    // bytes: 34322 for heights, 131072 for the shadow map.
    for (size_t i = 0; i < N; ++i) grid[i] = LoadLE16(&bytes[2 * i]);
}

}  // namespace

CTextureSet* CTerrainImpl::ms_textureSet = nullptr;

CTerrainImpl::CTerrainImpl() { Initialize(); }

CTerrainImpl::~CTerrainImpl() = default;

void CTerrainImpl::Clear() {
    ReleaseAllAlphaTextures();
    Initialize();
}

void CTerrainImpl::Initialize() {
    // The water ids are not reset. With no layers, every id fails the layer test in
    // GetWaterHeight, so stale ids give no water.
    m_waterHeights.fill(-1);
    m_numWater = 0;
    // Each 0xFFFF word gives the lightest colour in GetShadowMapColor.
    m_shadowMap.fill(0xFFFF);
    ReleaseAllAlphaTextures();
}

void CTerrainImpl::ReleaseAllAlphaTextures() {
    for (auto& texture : m_alphaTextures) texture.Reset();
}

CTextureSet* CTerrainImpl::GetTextureSet() {
    // The first use without a set installs the default.
    if (!ms_textureSet) SetTextureSet(nullptr);
    return ms_textureSet;
}

void CTerrainImpl::SetTextureSet(CTextureSet* textureSet) {
    // The default is created on the first call and lives until the process ends, so the pointer
    // stays valid whenever null was passed.
    static CTextureSet defaultSet;
    ms_textureSet = textureSet ? textureSet : &defaultSet;
}

bool CTerrainImpl::LoadHeightMap(const char* fileName) {
    TraceFormat("LoadRawHeightMapFile %s ", fileName);
    CMappedFile file;
    std::span<const uint8_t> bytes;
    if (!OpenFile(file, fileName, bytes)) {
        Tracen("Error");
        TraceError("CTerrainImpl::LoadHeightMap - %s OPEN ERROR", fileName);
        return false;
    }
    return ReadHeightMap(bytes, fileName);
}

bool CTerrainImpl::ReadHeightMap(std::span<const uint8_t> bytes, const char* fileName) {
    // This is only a lower bound: a longer file is accepted and only its first 34322 bytes are
    // read.
    if (bytes.size() < kHeightMapBytes) {
        TraceError("CTerrainImpl::LoadHeightMap - %s FILE SIZE ERROR(%zu < need %u)", fileName, bytes.size(),
                   kHeightMapBytes);
        return false;
    }
    ReadWords(bytes, m_heightMap);
    return true;
}

bool CTerrainImpl::RAW_LoadTileMap(const char* fileName) {
    TraceFormat("LoadSplatFile %s ", fileName);
    CMappedFile file;
    std::span<const uint8_t> bytes;
    if (!OpenFile(file, fileName, bytes)) {
        Tracen("Error");
        TraceError("CTerrainImpl::RAW_LoadTileMap - %s OPEN ERROR", fileName);
        return false;
    }
    return ReadTileMap(bytes, fileName);
}

bool CTerrainImpl::ReadTileMap(std::span<const uint8_t> bytes, const char* fileName) {
    // The 258 x 258 grid includes its one-tile border, so the file carries the border too. Extra
    // bytes are ignored.
    if (bytes.size() < kTileMapBytes) {
        TraceError("CTerrainImpl::RAW_LoadTileMap - %s FILE SIZE ERROR(%zu < need %u)", fileName, bytes.size(),
                   kTileMapBytes);
        return false;
    }
    CByteReader reader(bytes.data(), bytes.size());
    reader.ReadBytes(m_tileMap.data(), m_tileMap.size());
    return true;
}

bool CTerrainImpl::LoadAttrMap(const char* fileName) {
    TraceFormat("LoadAttrMapFile %s ", fileName);
    CMappedFile file;
    std::span<const uint8_t> bytes;
    if (!OpenFile(file, fileName, bytes)) {
        TraceError("CTerrainImpl::LoadAttrMap - %s OPEN ERROR", fileName);
        return false;
    }
    // The timer covers only the parse, not the open.
    const uint32_t start = GetAppMilliseconds();
    if (!ReadAttrMap(bytes, fileName)) return false;
    TraceFormat("%u\n", GetAppMilliseconds() - start);
    return true;
}

bool CTerrainImpl::ReadAttrMap(std::span<const uint8_t> bytes, const char* fileName) {
    CByteReader reader(bytes.data(), bytes.size());
    uint16_t magic = 0, width = 0, height = 0;
    // A 6-byte header: magic, width and height, each read as u16.
    if (!reader.ReadU16(magic) || !reader.ReadU16(width) || !reader.ReadU16(height)) {
        TraceError(" CTerrainImpl::LoadAttrMap - %s FILE SIZE ERROR", fileName);
        return false;
    }
    if (magic != kAttrMapMagic) {
        TraceError("CTerrainImpl::LoadAttrMap - %s MAGIC NUMBER(%d!=MAGIC[%d]) ERROR", fileName, magic, kAttrMapMagic);
        return false;
    }
    if (width != kAttrMapSide) {
        TraceError("CTerrainImpl::LoadAttrMap - kAttrMapHeader(%s).m_width(%d)!=ATTRMAP_XSIZE(%d)", fileName, width,
                   kAttrMapSide);
        return false;
    }
    if (height != kAttrMapSide) {
        TraceError("CTerrainImpl::LoadAttrMap - kAttrMapHeader(%s).m_height(%d)!=ATTRMAP_YSIZE(%d)", fileName, height,
                   kAttrMapSide);
        return false;
    }
    // Unlike the height and tile readers, the payload must be exactly 65536 bytes, so the whole
    // file is exactly 65542 bytes.
    if (reader.Remaining() != m_attrMap.size()) {
        TraceError("CTerrainImpl::LoadAttrMap - %s FILE DATA SIZE(rest %zu != need %zu) ERROR", fileName,
                   reader.Remaining(), m_attrMap.size());
        return false;
    }
    reader.ReadBytes(m_attrMap.data(), m_attrMap.size());
    return true;
}

bool CTerrainImpl::LoadWaterMap(const char* fileName) {
    CMappedFile file;
    std::span<const uint8_t> bytes;
    if (!OpenFile(file, fileName, bytes)) {
        Tracen("Error");
        TraceError("CTerrainImpl::LoadWaterMap - %s OPEN ERROR", fileName);
        return false;
    }
    return ReadWaterMap(bytes, fileName);
}

bool CTerrainImpl::ReadWaterMap(std::span<const uint8_t> bytes, const char* fileName) {
    CByteReader reader(bytes.data(), bytes.size());
    uint16_t magic = 0, width = 0, height = 0;
    uint8_t layerCount = 0;
    if (!reader.ReadU16(magic) || !reader.ReadU16(width) || !reader.ReadU16(height) || !reader.ReadU8(layerCount)) {
        TraceError(" CTerrainImpl::LoadWaterMap - %s FILE SIZE ERROR", fileName);
        return false;
    }
    if (magic != kWaterMapMagic) {
        TraceError("CTerrainImpl::LoadWaterMap - %s MAGIC NUMBER(%d!=MAGIC[%d]) ERROR", fileName, magic,
                   kWaterMapMagic);
        return false;
    }
    if (width != kWaterMapSide) {
        TraceError("CTerrainImpl::LoadWaterMap - kWaterMapHeader(%s).m_width(%d)!=WATERMAP_XSIZE(%d)", fileName, width,
                   kWaterMapSide);
        return false;
    }
    if (height != kWaterMapSide) {
        TraceError("CTerrainImpl::LoadWaterMap - kWaterMapHeader(%s).m_height(%d)!=WATERMAP_YSIZE(%d)", fileName,
                   height, kWaterMapSide);
        return false;
    }
    // The length tells the width of the layer heights; with no layers both rules agree.
    const size_t size = bytes.size();
    // With 3 layers the file must be 16397 bytes for u16 heights or 16403 bytes for i32 heights.
    // With 0 layers the loop below reads nothing.
    const size_t narrowSize = kWaterHeaderBytes + kWaterIdBytes + 2u * layerCount;
    const size_t wideSize = kWaterHeaderBytes + kWaterIdBytes + 4u * layerCount;
    if (size != narrowSize && size != wideSize) {
        TraceError("CTerrainImpl::LoadWaterMap - %s FILE DATA SIZE(rest %zu != need %u) ERROR", fileName,
                   size - kWaterHeaderBytes, kWaterIdBytes + 4u * layerCount);
        return false;
    }
    // The size check above guarantees that the ids and every layer height are present, so the
    // reads below cannot run short.
    reader.ReadBytes(m_waterMap.data(), m_waterMap.size());
    for (uint32_t i = 0; i < layerCount; ++i) {
        if (size == narrowSize) {
            uint16_t layerHeight = 0;
            reader.ReadU16(layerHeight);
            // u16 heights are zero-extended and can never be negative; the i32 form can be.
            m_waterHeights[i] = layerHeight;
        } else {
            reader.ReadI32(m_waterHeights[i]);
        }
    }
    // Slots at or above layerCount keep older values but cannot be reached, since GetWaterHeight
    // rejects ids at or past m_numWater. layerCount is at most 255, which fits the 256 slots.
    m_numWater = layerCount;
    return true;
}

bool CTerrainImpl::ReadShadowMap(std::span<const uint8_t> bytes, const char* fileName) {
    // The size must be exact, unlike in the height and tile readers.
    if (bytes.size() != kShadowMapBytes) {
        TraceError(" CTerrain::LoadShadowMap - %s SIZE ERROR", fileName);
        return false;
    }
    ReadWords(bytes, m_shadowMap);
    return true;
}

DWORD CTerrainImpl::GetShadowMapColor(float x, float y) const {
    const float side = static_cast<float>(kSectorSize);
    // The negated test also sends NaN to white.
    if (!(x >= 0.0f && x < side && y >= 0.0f && y < side)) return 0xFFFFFFFF;
    // Because x and y stay below 25600, ix and iy fall in 0..254.
    const int32_t ix = static_cast<int32_t>(std::floor(x / side * 255.0f));
    const int32_t iy = static_cast<int32_t>(std::floor(y / side * 255.0f));
    // Drops the low 5 bits of the word. Bits 5..9 become a and bits 10..14 become b, each scaled
    // to 0..248 in steps of 8.
    const uint32_t value = m_shadowMap[iy * kShadowMapSide + ix] >> 5;
    const uint32_t a = (value & 31) * 8;
    const uint32_t b = (value >> 2) & 0xF8;
    // a fills red and green, b fills blue, and alpha is opaque: the word 0xFFFF gives 0xFFF8F8F8
    // and 0 gives 0xFF000000.
    return 0xFF000000u + a * 65536 + a * 256 + b;
}
