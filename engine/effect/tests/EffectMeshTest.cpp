// Effect meshes: the ".mde" file in both versions and its corruptions, ".ifl" image lists, the
// mesh element's script keys, and the running mesh element on a recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/TextFileLoader.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectMesh.h"
#include "engine/effect/EffectMeshInstance.h"
#include "engine/effect/EffectMeshScript.h"
#include "engine/effect/RotationArc.h"
#include "engine/effect/tests/EffectMeshWriter.h"
#include "engine/effect/tests/EffectScene.h"

namespace {

using effecttest::AsString;
using effecttest::SMeshFile;
using effecttest::SquareMesh;
using effecttest::WriteEffectMesh;

// Exposes OnLoad on a byte buffer. An empty buffer is passed as a null pointer with size zero.
class CLoadableMesh final : public CEffectMesh {
public:
    CLoadableMesh() : CEffectMesh("fx/test.mde") {}
    bool Load(const std::vector<uint8_t>& bytes) {
        return OnLoad(static_cast<uint32_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    }
};

// A mesh whose corners pick vertices and coordinates in different orders, over two frames.
SMeshFile TwistedFile(int version) {
    // Version 2 frames carry visibility 1. The frame values are 0.5 and 1.0, and the second frame
    // sits at z = 5. Vertex indices (2, 0, 1) and coordinate indices (1, 1, 0) make each corner
    // differ from file order. The second mesh is a square textured through the image list.
    SMeshFile file;
    file.version = version;
    effecttest::SMesh mesh;
    mesh.name = "twist";
    mesh.textureName = "fx/0.tga";
    for (float lift : {0.0f, 5.0f}) {
        effecttest::SMeshFrame frame;
        frame.visibility = version == 2 ? 1 : 0;
        frame.value = 0.5f + lift / 10.0f;
        frame.positions = {0, 0, lift, 1, 0, lift, 0, 1, lift};
        frame.vertexIndices = {2, 0, 1};
        frame.coordinates = {0.25f, 0.5f, 0.75f, 1.0f};
        frame.coordinateIndices = {1, 1, 0};
        mesh.frames.push_back(frame);
    }
    file.meshes = {mesh, SquareMesh("fx/list.ifl", {1.0f, 2.0f})};
    return file;
}

// A mesh script with one mesh group; `elements` are the element groups' bodies.
std::string MeshScript(const std::string& keys, const std::vector<std::string>& elements) {
    // Element groups are named meshelement00, meshelement01 and so on, nested in the mesh group
    // after its keys.
    std::string text = "group mesh\n{\n" + keys + "\n";
    for (size_t i = 0; i < elements.size(); ++i)
        text += "group meshelement0" + std::to_string(i) + "\n{\n" + elements[i] + "\n}\n";
    return text + "}\n";
}

// A complete element: blending on with source 5 and destination 2, colour operation 7, colour
// factor (1, 0.5, 0, 1), and an alpha table of two points falling from 1 at time 0 to 0 at time 1.
const std::string kElement =
    "billboardtype 0\nblendingenable 1\nblendingsrctype 5\nblendingdesttype 2\ntextureanimationloopenable 1\n"
    "textureanimationframedelay 0.05\ncoloroperationtype 7\ncolorfactor 1 0.5 0 1\ntimeeventalpha 0 1 1 0\n";

// Mesh keys without a loop count. The frame delay defaults to 0.1 s. The count may disagree with
// the number of element groups, to exercise that failure.
std::string Keys(const std::string& file, int count, const char* delay = "0.1") {
    return "meshfilename " + file + "\nmeshanimationloopenable 0\nmeshanimationframedelay " + delay +
           "\nmeshelementcount " + std::to_string(count) + "\n";
}

// Blending is off and no colour keys are given, so the script's defaults apply. Billboard 3 is the
// moving billboard used by the still and moving scripts.
std::string ElementWith(const std::string& extra, int billboard = 0) {
    return "billboardtype " + std::to_string(billboard) +
           "\nblendingenable 0\nblendingsrctype 5\nblendingdesttype 2\ntextureanimationloopenable 1\n"
           "textureanimationframedelay 0.05\n" +
           extra;
}

class EffectMeshTest : public effecttest::EffectScene {
protected:
    testsupport::PackedFiles::TEntries Files() const override {
        // The per-frame values 0–4 and 10–14 appear as the z of each mesh's drawn vertices, which
        // lets a test tell both the mesh and the frame from a draw.
        SMeshFile fiveFrames;
        fiveFrames.meshes = {SquareMesh("fx/0.tga", {0, 1, 2, 3, 4}), SquareMesh("fx/1.tga", {10, 11, 12, 13, 14})};
        return {
            {"fx/twist1.mde", AsString(WriteEffectMesh(TwistedFile(1)))},
            {"fx/twist2.mde", AsString(WriteEffectMesh(TwistedFile(2)))},
            {"fx/five.mde", AsString(WriteEffectMesh(fiveFrames))},
            {"fx/broken.mde", "MDEData002\0"},
            {"fx/list.ifl", "0.tga\r\n\r\n1.tga\n\n\n2.tga\n"},
            {"fx/mesh.mse", MeshScript(Keys("twist1.mde", 1), {kElement})},
            {"fx/ends.mse", MeshScript(Keys("twist2.mde", 2), {ElementWith(""), ElementWith("")})},
            {"fx/start.mse",
             MeshScript(Keys("five.mde", 2),
                        {ElementWith(""), ElementWith("textureanimationstartframe 3\ncoloroperationtype 2\n")})},
            {"fx/still.mse", MeshScript(Keys("twist1.mde", 1), {ElementWith("", 3)})},
            {"fx/moving.mse",
             "group mesh\n{\ntimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 1 MOVING_TYPE_DIRECT 100 0 0\n" +
                 Keys("twist1.mde", 1) + "group e\n{\n" + ElementWith("", 3) + "}\n}\n"},
            {"fx/missing.mse", MeshScript(Keys("nothing.mde", 1), {kElement})},
            {"fx/bad.mse", MeshScript(Keys("broken.mde", 1), {kElement})},
            {"fx/keys.mse",
             MeshScript(Keys("d:/ymir/ring.mde", 2), {kElement, ElementWith("")}) +
                 MeshScript("meshfilename a.mde\nmeshanimationloopenable 1\nmeshanimationloopcount 4\n"
                            "meshanimationframedelay 0.2\nmeshelementcount 2\n",
                            {kElement}) +
                 MeshScript(Keys("a.mde", 1), {"billboardtype 1\n"}) +
                 MeshScript("meshfilename a.mde\nmeshanimationframedelay 0.2\nmeshelementcount 0\n", {}) +
                 MeshScript(Keys("a.mde", -1), {}) +
                 "group light\n{\nambientcolor 1 1 1 1\n}\ngroup particle00\n{\n}\n"},
        };
    }

