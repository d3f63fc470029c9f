/*
 * Builds a small skinned glTF scene in memory, writes it out with tinygltf and checks the
 * converter and the command-line tool against it. CGltfScene appends every attribute, index list,
 * matrix and key track to one shared buffer through accessors, and refers to nodes, meshes and
 * accessors by their index. Each test writes into its own temporary folder, which SetUp makes and
 * TearDown removes. The first test reads the converted model back and compares its skeleton,
 * materials, meshes and sampled pose with numbers worked out by hand. The second damages one part
 * of the scene per case and expects a refusal naming the cause. The third runs the command and
 * checks its files, messages and exit codes.
 */
#include <gtest/gtest.h>
#include <tiny_gltf.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/model/ModelInstance.h"
#include "tools/model/Gltf2ModelCommand.h"
#include "tools/model/GltfConverter.h"

namespace {

namespace fs = std::filesystem;
using namespace modeltool;

constexpr float kTolerance = 1e-3f;

// A glTF scene in glTF's own axes (+Y up, metres): "root" at the origin with two children,
// "arm" one metre along +x and the skinned node "body"; a quad from (0, 0, +-0.5) to
// (2, 0, +-0.5), its near half on "root" and its far half on "arm", facing +y; a rigid triangle
// on "arm"; a double-sided material with a base-colour image; "swing": "arm" turns from rest to
// a quarter turn about +y in one second.
class CGltfScene {
public:
    // Node indices are fixed by the order of the list below: 0 "root", 1 "arm", 2 "body". The
    // children, the skin's joints and the animation channel all refer to nodes by these numbers,
    // so reordering that list would rewire the scene.
    CGltfScene() {
        m_model.asset.version = "2.0";
        // The one buffer that AddAccessor appends every accessor's bytes to.
        m_model.buffers.emplace_back();

        tinygltf::Node root, arm, body;
        root.name = "root";
        root.children = {1, 2};
        arm.name = "arm";
        arm.translation = {1.0, 0.0, 0.0};
        arm.mesh = 1;
        body.name = "body";
        body.mesh = 0;
        body.skin = 0;
        m_model.nodes = {root, arm, body};
        tinygltf::Scene scene;
        scene.nodes = {0};
        m_model.scenes = {scene};
        m_model.defaultScene = 0;

        tinygltf::Skin skin;
        // JOINTS_0 values index this list, so joint 1 means "arm". The "joint" case of the refusal
        // test shrinks it to {0}, leaving the far vertices' joint 1 out of range.
        skin.joints = {0, 1};
        // Column-major inverse bind matrices: identity for "root", a step back along x for "arm".
        skin.inverseBindMatrices = Add(TINYGLTF_TYPE_MAT4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0,  0, 0, 1,  //
                                                            1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1});
        m_model.skins = {skin};

