/*
 * Emulates the Direct3D 8 fixed-function pipeline with generated GLSL 330 programs. MakeProgramKey
 * reduces the device state and vertex layout to a ProgramKey, normalising equivalent settings to
 * equal bytes, since the key is hashed and compared byte by byte. GenerateVertexShader and
 * GenerateFragmentShader turn one key into matching program text that declares the same varyings
 * and the FixedFunction uniform block of kBlock. FillFixedFunctionBlock fills that block from the
 * state: matrices, material, fog, viewport fix-ups, camera-space clip planes and lights. Both the
 * key and the block number lights through ForEachActiveLight, so slot i of the key's light types
 * describes lights[i] in the block.
 */
#include "platform/d3d8/gl/FixedFunction.h"

#include <cmath>
#include <cstring>

#include "platform/d3d8/D3DX8Math.h"

namespace gl {

namespace {

// ---------------------------------------------------------------------------------------------
// Key

bool IsKnownOp(DWORD op) { return op >= D3DTOP_DISABLE && op <= D3DTOP_LERP; }

// Which of the three arguments (0, 1, 2) an operation reads.
bool OpReads(DWORD op, int argument) {
    // Most operations are binary and read arguments 1 and 2; the select operations read one,
    // MULTIPLYADD and LERP read all three, and the bump operations none.
    switch (op) {
        case D3DTOP_SELECTARG1:
        case D3DTOP_PREMODULATE:
            return argument == 1;
        case D3DTOP_SELECTARG2:
            return argument == 2;
        case D3DTOP_MULTIPLYADD:
        case D3DTOP_LERP:
            return true;
        case D3DTOP_BUMPENVMAP:
        case D3DTOP_BUMPENVMAPLUMINANCE:
            return false;
        default:
            return argument != 0;
    }
}

// An argument the operation does not read becomes 0 so it cannot split otherwise equal keys.
// Selectors above TEMP fold to CURRENT, and only the COMPLEMENT and ALPHAREPLICATE modifiers
// survive; a selector of 7, for example, is keyed as CURRENT.
uint8_t Argument(DWORD op, int index, DWORD value) {
    if (!OpReads(op, index)) return 0;
    DWORD selector = value & D3DTA_SELECTMASK;
    if (selector > D3DTA_TEMP) selector = D3DTA_CURRENT;
    return static_cast<uint8_t>(selector | (value & (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)));
}

// On the first stage the current colour is the diffuse colour, so an argument that selects one
// is written as the other: equal programs get equal keys.
uint8_t FirstStageArgument(uint8_t argument) {
    if ((argument & D3DTA_SELECTMASK) != D3DTA_CURRENT) return argument;
    return static_cast<uint8_t>((argument & ~D3DTA_SELECTMASK) | D3DTA_DIFFUSE);
}

// Returns 0 for the material's own colour, 1 for the vertex diffuse colour and 2 for the vertex
// specular colour. A vertex colour is chosen only when COLORVERTEX is on and the layout has that
// colour; otherwise it falls back to the material.
uint8_t MaterialSource(const DWORD* rs, D3DRENDERSTATETYPE state, bool vertexDiffuse, bool vertexSpecular) {
    if (!rs[D3DRS_COLORVERTEX]) return 0;
    if (rs[state] == D3DMCS_COLOR1 && vertexDiffuse) return 1;
    if (rs[state] == D3DMCS_COLOR2 && vertexSpecular) return 2;
    return 0;
}

// Values past LINEAR become 0, the NONE mode, which disables that kind of fog.
uint8_t FogMode(DWORD value) { return value <= D3DFOG_LINEAR ? static_cast<uint8_t>(value) : 0; }

// The lights a draw uses: the enabled ones in index order, at most kMaxLights.
template <typename Visit>
void ForEachActiveLight(const DeviceState& state, Visit visit) {
    // Slots count only enabled lights, so with lights 2 and 7 enabled, light 7 fills slot 1.
    // Enabled lights past the limit are left out.
    int count = 0;
    for (const auto& [index, entry] : state.lights) {
        if (!entry.enabled) continue;
        if (count == kMaxLights) break;
        visit(count++, entry.light);
    }
}

// ---------------------------------------------------------------------------------------------
// Shader text

const char* const kBlock = R"(struct Light {
    vec4 diffuse;
    vec4 specular;
    vec4 ambient;
    vec4 position;
    vec4 direction;
    vec4 attenuation;
    vec4 spot;
};
layout(std140) uniform FixedFunction {
    mat4 worldView;
    mat4 projection;
    mat4 normalMatrix;
    mat4 textureMatrix[8];
    vec4 materialDiffuse;
    vec4 materialAmbient;
    vec4 materialSpecular;
    vec4 materialEmissive;
    vec4 globalAmbient;
    vec4 fogParameters;
    vec4 fogColor;
    vec4 textureFactor;
    vec4 pixelFixup;
    vec4 viewport;
    vec4 clipPlanes[6];
    Light lights[8];
};
)";

std::string Number(int value) { return std::to_string(value); }

