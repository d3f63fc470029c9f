// Level-of-detail controllers on a recording device: levels added finest first, the distance
// rule and the animation rate, the minimum-detail switch, the motion and the attachments carried
// over a switch, and the one skinning buffer all levels share when a coarser level needs more.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/graphics/GraphicVertexBuffer.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyLODController.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/tests/ModelSceneFixture.h"

namespace {

class GrannyLODControllerTest : public modeltest::ModelSceneFixture {
protected:
    void TearDown() override {
        CGrannyLODController::SetMinLODMode(false);
        m_controllers.clear();
        ModelSceneFixture::TearDown();
    }
    // A controller with the file's model 0 added `levels` times.
    CGrannyLODController& Make(const char* file, int levels) {
        m_controllers.push_back(std::make_unique<CGrannyLODController>());
        for (int i = 0; i < levels; ++i) m_controllers.back()->AddModel(Thing(file), 0);
        return *m_controllers.back();
    }
    static D3DXMATRIX Identity() {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        return identity;
    }

    std::vector<std::unique_ptr<CGrannyLODController>> m_controllers;
};

TEST_F(GrannyLODControllerTest, LevelsGoToTheFrontAndTheFirstModelSetsTheLimit) {
    CGrannyLODController& body = Make("obj/body.gr2", 3);
    ASSERT_EQ(body.GetLevelCount(), 3u);
    EXPECT_EQ(body.GetModelIntance(), body.GetLevelInstance(2)) << "the first model added is the finest, at the back";
    EXPECT_FLOAT_EQ(body.GetLODLimit(), 5000.0f) << "22 units across";
    EXPECT_FLOAT_EQ(Make("obj/hall.gr2", 1).GetLODLimit(), 25000.0f) << "1000 units across";

    // Nothing is added for a missing thing or model, or with an owner that has no levels.
    CGrannyLODController& empty = Make("obj/walk.gr2", 1);
    EXPECT_EQ(empty.GetLevelCount(), 0u) << "a file of motions only";
    empty.AddModel(nullptr, 0);
    empty.AddModel(Thing("obj/body.gr2"), 1);
    empty.AddModel(Thing("obj/body.gr2"), -1);
    CGrannyLODController owner;
    empty.AddModel(Thing("obj/hair.gr2"), 0, &owner);
    EXPECT_EQ(empty.GetLevelCount(), 0u);
    EXPECT_FALSE(empty.IsModelInstance());
    empty.UpdateLODLevel(800.0f, 300.0f);
    empty.Deform(nullptr);
}

// The distance rule: dTarget 800 keeps the camera's target away, so dEye chooses.
TEST_F(GrannyLODControllerTest, TheDistanceRuleChoosesTheLevelAndTheRate) {
    struct Case {
        const char* file;
        int levels;
        float eye;
        uint32_t level, rate;
    };
    const Case cases[] = {
        {"obj/body.gr2", 4, 300.0f, 3, 110}, {"obj/body.gr2", 4, 1000.0f, 2, 100},
        {"obj/body.gr2", 4, 2000.0f, 1, 80}, {"obj/body.gr2", 4, 3000.0f, 0, 60},
        {"obj/body.gr2", 2, 300.0f, 1, 110}, {"obj/body.gr2", 2, 1000.0f, 0, 100},
        {"obj/body.gr2", 2, 2000.0f, 0, 80}, {"obj/body.gr2", 2, 3000.0f, 0, 60},
        {"obj/body.gr2", 2, 9000.0f, 0, 30}, {"obj/hall.gr2", 4, 10000.0f, 2, 80},
        {"obj/hall.gr2", 4, 100.0f, 3, 110}, {"obj/hall.gr2", 4, 30000.0f, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " x" << c.levels << " at " << c.eye);
        CGrannyLODController& controller = Make(c.file, c.levels);
        controller.UpdateLODLevel(800.0f, c.eye);
        EXPECT_EQ(controller.GetLODLevel(), c.level);
        EXPECT_EQ(controller.GetModelIntance(), controller.GetLevelInstance(c.level));
        EXPECT_EQ(controller.GetAnimationRate(), c.rate);
    }

    // One level: neither the instance nor the rate ever changes.
    CGrannyLODController& single = Make("obj/body.gr2", 1);
    CGrannyModelInstance* only = single.GetModelIntance();
    single.UpdateLODLevel(800.0f, 3000.0f);
    EXPECT_EQ(single.GetModelIntance(), only);
    EXPECT_EQ(single.GetAnimationRate(), 120u);
}

TEST_F(GrannyLODControllerTest, NearTheTargetTheFinestLevelDrawsEvenInMinimumDetail) {
    CGrannyLODController& controller = Make("obj/body.gr2", 4);
    controller.UpdateLODLevel(800.0f, 3000.0f);
    ASSERT_EQ(controller.GetModelIntance(), controller.GetLevelInstance(0));

    CGrannyLODController::SetMinLODMode(true);
    controller.UpdateLODLevel(400.0f, 3000.0f);
    EXPECT_EQ(controller.GetModelIntance(), controller.GetLevelInstance(3));
    EXPECT_EQ(controller.GetAnimationRate(), 120u);
    EXPECT_EQ(controller.GetLODLevel(), 0u) << "the level is left as it was";

    controller.UpdateLODLevel(600.0f, 300.0f);
    EXPECT_EQ(controller.GetModelIntance(), controller.GetLevelInstance(0));
    EXPECT_EQ(controller.GetAnimationRate(), 110u);
}

TEST_F(GrannyLODControllerTest, ASwitchCarriesTheMotionAndTheWeaponOver) {
    CGrannyLODController& body = Make("obj/body.gr2", 2);
    CGrannyLODController& sword = Make("obj/sword.gr2", 1);
    body.AttachModelInstance(&sword, "arm");
    ASSERT_EQ(sword.GetParentLODController(), &body);
    CGrannyModelInstance* fine = body.GetModelIntance();
    EXPECT_EQ(sword.GetModelIntance()->GetParentModelInstance(), fine);

    body.SetMotionPointer(Thing("obj/body.gr2")->GetMotionPointer(0), 0.0f, 0, 1.0f);
    for (float elapsed : {0.25f, 0.25f, 0.0f}) body.UpdateTime(elapsed);  // the clock set at 0.5 s
    const float clock = gr::GetControlRawLocalClock(fine->GetControl());

    body.UpdateLODLevel(800.0f, 1000.0f);
    CGrannyModelInstance* coarse = body.GetModelIntance();
    ASSERT_NE(coarse, fine);
    EXPECT_FALSE(fine->GetControl()) << "the old level's control is freed";
    EXPECT_FLOAT_EQ(clock, 0.5f);
    EXPECT_FLOAT_EQ(gr::GetControlRawLocalClock(coarse->GetControl()), clock);
    EXPECT_EQ(sword.GetModelIntance()->GetParentModelInstance(), coarse);

    // The coarse level continues where the fine one was: the arm an eighth of a turn round.
    body.UpdateTime(0.0f);
    const D3DXMATRIX identity = Identity();
    body.Deform(&identity);
    sword.Deform(&identity);
    D3DXVECTOR3 tip;
    const D3DXVECTOR3 up(0.0f, 0.0f, 30.0f), along(1.0f, 0.0f, 0.0f);
    D3DXVec3TransformCoord(&tip, &along, sword.GetModelIntance()->GetBoneMatrixPointer(0));
    EXPECT_TRUE(modeltest::Near(tip, {10.0f + 0.70710677f, 0.70710677f, 0.0f}));
    D3DXVec3TransformCoord(&tip, &up, sword.GetModelIntance()->GetBoneMatrixPointer(0));
    EXPECT_TRUE(modeltest::Near(tip, {10.0f, 0.0f, 30.0f}));

    // The attachment is a record: detaching unlinks it, clearing either side forgets it.
    body.DetachModelInstance(&sword);
    EXPECT_EQ(sword.GetModelIntance()->GetParentModelInstance(), nullptr);
    EXPECT_TRUE(body.GetAttachedModelData().empty());
    body.AttachModelInstance(&sword, "arm");
    sword.Clear();
    EXPECT_TRUE(body.GetAttachedModelData().empty());
    body.AttachModelInstance(&sword, "arm");
    EXPECT_TRUE(body.GetAttachedModelData().empty()) << "a source without an instance is not attached";
}

TEST_F(GrannyLODControllerTest, ARefreshRelinksAndAClearedParentUnlinksItsAttachments) {
    CGrannyLODController& body = Make("obj/body.gr2", 2);
    CGrannyLODController& sword = Make("obj/sword.gr2", 1);
    body.AttachModelInstance(&sword, "arm");
    sword.GetModelIntance()->SetLinkedModelPointer(nullptr, 0);
    body.RefreshAttachedModelInstance();
    EXPECT_EQ(sword.GetModelIntance()->GetParentModelInstance(), body.GetModelIntance());

    // Attached elsewhere, the sword leaves its first parent's records.
    CGrannyLODController& other = Make("obj/body.gr2", 1);
    other.AttachModelInstance(&sword, "root");
    EXPECT_TRUE(body.GetAttachedModelData().empty());
    ASSERT_EQ(other.GetAttachedModelData().size(), 1u);
    EXPECT_EQ(other.GetAttachedModelData()[0].strBoneName, "root");

    other.Clear();
    EXPECT_EQ(sword.GetParentLODController(), nullptr);
    EXPECT_EQ(sword.GetModelIntance()->GetParentModelInstance(), nullptr)
        << "its parent instance went back to the pool";
    const D3DXMATRIX identity = Identity();
    sword.Deform(&identity);
}

// A coarse level bigger than the finest: the levels made before move to the bigger buffer
// with it, and the old one goes back to the pool untouched by anyone.
TEST_F(GrannyLODControllerTest, ACoarseLevelLargerThanTheFinestMovesEveryLevelToTheBiggerBuffer) {
    CGrannyLODController& controller = Make("obj/body.gr2", 1);
    CGraphicVertexBuffer* small = controller.GetSharedDeformableVertexBuffer();
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetVertexCount(), 500u);
    const uint32_t idle = GetIdleDeformVertexBufferCount(0);