        tinygltf::Primitive quad;
        // Vertices 0 and 1 lie at x = 0 and vertices 2 and 3 at x = 2, so the indices 0, 1, 2 and
        // 2, 1, 3 make two triangles that span the quad.
        quad.attributes["POSITION"] = Add(TINYGLTF_TYPE_VEC3, {0, 0, 0.5, 0, 0, -0.5, 2, 0, 0.5, 2, 0, -0.5});
        quad.attributes["NORMAL"] = Add(TINYGLTF_TYPE_VEC3, {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0});
        quad.attributes["TEXCOORD_0"] = Add(TINYGLTF_TYPE_VEC2, {0, 0, 0, 1, 1, 0, 1, 1});
        // Four unsigned bytes per vertex: vertices 0 and 1 on joint 0 ("root") and vertices 2 and
        // 3 on joint 1 ("arm"), each with the full weight of 1 given in WEIGHTS_0.
        quad.attributes["JOINTS_0"] = AddBytes(TINYGLTF_TYPE_VEC4, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        quad.attributes["WEIGHTS_0"] = Add(TINYGLTF_TYPE_VEC4, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        quad.indices = AddShorts({0, 1, 2, 2, 1, 3});
        quad.material = 0;
        quad.mode = TINYGLTF_MODE_TRIANGLES;
        tinygltf::Mesh quadMesh;
        quadMesh.primitives = {quad};
        tinygltf::Primitive triangle;
        // Positions only and no material, which is why the converter must add a default material
        // for it.
        triangle.attributes["POSITION"] = Add(TINYGLTF_TYPE_VEC3, {0, 0, 0, 0.5, 0, 0, 0, 0.5, 0});
        triangle.mode = TINYGLTF_MODE_TRIANGLES;
        tinygltf::Mesh triangleMesh;
        triangleMesh.primitives = {triangle};
        m_model.meshes = {quadMesh, triangleMesh};

        tinygltf::Material material;
        material.name = "Skin";
        material.doubleSided = true;
        material.pbrMetallicRoughness.baseColorTexture.index = 0;
        m_model.materials = {material};
        tinygltf::Image image;
        image.uri = "skin.png";
        m_model.images = {image};
        tinygltf::Texture texture;
        texture.source = 0;
        m_model.textures = {texture};

        // half is about 0.7071, the sine and cosine of 45 degrees, so the quaternion (0, half, 0,
        // half) in glTF's x, y, z, w order is a quarter turn about +y; the first key is the
        // identity.
        const float half = std::sqrt(0.5f);
        tinygltf::AnimationSampler sampler;
        // Key times 0 and 1 s; because this is a float scalar accessor, AddAccessor also gives it
        // a min of 0 and a max of 1.
        sampler.input = Add(TINYGLTF_TYPE_SCALAR, {0, 1});
        sampler.output = Add(TINYGLTF_TYPE_VEC4, {0, 0, 0, 1, 0, half, 0, half});
        tinygltf::AnimationChannel channel;
        channel.sampler = 0;
        channel.target_node = 1;
        channel.target_path = "rotation";
        tinygltf::Animation swing;
        swing.name = "Swing";
        swing.samplers = {sampler};
        swing.channels = {channel};
        m_model.animations = {swing};
    }

    tinygltf::Model& Model() { return m_model; }

    // Writes a text glTF with the buffer embedded and the image left as a reference to "skin.png",
    // which need not exist; the flags are tinygltf's embed-images, embed-buffers, pretty-print and
    // binary.
    fs::path Write(const fs::path& path) {
        tinygltf::TinyGLTF writer;
        EXPECT_TRUE(writer.WriteGltfSceneToFile(&m_model, path.string(), false, true, true, false));
        return path;
    }

private:
    // Appends the bytes as a new buffer view with one accessor over it and returns the accessor's
    // index. The buffer is first padded with zeros to a multiple of 4, so every view starts 4-byte
    // aligned whatever the length of the data before it: after 6 shorts (12 bytes) nothing is
    // added, while a 6-byte block would get 2 zero bytes.
    int AddAccessor(int type, int componentType, const void* data, size_t bytes, size_t count) {
        std::vector<unsigned char>& buffer = m_model.buffers[0].data;
        while (buffer.size() % 4) buffer.push_back(0);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = buffer.size();
        view.byteLength = bytes;
        buffer.insert(buffer.end(), static_cast<const unsigned char*>(data),
                      static_cast<const unsigned char*>(data) + bytes);
        m_model.bufferViews.push_back(view);
        tinygltf::Accessor accessor;
        accessor.bufferView = static_cast<int>(m_model.bufferViews.size() - 1);
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = count;
        if (componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && type == TINYGLTF_TYPE_SCALAR) {  // key times' range
            const float* values = static_cast<const float*>(data);
            accessor.minValues = {values[0]};
            accessor.maxValues = {values[count - 1]};
        }
        m_model.accessors.push_back(accessor);
        return static_cast<int>(m_model.accessors.size() - 1);
    }
    int Add(int type, const std::vector<float>& values) {
        // The element count is the float count over the components per element: 12 floats of VEC3
        // make 4 vertices.
        const size_t components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type));
        return AddAccessor(type, TINYGLTF_COMPONENT_TYPE_FLOAT, values.data(), values.size() * sizeof(float),
                           values.size() / components);
    }
    int AddShorts(const std::vector<uint16_t>& values) {
        return AddAccessor(TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, values.data(),
                           values.size() * sizeof(uint16_t), values.size());
    }
    int AddBytes(int type, const std::vector<uint8_t>& values) {
        // Counts four bytes per element, so this fits only the VEC4 joint indices: 16 bytes make 4
        // vertices.
        return AddAccessor(type, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, values.data(), values.size(),
                           values.size() / 4);
    }

