#pragma once
// What the actor tests stand on: a race served from an in-memory pack (a body on the bones
// "Bip01", "Bip01 Spine2", "equip_right" and "saddle"; a wait and a run whose files both move
// the root 100 units a second along the model's -y, so that only the motion index tells them
// apart; motion scripts with a warp and with a show event), the race manager, a game clock in fixed steps the
// test moves, a seeded random source, and the per-frame order the character instance runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Random.h"
#include "engine/base/Timer.h"
#include "engine/graphics/AttributeData.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/tests/AttributeFileWriter.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThingInstance.h"
#include "platform/os/Clock.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tools/model/ModelWriter.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/RaceManager.h"
#include "world/actor/tests/RaceTestSupport.h"

// Starts a motion by key as the motion operations will: the model plays it and the actor's
// current motion names it.
class CActorInstanceTestPeer {
public:
    static void Play(CActorInstance& actor, uint16_t motionIndex) {
        const uint32_t key = CRaceData::MakeMotionKey(MOTION_MODE_GENERAL, motionIndex, 0);
        EXPECT_TRUE(actor.SetMotion(key, 0.0f, 0, 1.0f)) << motionIndex;
        actor.playingMotion.motionKey = key;
    }
    static void BindMotionData(CActorInstance& actor, CRaceMotionData* data) { actor.m_pkCurRaceMotionData = data; }
    static const D3DXVECTOR3& FrameMovement(const CActorInstance& actor) { return actor.frameMovement; }
    static CAttributeInstance* AttributeInstance(const CActorInstance& actor) { return actor.attributeInstance; }
    // What dying leaves behind, before the motion code can make an actor die.
    static void SetDead(CActorInstance& actor) { actor.dead = true; }
    static uint16_t ComboType(const CActorInstance& actor) { return actor.comboType; }
};

