// Vertex layouts from FVF codes and declarations, and the program keys made from them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d8/D3DX8Mesh.h"
#include "platform/d3d8/gl/FixedFunction.h"
#include "platform/d3d8/gl/VertexLayout.h"

namespace {

using gl::VertexElement;
using gl::VertexLayout;

struct Expected {
    uint8_t semantic, type;
    uint32_t offset;
};

// Collects the layout's elements that sit on the given stream, in their stored order, and compares
// them pairwise with the expected list. Elements on other streams are ignored, so one layout can
// be checked one stream at a time.
void ExpectElements(const VertexLayout& layout, const std::vector<Expected>& expected, uint8_t stream = 0) {
    std::vector<const VertexElement*> found;
    for (const VertexElement& element : layout.elements)
        if (element.stream == stream) found.push_back(&element);
    // ASSERT_EQ returns from this void helper on a count mismatch, so the loop below never indexes
    // past the end of found.
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Streaming i into each check names which element failed.
        EXPECT_EQ(found[i]->semantic, expected[i].semantic) << i;
        EXPECT_EQ(found[i]->type, expected[i].type) << i;
        EXPECT_EQ(found[i]->offset, expected[i].offset) << i;
    }
}

// Offsets are running sums of the element sizes: in the first case, a 12-byte position is followed
// by a 4-byte colour at 12 and a texture pair at 16, which gives a 24-byte vertex.
TEST(VertexLayoutTest, FlexibleFormatsLayOutTheirComponentsInOrder) {
    using namespace gl;
    const struct {
        DWORD fvf;
        bool pretransformed;
        std::vector<Expected> elements;
    } cases[] = {
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
         false,
         {{kSemanticPosition, kElementFloat3, 0},
          {kSemanticDiffuse, kElementColor, 12},
          {kSemanticTexCoord0, kElementFloat2, 16}}},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
         false,
         {{kSemanticPosition, kElementFloat3, 0},
          {kSemanticNormal, kElementFloat3, 12},
          {kSemanticTexCoord0, kElementFloat2, 24}}},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
         true,
         {{kSemanticPosition, kElementFloat4, 0},
          {kSemanticDiffuse, kElementColor, 16},
          {kSemanticSpecular, kElementColor, 20},
          {kSemanticTexCoord0, kElementFloat2, 24}}},
        // Two blend values of which the last is four matrix indices.
        {D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL,
         false,
         {{kSemanticPosition, kElementFloat3, 0},
          {kSemanticBlendWeight, kElementFloat1, 12},
          {kSemanticBlendIndices, kElementUByte4, 16},
          {kSemanticNormal, kElementFloat3, 20}}},
        {D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(0) | D3DFVF_TEXCOORDSIZE1(1),
         false,
         {{kSemanticPosition, kElementFloat3, 0},
          {kSemanticPointSize, kElementFloat1, 12},
          {kSemanticTexCoord0, kElementFloat3, 16},
          {kSemanticTexCoord0 + 1, kElementFloat1, 28}}},
    };
    // SCOPED_TRACE prints the FVF code with any failure inside this iteration, because every case
    // shares the same checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fvf);
        VertexLayout layout;
        ASSERT_TRUE(DecodeFVF(c.fvf, &layout));
        EXPECT_EQ(layout.pretransformed, c.pretransformed);
        ExpectElements(layout, c.elements);
        // The decoded size must agree with D3DX's own size for the same code. In the last case, 12
        // + 4 + 12 + 4 gives 32.
        EXPECT_EQ(layout.fvfSize, D3DXGetFVFVertexSize(c.fvf));
        // All FVF elements lie on stream 0, so that stream's extent is the whole vertex.
        EXPECT_EQ(layout.StreamExtent(0), layout.fvfSize);
    }
    // One layout is reused for the refused codes; the test checks only the return value, not what
    // a failed call leaves in the layout.
    VertexLayout layout;
    EXPECT_FALSE(DecodeFVF(D3DFVF_DIFFUSE, &layout));                              // no position
    EXPECT_FALSE(DecodeFVF(D3DFVF_XYZ | D3DFVF_RESERVED0, &layout));               // a declaration handle
    EXPECT_FALSE(DecodeFVF(D3DFVF_XYZ | (9u << D3DFVF_TEXCOUNT_SHIFT), &layout));  // nine sets
}

// Within a stream, registers take consecutive offsets. SKIP(1) advances by one DWORD: texture set
// 0 ends at 32, the skip moves to 36, and set 1 ends the stream at 44. A new STREAM token restarts
// the offset at 0.
TEST(VertexLayoutTest, DeclarationsReadStreamsRegistersAndSkips) {
    using namespace gl;
    const DWORD pnt2[] = {D3DVSD_STREAM(0),
                          D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                          D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3),
                          D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2),
                          D3DVSD_SKIP(1),
                          D3DVSD_REG(D3DVSDE_TEXCOORD1, D3DVSDT_FLOAT2),
                          D3DVSD_STREAM(2),
                          D3DVSD_REG(D3DVSDE_DIFFUSE, D3DVSDT_D3DCOLOR),
                          D3DVSD_END()};
    VertexLayout layout;
    ASSERT_TRUE(DecodeDeclaration(pnt2, std::size(pnt2), &layout));
    EXPECT_FALSE(layout.pretransformed);
    ExpectElements(layout, {{kSemanticPosition, kElementFloat3, 0},
                            {kSemanticNormal, kElementFloat3, 12},
                            {kSemanticTexCoord0, kElementFloat2, 24},
                            {kSemanticTexCoord0 + 1, kElementFloat2, 36}});
    ExpectElements(layout, {{kSemanticDiffuse, kElementColor, 0}}, 2);
    EXPECT_EQ(layout.StreamExtent(0), 44u);
    // Stream 1 is never named, so its extent is 0.
    EXPECT_EQ(layout.StreamExtent(1), 0u);

    // Each token list is refused on its own; the last one places a constant-memory token between
    // the registers and the end.
    const std::vector<std::vector<DWORD>> refused = {
        {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3)},                                // no end
        {D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_END()},                                    // no stream
        {D3DVSD_STREAM(0), D3DVSD_REG(31, D3DVSDT_FLOAT3), D3DVSD_END()},                                // no meaning
        {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()},  // twice
        {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, 9), D3DVSD_END()},                               // no such type
        {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3), D3DVSD_END()},                    // no position
        {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_MAKETOKENTYPE(D3DVSD_TOKEN_CONSTMEM), D3DVSD_END()},
    };
    // Two lists can have the same token count, so the count only narrows down which list failed.
    for (const std::vector<DWORD>& tokens : refused)
        EXPECT_FALSE(DecodeDeclaration(tokens.data(), tokens.size(), &layout)) << tokens.size() << " tokens";
}