// The fog factor of a distance d for a fog mode.
std::string FogFormula(uint8_t mode, const char* d) {
    const std::string distance = d;
    switch (mode) {
        case D3DFOG_LINEAR:
            // fogParameters.z holds 1/(end - start). With start 10, end 110 and distance 60, this
            // gives 50 * 0.01 = 0.5.
            return "(fogParameters.y - " + distance + ") * fogParameters.z";
        case D3DFOG_EXP:
            return "exp(-fogParameters.w * " + distance + ")";
        case D3DFOG_EXP2:
            return "exp(-(fogParameters.w * " + distance + ") * (fogParameters.w * " + distance + "))";
        default:
            // An unknown mode gives a factor of 1, which leaves the colour unfogged.
            return "1.0";
    }
}

std::string Varyings(const ProgramKey& key, const char* direction) {
    // Only the two colours take the flat qualifier; fog and texture coordinates are always
    // interpolated.
    const std::string colour = key.flatShading ? std::string("flat ") + direction : direction;
    std::string text = colour + " vec4 vDiffuse;\n" + colour + " vec4 vSpecular;\n";
    text += std::string(direction) + " float vFog;\n";
    // Both programs size this array from the same key's stageCount, so their declarations match.
    if (key.stageCount > 0) text += std::string(direction) + " vec4 vTexCoord[" + Number(key.stageCount) + "];\n";
    return text;
}

std::string MaterialColour(uint8_t source, const char* material) {
    switch (source) {
        case 1:
            return "aDiffuse";
        case 2:
            return "aSpecular";
        default:
            return material;
    }
}

bool NeedsNormal(const ProgramKey& key) {
    // Normals are needed for lighting and for the camera-space normal, reflection and sphere-map
    // coordinate generators.
    if (key.lighting) return true;
    for (int i = 0; i < key.stageCount; ++i)
        if (key.stages[i].coordGeneration == kCoordCameraNormal ||
            key.stages[i].coordGeneration == kCoordCameraReflection || key.stages[i].coordGeneration == kCoordSphereMap)
            return true;
    return false;
}

void AppendLighting(const ProgramKey& key, std::string& s) {
    // Each material colour is either the uniform material colour or a vertex colour chosen by
    // MaterialSource.
    s += "    vec4 Dm = " + MaterialColour(key.diffuseSource, "materialDiffuse") + ";\n";
    s += "    vec4 Am = " + MaterialColour(key.ambientSource, "materialAmbient") + ";\n";
    s += "    vec4 Sm = " + MaterialColour(key.specularSource, "materialSpecular") + ";\n";
    s += "    vec4 Em = " + MaterialColour(key.emissiveSource, "materialEmissive") + ";\n";
    s += "    vec3 ambientSum = globalAmbient.rgb;\n"
         "    vec3 diffuseSum = vec3(0.0);\n"
         "    vec3 specularSum = vec3(0.0);\n";
    if (key.specular) {
        // The direction to the viewer; far away on the camera's axis without a local viewer.
        s += key.localViewer ? "    vec3 toEye = -normalize(viewPosition.xyz);\n"
                             : "    vec3 toEye = vec3(0.0, 0.0, -1.0);\n";
    }
    // A light type of 0 marks an empty slot, and no code is emitted for it.
    for (int i = 0; i < kMaxLights; ++i) {
        const uint8_t type = key.lightTypes[i];
        if (type == 0) continue;
        const std::string light = "lights[" + Number(i) + "]";
        s += "    {\n";
        if (type == D3DLIGHT_DIRECTIONAL) {
            s += "        vec3 L = -" + light +
                 ".direction.xyz;\n"
                 "        float attenuation = 1.0;\n";
        } else {
            // A light farther than its range (attenuation.x) contributes nothing. Otherwise it is
            // attenuated by 1/(a0 + a1 d + a2 d^2), and a zero denominator gives full strength.
            // For example, a0 = 1, a2 = 0.01 and d = 10 give 1/2.
            s += "        vec3 toLight = " + light +
                 ".position.xyz - viewPosition.xyz;\n"
                 "        float d = length(toLight);\n"
                 "        vec3 L = d > 0.0 ? toLight / d : vec3(0.0);\n"
                 "        float denominator = " +
                 light + ".attenuation.y + " + light + ".attenuation.z * d + " + light +
                 ".attenuation.w * d * d;\n"
                 "        float attenuation = d > " +
                 light + ".attenuation.x ? 0.0 : (denominator > 0.0 ? 1.0 / denominator : 1.0);\n";
            // spot.x and spot.y hold the cosines of the half inner and half outer cone angles.
            // Inside the inner cone the light is full, outside the outer cone it is zero, and
            // between them the scaled cosine is raised to the falloff. The max() keeps the
            // division finite when the two cones are equal.
            if (type == D3DLIGHT_SPOT) {
                s += "        float rho = dot(-L, " + light +
                     ".direction.xyz);\n"
                     "        float spot = rho > " +
                     light + ".spot.x ? 1.0 : (rho <= " + light +
                     ".spot.y ? 0.0 :\n"
                     "            pow((rho - " +
                     light + ".spot.y) / max(" + light + ".spot.x - " + light + ".spot.y, 1e-6), " + light +
                     ".spot.z));\n"
                     "        attenuation *= spot;\n";
            }
        }
        // Ambient light is added whether or not the surface faces the light; diffuse and specular
        // light need a positive NdotL.
        s += "        ambientSum += " + light +
             ".ambient.rgb * attenuation;\n"
             "        float NdotL = dot(normal, L);\n"
             "        if (NdotL > 0.0) {\n"
             "            diffuseSum += " +
             light + ".diffuse.rgb * (NdotL * attenuation);\n";
        if (key.specular) {
            // Uses the half vector between the light and the eye, with the exponent taken from
            // pixelFixup.w, which holds the material power.
            s += "            float NdotH = dot(normal, normalize(L + toEye));\n"
                 "            if (NdotH > 0.0) specularSum += " +
                 light + ".specular.rgb * (pow(NdotH, pixelFixup.w) * attenuation);\n";
        }
        s += "        }\n"
             "    }\n";
    }
    // The diffuse alpha comes only from the diffuse material source and is not lit.
    s += "    vDiffuse = vec4(clamp(Em.rgb + Am.rgb * ambientSum + Dm.rgb * diffuseSum, 0.0, 1.0), clamp(Dm.a, 0.0, "
         "1.0));\n";
    s += "    vSpecular = vec4(clamp(Sm.rgb * specularSum, 0.0, 1.0), " +
         std::string(key.vertexSpecular ? "aSpecular.a" : "0.0") + ");\n";
}