    // The instance is deleted before the effect data it was bound to; each deleted object's
    // pointer is reset to null.
    void TearDown() override {
        CEffectMeshInstance::Delete(m_instance);
        m_instance = nullptr;
        CEffectData::Delete(m_effect);
        m_effect = nullptr;
        EffectScene::TearDown();
    }

    // Looks the mesh up through the resource manager. Tests that keep it hold it with a
    // CReferencePointer.
    CEffectMesh* Mesh(const char* name) { return static_cast<CEffectMesh*>(m_resources->GetResourcePointer(name)); }

    // The first mesh element of the script, bound to a new instance.
    CEffectMeshInstance& Run(const char* script, const D3DXMATRIX* matrix = nullptr) {
        // The script must hold exactly one mesh. The matrix pointer, null when none is given, is
        // set before binding.
        m_effect = CEffectData::New();
        EXPECT_TRUE(m_effect->LoadScript(script));
        EXPECT_EQ(m_effect->MeshCount(), 1u);
        m_instance = CEffectMeshInstance::New();
        m_instance->Initialize();
        m_instance->SetGlobalMatrixPointer(matrix);
        m_instance->BindData(m_effect->MeshAt(0));
        return *m_instance;
    }

    CEffectData* m_effect = nullptr;
    CEffectMeshInstance* m_instance = nullptr;
};

TEST_F(EffectMeshTest, BothVersionsOfTheSameMeshesGiveTheSameVerticesExpandedPerIndex) {
    CEffectMesh* first = Mesh("fx/twist1.mde");
    CEffectMesh* second = Mesh("fx/twist2.mde");
    CReferencePointer<CEffectMesh> holdFirst(first);
    CReferencePointer<CEffectMesh> holdSecond(second);
    ASSERT_FALSE(first->IsEmpty());
    ASSERT_FALSE(second->IsEmpty());
    EXPECT_EQ(first->GetMeshCount(), 2);
    EXPECT_EQ(first->GetFrameCount(), 2);
    // Both versions must expand to the same per-corner vertices. Each index becomes its own
    // vertex, so a frame has one vertex per corner, not per position.
    for (uint32_t m = 0; m < 2; ++m) {
        const CEffectMesh::SEffectMeshData& a = *first->GetMeshDataPointer(m);
        const CEffectMesh::SEffectMeshData& b = *second->GetMeshDataPointer(m);
        ASSERT_EQ(a.frames.size(), 2u);
        ASSERT_EQ(b.frames.size(), 2u);
        for (size_t f = 0; f < 2; ++f) {
            ASSERT_EQ(a.frames[f].vertices.size(), b.frames[f].vertices.size());
            EXPECT_EQ(a.frames[f].frameValue, b.frames[f].frameValue);
            for (size_t v = 0; v < a.frames[f].vertices.size(); ++v) {
                EXPECT_EQ(a.frames[f].vertices[v].position, b.frames[f].vertices[v].position);
                EXPECT_EQ(a.frames[f].vertices[v].texCoord, b.frames[f].vertices[v].texCoord);
            }
        }
        EXPECT_EQ(a.textureFileName, b.textureFileName);
    }
    // Corner 0 is vertex 2 with coordinate 1, v turned upside down.
    const CEffectMesh::SEffectMeshFrame& frame = first->GetMeshDataPointer(0)->frames[1];
    EXPECT_EQ(frame.vertices.size(), 3u);
    EXPECT_EQ(frame.vertices[0].position, D3DXVECTOR3(0.0f, 1.0f, 5.0f));
    EXPECT_EQ(frame.vertices[0].texCoord, D3DXVECTOR2(0.75f, -1.0f));
    EXPECT_EQ(frame.vertices[2].texCoord, D3DXVECTOR2(0.25f, -0.5f));
    EXPECT_EQ(first->GetMeshDataPointer(0)->name, "twist");
    EXPECT_EQ(second->GetMeshDataPointer(0)->frames[0].visibility, 1);
    // Index 2 is past both meshes, so both accessors give null.
    EXPECT_EQ(first->GetMeshDataPointer(2), nullptr);
    EXPECT_EQ(first->GetTextureVectorPointer(2), nullptr);
}

TEST_F(EffectMeshTest, AnImageListAddsItsNonEmptyLinesFromItsOwnFolder) {
    CEffectMesh* mesh = Mesh("fx/twist1.mde");
    CReferencePointer<CEffectMesh> hold(mesh);
    // The list's names resolve against "fx/". The lines left empty by "\r\n" and by repeated "\n"
    // add nothing, so three images remain.
    const std::vector<CGraphicImage*>& list = *mesh->GetTextureVectorPointer(1);
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i], ImageResource("fx/" + std::to_string(i) + ".tga")) << i;
    EXPECT_EQ(*mesh->GetTextureVectorPointer(0), std::vector<CGraphicImage*>{ImageResource("fx/0.tga")});