    controller.AddModel(Thing("obj/crowd.gr2"), 0);
    CGraphicVertexBuffer* big = controller.GetSharedDeformableVertexBuffer();
    ASSERT_NE(big, small);
    EXPECT_EQ(big->GetVertexCount(), 1000u);
    EXPECT_EQ(GetIdleDeformVertexBufferCount(0), idle + 1) << "the small buffer is the pool's again";
    for (uint32_t level = 0; level < controller.GetLevelCount(); ++level)
        EXPECT_EQ(controller.GetLevelInstance(level)->GetDeformableVertexBuffer(), big) << level;

    // Another controller takes the small buffer; this one's levels never skin into it.
    CGrannyLODController& other = Make("obj/body.gr2", 1);
    EXPECT_EQ(other.GetSharedDeformableVertexBuffer(), small);
    const D3DXMATRIX identity = Identity();
    other.Deform(&identity);
    const std::vector<uint8_t> before = modeltest::BufferBytes(small->GetD3DVertexBuffer());
    controller.DeformAll(&identity);
    EXPECT_EQ(modeltest::BufferBytes(small->GetD3DVertexBuffer()), before);

    // A level that fits keeps the buffer.
    controller.AddModel(Thing("obj/body.gr2"), 0);
    EXPECT_EQ(controller.GetSharedDeformableVertexBuffer(), big);
}

TEST_F(GrannyLODControllerTest, MaterialChangesReachEveryLevel) {
    CGrannyLODController& controller = Make("obj/body.gr2", 3);
    auto* image = static_cast<CGraphicImage*>(m_manager->GetResourcePointer("obj/hair.dds"));
    ASSERT_NE(image, nullptr);
    controller.SetMaterialImagePointer("skin.dds", image);
    controller.SetSpecularInfo("skin.dds", true, 0.5f);
    for (uint32_t level = 0; level < 3; ++level) {
        const CGrannyMaterialPalette& palette = controller.GetLevelInstance(level)->GetMaterialPalette();
        const CGrannyMaterial& skin = palette.GetMaterialRef(0);
        EXPECT_EQ(skin.GetImagePointer(0), image) << level;
        EXPECT_TRUE(skin.IsSpecularEnabled()) << level;
    }
}

}  // namespace
