#pragma once
// Where each vertex component of a draw lies: decoded from a flexible vertex format code or
// from the tokens of a vertex declaration. Pure data; the device turns it into attributes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d8/D3D8Types.h"

namespace gl {

// The component a vertex element carries; the numbers are the declaration registers.
enum VertexSemantic : uint8_t {
    kSemanticPosition = 0,
    kSemanticBlendWeight = 1,
    kSemanticBlendIndices = 2,
    kSemanticNormal = 3,
    kSemanticPointSize = 4,
    kSemanticDiffuse = 5,
    kSemanticSpecular = 6,
    kSemanticTexCoord0 = 7,  // .. 14 for set 7
    kSemanticPosition2 = 15,
    kSemanticNormal2 = 16,
    kSemanticCount = 17,
};

// The declaration data types (D3DVSDT_* values).
enum VertexElementType : uint8_t {
    kElementFloat1 = 0,
    kElementFloat2 = 1,
    kElementFloat3 = 2,
    kElementFloat4 = 3,
    kElementColor = 4,  // 32-bit ARGB, stored B, G, R, A in memory
    kElementUByte4 = 5,
    kElementShort2 = 6,
    kElementShort4 = 7,
};

struct VertexElement {
    uint8_t stream = 0;
    uint8_t semantic = 0;
    uint8_t type = 0;
    uint32_t offset = 0;  // bytes from the start of the vertex in its stream
};

struct VertexLayout {
    std::vector<VertexElement> elements;
    // Positions are already in screen space with a reciprocal w (D3DFVF_XYZRHW).
    bool pretransformed = false;
    // Bytes a vertex of an FVF code takes (0 for declarations, whose strides come from the streams).
    uint32_t fvfSize = 0;

    const VertexElement* Find(uint8_t semantic) const;
    // Bytes from the start of a vertex of the stream to the end of its last element; 0 when the
    // stream carries nothing.
    uint32_t StreamExtent(uint8_t stream) const;
};

uint32_t GetVertexElementSize(uint8_t type);
// Components of a texture-coordinate element (1..4), 0 for other types.
uint32_t GetVertexElementComponents(uint8_t type);

// False for codes a vertex cannot have (reserved bits, more than 8 coordinate sets, no position).
bool DecodeFVF(DWORD fvf, VertexLayout* layout);
// Reads tokens up to and including the end token (at most maxTokens). False for a token this
// device does not understand, a register without a meaning, or no end token.
bool DecodeDeclaration(const DWORD* tokens, size_t maxTokens, VertexLayout* layout);

}  // namespace gl
