// The splats of a terrain: which texture indexes each patch draws, and one alpha texture per
// index in use that masks where that index's tile texture shows.
#include <algorithm>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicDevice.h"
#include "world/map/Terrain.h"
#include "world/map/TextureSet.h"

namespace {

constexpr int32_t kSide = CTerrainImpl::kTileMapSide;  // 258

// Writes one level of alpha values (side x side) into a locked 32-bit or 16-bit level: the value
// goes into the top byte (32-bit) or the top two nibbles (16-bit, so the alpha nibble takes the
// value's top four bits).
void WriteAlphaLevel(const D3DLOCKED_RECT& locked, const std::vector<uint8_t>& values, int32_t side, bool wide) {
    // Rows step by Pitch, which may exceed side times the texel size. In the 16-bit case, value
    // 0xAB becomes 0xAB00: alpha nibble A and red nibble B. The 32-bit case leaves the colour
    // bytes zero.
    for (int32_t y = 0; y < side; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
        for (int32_t x = 0; x < side; ++x) {
            const uint32_t value = values[y * side + x];
            if (wide)
                reinterpret_cast<uint32_t*>(row)[x] = value << 24;
            else
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value << 8);
        }
    }
}

}  // namespace

bool CTerrain::RAW_AllocateSplats(const char* fileName, bool) {
    const uint32_t start = GetAppMilliseconds();
    // The tile map loads before anything is released, so a failed load returns false and the
    // previous splats stay intact.
    if (!RAW_LoadTileMap(fileName)) return false;

    RAW_ReleaseSplats();
    const uint32_t textureCount = std::min(GetTextureSet()->GetTextureCount(), kMaxTextures);
    m_isSplatGenerationNeeded = true;
    for (uint32_t i = 0; i < textureCount; ++i) m_splats[i].needsUpdate = true;
    // Every index in use is marked first, and counting must come before generation, because
    // generation turns off indexes whose total is zero.
    RAW_CountTiles();
    RAW_GenerateSplat();
    TraceFormat("CTerrain::RAW_AllocateSplats %u\n", GetAppMilliseconds() - start);
    return true;
}

void CTerrain::RAW_ReleaseSplats() {
    ReleaseAllAlphaTextures();
    m_tileCounts.fill(0);
    for (auto& counts : m_patchTileCounts) counts.fill(0);
    m_splats.fill(SSplat{});
    // With the flag cleared, RAW_GenerateSplat does nothing until RAW_AllocateSplats sets it
    // again.
    m_isSplatGenerationNeeded = false;
}

void CTerrain::RAW_CountTiles() {
    for (int32_t r = 0; r < kSide; ++r) {
        // The patch row of the element, and the neighbour row when it lies on a seam.
        const int32_t pr = std::clamp((r - 1) / kTilesPerPatch, 0, kPatchesPerSide - 1);
        int32_t seamRow = -1;
        // Element r belongs to patch row (r - 1) / kTilesPerPatch. With k = kTilesPerPatch,
        // element k lies in row 0 and is also counted for row 1. Element k + 1 lies in row 1 and
        // is also counted for row 0. So the two elements on each seam feed both patches, while the
        // two outermost elements on each edge are never counted twice.
        if (r % kTilesPerPatch == 0 && r != 0 && r != kSide - 2) seamRow = std::min(pr + 1, kPatchesPerSide - 1);
        if (r % kTilesPerPatch == 1 && r != 1 && r != kSide - 1) seamRow = std::max(pr - 1, 0);
        for (int32_t c = 0; c < kSide; ++c) {
            const uint8_t t = m_tileMap[r * kSide + c];
            const int32_t pc = std::clamp((c - 1) / kTilesPerPatch, 0, kPatchesPerSide - 1);
            int32_t seamColumn = -1;
            if (c % kTilesPerPatch == 0 && c != 0 && c != kSide - 2) seamColumn = std::min(pc + 1, kPatchesPerSide - 1);
            if (c % kTilesPerPatch == 1 && c != 1 && c != kSide - 1) seamColumn = std::max(pc - 1, 0);

            // An element on both a row seam and a column seam counts for up to four patches, while
            // m_tileCounts counts each element once.
            ++m_patchTileCounts[pr * kPatchesPerSide + pc][t];
            if (seamRow >= 0) ++m_patchTileCounts[seamRow * kPatchesPerSide + pc][t];
            if (seamColumn >= 0) ++m_patchTileCounts[pr * kPatchesPerSide + seamColumn][t];
            if (seamRow >= 0 && seamColumn >= 0) ++m_patchTileCounts[seamRow * kPatchesPerSide + seamColumn][t];
            ++m_tileCounts[t];
        }
    }
}