    // A list that cannot be read leaves the mesh without textures.
    SMeshFile file;
    file.meshes = {SquareMesh("fx/absent.ifl", {0.0f})};
    CLoadableMesh unlisted;
    // The load itself still succeeds; only the texture list stays empty.
    ASSERT_TRUE(unlisted.Load(WriteEffectMesh(file)));
    EXPECT_TRUE(unlisted.GetTextureVectorPointer(0)->empty());
}

TEST_F(EffectMeshTest, CorruptFilesFailTheLoadWithALogLine) {
    const std::vector<uint8_t> good = WriteEffectMesh(TwistedFile(1));
    const std::vector<uint8_t> good2 = WriteEffectMesh(TwistedFile(2));
    // withFile builds a version 2 file with one change applied. patchI32 writes a little-endian
    // 32-bit value at a byte offset of a copy.
    auto withFile = [](auto change) {
        SMeshFile file = TwistedFile(2);
        change(file);
        return WriteEffectMesh(file);
    };
    auto patchI32 = [](std::vector<uint8_t> bytes, size_t offset, int32_t value) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        return bytes;
    };
    // Version 1: counts at 11 and 15, then mesh 0's name and texture (160 bytes) and V, I, T.
    const size_t v1Counts = 19 + 160;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"wrong header", patchI32(good, 0, 0x44444444)},
        {"header without its zero",
         [&] {
             std::vector<uint8_t> bytes = good;
             // Byte 10 is the header's terminating zero.
             bytes[10] = 'X';
             return bytes;
         }()},
        {"cut in the counts", std::vector<uint8_t>(good.begin(), good.begin() + 17)},
        {"cut in a name", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"cut in a frame", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"cut version 2", std::vector<uint8_t>(good2.begin(), good2.end() - 30)},
        {"negative mesh count", patchI32(good, 11, -1)},
        {"32768 meshes", patchI32(good, 11, 32768)},
        {"more meshes than written", patchI32(good, 11, 3)},
        {"negative frame count", patchI32(good, 15, -2)},
        {"more frames than written", patchI32(good, 15, 3)},
        {"negative vertex count", patchI32(good, v1Counts, -1)},
        {"vertex count past the end", patchI32(good, v1Counts, 0x7FFFFFFF)},
        {"index count past the end", patchI32(good, v1Counts + 4, 0x40000000)},
        {"vertex index equal to V", withFile([](SMeshFile& f) { f.meshes[0].frames[1].vertexIndices[1] = 3; })},
        {"negative vertex index", withFile([](SMeshFile& f) { f.meshes[1].frames[0].vertexIndices[0] = -1; })},
        {"coordinate index equal to T", withFile([](SMeshFile& f) { f.meshes[0].frames[0].coordinateIndices[2] = 2; })},
        {"indices with no vertices", withFile([](SMeshFile& f) { f.meshes[0].frames[0].positions.clear(); })},
    };
    // Each case must fail, leave the mesh empty with no meshes, and add a log line naming OnLoad
    // after the point recorded before the load.
    for (const Case& c : cases) {
        CLoadableMesh mesh;
        const size_t before = Errors().size();
        EXPECT_FALSE(mesh.Load(c.bytes)) << c.name;
        EXPECT_TRUE(mesh.IsEmpty()) << c.name;
        EXPECT_EQ(mesh.GetMeshCount(), 0) << c.name;
        EXPECT_NE(Errors().find("CEffectMesh::OnLoad", before), std::string::npos) << c.name;
    }
    // The count checks, including the 32768-mesh case, log this text.
    EXPECT_NE(Errors().find("bad mesh or frame count"), std::string::npos);

    // The table's base files load, and a pool record taken by a failed load went back.
    const uint32_t created = CEffectMesh::SEffectMeshData::GetPoolCreatedCount();
    for (const std::vector<uint8_t>* bytes : {&good, &good2}) {
        CLoadableMesh mesh;
        EXPECT_TRUE(mesh.Load(*bytes));
        EXPECT_FALSE(mesh.IsEmpty());
    }
    EXPECT_EQ(CEffectMesh::SEffectMeshData::GetPoolCreatedCount(), created);
}

