#pragma once
// What the character instance tests stand on: races served from an in-memory pack (a body on
// the bones "Bip01" and "saddle"; a wait, and a walk and run whose files move the root 300
// units a second; death, knock-down, attack and combo motions; the emotions and the couple motions; one
// skill motion), registered under the player, monster, pet and mount race numbers and in the
// general, horse and fishing modes; an item table; the application clock and the server clock
// the test moves; and the per-frame order the character manager runs an instance in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/base/AppModuleValues.h"
#include "client/character/InstanceBase.h"
#include "engine/base/LZObject.h"
#include "engine/base/Random.h"
#include "engine/base/Timer.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThingInstance.h"
#include "platform/os/Clock.h"
#include "tools/model/ModelWriter.h"
#include "world/actor/ItemManager.h"
#include "world/actor/RaceManager.h"
#include "world/actor/tests/ActorTestSupport.h"
#include "world/actor/tests/ItemProtoBuilder.h"
#include "world/actor/tests/RaceTestSupport.h"

namespace instancetest {

inline const char* const kFolder = "d:/dorn work/chr/";
constexpr uint32_t kMonsterRace = 101;
constexpr uint32_t kMountRace = 20101;
constexpr float kRunSpeed = 300.0f;  // units a second

// One combo attack motion and the normal attack, each with an attack window.
inline std::string AttackScript(const std::string& motionFile, int motionType) {
    return racetest::MotionScript(motionFile,
                                  "Group AttackingData\n{\nAttackType 0\nHittingType 0\nStiffenTime 0\n"
                                  "InvisibleTime 0\nExternalForce 0\nMotionType " +
                                      std::to_string(motionType) + "\nHitDataCount 0\n}\n");
}

class InstanceTest : public racetest::RaceFilesTest {
protected:
    // A fixture that needs more items or files adds them to the fixture's own.
    explicit InstanceTest(const std::vector<SItemTable>& extraItems = {},
                          const testsupport::PackedFiles::TEntries& extraFiles = {}) {
        std::vector<SItemTable> items = Items();
        items.insert(items.end(), extraItems.begin(), extraItems.end());
        testsupport::PackedFiles::TEntries files = InstanceFiles(items);
        files.insert(files.end(), extraFiles.begin(), extraFiles.end());
        Serve(files);
        os::SetMillisecondSource([this] { return m_milliseconds; });
        m_timer = std::make_unique<CTimer>();
        m_timer->SetRealTimeMode(false);
        m_timer->Advance();
        SetRandomSeed(1234);
        SetServerMilliseconds(50000);
        SnapshotFrameMilliseconds();
        EXPECT_TRUE(m_items.LoadItemTable("locale/item_proto"));
        for (uint32_t race : {0u, 1u, 3u, kMonsterRace, 33008u, 34041u, 34042u, kMountRace}) Register(race);
        m_saved = GetAppModuleValues();
    }
    ~InstanceTest() override {
        GetAppModuleValues() = m_saved;
        CInstanceBase::SetInstanceFinder({});
        CInstanceBase::DestroySystem();
        m_items.Destroy();
        CItemData::DestroyPool();
        m_races.Destroy();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
        m_timer.reset();
        os::SetMillisecondSource(nullptr);
    }

    // The race folder's files and the item table of the records.
    static testsupport::PackedFiles::TEntries InstanceFiles(const std::vector<SItemTable>& items) {
        const std::string folder = kFolder;
        return {
            {folder + "shape.msm", "BaseModelFileName \"" + folder + "body.gr2\"\n"},
            {folder + "motlist.txt", "GENERAL WAIT wait.msa 100\nGENERAL WALK run.msa 100\nGENERAL RUN run.msa 100\n"},
            {folder + "body.gr2", actortest::Bytes(actortest::BodyFile())},
            {folder + "wait.gr2", actortest::Bytes(actortest::MotionFile("wait", 0.0f, 0.0f))},
            {folder + "run.gr2", actortest::Bytes(actortest::MotionFile("run", 0.0f, -kRunSpeed))},
            {folder + "wait.msa", racetest::MotionScript(folder + "wait.gr2")},
            {folder + "run.msa", racetest::MotionScript(folder + "run.gr2")},
            {folder + "attack.msa", AttackScript(folder + "wait.gr2", 1)},
            {folder + "combo.msa", AttackScript(folder + "wait.gr2", 2)},
            {"locale/item_proto", itemtest::MakeItemProto(items)}};
    }