// The coordinates a stage reads before its texture matrix.
std::string StageInput(const StageKey& stage) {
    switch (stage.coordGeneration) {
        case kCoordCameraNormal:
            return "vec4(normal, 1.0)";
        case kCoordCameraPosition:
            return "vec4(viewPosition.xyz, 1.0)";
        case kCoordCameraReflection:
            return "vec4(reflect(normalize(viewPosition.xyz), normal), 1.0)";
        case kCoordSphereMap:
            return "SphereMap(viewPosition.xyz, normal)";
        default:
            break;
    }
    // A set of fewer than four components is extended with a 1 after its last component, so a
    // two-component set meets the matrix as (u, v, 1, 0) and translates through its third row.
    const std::string set = "aTexCoord[" + Number(stage.coordSet) + "]";
    // A missing or unknown size is treated as two components; a one-component set becomes (u, 1,
    // 0, 0).
    switch (stage.coordSize) {
        case 1:
            return "vec4(" + set + ".x, 1.0, 0.0, 0.0)";
        case 3:
            return "vec4(" + set + ".xyz, 1.0)";
        case 4:
            return set;
        default:
            return "vec4(" + set + ".xy, 1.0, 0.0)";
    }
}

// ---------------------------------------------------------------------------------------------
// Fragment stages

std::string ArgumentValue(uint8_t argument) {
    // COMPLEMENT is applied before ALPHAREPLICATE, so the two together give the alpha of the
    // complement, 1 - a, in every channel.
    std::string value;
    switch (argument & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE:
            value = "diffuse";
            break;
        case D3DTA_TEXTURE:
            value = "tex";
            break;
        case D3DTA_TFACTOR:
            value = "textureFactor";
            break;
        case D3DTA_SPECULAR:
            value = "specular";
            break;
        case D3DTA_TEMP:
            value = "temp";
            break;
        default:
            // CURRENT and any other selector read the running result.
            value = "current";
            break;
    }
    if (argument & D3DTA_COMPLEMENT) value = "(vec4(1.0) - " + value + ")";
    if (argument & D3DTA_ALPHAREPLICATE) value = "vec4(" + value + ".a)";
    return value;
}

// The expression of an operation over the three arguments, each a vec4; `part` is ".rgb" for
// the colour and ".a" for the alpha. Null when the operation has no meaning for the part.
std::string OperationValue(uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2,
                           const char* part) {
    const std::string p = part;
    const std::string x0 = a0 + p, x1 = a1 + p, x2 = a2 + p;
    // A few operations combine colour with alpha and are written differently for the two parts.
    const bool colour = p == ".rgb";
    switch (op) {
        case D3DTOP_SELECTARG1:
            return x1;
        case D3DTOP_SELECTARG2:
            return x2;
        case D3DTOP_MODULATE:
            return x1 + " * " + x2;
        case D3DTOP_MODULATE2X:
            return x1 + " * " + x2 + " * 2.0";
        case D3DTOP_MODULATE4X:
            return x1 + " * " + x2 + " * 4.0";
        case D3DTOP_ADD:
            return x1 + " + " + x2;
        case D3DTOP_ADDSIGNED:
            return x1 + " + " + x2 + " - 0.5";
        case D3DTOP_ADDSIGNED2X:
            return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
        case D3DTOP_SUBTRACT:
            return x1 + " - " + x2;
        case D3DTOP_ADDSMOOTH:
            return x1 + " + " + x2 + " - " + x1 + " * " + x2;
        case D3DTOP_BLENDDIFFUSEALPHA:
            // mix(arg2, arg1, f) equals arg1 * f + arg2 * (1 - f), the blend Direct3D defines for
            // these operations.
            return "mix(" + x2 + ", " + x1 + ", diffuse.a)";
        case D3DTOP_BLENDTEXTUREALPHA:
            return "mix(" + x2 + ", " + x1 + ", tex.a)";
        case D3DTOP_BLENDFACTORALPHA:
            return "mix(" + x2 + ", " + x1 + ", textureFactor.a)";
        case D3DTOP_BLENDTEXTUREALPHAPM:
            return x1 + " + " + x2 + " * (1.0 - tex.a)";
        case D3DTOP_BLENDCURRENTALPHA:
            return "mix(" + x2 + ", " + x1 + ", current.a)";
        case D3DTOP_PREMODULATE:
            // Treated as a plain select of argument 1.
            return x1;
        case D3DTOP_MODULATEALPHA_ADDCOLOR:
            // For the alpha part, these colour-only operations pass argument 1's alpha through.
            return colour ? a1 + ".rgb + " + a1 + ".a * " + a2 + ".rgb" : x1;
        case D3DTOP_MODULATECOLOR_ADDALPHA:
            return colour ? a1 + ".rgb * " + a2 + ".rgb + " + a1 + ".a" : x1;
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
            return colour ? "(1.0 - " + a1 + ".a) * " + a2 + ".rgb + " + a1 + ".rgb" : x1;
        case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
            return colour ? "(vec3(1.0) - " + a1 + ".rgb) * " + a2 + ".rgb + " + a1 + ".a" : x1;
        case D3DTOP_DOTPRODUCT3: {
            // Equal to the dot product of the signed vectors 2a - 1 and 2b - 1. Two equal vectors
            // (1, 0.5, 0.5) give 4 * 0.25 = 1.
            const std::string dot = "4.0 * dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5)";
            return colour ? "vec3(" + dot + ")" : dot;
        }
        case D3DTOP_MULTIPLYADD:
            return x0 + " + " + x1 + " * " + x2;
        case D3DTOP_LERP:
            // Argument 0 weights argument 1 against argument 2.
            return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
        default:
            // Bump mapping is not emulated: the stage passes the current value on.
            return "current" + p;
    }
}