TEST_F(EffectMeshTest, MeshElementKeysWithDefaultsAndTheirFailures) {
    CTextFileLoader loader;
    ASSERT_TRUE(loader.Load("fx/keys.mse"));
    struct Case {
        bool loads;
        const char* fileName;
        uint32_t elements;
    };
    const Case cases[] = {
        {true, "d:/ymir/ring.mde", 2}, {false, "fx/a.mde", 0},  // two elements named, one group
        {false, "fx/a.mde", 1},                                 // the element lacks its required keys
        {false, "fx/a.mde", 0},                                 // no loop key
        {false, "fx/a.mde", 0},                                 // a negative count
    };
    // Each of the five mesh groups is entered from the root and loaded by a new script. A relative
    // "a.mde" becomes "fx/a.mde", while the absolute name is kept as written.
    for (uint32_t i = 0; i < 5; ++i) {
        loader.ResetToRootNode();
        ASSERT_TRUE(loader.EnterChildNodeByIndex(i));
        CEffectMeshScript* script = CEffectMeshScript::New();
        script->Clear();
        EXPECT_EQ(script->LoadScript(loader), cases[i].loads) << i;
        EXPECT_EQ(script->GetMeshFileName(), cases[i].fileName) << i;
        EXPECT_EQ(script->GetMeshElementCount(), cases[i].elements) << i;
        if (i == 0) {
            EXPECT_FALSE(script->GetMeshAnimationLoopEnable());
            EXPECT_EQ(script->GetMeshAnimationLoopCount(), 0);
            EXPECT_FLOAT_EQ(script->GetMeshAnimationFrameDelay(), 0.1f);
            EXPECT_TRUE(script->IsBlendingEnable(0));
            EXPECT_EQ(script->GetBlendingSrcType(0), 5);
            EXPECT_EQ(script->GetBlendingDestType(0), 2);
            EXPECT_EQ(script->GetColorOperationType(0), 7);
            EXPECT_FLOAT_EQ(script->GetColorFactor(0).g, 0.5f);
            EXPECT_EQ(script->GetTimeEventAlphaPointer(0)->size(), 2u);
            // The second element's defaults.
            const CEffectMeshScript::SMeshElementData& second = *script->GetMeshElementPointer(1);
            EXPECT_EQ(second.colorOperationType, 4);
            EXPECT_EQ(second.textureAnimationStartFrame, 0);
            EXPECT_FLOAT_EQ(second.colorFactor.r + second.colorFactor.g + second.colorFactor.b + second.colorFactor.a,
                            4.0f);
            EXPECT_TRUE(second.timeEventAlpha.empty());
            // Past the end, nothing.
            EXPECT_EQ(script->GetBillboardType(2), 0);
            EXPECT_FALSE(script->IsBlendingEnable(2));
            EXPECT_EQ(script->GetTimeEventAlphaPointer(2), nullptr);
            EXPECT_EQ(script->GetMeshElementPointer(2), nullptr);
        }
        if (i == 1) {
            EXPECT_TRUE(script->GetMeshAnimationLoopEnable());
            EXPECT_EQ(script->GetMeshAnimationLoopCount(), 4);
        }
        // IsData holds even for the scripts whose load failed.
        EXPECT_TRUE(script->IsData()) << i;
        CEffectMeshScript::Delete(script);
    }
    EXPECT_NE(Errors().find("meshelementcount 2 but 1 element groups"), std::string::npos);

    // Through the effect data: every mesh group becomes a mesh element, the light group a light,
    // whatever their loading answered; the suffixed group is skipped.
    CEffectData* effect = CEffectData::New();
    ASSERT_TRUE(effect->LoadScript("fx/keys.mse"));
    // All five mesh groups count, including the three that failed to load; index 5 is past them.
    EXPECT_EQ(effect->MeshCount(), 5u);
    EXPECT_EQ(effect->LightCount(), 1u);
    EXPECT_EQ(effect->ParticleCount(), 0u);
    EXPECT_EQ(effect->MeshAt(0)->GetMeshFileName(), "d:/ymir/ring.mde");
    EXPECT_EQ(effect->MeshAt(5), nullptr);
    EXPECT_NE(effect->LightAt(0), nullptr);
    CEffectData::Delete(effect);
}

