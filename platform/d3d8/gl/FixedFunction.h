#pragma once
// The fixed-function pipeline as GLSL: a key of every state that changes the program's code
// (made from the device state and the vertex layout of a draw), the generated vertex and
// fragment sources, and the block of values every program reads (matrices, lights, material,
// fog, texture factor), laid out as the shaders' std140 uniform block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/d3d8/DeviceState.h"
#include "platform/d3d8/gl/VertexLayout.h"

namespace gl {

constexpr int kMaxLights = 8;

// Vertex attribute locations of every program.
enum AttributeLocation : uint32_t {
    kAttributePosition = 0,
    kAttributeNormal = 1,
    kAttributeDiffuse = 2,
    kAttributeSpecular = 3,
    kAttributeTexCoord0 = 4,  // .. 11
    kAttributeCount = 12,
};

// Texture-coordinate generation of a stage (the high word of TEXCOORDINDEX).
enum CoordGeneration : uint8_t {
    kCoordPassThrough = 0,
    kCoordCameraNormal = 1,
    kCoordCameraPosition = 2,
    kCoordCameraReflection = 3,
    kCoordSphereMap = 4,
};

struct StageKey {
    uint8_t colorOp;
    uint8_t colorArg0;
    uint8_t colorArg1;
    uint8_t colorArg2;
    uint8_t alphaOp;
    uint8_t alphaArg0;
    uint8_t alphaArg1;
    uint8_t alphaArg2;
    uint8_t resultTemp;       // the result goes to the temporary register
    uint8_t textured;         // a texture is bound on the stage
    uint8_t coordSet;         // the vertex's coordinate set (0..7)
    uint8_t coordGeneration;  // CoordGeneration
    uint8_t coordSize;        // components of that set in the vertex; 0 when the vertex has none
    uint8_t transformCount;   // 0: no texture matrix, else the components it produces (1..4)
    uint8_t projected;        // divide by the last produced component
    uint8_t reserved;
};

// Every field is a byte, so keys compare and hash as memory. Fields that do not matter for
// the states in force are zero, so equal programs get equal keys.
struct ProgramKey {
    uint8_t pretransformed;
    uint8_t lighting;
    uint8_t specular;  // SPECULARENABLE
    uint8_t localViewer;
    uint8_t normalizeNormals;
    // Where the lighting takes each material colour: 0 material, 1 vertex diffuse, 2 vertex specular.
    uint8_t diffuseSource;
    uint8_t ambientSource;
    uint8_t specularSource;
    uint8_t emissiveSource;
    uint8_t vertexDiffuse;           // the vertex has a diffuse colour
    uint8_t vertexSpecular;          // the vertex has a specular colour
    uint8_t lightTypes[kMaxLights];  // D3DLIGHTTYPE of each active light, 0 for none
    uint8_t fog;                     // fog enabled
    uint8_t fogVertexMode;           // D3DFOGMODE computed per vertex; NONE takes the specular alpha
    uint8_t fogTableMode;            // D3DFOGMODE computed per pixel; wins over the vertex mode
    uint8_t rangeFog;
    uint8_t flatShading;
    uint8_t alphaFunction;  // D3DCMPFUNC of the alpha test, 0 with the test off
    uint8_t clipPlanes;     // mask of enabled user clip planes
    uint8_t stageCount;     // stages before the first disabled one
    StageKey stages[D3DSTAGE_COUNT];
};
static_assert(std::has_unique_object_representations_v<ProgramKey>);

struct ProgramKeyHash {
    size_t operator()(const ProgramKey& key) const;
};
bool operator==(const ProgramKey& a, const ProgramKey& b);

// `textured` has bit i set when stage i has a texture the device can sample.
ProgramKey MakeProgramKey(const DeviceState& state, const VertexLayout& layout, uint32_t textured);

std::string GenerateVertexShader(const ProgramKey& key);
std::string GenerateFragmentShader(const ProgramKey& key);

// The values the programs read, in the std140 layout of the shaders' block "FixedFunction".
// Matrices keep Direct3D's row-major memory; the shaders multiply M * v, which is v * M there.
struct LightBlock {
    float diffuse[4];
    float specular[4];
    float ambient[4];
    float position[4];     // camera space
    float direction[4];    // camera space, towards where the light shines, unit length
    float attenuation[4];  // range, attenuation 0, 1, 2
    float spot[4];         // cos(theta / 2), cos(phi / 2), falloff
};

struct FixedFunctionBlock {
    float worldView[16];
    float projection[16];
    float normalMatrix[16];  // inverse transpose of world x view
    float textureMatrices[D3DSTAGE_COUNT][16];
    float materialDiffuse[4];
    float materialAmbient[4];
    float materialSpecular[4];
    float materialEmissive[4];
    float globalAmbient[4];
    float fogParameters[4];  // start, end, 1 / (end - start), density
    float fogColor[4];
    float textureFactor[4];
    float pixelFixup[4];  // 1 / viewport width, 1 / viewport height, alpha reference (0..255), material power
    float viewport[4];    // x, y, width, height
    float clipPlanes[kClipPlaneCount][4];  // camera space
    LightBlock lights[kMaxLights];
};
static_assert(sizeof(LightBlock) == 7 * 16);
static_assert(offsetof(FixedFunctionBlock, lights) % 16 == 0);

// Fills the block from the device state: world x view and its normal matrix, lights and clip
// planes moved to camera space, the active lights in index order (as MakeProgramKey takes them).
void FillFixedFunctionBlock(const DeviceState& state, FixedFunctionBlock* block);

}  // namespace gl
