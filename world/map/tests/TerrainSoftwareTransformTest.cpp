/*
 * These tests cover the software path that takes lit terrain vertices to screen vertices.
 * TransformToScreen maps a point through the context's view-projection and divides it by w into
 * pixel coordinates from halfWidth and minusHalfHeight, keeping 1/w. TransformTerrainVertices also
 * derives tiling coordinates from world position, splat-alpha and shadow coordinates relative to
 * the patch's sector, fog-scaled colours when the patch is in the fog band, and character-shadow
 * coordinates when the patch asks for them. TerrainFogAlpha maps projected depth between zNear and
 * zFar onto 255 down to 0.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "world/map/TerrainPatch.h"
#include "world/map/TerrainSoftwareTransform.h"

namespace {

// With identity matrices, clip space equals the input point; 400 and -300 describe an 800 x 600
// screen with y pointing down.
STerrainTransformContext ScreenContext() {
    STerrainTransformContext context;
    D3DXMatrixIdentity(&context.projection);
    D3DXMatrixIdentity(&context.viewProjection);
    D3DXMatrixIdentity(&context.characterShadowMatrix);
    context.halfWidth = 400.0f;
    context.minusHalfHeight = -300.0f;
    return context;
}

SSoftwareTerrainVertex Vertex(float x, float y, float z, DWORD color = 0xFF405060) {
    SSoftwareTerrainVertex vertex;
    vertex.position = D3DXVECTOR3(x, y, z);
    vertex.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    vertex.color = color;
    return vertex;
}

TEST(TerrainSoftwareTransformTest, ClipSpaceMapsOntoTheScreenWithTheReciprocalW) {
    STerrainTransformContext context = ScreenContext();
    struct Case {
        D3DXVECTOR3 in;
        float w;
        D3DXVECTOR4 expected;
    };
    // x maps to (x / w + 1) * 400 and y to 300 - 300 * y / w: x = 1, y = 1, w = 2 gives 600 and
    // 150, with z / w = 0.5 and a fourth value of 1 / w.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.5f}, 1.0f, {400.0f, 300.0f, 0.5f, 1.0f}},
        {{1.0f, 1.0f, 0.0f}, 1.0f, {800.0f, 0.0f, 0.0f, 1.0f}},
        {{-1.0f, -1.0f, 1.0f}, 1.0f, {0.0f, 600.0f, 1.0f, 1.0f}},
        // w = 2: everything divided, 1/w = 0.5.
        {{1.0f, 1.0f, 1.0f}, 2.0f, {600.0f, 150.0f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        // Under an otherwise identity matrix, _44 is the w of every transformed point.
        context.viewProjection._44 = c.w;
        const D3DXVECTOR4 screen = TransformToScreen(context, c.in);
        EXPECT_FLOAT_EQ(screen.x, c.expected.x);
        EXPECT_FLOAT_EQ(screen.y, c.expected.y);
        EXPECT_FLOAT_EQ(screen.z, c.expected.z);
        EXPECT_FLOAT_EQ(screen.w, c.expected.w);
    }
}

TEST(TerrainSoftwareTransformTest, TileSplatAndShadowCoordinatesFollowTheSector) {
    const STerrainTransformContext context = ScreenContext();
    D3DXMATRIX splatAlpha;
    // Scales world position by 1 / 25600 with y flipped, so a sector maps onto 0 to 1.
    D3DXMatrixScaling(&splatAlpha, 1.0f / 25600.0f, -1.0f / 25600.0f, 0.0f);
    STerrainPatchTransform patch;
    patch.sectorX = 1;
    patch.sectorY = 2;
    patch.splatAlphaMatrix = &splatAlpha;
    // World x = 1 sector + 3200, world y = -(2 sectors + 6400): an eighth and a quarter in.
    const SSoftwareTerrainVertex vertex = Vertex(25600.0f + 3200.0f, -(51200.0f + 6400.0f), 0.0f);
    STerrainTransformedVertex out{};
    TransformTerrainVertices(context, patch, &vertex, 1, &out);
    // Tiling ignores the sector: world x and negated y times 1/640 (0.0015625).
    EXPECT_FLOAT_EQ(out.tileU, (25600.0f + 3200.0f) * 0.0015625f);
    EXPECT_FLOAT_EQ(out.tileV, (51200.0f + 6400.0f) * 0.0015625f);
    // Splat and shadow coordinates are measured from the sector corner: (28800 - 25600) / 25600 =
    // 0.125 and (57600 - 51200) / 25600 = 0.25.
    EXPECT_NEAR(out.alphaU, 0.125f, 1e-5f);
    EXPECT_NEAR(out.alphaV, 0.25f, 1e-5f);
    EXPECT_NEAR(out.shadowU, 0.125f, 1e-5f);
    EXPECT_NEAR(out.shadowV, 0.25f, 1e-5f);
    // Outside the fog band: the lit colour, white specular, no character shadow.
    EXPECT_EQ(out.diffuse, 0xFF405060u);
    EXPECT_EQ(out.specular, 0xFFFFFFFFu);
    EXPECT_EQ(out.characterShadowU, 0.0f);
    EXPECT_EQ(out.characterShadowV, 0.0f);
}

// Fog runs between view depths 5000 and 10000, both taken through the right-handed projection.
TEST(TerrainSoftwareTransformTest, FogAlphaRunsFromTheNearDepthToTheFarDepth) {
    STerrainTransformContext context = ScreenContext();
    D3DXMatrixPerspectiveFovRH(&context.projection, D3DX_PI / 4.0f, 4.0f / 3.0f, 100.0f, 50000.0f);
    context.zNear = ProjectViewDepth(context.projection, 5000.0f);
    context.zFar = ProjectViewDepth(context.projection, 10000.0f);
    ASSERT_LT(context.zNear, context.zFar);
    context.inverseDepthRange = 1.0f / (context.zFar - context.zNear);
    const float middle = (context.zNear + context.zFar) / 2.0f;
    const std::pair<float, int> cases[] = {
        {context.zNear - 0.001f, 255}, {context.zNear, 255}, {middle, 127}, {context.zFar, 0}, {1.0f, 0}};
    // Alpha is 255 up to zNear and 0 from zFar on, falling in between; the midpoint gives half of
    // 255, or 127.
    for (const auto& [z, alpha] : cases) EXPECT_EQ(TerrainFogAlpha(context, z), alpha) << z;
    EXPECT_EQ(TerrainFogAlpha(context, std::numeric_limits<float>::quiet_NaN()), 0);
    // Near and far together: a step at that depth.
    context.inverseDepthRange = 0.0f;
    EXPECT_EQ(TerrainFogAlpha(context, context.zFar - 0.001f), 255);
    EXPECT_EQ(TerrainFogAlpha(context, context.zFar), 0);

    // In the fog band both colours carry the factor over the lit colour.
    context.viewProjection = context.projection;
    STerrainPatchTransform patch;
    patch.inFogBand = true;
    const SSoftwareTerrainVertex vertices[2] = {Vertex(0.0f, 0.0f, -4000.0f), Vertex(0.0f, 0.0f, -20000.0f)};
    STerrainTransformedVertex out[2]{};
    TransformTerrainVertices(context, patch, vertices, 2, out);
    // The fog alpha replaces only the top byte of both colours; the lit RGB 405060 stays.
    EXPECT_EQ(out[0].diffuse, 0xFF405060u);
    EXPECT_EQ(out[0].specular, 0xFF405060u);
    EXPECT_EQ(out[1].diffuse, 0x00405060u);
    EXPECT_EQ(out[1].specular, 0x00405060u);
}

TEST(TerrainSoftwareTransformTest, CharacterShadowCoordinatesComeThroughItsMatrixWithTheDivision) {
    STerrainTransformContext context = ScreenContext();
    // u = (0.5x + 0.5) / w and v = 0.25y / w, where w = 2 comes from _44: for (2, 4) this gives
    // 0.75 and 0.5.
    D3DXMatrixScaling(&context.characterShadowMatrix, 0.5f, 0.25f, 1.0f);
    context.characterShadowMatrix._41 = 0.5f;
    context.characterShadowMatrix._44 = 2.0f;  // w = 2 divides the result
    STerrainPatchTransform patch;
    // Without this flag the coordinates stay 0, as the previous test expects.
    patch.characterShadow = true;
    const SSoftwareTerrainVertex vertex = Vertex(2.0f, 4.0f, 0.0f);
    STerrainTransformedVertex out{};
    TransformTerrainVertices(context, patch, &vertex, 1, &out);
    EXPECT_FLOAT_EQ(out.characterShadowU, (2.0f * 0.5f + 0.5f) / 2.0f);
    EXPECT_FLOAT_EQ(out.characterShadowV, (4.0f * 0.25f) / 2.0f);
}

}  // namespace