TEST_F(EffectMeshTest, AMeshOfTwoFramesWithoutLoopEndsAfterItsLastFrame) {
    CEffectMeshInstance& instance = Run("fx/ends.mse");
    float time = 0.0f;
    // At 0.1 s per frame and no loop, two frames last about 0.2 to 0.3 s in 0.05 s steps. The cap
    // of 1 s stops a mesh that never ends.
    while (instance.Update(0.05f)) {
        time += 0.05f;
        ASSERT_LT(time, 1.0f);
    }
    EXPECT_GT(time, 0.19f);
    EXPECT_LT(time, 0.31f);
    instance.Render();
    // After the end, Render draws nothing.
    EXPECT_TRUE(Draws().empty());
}

TEST_F(EffectMeshTest, AMeshWithALaterTextureStartFrameWaitsForTheAnimationToReachIt) {
    CEffectMeshInstance& instance = Run("fx/start.mse");
    std::vector<size_t> drawsPerFrame;
    for (int i = 0; i < 5; ++i) {
        Device().ClearCalls();
        instance.Render();
        drawsPerFrame.push_back(Draws().size());
        if (Draws().size() == 2) {
            // The second mesh draws its own frame, with its own colour operation.
            EXPECT_EQ(Draws()[1]->Vertices<SPTVertex>()[0].position.z,
                      10.0f + static_cast<float>(instance.GetMeshAnimation().GetCurrentFrame()));
            EXPECT_EQ(Draws()[1]->state->stageStates[0][D3DTSS_COLOROP], 2u);
        }
        ASSERT_TRUE(instance.Update(0.1f));
        // The mesh animation's frame follows the time (one frame every 0.1 s).
        if (instance.GetMeshAnimation().GetCurrentFrame() != static_cast<uint32_t>(i + 1)) instance.Update(0.0001f);
    }
    // The second element starts its texture animation at frame 3, so it joins the draws only from
    // the fourth render on.
    EXPECT_EQ(drawsPerFrame, (std::vector<size_t>{1, 1, 1, 2, 2}));
}

