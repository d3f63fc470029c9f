/*
 * Reads a text file of numbered texture lines into a vector indexed by tile byte. Each filled
 * entry holds an image instance, its tiling values and a texture matrix built from them. Load
 * clears the set, checks the header keys, sizes the vector, then calls SetTexture for each line it
 * finds. GetTexture answers a shared error entry for any index past the end, and entries with no
 * line keep their default values and no texture.
 */
#include "world/map/TextureSet.h"

#include <cstdio>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/graphics/GraphicImage.h"

namespace {

// A texture line: file name, u scale, v scale, u offset, v offset, splat flag, begin and end
// height.
constexpr size_t kTextureValueCount = 8;

float ToFloat(const std::string& text) { return static_cast<float>(StringToDouble(text)); }

}  // namespace

// An entry that SetTexture never fills keeps this identity matrix.
STerrainTexture::STerrainTexture() { D3DXMatrixIdentity(&transform); }

IDirect3DTexture8* STerrainTexture::GetD3DTexture() const { return texture ? texture->GetD3DTexture() : nullptr; }

CTextureSet::CTextureSet() = default;

CTextureSet::~CTextureSet() { Clear(); }

void CTextureSet::Clear() {
    m_errorTexture.imageInstance.reset();
    m_errorTexture.texture = nullptr;
    m_textures.clear();
}

bool CTextureSet::Load(const char* fileName, float patchTextureScale) {
    // Every early false leaves the set empty and m_fileName unchanged.
    Clear();
    CTokenVectorMap textData;
    if (!LoadMultipleTextData(fileName, textData)) {
        TraceError("TextureSet::Load : cannot load %s", fileName);
        return false;
    }
    if (textData.find("textureset") == textData.end()) {
        TraceError("TextureSet::Load : syntax error, TextureSet (filename: %s)", fileName);
        return false;
    }
    const auto count = textData.find("texturecount");
    if (count == textData.end() || count->second.empty()) {
        TraceError("TextureSet::Load : syntax error, TextureCount (filename: %s)", fileName);
        return false;
    }
    const int64_t textureCount = StringToInt64(count->second[0]);
    if (textureCount < 0) {
        TraceError("CTextureSet::Load: negative texture count %lld (filename: %s)",
                   static_cast<long long>(textureCount), fileName);
        return false;
    }
    // Indexes run from 0 to lastIndex. A count of 10 gives 11 entries and textures 1-10. A count
    // of 256 gives lastIndex 255 and logs texture 256; a count of 300 logs 256 to 300.
    const uint32_t lastIndex =
        textureCount < kMaxTextureCount ? static_cast<uint32_t>(textureCount) : kMaxTextureCount - 1;
    if (textureCount > lastIndex) {
        TraceError("CTextureSet::Load: textures %u to %lld can never be named by a tile (filename: %s)", lastIndex + 1,
                   static_cast<long long>(textureCount), fileName);
    }

    // The error entry is made only after the header passes, so after a failed Load the fallback
    // entry has no image.
    m_errorTexture.imageInstance.reset(CGraphicImageInstance::New());
    m_errorTexture.imageInstance->SetImagePointer(CGraphicImage::Find(kErrorTextureName));
    m_textures.resize(lastIndex + 1);

    for (uint32_t i = 1; i <= lastIndex; ++i) {
        char key[16];
        // Keys are zero-padded to three digits: index 7 asks for "texture007".
        std::snprintf(key, sizeof key, "texture%03u", i);
        const auto entry = textData.find(key);
        // A missing line, or one short of its eight values, leaves that entry at its defaults, and
        // the load still succeeds.
        if (entry == textData.end()) continue;
        const CTokenVector& values = entry->second;
        if (values.size() < kTextureValueCount) {
            TraceError("CTextureSet::Load: %s has %zu of its %zu values (filename: %s)", key, values.size(),
                       kTextureValueCount, fileName);
            continue;
        }
        if (!SetTexture(i, values[0].c_str(), ToFloat(values[1]), ToFloat(values[2]), ToFloat(values[3]),
                        ToFloat(values[4]), StringToInt64(values[5]) != 0,
                        static_cast<uint16_t>(StringToInt64(values[6])),
                        static_cast<uint16_t>(StringToInt64(values[7])), patchTextureScale)) {
            TraceError("CTextureSet::Load : SetTexture failed : Filename: %s", values[0].c_str());
        }
    }
    m_fileName = fileName;
    return true;
}

bool CTextureSet::SetTexture(uint32_t index, const char* fileName, float uScale, float vScale, float uOffset,
                             float vOffset, bool splat, uint16_t begin, uint16_t end, float patchTextureScale) {
    // Both checks run before the entry is touched, so a bad index or file leaves the entry as it
    // was.
    if (index >= m_textures.size()) {
        TraceError("CTextureSet::SetTexture : Index Error : Index(%u) is Larger than TextureSet Size(%zu)", index,
                   m_textures.size());
        return false;
    }
    CGraphicImage* image = CGraphicImage::Find(fileName);
    if (!image) {
        TraceError("CTerrainImpl::GenerateTexture : %s is NOT Image File", fileName);
        return false;
    }
    STerrainTexture& texture = m_textures[index];
    texture.fileName = fileName;
    texture.uScale = uScale;
    texture.vScale = vScale;
    texture.uOffset = uOffset;
    texture.vOffset = vOffset;
    texture.splat = splat;
    texture.beginHeight = begin;
    texture.endHeight = end;
    // An existing image instance is reused and only pointed at the new image.
    if (!texture.imageInstance) texture.imageInstance.reset(CGraphicImageInstance::New());
    texture.imageInstance->SetImagePointer(image);
    texture.texture = texture.imageInstance->GetTexturePointer();
    // V is negated in both scale and offset, and z is scaled to 0. With uScale 4 and
    // patchTextureScale 0.0003125, _11 is 0.00125.
    D3DXMatrixScaling(&texture.transform, uScale * patchTextureScale, -(vScale * patchTextureScale), 0.0f);
    texture.transform._41 = uOffset;
    texture.transform._42 = -vOffset;
    return true;
}

const STerrainTexture& CTextureSet::GetTexture(uint32_t index) const {
    return index < m_textures.size() ? m_textures[index] : m_errorTexture;
}