void CTerrain::RAW_GenerateSplat() {
    if (!m_isSplatGenerationNeeded) return;
    // The flag is cleared before the texture-count check, so a set with fewer than two textures
    // also stops generation until the next allocation.
    m_isSplatGenerationNeeded = false;
    const uint32_t textureCount = std::min(GetTextureSet()->GetTextureCount(), kMaxTextures);
    if (textureCount < 2) return;

    std::vector<uint8_t> image(kSide * kSide);
    // Index 0 never gets an alpha texture, because the loop starts at 1.
    for (uint32_t i = 1; i < textureCount; ++i) {
        SSplat& splat = m_splats[i];
        if (!splat.needsUpdate) continue;
        splat.needsUpdate = false;
        // The old texture is released even when the index has no tiles left, so an unused index
        // ends up inactive and without a texture.
        ReleaseAlphaTexture(i);
        if (m_tileCounts[i] == 0) {
            splat.active = false;
            continue;
        }
        splat.active = true;
        // The index's own tiles, and the fringe it lays over the neighbouring tiles of higher
        // indexes.
        std::fill(image.begin(), image.end(), 0);
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                if (m_tileMap[y * kSide + x] != i) continue;
                image[y * kSide + x] = 255;
                for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, kSide - 1); ++ny)
                    for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, kSide - 1); ++nx)
                        if (m_tileMap[ny * kSide + nx] > i) image[ny * kSide + nx] = 255;
            }
        }
        AddTexture32(i, image.data(), kSide, kSide);
    }
}

IDirect3DTexture8* CTerrain::AddTexture32(uint32_t index, const uint8_t* image, int32_t width, int32_t height) {
    // The texture is released first, so any failure below leaves this index without an alpha
    // texture.
    ReleaseAlphaTexture(index);
    if (!Device || width != kSide || height != kSide) return nullptr;
    // A8R8G8B8 is used when the device reports compressed textures, A4R4G4B4 otherwise;
    // WriteAlphaLevel gets the same choice.
    const bool wide = CGraphicDevice::SupportsCompressedTextures();
    D3DPtr<IDirect3DTexture8> texture;
    if (FAILED(Device->CreateTexture(kAlphaTextureSide, kAlphaTextureSide, kAlphaTextureLevels, 0,
                                     wide ? D3DFMT_A8R8G8B8 : D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, texture.Receive())) ||
        !texture) {
        TraceError("CTerrain::AddTexture32 - CreateTexture Error");
        return nullptr;
    }

    // Level 0: each texel is the mean of its image element and the eighth of its neighbours' sum.
    int32_t side = kAlphaTextureSide;
    std::vector<uint8_t> level(side * side);
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            // Texel (x, y) reads image element (x + 1, y + 1), skipping the image's first row and
            // column. A centre of 255 with four neighbours at 255 gives 1020 / 8 = 127, then (255
            // + 127) / 2 = 191.
            const uint8_t* centre = image + (y + 1) * kSide + (x + 1);
            const uint32_t sum = centre[-kSide - 1] + centre[-kSide] + centre[-kSide + 1] + centre[-1] + centre[1] +
                                 centre[kSide - 1] + centre[kSide] + centre[kSide + 1];
            level[y * side + x] = static_cast<uint8_t>((*centre + sum / 8) / 2);
        }
    }
    D3DLOCKED_RECT locked{};
    // A failed lock of level 0 returns null without storing the texture.
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return nullptr;
    WriteAlphaLevel(locked, level, side, wide);
    texture->UnlockRect(0);

    // Each further level halves the side and averages 2 x 2 texels.
    for (uint32_t mip = 1; mip < kAlphaTextureLevels; ++mip) {
        const int32_t half = side / 2;
        std::vector<uint8_t> next(half * half);
        for (int32_t y = 0; y < half; ++y) {
            for (int32_t x = 0; x < half; ++x) {
                const uint32_t sum = level[(2 * y) * side + 2 * x] + level[(2 * y) * side + 2 * x + 1] +
                                     level[(2 * y + 1) * side + 2 * x] + level[(2 * y + 1) * side + 2 * x + 1];
                next[y * half + x] = static_cast<uint8_t>(sum / 4);
            }
        }
        level.swap(next);
        side = half;
        // A level that cannot be locked stays unwritten. The next level is still computed from
        // this one, which has already been swapped in.
        if (FAILED(texture->LockRect(mip, &locked, nullptr, 0)) || !locked.pBits) continue;
        WriteAlphaLevel(locked, level, side, wide);
        texture->UnlockRect(mip);
    }
    // The texture is stored only after every level has been tried; the returned pointer is the
    // stored one.
    m_alphaTextures[index] = texture;
    return m_alphaTextures[index].Get();
}

bool CTerrain::CreateMarkedAreaTexture(std::span<const uint8_t> bytes) {
    // The mark is cleared first, so every failure below leaves no marked area.
    ClearMarkedArea();
    if (bytes.size() < kMarkedAreaBytes) {
        TraceError("CTerrain::CreateMarkedAreaTexture: %zu bytes, need %u", bytes.size(), kMarkedAreaBytes);
        return false;
    }
    D3DPtr<IDirect3DTexture8> texture;
    if (!Device ||
        FAILED(Device->CreateTexture(kAlphaTextureSide, kAlphaTextureSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     texture.Receive())) ||
        !texture) {
        TraceError("CTerrain::CreateMarkedAreaTexture - CreateTexture Error");
        return false;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) {
        TraceError("CTerrain::CreateMarkedAreaTexture - LockRect Error");
        return false;
    }
    // Only the first kMarkedAreaBytes bytes are copied and any extra bytes are ignored. The mark
    // is always written as 32-bit alpha on a single level.
    WriteAlphaLevel(locked, std::vector<uint8_t>(bytes.begin(), bytes.begin() + kMarkedAreaBytes), kAlphaTextureSide,
                    true);
    texture->UnlockRect(0);
    m_markedAreaTexture = texture;
    m_isMarked = true;
    return true;
}

void CTerrain::ClearMarkedArea() {
    m_markedAreaTexture.Reset();
    m_isMarked = false;
}