    static std::vector<SItemTable> Items() {
        SItemTable bow = itemtest::MakeRecord(2001, "bow");
        bow.bType = CItemData::ITEM_TYPE_WEAPON;
        bow.bSubType = 2;
        SItemTable sword = itemtest::MakeRecord(11, "sword");
        sword.bType = CItemData::ITEM_TYPE_WEAPON;
        SItemTable ring = itemtest::MakeRecord(50201, "ring");
        ring.bType = CItemData::ITEM_TYPE_WEAPON;
        return {bow, sword, ring};
    }

    // The race number on the fixture's folder, with the motions the motion list does not give,
    // in the general, horse and fishing modes.
    void Register(uint32_t raceNumber) {
        m_races.RegisterRaceName(raceNumber, (std::string("#") + kFolder).c_str());
        CRaceData* race = nullptr;
        ASSERT_TRUE(m_races.GetRaceDataPointer(raceNumber, &race));
        const std::string folder = kFolder;
        const std::string wait = folder + "wait.msa", run = folder + "run.msa";
        for (uint16_t mode : {MOTION_MODE_GENERAL, MOTION_MODE_HORSE, MOTION_MODE_FISHING, MOTION_MODE_BOW}) {
            race->RegisterMotionMode(mode);
            auto add = [&](uint32_t index, const std::string& file) {
                race->RegisterMotionData(mode, static_cast<uint16_t>(index), file.c_str(), 100);
            };
            if (mode != MOTION_MODE_GENERAL) {
                add(MOTION_WAIT, wait);
                add(MOTION_WALK, run);
                add(MOTION_RUN, run);
            }
            for (uint32_t index : {MOTION_DEAD, MOTION_SPAWN, MOTION_DAMAGE, MOTION_DAMAGE_FLYING, MOTION_FISHING_THROW,
                                   MOTION_FISHING_WAIT, MOTION_FISHING_STOP, MOTION_FISHING_REACT})
                add(index, wait);
            for (uint32_t index = 33; index <= 38; ++index) add(index, wait);
            for (uint32_t index = MOTION_KISS_WITH_WARRIOR; index <= MOTION_FRENCH_KISS_WITH_WOLFMAN; ++index)
                add(index, wait);
            add(MOTION_SKILL + 1, wait);
            add(MOTION_NORMAL_ATTACK, folder + "attack.msa");
            add(MOTION_COMBO_ATTACK_1, folder + "combo.msa");
            race->RegisterNormalAttack(mode, MOTION_NORMAL_ATTACK);
            race->ReserveComboAttack(mode, 0, 1);
            race->RegisterCombo(mode, 0, 0, MOTION_COMBO_ATTACK_1);
        }
    }

    static SInstanceCreateInfo Info(uint32_t race, uint8_t type = CActorInstance::INSTANCE_TYPE_ENEMY) {
        SInstanceCreateInfo info;
        info.type = type;
        info.race = race;
        info.vid = 100 + race % 1000;
        info.moveSpeed = 100;
        info.attackSpeed = 100;
        info.name = "name";
        return info;
    }

    CInstanceBase& Make(const SInstanceCreateInfo& info) {
        CInstanceBase* instance = CInstanceBase::New();
        EXPECT_TRUE(instance->Create(info)) << info.race;
        m_instances.push_back(instance);
        return *instance;
    }

    // One frame: clocks move a fixed step (16 ms, the server's too), then the instance runs as
    // the character manager runs it: states, the actor's motion and position, movement.
    void Frame(CInstanceBase& instance) {
        Tick();
        Step(instance);
    }
    void Tick() {
        m_milliseconds += 16;
        m_timer->Advance();
        SnapshotFrameMilliseconds();
    }
    // The server clock of this frame.
    static uint32_t Now() { return GetServerFrameMilliseconds(); }
    static void Step(CInstanceBase& instance) {
        CActorInstance& actor = instance.GetGraphicThingInstanceRef();
        instance.StateProcess();
        actor.UpdateRotation();
        actor.AccumulateMotionMovement();
        actor.UpdateMotion(instance.IsMainInstance());
        instance.MovementProcess();
        actor.Transform();
        actor.Deform();
    }
    void Frames(CInstanceBase& instance, int count) {
        for (int i = 0; i < count; ++i) Frame(instance);
    }

    static uint16_t Motion(const CInstanceBase& instance) {
        return instance.GetGraphicThingInstanceRef().GetCurrentMotionIndex();
    }
    static float Distance(CInstanceBase& instance, float x, float y) {
        const D3DXVECTOR3 p = instance.GetPixelPosition();
        return std::hypot(p.x - x, p.y - y);
    }

    CLZO m_lzo;
    CRaceManager m_races;
    CItemManager m_items;
    std::unique_ptr<CTimer> m_timer;
    uint32_t m_milliseconds = 1000;
    std::vector<CInstanceBase*> m_instances;
    SAppModuleValues m_saved;
};

}  // namespace instancetest