TEST_F(EffectMeshTest, DrawingSetsBlendColourAlphaTextureAndATriangleList) {
    CEffectMeshInstance& instance = Run("fx/mesh.mse");
    // At 0.15 s, with a 0.1 s delay, the mesh animation is on frame 1.
    ASSERT_TRUE(instance.Update(0.15f));
    ASSERT_EQ(instance.GetMeshAnimation().GetCurrentFrame(), 1u);
    Device().ClearCalls();
    instance.Render();
    // The second mesh has no element record: its texture animation of no frames ended at the
    // first update, so only the first mesh draws.
    ASSERT_EQ(Draws().size(), 1u);
    const RecordedCall& draw = *Draws()[0];
    // One triangle list of one primitive: three corners with a 20-byte stride, made of three
    // floats of position and two of texture coordinate.
    EXPECT_EQ(draw.Arg(0), static_cast<DWORD>(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draw.Arg(1), 1u);
    EXPECT_EQ(draw.stride, 20u);
    const DeviceState& state = *draw.state;
    EXPECT_EQ(state.vertexShader, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_TEX1));
    EXPECT_EQ(state.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(state.renderStates[D3DRS_SRCBLEND], 5u);
    EXPECT_EQ(state.renderStates[D3DRS_DESTBLEND], 2u);
    EXPECT_EQ(state.stageStates[0][D3DTSS_COLOROP], 7u);
    // Frame 1's value 1 times the alpha table at 0.15 s (0.85); the colour factor (1, 0.5, 0).
    EXPECT_EQ(state.renderStates[D3DRS_TEXTUREFACTOR], 217u << 24 | 0xFF8000u);
    EXPECT_EQ(state.textures[0], TextureOf("fx/0.tga"));
    const auto vertices = draw.Vertices<SPTVertex>();
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[0].position, D3DXVECTOR3(0.0f, 1.0f, 5.0f));
    EXPECT_EQ(vertices[0].texCoord, D3DXVECTOR2(0.75f, -1.0f));
}

TEST_F(EffectMeshTest, TheMovingBillboardPointsAlongTheMotionAndAStillOneKeepsTheIdentity) {
    m_timer.Advance();
    for (const char* script : {"fx/still.mse", "fx/moving.mse"}) {
        CEffectMeshInstance& instance = Run(script);
        ASSERT_TRUE(instance.Update(0.05f));
        Device().ClearCalls();
        instance.Render();
        ASSERT_FALSE(Draws().empty()) << script;
        D3DXMATRIX world(Draws()[0]->state->GetTransform(D3DTS_WORLD));
        D3DXVECTOR3 down;
        const D3DXVECTOR3 minusY(0.0f, -1.0f, 0.0f);
        // The mesh's -Y axis, carried through the world matrix, must point along the motion.
        D3DXVec3TransformNormal(&down, &minusY, &world);
        if (std::string(script) == "fx/still.mse") {
            EXPECT_TRUE(D3DXMatrixIsIdentity(&world)) << script;
        } else {
            EXPECT_NEAR(down.x, 1.0f, 1e-5f);
            EXPECT_NEAR(down.y, 0.0f, 1e-5f);
            // Placed at the element's position at its local time.
            EXPECT_NEAR(world._41, 5.0f, 1e-3f);
        }
        CEffectMeshInstance::Delete(m_instance);
        m_instance = nullptr;
        CEffectData::Delete(m_effect);
        m_effect = nullptr;
    }
}

