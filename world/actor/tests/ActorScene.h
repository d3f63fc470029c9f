#pragma once
// What the actor tests stand on: a recording graphics device, the packs served from memory with
// a race of models from the model writer, the resource, race, item and effect managers, and a
// clock the test moves. Everything pooled is emptied afterwards in the application's order.
//
// Files (under "d:/dorn work/"):
//  - "pc/body.gr2": a textured plate 40 wide and 80 high, standing in the x-z plane, rigid on
//    the bone "root" of a skeleton with "equip_right" at (30, 0, 40), "equip_left" at
//    (-30, 0, 40) and "Bip01 Spine2" at (0, 10, 60); its texture "pc/body.tga" is white;
//    "pc/body_lod_01.gr2" and "pc/body_lod_02.gr2" are the same model, no "_lod_03";
//  - "pc/plain.gr2": the same model with its own name;
//  - "pc/hair.gr2": a small plate on "root", texture "pc/hair.tga";
//  - "item/sword.gr2": a blade 30 units up its one bone "grip", texture "item/sword.tga";
//  - images "pc/body.tga", "pc/body_2.tga" (the skin), "pc/hair.tga", "pc/hair_2.tga",
//    "item/sword.tga", "guild/symbol.tga";
//  - "effect/aura.mse": an effect without elements;
//  - "pc/warrior.msm": the race file (RaceFile()).
// Races 1 and 8 are both made from the race file, race 3 from "pc/tree.msm" naming only a tree; race 1 names
// "equip_right" for part 1 and "equip_left" for part 3, race 8 names no weapon bones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/ReferenceObject.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CullingManager.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/PackedFiles.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/ItemManager.h"
#include "world/actor/RaceManager.h"

// The tests' way into what only other parts of the actor reach.
class ActorInstanceTestAccess {
public:
    static std::vector<CActorInstance::SAttachedEffect>& Effects(CActorInstance& actor) {
        return actor.attachedEffects;
    }
    static size_t TraceCount(const CActorInstance& actor) { return actor.weaponTraces.size(); }
    static size_t BodySphereGroups(const CActorInstance& actor) { return actor.bodySpheres.size(); }
    static size_t DefendingSphereGroups(const CActorInstance& actor) { return actor.defendingSpheres.size(); }
    static void SetRenderMode(CActorInstance& actor, uint32_t mode) {
        actor.renderMode = static_cast<CActorInstance::ERenderMode>(mode);
    }
    static uint32_t GetRenderMode(const CActorInstance& actor) { return actor.renderMode; }
    static D3DXCOLOR GetAddColor(const CActorInstance& actor) { return actor.addColor; }
    static CGraphicObjectInstance* Tree(const CActorInstance& actor) { return actor.tree; }
};

namespace actorscene {

constexpr const char* kEffectFile = "d:/dorn work/effect/aura.mse";
constexpr uint32_t kRace = 1;
constexpr uint32_t kToolRace = 8;
// A race with a tree file and no shapes.
constexpr uint32_t kTreeRace = 3;
constexpr const char* kTreeFile = "d:/dorn work/tree/oak.spt";
constexpr uint32_t kSwordVnum = 10;
constexpr uint32_t kBodyTextureColor = 0xFFFFFFFF;

// The race file: shape 0 "body.gr2" with the skin "body.tga" -> "body_2.tga", shape 1
// "plain.gr2" without skins, hair 1, one body sphere (collision type 1) on "root", one
// defending sphere (type 3), one type 2 record, and the effect "effect/aura.mse" on
// "equip_right".
std::string RaceFile();

// The packs, managers and clock of an actor scene over whatever device the test made.
class ActorWorld {
public:
    // Fails the test (fatally) when a file or race does not load.
    void Open();
    void Close();

    // An actor of the race (player type, 7 parts unless `type` says otherwise), its shape 0 set.
    CActorInstance& MakeActor(uint32_t race = kRace, uint32_t type = CActorInstance::INSTANCE_TYPE_PLAYER);
    // An item of the table builder's records with the sword's model.
    CItemData& MakeItem(uint32_t vnum, uint8_t type, uint8_t subType, int32_t value3 = 0, uint8_t specular = 0);
    // The application's clock moves on; the real-time timer measures it.
    void AdvanceClock(uint32_t milliseconds);
    // The actor's frame: update (clock, effects, fade), transform and deform.
    static void Frame(CActorInstance& actor);
    // The image's device texture.
    IDirect3DBaseTexture8* TextureOf(const char* fileName);

    std::unique_ptr<testsupport::PackedFiles> m_files;
    std::unique_ptr<CResourceManager> m_resources;
    std::unique_ptr<CTimer> m_timer;
    std::unique_ptr<CCameraManager> m_cameras;
    std::unique_ptr<CCullingManager> m_culling;
    std::unique_ptr<CEffectManager> m_effects;
    std::unique_ptr<CRaceManager> m_races;
    std::unique_ptr<CItemManager> m_items;
    std::vector<std::unique_ptr<CActorInstance>> m_actors;
    std::vector<CReferencePointer<CResource>> m_held;
    uint32_t m_milliseconds = 1000;
};

// The actor world over the recording device.
class ActorScene : public graphicstest::GraphicDeviceFixture, protected ActorWorld {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        ASSERT_NO_FATAL_FAILURE(Open());
    }
    void TearDown() override {
        Close();
        GraphicDeviceFixture::TearDown();
    }
};

}  // namespace actorscene
