/*
 * Turns a flexible vertex format code or a token stream into a VertexLayout: a list of elements,
 * each with its stream, its semantic, its type and its byte offset. DecodeFVF packs the elements
 * one after another on stream 0 in a fixed order and records the total size. DecodeDeclaration
 * follows the stream tokens, rejects what it cannot map, and leaves strides to the streams. Find
 * and StreamExtent then answer per-semantic and per-stream questions about the result, and both
 * size helpers are shared with the decoders.
 */
#include "platform/d3d8/gl/VertexLayout.h"

namespace gl {

// Returns the first match. Neither decoder adds a semantic twice, so it is also the only match.
const VertexElement* VertexLayout::Find(uint8_t semantic) const {
    for (const VertexElement& element : elements)
        if (element.semantic == semantic) return &element;
    return nullptr;
}

// Takes the furthest element end, not the sum of the sizes, so skipped gaps count. For example, a
// float3 at 0 and a colour at 12 give 16. Elements of unknown type add nothing.
uint32_t VertexLayout::StreamExtent(uint8_t stream) const {
    uint32_t extent = 0;
    for (const VertexElement& element : elements) {
        if (element.stream != stream) continue;
        const uint32_t end = element.offset + GetVertexElementSize(element.type);
        if (end > extent) extent = end;
    }
    return extent;
}

// A size of 0 marks a type the decoders reject.
uint32_t GetVertexElementSize(uint8_t type) {
    switch (type) {
        case kElementFloat1:
            return 4;
        case kElementFloat2:
            return 8;
        case kElementFloat3:
            return 12;
        case kElementFloat4:
            return 16;
        case kElementColor:
            return 4;
        case kElementUByte4:
            return 4;
        case kElementShort2:
            return 4;
        case kElementShort4:
            return 8;
        default:
            return 0;
    }
}

// Only the float types have a count. Colour, byte and short elements return 0.
uint32_t GetVertexElementComponents(uint8_t type) {
    switch (type) {
        case kElementFloat1:
            return 1;
        case kElementFloat2:
            return 2;
        case kElementFloat3:
            return 3;
        case kElementFloat4:
            return 4;
        default:
            return 0;
    }
}

// All elements go on stream 0 at rising offsets. For kScreenFVF the position is 16 bytes at 0,
// diffuse sits at 16, specular at 20 and the float2 coordinates at 24, so fvfSize is 32.
bool DecodeFVF(DWORD fvf, VertexLayout* layout) {
    *layout = VertexLayout{};
    if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) return false;
    uint32_t offset = 0;
    auto add = [&](uint8_t semantic, uint8_t type) {
        layout->elements.push_back({0, semantic, type, offset});
        offset += GetVertexElementSize(type);
    };

    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == 0) return false;
    if (position == D3DFVF_XYZRHW) {
        add(kSemanticPosition, kElementFloat4);
        layout->pretransformed = true;
    } else {
        add(kSemanticPosition, kElementFloat3);
        // XYZB1..XYZB5 carry 1..5 blend values after the position; with LASTBETA_UBYTE4 the
        // last of them is four matrix indices.
        const uint32_t betas = position == D3DFVF_XYZ ? 0 : (position - D3DFVF_XYZB1) / 2 + 1;
        const bool indexed = (fvf & D3DFVF_LASTBETA_UBYTE4) && betas > 0;
        const uint32_t weights = indexed ? betas - 1 : betas;
        if (weights > 0) add(kSemanticBlendWeight, static_cast<uint8_t>(kElementFloat1 + weights - 1));
        if (indexed) add(kSemanticBlendIndices, kElementUByte4);
    }
    if (fvf & D3DFVF_NORMAL) add(kSemanticNormal, kElementFloat3);
    if (fvf & D3DFVF_PSIZE) add(kSemanticPointSize, kElementFloat1);
    if (fvf & D3DFVF_DIFFUSE) add(kSemanticDiffuse, kElementColor);
    if (fvf & D3DFVF_SPECULAR) add(kSemanticSpecular, kElementColor);

    const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8) return false;
    for (DWORD set = 0; set < sets; ++set) {
        // Each set has two format bits, starting at bit 16. Format 2 is the zero pattern, so
        // float2 is what a code without format bits gets.
        uint8_t type = kElementFloat2;
        switch ((fvf >> (16 + set * 2)) & 3) {
            case D3DFVF_TEXTUREFORMAT1:
                type = kElementFloat1;
                break;
            case D3DFVF_TEXTUREFORMAT2:
                type = kElementFloat2;
                break;
            case D3DFVF_TEXTUREFORMAT3:
                type = kElementFloat3;
                break;
            case D3DFVF_TEXTUREFORMAT4:
                type = kElementFloat4;
                break;
        }
        add(static_cast<uint8_t>(kSemanticTexCoord0 + set), type);
    }
    layout->fvfSize = offset;
    return true;
}

// Succeeds only on reaching the end token within maxTokens, after at least one stream token, with
// a position element present. Running out of tokens returns false.
bool DecodeDeclaration(const DWORD* tokens, size_t maxTokens, VertexLayout* layout) {
    *layout = VertexLayout{};
    uint8_t stream = 0;
    uint32_t offset = 0;
    bool streamSeen = false;
    for (size_t i = 0; i < maxTokens; ++i) {
        const DWORD token = tokens[i];
        if (token == D3DVSD_END()) return streamSeen && layout->Find(kSemanticPosition) != nullptr;
        const DWORD kind = (token & D3DVSD_TOKENTYPEMASK) >> D3DVSD_TOKENTYPESHIFT;
        switch (kind) {
            case D3DVSD_TOKEN_NOP:
                break;
            case D3DVSD_TOKEN_STREAM: {
                const DWORD number = token & D3DVSD_STREAMNUMBERMASK;
                if (number >= 16) return false;
                stream = static_cast<uint8_t>(number);
                // Offsets restart at each stream token, because every stream's vertex starts at
                // its own byte 0.
                offset = 0;
                streamSeen = true;
                break;
            }
            case D3DVSD_TOKEN_STREAMDATA: {
                if (!streamSeen) return false;
                if (token & (1u << D3DVSD_DATALOADTYPESHIFT)) {
                    // Skip: a number of DWORDs the layout leaves unused.
                    offset += ((token & D3DVSD_SKIPCOUNTMASK) >> D3DVSD_SKIPCOUNTSHIFT) * 4;
                    break;
                }
                const DWORD type = (token & D3DVSD_DATATYPEMASK) >> D3DVSD_DATATYPESHIFT;
                const DWORD reg = token & D3DVSD_VERTEXREGMASK;
                // Rejects unknown types and registers beyond the semantic list. It also rejects a
                // register already used on any stream, which is why Find can return the first
                // match.
                if (GetVertexElementSize(static_cast<uint8_t>(type)) == 0 || reg >= kSemanticCount ||
                    layout->Find(static_cast<uint8_t>(reg)))
                    return false;
                layout->elements.push_back({stream, static_cast<uint8_t>(reg), static_cast<uint8_t>(type), offset});
                offset += GetVertexElementSize(static_cast<uint8_t>(type));
                break;
            }
            default:
                // Tessellator, constant and extension tokens belong to vertex programs.
                return false;
        }
    }
    return false;
}

}  // namespace gl
