/*
 * Checks, on the character fixture written by the model writer and read back, how a material
 * answers lookups: its textures by type, a blend material's maps that point at other materials of
 * the same file, and its extended members by name with their integer values.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/model/Model.h"
#include "platform/model/tests/ModelTestSupport.h"
#include "tools/model/ModelFixtures.h"

namespace {

using modeltest::ReadWritten;

class MaterialTest : public testing::Test {
protected:
    // ASSERT_TRUE ends the test here when the file does not read, before Material dereferences it;
    // Material's at throws on an index past the file's materials.
    void SetUp() override {
        m_file = ReadWritten(modeltool::fixtures::CharacterFile());
        ASSERT_TRUE(m_file);
    }
    const gr::Material& Material(size_t index) const { return gr::GetFileInfo(*m_file)->materials.at(index); }

    std::unique_ptr<gr::File> m_file;
};

// Turning a missing texture into "(none)" lets every check compare strings.
std::string TextureName(const gr::Material& material, uint32_t type) {
    const gr::Texture* texture = gr::GetMaterialTextureByType(material, type);
    return texture ? texture->fromFileName : "(none)";
}

TEST_F(MaterialTest, TexturesAreFoundByType) {
    EXPECT_EQ(TextureName(Material(0), gr::DiffuseColorTexture), "skin.dds");
    EXPECT_EQ(TextureName(Material(0), gr::OpacityTexture), "skin_alpha.dds");
    EXPECT_EQ(TextureName(Material(1), gr::DiffuseColorTexture), "cloth.dds");
    EXPECT_EQ(TextureName(Material(1), gr::OpacityTexture), "(none)");
    EXPECT_EQ(TextureName(Material(0), 3), "(none)");
}

TEST_F(MaterialTest, ABlendMaterialsMapsNameTheMaterialsWhoseTexturesItMixes) {
    const gr::Material& blend = Material(2);
    EXPECT_EQ(blend.name, "BlendGround");
    EXPECT_EQ(TextureName(blend, gr::DiffuseColorTexture), "(none)");
    ASSERT_EQ(blend.maps.size(), 2u);
    // Pointer equality: the map refers to the file's own material 3, not a copy of it.
    EXPECT_EQ(blend.maps[0].material, &Material(3));
    EXPECT_EQ(TextureName(*blend.maps[0].material, gr::DiffuseColorTexture), "grass.dds");
    EXPECT_EQ(TextureName(*blend.maps[1].material, gr::DiffuseColorTexture), "rock.dds");
}

TEST_F(MaterialTest, ExtendedMembersAreFoundByNameWithTheirIntegerValues) {
    // The second case shows names match without regard to case; the last shows a prefix of the
    // name does not match.
    struct Case {
        size_t material;
        const char* name;
        const gr::ExtendedMember* expected;
    } cases[] = {
        {0, "Two-sided", &Material(0).extendedData[0]},
        {0, "two-SIDED", &Material(0).extendedData[0]},
        {1, "Two-sided", &Material(1).extendedData[0]},
        {2, "Two-sided", nullptr},
        {0, "Two-side", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gr::FindMatchingMember(Material(c.material), c.name), c.expected) << c.material << c.name;
    EXPECT_EQ(Material(0).extendedData[0].value, 1);
    EXPECT_EQ(Material(1).extendedData[0].value, 2);
}

}  // namespace