namespace actortest {

inline gr::Bone Bone(const char* name, int32_t parent, float x, float y, float z) {
    gr::Bone bone;
    bone.name = name;
    bone.parentIndex = parent;
    bone.localTransform.position = D3DXVECTOR3(x, y, z);
    return bone;
}

inline gr::Skeleton ActorSkeleton() {
    gr::Skeleton skeleton;
    skeleton.name = "actor";
    skeleton.bones = {Bone("Bip01", gr::NoParentBone, 0.0f, 0.0f, 0.0f), Bone("Bip01 Spine2", 0, 0.0f, 0.0f, 100.0f),
                      Bone("equip_right", 1, 30.0f, 0.0f, 0.0f), Bone("saddle", 0, 0.0f, 0.0f, 80.0f)};
    modeltool::ComputeInverseWorldRest(skeleton);
    return skeleton;
}

// The body: the skeleton alone, so no graphics device is needed.
inline modeltool::SModelFile BodyFile() {
    modeltool::SModelFile file;
    file.skeletons = {ActorSkeleton()};
    file.models = {{"body", 0, {}}};
    return file;
}

// One second of "Bip01" moving from the origin by (dx, dy, 0), with root motion.
inline modeltool::SModelFile MotionFile(const char* name, float dx, float dy) {
    gr::TransformTrack root;
    root.name = "Bip01";
    root.positionKeys = {{0.0f, {0.0f, 0.0f, 0.0f}}, {1.0f, {dx, dy, 0.0f}}};
    gr::Animation animation;
    animation.name = name;
    animation.duration = 1.0f;
    animation.rootMotion = true;
    animation.transformTracks = {root};
    modeltool::SModelFile file;
    file.animations = {animation};
    return file;
}

inline std::string Bytes(const modeltool::SModelFile& file) {
    const std::vector<uint8_t> bytes = modeltool::WriteModelFile(file);
    return std::string(bytes.begin(), bytes.end());
}

// A motion event list of one event of the type, at the start.
inline std::string EventData(uint32_t type) {
    return "Group MotionEventData\n{\nMotionEventDataCount 1\nGroup Event00\n{\nMotionEventType " +
           std::to_string(type) + "\nStartingTime 0\n}\n}\n";
}

inline std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The folder of the plain race and of one with attribute (height and collision) data.
inline const char* const kFolder = "d:/dorn work/actor/";
inline const char* const kBuildingFolder = "d:/dorn work/building/";

class ActorFilesTest : public racetest::RaceFilesTest {
protected:
    ActorFilesTest() {
        m_resources.RegisterResourceFactory("mdatr", [](const char* name) { return new CAttributeData(name); });
        const std::string folder = kFolder;
        const std::string building = kBuildingFolder;
        const std::string motions = "GENERAL WAIT wait.msa 100\nGENERAL RUN run.msa 100\n";
        const graphicstest::AttributeFileWriter attribute =
            graphicstest::AttributeFileWriter().Mesh("floor", {{-50, -50, 10}, {50, -50, 10}, {0, 50, 10}});
        Serve({{folder + "shape.msm", "BaseModelFileName \"" + folder + "body.gr2\"\n"},
               {folder + "motlist.txt", motions},
               {folder + "body.gr2", Bytes(BodyFile())},
               {folder + "wait.gr2", Bytes(MotionFile("wait", 0.0f, -100.0f))},
               {folder + "run.gr2", Bytes(MotionFile("run", 0.0f, -100.0f))},
               {folder + "wait.msa", racetest::MotionScript(folder + "wait.gr2")},
               {folder + "run.msa", racetest::MotionScript(folder + "run.gr2")},
               {folder + "warp.msa", racetest::MotionScript(folder + "run.gr2", EventData(9))},
               {folder + "show.msa", racetest::MotionScript(folder + "run.gr2", EventData(7))},
               {building + "shape.msm",
                "BaseModelFileName \"" + folder + "body.gr2\"\nAttributeFileName \"" + building + "house.mdatr\"\n"},
               {building + "motlist.txt", motions},
               {building + "wait.msa", racetest::MotionScript(folder + "wait.gr2")},
               {building + "run.msa", racetest::MotionScript(folder + "run.gr2")},
               {building + "house.mdatr", Text(attribute.Bytes())}});
        os::SetMillisecondSource([this] { return m_milliseconds; });
        m_timer = std::make_unique<CTimer>();
        m_timer->SetRealTimeMode(false);
        m_timer->Advance();
        SetRandomSeed(1234);
    }
    ~ActorFilesTest() override {
        m_races.Destroy();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
        CAttributeInstance::DestroySystem();
        m_timer.reset();
        os::SetMillisecondSource(nullptr);
    }

    // Registers the race number on the plain race's folder (or the building's).
    void RegisterRace(uint32_t race, const char* folder = kFolder) {
        m_races.RegisterRaceName(race, (std::string("#") + folder).c_str());
    }

    // The race bound and the body built as part 0.
    void Dress(CActorInstance& actor, uint32_t race) {
        ASSERT_TRUE(actor.SetRace(race));
        CRaceData* data = nullptr;
        ASSERT_TRUE(m_races.GetRaceDataPointer(race, &data));
        actor.RegisterModelThing(0, data->GetBaseModelThing());
        ASSERT_TRUE(actor.SetModelInstance(0, 0, 0));
        actor.SetEventHandler(CActorInstance::IEventHandler::GetEmptyPtr());
    }

    // One frame of the character instance: the clock moves a fixed step (16 ms), then the
    // actor's per-frame operations run in their order.
    void Frame(CActorInstance& actor) {
        m_milliseconds += 16;
        m_timer->Advance();
        actor.UpdatePushPhysics();
        actor.UpdateRotation();
        actor.ProcessComboAttack();
        actor.AccumulateMotionMovement();
        actor.UpdateAdvancingPointInstance();
        actor.UpdateMotion(true);
        actor.Transform();
        actor.Deform();
    }

    // The application clock alone, for what counts in application milliseconds.
    void AdvanceApplicationClock(uint32_t milliseconds) { m_milliseconds += milliseconds; }

    CRaceManager m_races;
    std::unique_ptr<CTimer> m_timer;
    uint32_t m_milliseconds = 1000;
};

}  // namespace actortest
