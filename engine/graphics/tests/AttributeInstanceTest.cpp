/*
 * Tests how an attribute instance places the height meshes of its attribute data in the world and
 * answers height, range and picking queries. The fixture loads a three-mesh house from a pack
 * through the resource manager and hands it to the instance. Each test places it with
 * TransformHeightData before querying, because the queries read the transformed copy of the meshes
 * and not the data itself. TearDown clears the instance and destroys the pool that New and Delete
 * draw from, so pooled instances do not outlive the test's data.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/tests/AttributeFileWriter.h"
#include "tests/support/PackedFiles.h"

namespace {

using graphicstest::AttributeFileWriter;

// A 100 x 100 floor at z 0 (two triangles), a roof triangle at z 50 over its lower-left half
// and a ramp rising along x from z 0 to 100 beside it (x 200..300).
std::string HouseFile() {
    // The two floor triangles share the diagonal from (100, 0) to (0, 100). The roof triangle is
    // the first floor triangle raised to z 50, so that diagonal is also the roof's long edge.
    const std::vector<uint8_t> bytes =
        AttributeFileWriter()
            .Mesh("floor", {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}})
            .Mesh("roof", {{0, 0, 50}, {100, 0, 50}, {0, 100, 50}})
            .Mesh("ramp", {{200, 0, 0}, {300, 0, 100}, {200, 100, 0}})
            .Bytes();
    return std::string(bytes.begin(), bytes.end());
}

class AttributeInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_files.IsReady());
        m_manager.RegisterResourceFactory("mdatr", [](const char* name) { return new CAttributeData(name); });
        // GetResourcePointer alone takes no reference. The instance's SetAttributeData holds the
        // only one, which is why ClearAndDataHandling counts 1.
        m_data = static_cast<CAttributeData*>(m_manager.GetResourcePointer("data/house.mdatr"));
        ASSERT_NE(m_data, nullptr);
        m_instance.SetAttributeData(m_data);
        ASSERT_EQ(m_data->GetHeightDataCount(), 3u);
    }
    void TearDown() override {
        m_instance.Clear();
        CAttributeInstance::DestroySystem();
    }

    // A pure translation, so a local point (x', y', z') lands at (x + x', y + y', z + z') and the
    // meshes keep their shape.
    void Place(float x, float y, float z) {
        D3DXMATRIX matrix;
        D3DXMatrixTranslation(&matrix, x, y, z);
        m_instance.TransformHeightData(matrix);
    }

    testsupport::PackedFiles m_files{{{"data/house.mdatr", HouseFile()}}};
    CResourceManager m_manager;
    CAttributeData* m_data = nullptr;
    CAttributeInstance m_instance;
};

TEST_F(AttributeInstanceTest, HeightsUnderPointsOfThePlacedMeshes) {
    // With the house at (1000, 2000, 10), the roof sits at z 60 and the floor at z 10 in the
    // world.
    Place(1000, 2000, 10);
    EXPECT_FLOAT_EQ(m_instance.GetRadius(), 350.0f) << "the ramp's x of 300, plus 50";
    // Callers give y negated.
    struct Case {
        const char* name;
        // Halfway up the ramp is local x 250, where the ramp has risen from 0 at x 200 to 50, plus
        // the placement's 10.
        float x, y;
        bool found;
        float height;
    } cases[] = {
        {"under the roof: the higher of the two", 1010, -2010, true, 60},
        {"floor only", 1090, -2090, true, 10},
        {"on the floor's shared edge", 1050, -2050, true, 60},
        {"on the roof's outer edge", 1000, -2050, true, 60},
        {"halfway up the ramp", 1250, -2020, true, 60},
        {"between floor and ramp", 1150, -2050, false, -1000},
        {"y not negated misses", 1010, 2010, false, -1000},
    };
    for (const Case& c : cases) {
        // -1000 starts below every mesh, so a hit must overwrite it and a miss must leave it
        // untouched, which the misses' expected value checks.
        float height = -1000;
        EXPECT_EQ(m_instance.GetHeight(c.x, c.y, &height), c.found) << c.name;
        EXPECT_NEAR(height, c.height, 1e-3f) << c.name;
    }
    // The height passed in takes part.
    float height = 500;
    // With 500 passed in, the roof's 60 does not replace it, yet the call still reports a hit, so
    // the result is the larger of the two.
    EXPECT_TRUE(m_instance.GetHeight(1010, -2010, &height));
    EXPECT_EQ(height, 500.0f);
}

TEST_F(AttributeInstanceTest, OnlyPointsWithinTheRadiusOfThePlacementAreLookedAt) {
    Place(1000, 2000, 0);
    // IsInHeight tests a radius of 350 around the placement's x and y: 350 away passes and 351
    // fails. Unlike GetHeight, it takes y unnegated.
    EXPECT_TRUE(m_instance.IsInHeight(1000 + 350, 2000));
    EXPECT_FALSE(m_instance.IsInHeight(1000 + 351, 2000));
    EXPECT_TRUE(m_instance.IsInHeight(1000, 2000 - 350));

    // A turned placement turns the meshes about it.
    D3DXMATRIX turned;
    D3DXMatrixRotationZ(&turned, D3DXToRadian(45.0f));
    // This matrix replaces the earlier translation instead of adding to it, so the floor now turns
    // about the world origin.
    m_instance.TransformHeightData(turned);
    float height = 0;
    // After negation the point is (0, 20), which turns back to about (14.1, 14.1) on the floor.
    // The next point, (20, 5), turns back to about (17.7, -10.6), which is off the floor.
    EXPECT_TRUE(m_instance.GetHeight(0, -20, &height)) << "on the turned floor";
    EXPECT_FALSE(m_instance.GetHeight(20, -5, &height)) << "where the floor was before the turn";
}

TEST_F(AttributeInstanceTest, PickingFindsTheHitNearestTheOriginInTheGroundPlane) {
    Place(0, 0, 0);
    float x = 0, y = 0;
    // Down a slope: the roof at 50 comes first (on its edge x 0), the floor further on.
    ASSERT_TRUE(m_instance.GetPickingPoint(D3DXVECTOR3(-50, 10, 100), D3DXVECTOR3(1, 0, -1), &x, &y));
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 10);

    // The line counts behind the origin too.
    ASSERT_TRUE(m_instance.GetPickingPoint(D3DXVECTOR3(90, 80, -10), D3DXVECTOR3(0, 0, -1), &x, &y));
    EXPECT_FLOAT_EQ(x, 90);
    EXPECT_FLOAT_EQ(y, 80);

    // Level with the floor and roof (the ramp's plane is met past its edge), or beside them.
    EXPECT_FALSE(m_instance.GetPickingPoint(D3DXVECTOR3(-50, 10, -20), D3DXVECTOR3(1, 0, 0), &x, &y));
    EXPECT_FALSE(m_instance.GetPickingPoint(D3DXVECTOR3(150, 50, 100), D3DXVECTOR3(0, 0, -1), &x, &y));
}

TEST_F(AttributeInstanceTest, ClearAndDataHandling) {
    Place(5, 5, 5);
    ASSERT_EQ(m_instance.GetHeightData().size(), 3u);
    EXPECT_EQ(m_data->GetReferenceCount(), 1);

    // Setting the data it holds keeps the data loaded.
    m_instance.SetAttributeData(m_data);
    EXPECT_EQ(m_data->GetReferenceCount(), 1);
    EXPECT_EQ(m_data->GetHeightDataCount(), 3u);
    EXPECT_TRUE(m_instance.GetHeightData().empty()) << "cleared until transformed again";

    m_instance.Clear();
    EXPECT_EQ(m_instance.GetAttributeData(), nullptr);
    EXPECT_EQ(m_instance.GetRadius(), 0.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(m_instance.GetMatrix(), identity);
    EXPECT_EQ(m_data->GetHeightDataCount(), 0u) << "the last reference went";
    float height = 0;
    // With no data, a point the floor covered before finds nothing.
    EXPECT_FALSE(m_instance.GetHeight(5, -5, &height));
}

TEST_F(AttributeInstanceTest, PooledInstancesAreClearedWhenGivenBack) {
    // Delete clears the instance before pooling it, which releases its reference to the data and
    // takes the count from 2 back to 1. The next New hands out that same object, now empty.
    CAttributeInstance* first = CAttributeInstance::New();
    first->SetAttributeData(m_data);
    EXPECT_EQ(m_data->GetReferenceCount(), 2);
    CAttributeInstance::Delete(first);
    EXPECT_EQ(m_data->GetReferenceCount(), 1);
    CAttributeInstance* second = CAttributeInstance::New();
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->GetAttributeData(), nullptr);
    CAttributeInstance::Delete(second);
}

}  // namespace