    tinygltf::Model m_model;
};

class GltfConverterTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep concurrent runs and different tests out of each
        // other's folders.
        m_folder = fs::temp_directory_path() / ("torva2-gltf-" + std::to_string(getpid()) + "-" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Round-trips a model description through WriteModelFile and the file reader; on failure the
    // expectation is recorded and a null pointer comes back for the caller to assert on.
    static std::unique_ptr<gr::File> Read(const SModelFile& description) {
        const std::vector<uint8_t> bytes = WriteModelFile(description);
        std::string error;
        std::unique_ptr<gr::File> file = gr::ReadEntireFileFromMemory(bytes.data(), bytes.size(), error);
        EXPECT_TRUE(file) << error;
        return file;
    }

    // Loads a file written by the command and parses it with the same reader.
    static std::unique_ptr<gr::File> ReadPath(const fs::path& path) {
        std::ifstream stream(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        std::string error;
        std::unique_ptr<gr::File> file = gr::ReadEntireFileFromMemory(bytes.data(), bytes.size(), error);
        EXPECT_TRUE(file) << path << ": " << error;
        return file;
    }

    fs::path m_folder;
};

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

TEST_F(GltfConverterTest, SkinnedSceneConvertsAndSamplesToTheGltfPose) {
    CGltfScene scene;
    SGltfConversion conversion;
    std::string error;
    // Converted with default options, under which one glTF metre becomes 100 units, as the bone
    // position checked below shows.
    ASSERT_TRUE(ConvertGltfFile(scene.Write(m_folder / "scene.gltf").string(), {}, conversion, error)) << error;
    const std::unique_ptr<gr::File> file = Read(conversion.model);
    ASSERT_TRUE(file);
    const gr::FileInfo& info = *gr::GetFileInfo(*file);
    ASSERT_EQ(info.models.size(), 1u);
    const gr::Model& model = info.models[0];
    const gr::Skeleton& skeleton = *model.skeleton;
    // Three bones, though the skin lists only two joints.
    ASSERT_EQ(skeleton.bones.size(), 3u);
    EXPECT_EQ(skeleton.bones[0].name, "root");
    EXPECT_EQ(skeleton.bones[1].name, "arm");
    EXPECT_EQ(skeleton.bones[1].parentIndex, 0);
    // One metre along glTF's +x is 100 units along our +x.
    ExpectNear(skeleton.bones[1].localTransform.position, {100.0f, 0.0f, 0.0f});

    // The material: double-sided, its image as the diffuse texture; the triangle, which has none,
    // gets a default one.
    ASSERT_EQ(info.materials.size(), 2u);
    // The default material comes after the scene's own, so the scene's material keeps index 0.
    EXPECT_EQ(info.materials[1].name, "default");
    const gr::Material& material = info.materials[0];
    ASSERT_TRUE(gr::GetMaterialTextureByType(material, gr::DiffuseColorTexture));
    EXPECT_EQ(gr::GetMaterialTextureByType(material, gr::DiffuseColorTexture)->fromFileName, "skin.png");
    ASSERT_TRUE(gr::FindMatchingMember(material, "Two-sided"));
    EXPECT_EQ(gr::FindMatchingMember(material, "Two-sided")->value, 1);

    ASSERT_EQ(model.meshBindings.size(), 2u);
    // Meshes are named after their nodes, in the order of the nodes.
    const gr::Mesh& triangle = *model.meshBindings[0].mesh;
    const gr::Mesh& quad = *model.meshBindings[1].mesh;
    EXPECT_EQ(triangle.name, "arm");
    EXPECT_EQ(quad.name, "body");
    EXPECT_FALSE(gr::MeshIsRigid(quad));
    // Binding 1 holds vertices 2 and 3, whose joint is 1. glTF (2, 0, +-0.5) becomes (200, -+50,
    // 0) here, and the arm's inverse bind step of one metre back subtracts 100 in x.
    ASSERT_EQ(quad.boneBindings.size(), 2u);
    EXPECT_EQ(quad.boneBindings[1].boneName, "arm");
    // The far half in the arm's space: x from 100 to 100, y (glTF's -z) from -50 to 50.
    ExpectNear(quad.boneBindings[1].OBBMin, {100.0f, -50.0f, 0.0f});
    ExpectNear(quad.boneBindings[1].OBBMax, {100.0f, 50.0f, 0.0f});
    // The quad's normal is glTF +y, which maps to +z here.
    ExpectNear(quad.vertices[0].normal, {0.0f, 0.0f, 1.0f});  // glTF's up is ours
    ASSERT_EQ(quad.triangleGroups.size(), 1u);
    // Six indices give two triangles, all in one group because the quad is a single primitive with
    // one material.
    EXPECT_EQ(quad.triangleGroups[0].triCount, 2u);

    // The rigid triangle rides on "arm" and is kept where the bind pose has it.
    EXPECT_TRUE(gr::MeshIsRigid(triangle));
    ASSERT_EQ(triangle.boneBindings.size(), 1u);
    EXPECT_EQ(triangle.boneBindings[0].boneName, "arm");
    // Vertex 0 is glTF (0, 0, 0) on a node one metre along x, so it lands at (100, 0, 0); vertex 2
    // is 0.5 m up glTF's +y, giving z = 50.
    ExpectNear(triangle.vertices[0].position, {100.0f, 0.0f, 0.0f});
    ExpectNear(triangle.vertices[2].position, {100.0f, 0.0f, 50.0f});

    // At 0.5 s the arm has turned 45 degrees about glTF's +y, which is our +z.
    ASSERT_EQ(info.animations.size(), 1u);
    // The duration is the last key time, 1 s.
    EXPECT_EQ(info.animations[0].duration, 1.0f);
    // Plays the first animation from time 0, sets the clock to half its duration and samples world
    // matrices for all three bones.
    const gr::ModelInstancePtr instance = gr::InstantiateModel(model);
    gr::PlayControlledAnimation(0.0f, info.animations[0], *instance);
    gr::SetModelClock(*instance, 0.5f);
    const gr::LocalPosePtr local = gr::NewLocalPose(3);
    const gr::WorldPosePtr pose = gr::NewWorldPose(3);
    gr::SampleModelAnimationsAccelerated(*instance, 3, nullptr, *local, *pose);
    D3DXMATRIX turn, expected;
    // Halfway between the identity and the quarter turn is 45 degrees. With D3DX's row vectors,
    // turn * translation rotates first and then moves 100 along x, the arm's world matrix at this
    // time.
    D3DXMatrixRotationZ(&turn, D3DXToRadian(45.0f));
    D3DXMatrixTranslation(&expected, 100.0f, 0.0f, 0.0f);
    expected = turn * expected;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR((&gr::GetWorldPose4x4(*pose, 1)->_11)[i], (&expected._11)[i], kTolerance) << i;

    // The far corner (2, 0, 0.5) is (200, -50, 0) here; it turns 45 degrees about the arm's origin.
    std::string bindingError;
    const auto binding = gr::NewMeshBinding(quad, skeleton, bindingError);
    // Eight floats per vertex (position, normal, texture coordinate), so vertex 2's position sits
    // at floats 16 to 18.
    const gr::MeshDeformerPtr deformer = gr::NewMeshDeformer(quad, gr::VertexLayout::PNT332);
    std::vector<float> vertices(4 * 8);
    ASSERT_TRUE(gr::DeformVertices(*deformer, *binding, *pose, vertices.data(), vertices.size() * sizeof(float)));
    const float c = std::sqrt(0.5f);
    // Relative to the arm's origin (100, 0, 0) the corner is (100, -50, 0). A 45 degree turn about
    // z gives x = 100c + 50c and y = 100c - 50c, and the arm's offset adds 100 back to x.
    ExpectNear({vertices[16], vertices[17], vertices[18]},
               {100.0f + 100.0f * c + 50.0f * c, 100.0f * c - 50.0f * c, 0.0f});
}

// Each case starts from a fresh scene, damages one thing and expects the conversion to fail with
// an error containing the case's message.
TEST_F(GltfConverterTest, RefusesWhatTheFormatCannotCarry) {
    struct Case {
        const char* name;
        std::function<void(tinygltf::Model&)> damage;
        const char* message;
    } cases[] = {
        {"cubic", [](tinygltf::Model& m) { m.animations[0].samplers[0].interpolation = "CUBICSPLINE"; },
         "cubic-spline"},
        {"morph",
         [](tinygltf::Model& m) {
             m.meshes[0].primitives[0].targets.push_back({{"POSITION", 0}});
         },
         "morph targets"},
        {"weights", [](tinygltf::Model& m) { m.animations[0].channels[0].target_path = "weights"; }, "morph targets"},
        {"lines", [](tinygltf::Model& m) { m.meshes[1].primitives[0].mode = TINYGLTF_MODE_LINE; }, "triangle"},
        {"past the buffer",
         [](tinygltf::Model& m) { m.accessors[m.meshes[1].primitives[0].attributes["POSITION"]].count = 1000; },
         "runs past"},
        {"joint", [](tinygltf::Model& m) { m.skins[0].joints = {0}; }, "past the skin's joints"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGltfScene scene;
        c.damage(scene.Model());
        SGltfConversion conversion;
        std::string error;
        // Every case writes to the same file name, overwriting the previous case's scene.
        EXPECT_FALSE(ConvertGltfFile(scene.Write(m_folder / "broken.gltf").string(), {}, conversion, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(GltfConverterTest, CommandWritesTheModelAndOneMotionFilePerAnimation) {
    CGltfScene scene;
    const fs::path input = scene.Write(m_folder / "scene.gltf");
    std::ostringstream out, err;
    const std::vector<std::string> arguments = {"--scale",       "1",
                                                "--root-motion", "Swing",
                                                "--motions",     (m_folder / "motions").string(),
                                                input.string(),  (m_folder / "scene.gr2").string()};
    ASSERT_EQ(RunGltf2Model(arguments, out, err), 0) << err.str();

    const std::unique_ptr<gr::File> model = ReadPath(m_folder / "scene.gr2");
    const std::unique_ptr<gr::File> motion = ReadPath(m_folder / "motions" / "swing.gr2");
    ASSERT_TRUE(model && motion);
    // With --motions the model file carries no animations, and each motion file carries no models.
    EXPECT_TRUE(gr::GetFileInfo(*model)->animations.empty());
    ExpectNear(gr::GetFileInfo(*model)->skeletons[0].bones[1].localTransform.position, {1.0f, 0.0f, 0.0f});
    ASSERT_EQ(gr::GetFileInfo(*motion)->animations.size(), 1u);
    EXPECT_TRUE(gr::GetFileInfo(*motion)->models.empty());
    EXPECT_TRUE(gr::GetFileInfo(*motion)->animations[0].rootMotion);
    // The root does not move in "Swing": the operator is told.
    EXPECT_NE(err.str().find("root motion"), std::string::npos) << err.str();

    std::ostringstream help;
    EXPECT_EQ(RunGltf2Model({"--help"}, help, err), 0);
    EXPECT_NE(help.str().find("--scale"), std::string::npos);
    // A negative scale is an argument error and returns 2; a root-motion name that matches no
    // animation fails the run and returns 1.
    EXPECT_EQ(RunGltf2Model({"--scale", "-2", input.string(), "x.gr2"}, out, err), 2);
    EXPECT_EQ(RunGltf2Model({"--root-motion", "Missing", input.string(), (m_folder / "x.gr2").string()}, out, err), 1);
}

}  // namespace