void AppendStage(const ProgramKey& key, int index, std::string& s) {
    const StageKey& stage = key.stages[index];
    const std::string i = Number(index);
    s += "    {\n";
    if (stage.textured) {
        std::string uv = "vTexCoord[" + i + "].xy";
        // With a single transformed component, v is held at 0.
        if (stage.transformCount == 1) uv = "vec2(vTexCoord[" + i + "].x, 0.0)";
        if (stage.projected) {
            // Divides by the last transformed component; for a count of 3 that is z. The key sets
            // projected only for counts above 1, so the index stays between 1 and 3.
            const char component = "xyzw"[stage.transformCount - 1];
            uv = "vTexCoord[" + i + "].xy / vTexCoord[" + i + "]." + component;
        }
        s += "        vec4 tex = texture(uTexture" + i + ", " + uv + ");\n";
    } else {
        // A stage without a texture reads opaque white, so TEXTURE x DIFFUSE draws the diffuse colour.
        s += "        vec4 tex = vec4(1.0);\n";
    }
    auto args = [&](uint8_t a0, uint8_t a1, uint8_t a2, uint8_t op, const char* part) {
        return OperationValue(op, ArgumentValue(a0), ArgumentValue(a1), ArgumentValue(a2), part);
    };
    s += "        vec3 c = " + args(stage.colorArg0, stage.colorArg1, stage.colorArg2, stage.colorOp, ".rgb") + ";\n";
    if (stage.colorOp == D3DTOP_DOTPRODUCT3) {
        // The dot product goes to every channel, alpha included.
        s += "        float a = c.r;\n";
    } else {
        s +=
            "        float a = " + args(stage.alphaArg0, stage.alphaArg1, stage.alphaArg2, stage.alphaOp, ".a") + ";\n";
    }
    // Each stage's result is clamped to 0..1 before later stages read it, and it goes either to
    // current or to temp as RESULTARG chose.
    s += std::string("        ") + (stage.resultTemp ? "temp" : "current") + " = clamp(vec4(c, a), 0.0, 1.0);\n";
    s += "    }\n";
}

const char* CompareOperator(uint8_t function) {
    // NEVER gives null, and the caller then discards every fragment; ALWAYS never reaches here
    // because the key stores no function for it.
    switch (function) {
        case D3DCMP_NEVER:
            return nullptr;
        case D3DCMP_LESS:
            return "<";
        case D3DCMP_EQUAL:
            return "==";
        case D3DCMP_LESSEQUAL:
            return "<=";
        case D3DCMP_GREATER:
            return ">";
        case D3DCMP_NOTEQUAL:
            return "!=";
        case D3DCMP_GREATEREQUAL:
            return ">=";
        default:
            return "";
    }
}

// ---------------------------------------------------------------------------------------------
// Block helpers

void CopyMatrix(const D3DMATRIX& m, float* out) { std::memcpy(out, &m, 16 * sizeof(float)); }

void CopyColour(const D3DCOLORVALUE& c, float* out) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