TEST_F(EffectMeshTest, AMissingOrBrokenMeshFileEndsTheElementAtItsFirstUpdate) {
    // Neither a file that cannot be found nor one holding only a header may draw. The element must
    // end at its first update.
    for (const char* script : {"fx/missing.mse", "fx/bad.mse"}) {
        CEffectMeshInstance& instance = Run(script);
        EXPECT_FALSE(instance.Update(0.016f)) << script;
        instance.Render();
        EXPECT_TRUE(Draws().empty()) << script;
        CEffectMeshInstance::Delete(m_instance);
        m_instance = nullptr;
        CEffectData::Delete(m_effect);
        m_effect = nullptr;
    }
}

TEST_F(EffectMeshTest, DestroyReleasesTheMeshAndGivesTheImagesBack) {
    D3DXMATRIX placement;
    D3DXMatrixTranslation(&placement, 0.0f, 0.0f, 30.0f);
    CEffectMeshInstance& instance = Run("fx/mesh.mse", &placement);
    CEffectMesh* mesh = Mesh("fx/twist1.mde");
    // The instance holds the one reference to the mesh and to its image. Destroy must drop both to
    // zero and clear the mesh pointer.
    EXPECT_EQ(mesh->GetReferenceCount(), 1);
    EXPECT_EQ(ImageResource("fx/0.tga")->GetReferenceCount(), 1);
    ASSERT_TRUE(instance.Update(0.01f));
    instance.Render();
    ASSERT_FALSE(Draws().empty());
    // The placement's translation of 30 in z reaches the world transform.
    EXPECT_EQ(Draws()[0]->state->GetTransform(D3DTS_WORLD)._43, 30.0f);
    instance.Destroy();
    EXPECT_EQ(mesh->GetReferenceCount(), 0);
    EXPECT_EQ(ImageResource("fx/0.tga")->GetReferenceCount(), 0);
    EXPECT_EQ(instance.GetEffectMesh(), nullptr);
}

TEST(RotationArcTest, TurnsOneUnitVectorOntoAnother) {
    struct Case {
        D3DXVECTOR3 from;
        D3DXVECTOR3 to;
    };
    const float r = std::sqrt(0.5f);
    // The cases cover a right-angle turn, a 45° turn, no turn, opposite vectors (a 180° turn), and
    // vectors of zero length. Every result must be a unit quaternion.
    const Case cases[] = {
        {{0, -1, 0}, {1, 0, 0}}, {{0, -1, 0}, {0, 0, 1}}, {{1, 0, 0}, {r, r, 0}}, {{0, 0, 1}, {0, 0, 1}},
        {{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, 0, -1}}, {{1, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        D3DXQUATERNION q;
        ComputeRotationArc(&q, c.from, c.to);
        D3DXMATRIX m;
        D3DXMatrixRotationQuaternion(&m, &q);
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &c.from, &m);
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0f, 1e-6f);
        // A vector of no length gives no turn.
        const bool noLength = D3DXVec3LengthSq(&c.from) == 0.0f || D3DXVec3LengthSq(&c.to) == 0.0f;
        const D3DXVECTOR3 expected = noLength ? c.from : c.to;
        const D3DXVECTOR3 miss = turned - expected;
        EXPECT_NEAR(D3DXVec3Length(&miss), 0.0f, 1e-5f);
    }
    D3DXQUATERNION q;
    ComputeRotationArc(&q, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 1, 0));
    EXPECT_TRUE(D3DXQuaternionIsIdentity(&q));
    // The turn from +X to -X is 180° about z, which is the quaternion (0, 0, 1, 0).
    ComputeRotationArc(&q, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(-1, 0, 0));
    EXPECT_EQ(q.z, 1.0f);
    EXPECT_EQ(q.w, 0.0f);
}

}  // namespace