// The default state has only stage 0 enabled and lighting on. One point light is enabled at index
// 3.
TEST(FixedFunctionTest, KeysIgnoreStatesThatDoNotChangeTheProgram) {
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = parameters.BackBufferHeight = 64;
    DeviceState state;
    state.SetDefaults(parameters);
    gl::VertexLayout layout;
    ASSERT_TRUE(gl::DecodeFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, &layout));
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_POINT;
    state.SetLight(3, &light);
    state.EnableLight(3, TRUE);
    const gl::ProgramKey base = gl::MakeProgramKey(state, layout, 1);
    // The key stores the light at index 3 in its first slot, so slots follow the enabled lights
    // rather than light indices.
    EXPECT_EQ(base.lightTypes[0], D3DLIGHT_POINT);
    EXPECT_EQ(base.stageCount, 1);

    // Behind a disabled stage, an unread argument, fog settings with fog off: the same program.
    DeviceState same = state;
    // Stage 2 sits behind stage 1, which is disabled, since the key counts one stage.
    same.stageStates[2][D3DTSS_COLOROP] = D3DTOP_ADD;
    same.stageStates[0][D3DTSS_COLORARG0] = D3DTA_TFACTOR;
    same.renderStates[D3DRS_FOGVERTEXMODE] = D3DFOG_EXP;
    // Alpha testing with an always-pass comparison still leaves the key equal to base.
    same.renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    same.renderStates[D3DRS_ALPHATESTENABLE] = TRUE;
    EXPECT_TRUE(gl::MakeProgramKey(same, layout, 1) == base);
    // The first stage's current colour is its diffuse colour, modifiers and all; on later stages
    // the two differ.
    DeviceState current = state;
    current.stageStates[0][D3DTSS_COLORARG2] = D3DTA_CURRENT;
    current.stageStates[0][D3DTSS_ALPHAARG1] = D3DTA_CURRENT | D3DTA_COMPLEMENT;
    DeviceState diffuse = state;
    diffuse.stageStates[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    diffuse.stageStates[0][D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE | D3DTA_COMPLEMENT;
    EXPECT_TRUE(gl::MakeProgramKey(current, layout, 1) == gl::MakeProgramKey(diffuse, layout, 1));
    // Both states get the same second stage and then differ only in its second colour argument,
    // which is read below.
    for (DeviceState* second : {&current, &diffuse}) {
        second->stageStates[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;
        second->stageStates[1][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
    }
    current.stageStates[1][D3DTSS_COLORARG2] = D3DTA_CURRENT;
    diffuse.stageStates[1][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    EXPECT_FALSE(gl::MakeProgramKey(current, layout, 1) == gl::MakeProgramKey(diffuse, layout, 1));
    // Values the programs read from their block (colours, matrices, distances) never enter the key.
    same.renderStates[D3DRS_TEXTUREFACTOR] = 0x12345678;
    same.renderStates[D3DRS_ALPHAREF] = 77;
    light.Range = 5.f;
    // light was copied into slot 3 before, so the new range has to be set again to take effect.
    same.SetLight(3, &light);
    EXPECT_TRUE(gl::MakeProgramKey(same, layout, 1) == base);

    // What changes the code changes the key.
    DeviceState different = state;
    different.stageStates[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    EXPECT_FALSE(gl::MakeProgramKey(different, layout, 1) == base);
    // The state is the same as base; only the third argument differs.
    EXPECT_FALSE(gl::MakeProgramKey(state, layout, 0) == base);  // no texture on stage 0
    different = state;
    // With lighting off, the key differs from base and no longer records the enabled point light
    // in its first slot.
    different.renderStates[D3DRS_LIGHTING] = FALSE;
    const gl::ProgramKey unlit = gl::MakeProgramKey(different, layout, 1);
    EXPECT_FALSE(unlit == base);
    EXPECT_EQ(unlit.lightTypes[0], 0);

    // Pre-transformed vertices are never lit and never take generated coordinates.
    gl::VertexLayout screen;
    ASSERT_TRUE(gl::DecodeFVF(D3DFVF_XYZRHW | D3DFVF_TEX1, &screen));
    // state itself is changed here, after every copy has been taken, so earlier keys are not
    // affected.
    state.stageStates[0][D3DTSS_TEXCOORDINDEX] = D3DTSS_TCI_CAMERASPACEPOSITION;
    // Lighting is still on in this state and camera-space generation is requested, but the
    // pretransformed layout overrides both in the key.
    const gl::ProgramKey pretransformed = gl::MakeProgramKey(state, screen, 1);
    EXPECT_EQ(pretransformed.lighting, 0);
    EXPECT_EQ(pretransformed.stages[0].coordGeneration, gl::kCoordPassThrough);
}

}  // namespace