void UnpackColour(DWORD argb, float* out) {
    // Splits an ARGB DWORD into 0..1 floats in r, g, b, a order; 0x80FF0000 gives (1, 0, 0,
    // 128/255).
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.f;
    out[3] = static_cast<float>(argb >> 24) / 255.f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Key

size_t ProgramKeyHash::operator()(const ProgramKey& key) const {
    // FNV-1a over the key's bytes.
    uint64_t hash = 1469598103934665603ull;
    // Hashes every byte of the key, so two keys with equal bytes always share a hash, consistent
    // with operator==.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    for (size_t i = 0; i < sizeof key; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return static_cast<size_t>(hash);
}

bool operator==(const ProgramKey& a, const ProgramKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

ProgramKey MakeProgramKey(const DeviceState& state, const VertexLayout& layout, uint32_t textured) {
    // Starts fully zeroed so that every field a branch below skips holds 0, and equal states
    // produce equal bytes.
    ProgramKey key{};
    const DWORD* rs = state.renderStates;
    key.pretransformed = layout.pretransformed;
    key.vertexDiffuse = layout.Find(kSemanticDiffuse) != nullptr;
    key.vertexSpecular = layout.Find(kSemanticSpecular) != nullptr;
    key.specular = rs[D3DRS_SPECULARENABLE] != 0;
    // Vertex colours and specular are read for every draw, lit or not, because the unlit path and
    // the fog use them too.
    key.flatShading = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;

    // Pre-transformed vertices are lit already and have no camera space.
    if (!key.pretransformed && rs[D3DRS_LIGHTING]) {
        key.lighting = 1;
        // A local viewer only matters when specular light is computed.
        key.localViewer = key.specular && rs[D3DRS_LOCALVIEWER] != 0;
        key.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
        key.diffuseSource = MaterialSource(rs, D3DRS_DIFFUSEMATERIALSOURCE, key.vertexDiffuse, key.vertexSpecular);
        key.ambientSource = MaterialSource(rs, D3DRS_AMBIENTMATERIALSOURCE, key.vertexDiffuse, key.vertexSpecular);
        key.specularSource = MaterialSource(rs, D3DRS_SPECULARMATERIALSOURCE, key.vertexDiffuse, key.vertexSpecular);
        key.emissiveSource = MaterialSource(rs, D3DRS_EMISSIVEMATERIALSOURCE, key.vertexDiffuse, key.vertexSpecular);
        // Only light types enter the key; the lights' values reach the programs through the block.
        ForEachActiveLight(
            state, [&](int slot, const D3DLIGHT8& light) { key.lightTypes[slot] = static_cast<uint8_t>(light.Type); });
    }

    if (rs[D3DRS_FOGENABLE]) {
        key.fog = 1;
        key.fogTableMode = FogMode(rs[D3DRS_FOGTABLEMODE]);
        // Table (per-pixel) fog takes precedence over vertex fog. Pre-transformed vertices get no
        // vertex fog mode and fall back to the specular alpha.
        if (key.fogTableMode == D3DFOG_NONE && !key.pretransformed) {
            key.fogVertexMode = FogMode(rs[D3DRS_FOGVERTEXMODE]);
            // Range fog applies only to vertex fog.
            key.rangeFog = key.fogVertexMode != D3DFOG_NONE && rs[D3DRS_RANGEFOGENABLE] != 0;
        }
    }

    if (rs[D3DRS_ALPHATESTENABLE]) {
        const DWORD function = rs[D3DRS_ALPHAFUNC];
        // ALWAYS and out-of-range values leave the function at 0, which means no alpha test; NEVER
        // is kept.
        if (function >= D3DCMP_NEVER && function < D3DCMP_ALWAYS) key.alphaFunction = static_cast<uint8_t>(function);
    }
    if (!key.pretransformed)
        key.clipPlanes = static_cast<uint8_t>(rs[D3DRS_CLIPPLANEENABLE] & ((1u << kClipPlaneCount) - 1));

    // Stages are keyed up to the first disabled one; stageCount ends one past the last stage kept.
    for (DWORD i = 0; i < D3DSTAGE_COUNT; ++i) {
        const DWORD* ss = state.stageStates[i];
        const DWORD colorOp = ss[D3DTSS_COLOROP];
        // An operation this device does not know ends the cascade as DISABLE does.
        if (colorOp == D3DTOP_DISABLE || !IsKnownOp(colorOp)) break;
        StageKey& stage = key.stages[i];
        stage.colorOp = static_cast<uint8_t>(colorOp);
        stage.colorArg0 = Argument(colorOp, 0, ss[D3DTSS_COLORARG0]);
        stage.colorArg1 = Argument(colorOp, 1, ss[D3DTSS_COLORARG1]);
        stage.colorArg2 = Argument(colorOp, 2, ss[D3DTSS_COLORARG2]);
        DWORD alphaOp = ss[D3DTSS_ALPHAOP];
        DWORD alphaArg1 = ss[D3DTSS_ALPHAARG1];
        if (alphaOp == D3DTOP_DISABLE || !IsKnownOp(alphaOp)) {
            // Alpha cannot be disabled while colour is on: the alpha passes through.
            alphaOp = D3DTOP_SELECTARG1;
            alphaArg1 = D3DTA_CURRENT;
        }
        // A DOTPRODUCT3 stage keeps its alpha fields at 0, since the fragment program copies the
        // dot product into alpha.
        if (colorOp != D3DTOP_DOTPRODUCT3) {
            stage.alphaOp = static_cast<uint8_t>(alphaOp);
            stage.alphaArg0 = Argument(alphaOp, 0, ss[D3DTSS_ALPHAARG0]);
            stage.alphaArg1 = Argument(alphaOp, 1, alphaArg1);
            stage.alphaArg2 = Argument(alphaOp, 2, ss[D3DTSS_ALPHAARG2]);
        }
        // Applied after both the colour and the alpha arguments are set, including the substituted
        // CURRENT alpha argument.
        if (i == 0) {
            for (uint8_t* argument : {&stage.colorArg0, &stage.colorArg1, &stage.colorArg2, &stage.alphaArg0,
                                      &stage.alphaArg1, &stage.alphaArg2})
                *argument = FirstStageArgument(*argument);
        }
        stage.resultTemp = (ss[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
        // Bit i of `textured` says whether stage i has a texture bound; an untextured stage keeps
        // its coordinate fields at 0.
        stage.textured = (textured >> i) & 1;
        if (stage.textured) {
            const DWORD index = ss[D3DTSS_TEXCOORDINDEX];
            // The low three bits choose the coordinate set (0..7), and the high word chooses a
            // generator. Unknown generators, and any generator on pre-transformed vertices, leave
            // pass-through in place.
            stage.coordSet = static_cast<uint8_t>(index & 7);
            const DWORD generation = index >> 16;
            if (!key.pretransformed && generation <= kCoordSphereMap)
                stage.coordGeneration = static_cast<uint8_t>(generation);
            if (stage.coordGeneration == kCoordPassThrough) {
                // The coordinate size comes from the layout's matching element; a set the layout
                // lacks counts as two components.
                const VertexElement* set = layout.Find(static_cast<uint8_t>(kSemanticTexCoord0 + stage.coordSet));
                const uint32_t size = set ? GetVertexElementComponents(set->type) : 0;
                stage.coordSize = static_cast<uint8_t>(size ? size : 2);
            }
            const DWORD flags = ss[D3DTSS_TEXTURETRANSFORMFLAGS];
            const DWORD count = flags & 0xFF;
            // Counts outside COUNT1..COUNT4, DISABLE included, leave transformCount at 0, and the
            // program then skips the texture matrix.
            if (count >= D3DTTFF_COUNT1 && count <= D3DTTFF_COUNT4) {
                stage.transformCount = static_cast<uint8_t>(count);
                stage.projected = (flags & D3DTTFF_PROJECTED) && count > 1;
            }
        }
        key.stageCount = static_cast<uint8_t>(i + 1);
    }
    return key;
}

// ---------------------------------------------------------------------------------------------
// Vertex program

std::string GenerateVertexShader(const ProgramKey& key) {
    std::string s = "#version 330 core\n";
    s += kBlock;
    s += "layout(location = 0) in vec4 aPosition;\n"
         "layout(location = 1) in vec3 aNormal;\n"
         "layout(location = 2) in vec4 aDiffuse;\n"
         "layout(location = 3) in vec4 aSpecular;\n"
         "layout(location = 4) in vec4 aTexCoord[8];\n";
    s += Varyings(key, "out");
    // Redeclared only when some plane is enabled.
    if (key.clipPlanes) s += "out float gl_ClipDistance[6];\n";

    bool sphereMap = false;
    // The SphereMap function is emitted only when a stage calls it.
    for (int i = 0; i < key.stageCount; ++i) sphereMap |= key.stages[i].coordGeneration == kCoordSphereMap;
    if (sphereMap) {
        // The reflection of the view ray, mapped onto the disc of a sphere-map image (the viewer
        // looks down -z, as with the engine's right-handed views; v grows downwards).
        s += "vec4 SphereMap(vec3 position, vec3 normal) {\n"
             "    vec3 r = reflect(normalize(position), normal);\n"
             "    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));\n"
             "    return m > 0.0 ? vec4(r.x / m + 0.5, 0.5 - r.y / m, 0.0, 1.0) : vec4(0.5, 0.5, 0.0, 1.0);\n"
             "}\n";
    }

    s += "void main() {\n";
    if (key.pretransformed) {
        // Screen positions with 1/w: back to clip space through the viewport (pixel centres
        // sit on whole numbers), the depth as given.
        s += "    vec4 viewPosition = vec4(0.0, 0.0, 0.0, 1.0);\n"
             "    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
             "    vec2 ndc = (aPosition.xy + 0.5 - viewport.xy) / viewport.zw * 2.0 - 1.0;\n"
             "    gl_Position = vec4(ndc * w, (2.0 * aPosition.z - 1.0) * w, w);\n";
    } else {
        // Direct3D clip space into GL's: y turned over (the target is kept top row first), the
        // half-pixel offset of Direct3D's pixel centres, depth 0..w to -w..w.
        s += "    vec4 viewPosition = worldView * aPosition;\n"
             "    vec4 clip = projection * viewPosition;\n"
             "    gl_Position = vec4(clip.x + clip.w * pixelFixup.x, clip.w * pixelFixup.y - clip.y,\n"
             "                       2.0 * clip.z - clip.w, clip.w);\n";
    }
    // The normal goes through normalMatrix, which the block fills with the inverse transpose of
    // world-view.
    if (NeedsNormal(key) && !key.pretransformed) {
        s += "    vec3 normal = mat3(normalMatrix) * aNormal;\n";
        // A zero-length normal is left as it is rather than normalised.
        if (key.normalizeNormals) s += "    if (dot(normal, normal) > 0.0) normal = normalize(normal);\n";
    } else {
        s += "    vec3 normal = vec3(0.0);\n";
    }

    if (key.lighting) {
        AppendLighting(key, s);
    } else {
        // Unlit vertices without colours draw opaque white with no specular.
        s += std::string("    vDiffuse = ") + (key.vertexDiffuse ? "aDiffuse" : "vec4(1.0)") + ";\n";
        s += std::string("    vSpecular = ") + (key.vertexSpecular ? "aSpecular" : "vec4(0.0)") + ";\n";
    }

    // Fog: per vertex it is the factor; per pixel the distance, turned into a factor there.
    // Vertex fog mode NONE (and pre-transformed vertices) take the factor from the specular
    // alpha; a vertex without a specular colour is not fogged.
    const std::string fromSpecular = key.vertexSpecular ? "aSpecular.a" : "1.0";
    // For pre-transformed vertices w holds 1/rhw. Range fog uses the true distance from the eye,
    // and other fog uses the camera-space depth.
    const std::string distance = key.pretransformed ? "w"
                                 : key.rangeFog     ? "length(viewPosition.xyz)"
                                                    : "abs(viewPosition.z)";
    if (!key.fog) {
        s += "    vFog = 1.0;\n";
    } else if (key.fogTableMode != D3DFOG_NONE) {
        // Table fog passes the distance on, and the fragment program turns it into a factor.
        s += "    vFog = " + distance + ";\n";
    } else if (key.fogVertexMode != D3DFOG_NONE) {
        s += "    vFog = clamp(" + FogFormula(key.fogVertexMode, distance.c_str()) + ", 0.0, 1.0);\n";
    } else {
        s += "    vFog = " + fromSpecular + ";\n";
    }

    // Untextured stages get zero coordinates so that every array element is written.
    for (int i = 0; i < key.stageCount; ++i) {
        const StageKey& stage = key.stages[i];
        const std::string index = Number(i);
        if (!stage.textured) {
            s += "    vTexCoord[" + index + "] = vec4(0.0);\n";
            continue;
        }
        s += "    vTexCoord[" + index + "] = ";
        // The texture matrix applies only when the stage enabled a transform count.
        if (stage.transformCount) s += "textureMatrix[" + index + "] * ";
        s += StageInput(stage) + ";\n";
    }
    for (int i = 0; i < static_cast<int>(kClipPlaneCount); ++i) {
        if (key.clipPlanes & (1u << i))
            s += "    gl_ClipDistance[" + Number(i) + "] = dot(viewPosition, clipPlanes[" + Number(i) + "]);\n";
    }
    s += "}\n";
    return s;
}

// ---------------------------------------------------------------------------------------------
// Fragment program

std::string GenerateFragmentShader(const ProgramKey& key) {
    std::string s = "#version 330 core\n";
    s += kBlock;
    s += Varyings(key, "in");
    // Samplers are named by stage index, and only textured stages declare one.
    for (int i = 0; i < key.stageCount; ++i)
        if (key.stages[i].textured) s += "uniform sampler2D uTexture" + Number(i) + ";\n";
    s += "layout(location = 0) out vec4 fragColor;\n";
    // The cascade starts with current equal to the diffuse colour and temp at zero.
    s += "void main() {\n"
         "    vec4 diffuse = vDiffuse;\n"
         "    vec4 specular = vSpecular;\n"
         "    vec4 current = diffuse;\n"
         "    vec4 temp = vec4(0.0);\n";
    for (int i = 0; i < key.stageCount; ++i) AppendStage(key, i, s);
    s += "    vec4 color = current;\n";
    // Specular is added after all stages and saturates at 1.
    if (key.specular) s += "    color.rgb = min(color.rgb + specular.rgb, vec3(1.0));\n";
    if (key.alphaFunction) {
        const char* op = CompareOperator(key.alphaFunction);
        if (!op) {
            s += "    discard;\n";
        } else {
            // The alpha is rounded to 0..255 to match the integer reference in pixelFixup.z. An
            // alpha of 0.5 gives 128, which passes GREATER against a reference of 127.
            s += "    float alpha8 = floor(color.a * 255.0 + 0.5);\n"
                 "    if (!(alpha8 " +
                 std::string(op) + " pixelFixup.z)) discard;\n";
        }
    }
    if (key.fog) {
        if (key.fogTableMode != D3DFOG_NONE) {
            s += "    float fog = clamp(" + FogFormula(key.fogTableMode, "vFog") + ", 0.0, 1.0);\n";
        } else {
            s += "    float fog = clamp(vFog, 0.0, 1.0);\n";
        }
        // A factor of 1 keeps the colour, and 0 gives the fog colour.
        s += "    color.rgb = mix(fogColor.rgb, color.rgb, fog);\n";
    }
    s += "    fragColor = color;\n"
         "}\n";
    return s;
}

// ---------------------------------------------------------------------------------------------
// Block

void FillFixedFunctionBlock(const DeviceState& state, FixedFunctionBlock* block) {
    // Zeroing first leaves every unused light slot and every unset field at 0.
    std::memset(block, 0, sizeof *block);
    const D3DXMATRIX world(state.GetTransform(D3DTS_WORLD));
    const D3DXMATRIX view(state.GetTransform(D3DTS_VIEW));
    D3DXMATRIX worldView;
    // D3DX uses row vectors, so world is applied before view.
    D3DXMatrixMultiply(&worldView, &world, &view);
    CopyMatrix(worldView, block->worldView);
    CopyMatrix(state.GetTransform(D3DTS_PROJECTION), block->projection);
    D3DXMATRIX inverse, normal;
    // The inverse transpose keeps normals perpendicular under non-uniform scale; a singular
    // world-view falls back to the matrix itself.
    if (D3DXMatrixInverse(&inverse, nullptr, &worldView)) {
        D3DXMatrixTranspose(&normal, &inverse);
    } else {
        normal = worldView;
    }
    CopyMatrix(normal, block->normalMatrix);
    for (DWORD i = 0; i < D3DSTAGE_COUNT; ++i)
        CopyMatrix(state.GetTransform(D3DTS_TEXTURE0 + i), block->textureMatrices[i]);

    CopyColour(state.material.Diffuse, block->materialDiffuse);
    CopyColour(state.material.Ambient, block->materialAmbient);
    CopyColour(state.material.Specular, block->materialSpecular);
    CopyColour(state.material.Emissive, block->materialEmissive);
    const DWORD* rs = state.renderStates;
    UnpackColour(rs[D3DRS_AMBIENT], block->globalAmbient);

    const float start = state.GetRenderStateFloat(D3DRS_FOGSTART);
    const float end = state.GetRenderStateFloat(D3DRS_FOGEND);
    block->fogParameters[0] = start;
    block->fogParameters[1] = end;
    // With start and end together the fog is a step at that distance.
    block->fogParameters[2] = end != start ? 1.f / (end - start) : 1e30f;
    block->fogParameters[3] = state.GetRenderStateFloat(D3DRS_FOGDENSITY);
    UnpackColour(rs[D3DRS_FOGCOLOR], block->fogColor);
    UnpackColour(rs[D3DRS_TEXTUREFACTOR], block->textureFactor);

    const D3DVIEWPORT8& viewport = state.viewport;
    // The vertex program adds clip.w / width to x, which is half a pixel in clip space, since NDC
    // spans 2 over the width. A 640-pixel viewport shifts by 1/640, and a zero width shifts
    // nothing.
    block->pixelFixup[0] = viewport.Width ? 1.f / static_cast<float>(viewport.Width) : 0.f;
    block->pixelFixup[1] = viewport.Height ? 1.f / static_cast<float>(viewport.Height) : 0.f;
    // Only the low byte of ALPHAREF is compared, matching the 0..255 rounding in the fragment
    // program.
    block->pixelFixup[2] = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
    block->pixelFixup[3] = state.material.Power;
    block->viewport[0] = static_cast<float>(viewport.X);
    block->viewport[1] = static_cast<float>(viewport.Y);
    // A zero width or height becomes 1 so the pre-transformed path never divides by zero.
    block->viewport[2] = static_cast<float>(viewport.Width ? viewport.Width : 1);
    block->viewport[3] = static_cast<float>(viewport.Height ? viewport.Height : 1);

    // Clip planes are given in world space; the programs test camera-space positions.
    D3DXMATRIX inverseView;
    // Multiplying the world plane by the inverse view gives the camera-space plane, whose dot
    // product with a camera-space position equals the world-space one. A singular view falls back
    // to identity.
    if (!D3DXMatrixInverse(&inverseView, nullptr, &view)) D3DXMatrixIdentity(&inverseView);
    for (DWORD i = 0; i < kClipPlaneCount; ++i) {
        const float* plane = state.clipPlanes[i];
        for (int row = 0; row < 4; ++row) {
            block->clipPlanes[i][row] = inverseView.m[row][0] * plane[0] + inverseView.m[row][1] * plane[1] +
                                        inverseView.m[row][2] * plane[2] + inverseView.m[row][3] * plane[3];
        }
    }

    // Fills the slots in the same order MakeProgramKey used for the light types.
    ForEachActiveLight(state, [&](int slot, const D3DLIGHT8& light) {
        LightBlock& out = block->lights[slot];
        CopyColour(light.Diffuse, out.diffuse);
        CopyColour(light.Specular, out.specular);
        CopyColour(light.Ambient, out.ambient);
        const D3DXVECTOR3 position(light.Position.x, light.Position.y, light.Position.z);
        D3DXVECTOR3 viewPosition;
        // Positions are transformed as points, with translation.
        D3DXVec3TransformCoord(&viewPosition, &position, &view);
        out.position[0] = viewPosition.x;
        out.position[1] = viewPosition.y;
        out.position[2] = viewPosition.z;
        out.position[3] = 1.f;
        const D3DXVECTOR3 direction(light.Direction.x, light.Direction.y, light.Direction.z);
        D3DXVECTOR3 viewDirection;
        // Directions are transformed without translation and normalised; a zero direction becomes
        // +z.
        D3DXVec3TransformNormal(&viewDirection, &direction, &view);
        if (D3DXVec3LengthSq(&viewDirection) > 0.f) {
            D3DXVec3Normalize(&viewDirection, &viewDirection);
        } else {
            viewDirection = D3DXVECTOR3(0.f, 0.f, 1.f);
        }
        out.direction[0] = viewDirection.x;
        out.direction[1] = viewDirection.y;
        out.direction[2] = viewDirection.z;
        out.attenuation[0] = light.Range;
        out.attenuation[1] = light.Attenuation0;
        out.attenuation[2] = light.Attenuation1;
        out.attenuation[3] = light.Attenuation2;
        // The cosines of half of Theta and half of Phi feed the spot test in AppendLighting, as
        // the inner and outer bounds.
        out.spot[0] = std::cos(light.Theta * 0.5f);
        out.spot[1] = std::cos(light.Phi * 0.5f);
        out.spot[2] = light.Falloff;
    });
}

}  // namespace gl
