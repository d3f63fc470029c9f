// Dressing an actor: shapes with their levels of detail and skins, hair, weapons placed by
// type, the sash, attached effects with their lifetimes and matrices, the refresh, the tree of
// tree races and the race height.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/Hash.h"
#include "engine/effect/EffectInstance.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/GrannyLODController.h"
#include "engine/model/GrannyModelInstance.h"
#include "world/actor/ActorTreeForest.h"
#include "world/actor/MotionEvent.h"
#include "world/actor/tests/ActorScene.h"

namespace actorscene {
namespace {

using Access = ActorInstanceTestAccess;

constexpr uint8_t kWeapon = 1;
constexpr uint8_t kRod = 13;
constexpr uint8_t kCostume = 28;

// A part counts as dressed only when it has an LOD controller and that controller holds a model
// instance; a part without a controller answers false.
bool HasModel(const CActorInstance& actor, int32_t part) {
    const CGrannyLODController* controller = actor.GetLODControllerPointer(part);
    return controller && controller->IsModelInstance();
}

// Reads the translation row of the bone's matrix. When the lookup fails it returns a point far
// from any expected origin, so a following Near fails with the coordinates printed instead of
// reading through a null matrix.
D3DXVECTOR3 BoneOrigin(const CActorInstance& actor, int32_t part, int32_t bone) {
    const D3DXMATRIX* matrix = nullptr;
    if (!actor.GetBoneMatrix(part, bone, &matrix) || !matrix) return D3DXVECTOR3(-1e9f, -1e9f, -1e9f);
    return D3DXVECTOR3(matrix->_41, matrix->_42, matrix->_43);
}

::testing::AssertionResult Near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
    // The points match when the distance between them is under 1e-3; a failure message prints both
    // points.
    const D3DXVECTOR3 difference = actual - expected;
    if (D3DXVec3Length(&difference) < 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

class ActorPartTest : public ActorScene {
protected:
    // Whether the draws with the texture in stage 0 add a specular sphere map in stage 1.
    bool DrawsSpecular(CActorInstance& actor, IDirect3DBaseTexture8* texture) {
        // Renders first so the device holds this actor's draws. The answer is true only when at
        // least one draw binds the texture and every such draw uses MODULATEALPHA_ADDCOLOR in
        // stage 1, since `specular` starts true and is and-ed per draw.
        DrawnTextures(actor);
        bool found = false, specular = true;
        for (const RecordedCall* draw : Device().CallsOf(D3DCall::DrawIndexedPrimitive)) {
            if (draw->state->textures[0] != texture) continue;
            found = true;
            specular &= draw->state->stageStates[1][D3DTSS_COLOROP] == D3DTOP_MODULATEALPHA_ADDCOLOR;
        }
        EXPECT_TRUE(found);
        return found && specular;
    }

    // The textures the actor's draws bind in stage 0.
    std::vector<IDirect3DBaseTexture8*> DrawnTextures(CActorInstance& actor) {
        // Posing comes before ClearCalls so that only the render's own calls stay recorded; one
        // texture is collected per indexed draw, in draw order.
        Frame(actor);
        Device().ClearCalls();
        EXPECT_TRUE(CScreen::Begin());
        actor.Render();
        CScreen::End();
        std::vector<IDirect3DBaseTexture8*> textures;
        for (const RecordedCall* draw : Device().CallsOf(D3DCall::DrawIndexedPrimitive))
            textures.push_back(draw->state->textures[0]);
        return textures;
    }
};

TEST_F(ActorPartTest, ShapesTakeEveryLevelOfDetailUpToTheFirstMissingOne) {
    CActorInstance& actor = MakeActor();
    // Level counts include the base model: three here is the base plus the two levels it found.
    ASSERT_TRUE(HasModel(actor, 0));
    EXPECT_EQ(actor.GetLODControllerPointer(0)->GetLevelCount(), 3u);  // _lod_01 and _lod_02, no _lod_03
    actor.SetShape(1);
    EXPECT_EQ(actor.GetLODControllerPointer(0)->GetLevelCount(), 1u);  // plain.gr2 has none
    // A shape the race does not know: the race's base model.
    actor.SetShape(7);
    ASSERT_TRUE(HasModel(actor, 0));
    EXPECT_EQ(actor.GetLODControllerPointer(0)->GetLevelCount(), 2u);  // with the race's _lod_01
}

TEST_F(ActorPartTest, SkinsGuildSymbolsAndSpecularUseTheShapesFirstSkinAndNothingWithoutOne) {
    CActorInstance& actor = MakeActor();
    IDirect3DBaseTexture8* skin = TextureOf("d:/dorn work/pc/body_2.tga");
    IDirect3DBaseTexture8* plain = TextureOf("d:/dorn work/pc/body.tga");
    IDirect3DBaseTexture8* symbol = TextureOf("d:/dorn work/guild/symbol.tga");
    // The default shape draws with its first skin, body_2, not the plain body texture.
    EXPECT_EQ(DrawnTextures(actor), std::vector<IDirect3DBaseTexture8*>{skin});
    actor.ChangeGuildSymbol("d:/dorn work/guild/symbol.tga");
    EXPECT_EQ(DrawnTextures(actor), std::vector<IDirect3DBaseTexture8*>{symbol});
    // A guild symbol that cannot be loaded leaves the previous symbol bound.
    actor.ChangeGuildSymbol("d:/dorn work/guild/missing.tga");
    EXPECT_EQ(DrawnTextures(actor), std::vector<IDirect3DBaseTexture8*>{symbol});

    // The arguments are the part, the switch and the power.
    actor.SetSpecularRenderMode(0, true, 0.5f);
    EXPECT_TRUE(DrawsSpecular(actor, symbol));
    actor.SetSpecularRenderMode(0, false, 0.0f);
    EXPECT_FALSE(DrawsSpecular(actor, symbol));

    // A shape without skins and a shape without data: nothing to name, nothing changes.
    for (uint32_t shape : {1u, 7u}) {
        // Shape 1 has no skins and shape 7 has no data, so both draw the plain body texture
        // whatever symbol or specular mode is asked for.
        actor.SetShape(shape);
        actor.SetSpecularRenderMode(0, true, 1.0f);
        actor.ChangeGuildSymbol("d:/dorn work/guild/symbol.tga");
        EXPECT_EQ(DrawnTextures(actor), std::vector<IDirect3DBaseTexture8*>{plain}) << shape;
        EXPECT_FALSE(DrawsSpecular(actor, plain)) << shape;
    }
    // An actor without race data has no shape either.
    CActorInstance bare;
    // These calls assert nothing; the test only needs them to return without touching a shape.
    bare.SetSpecularRenderMode(3, true, 1.0f);
    bare.ChangeGuildSymbol("d:/dorn work/guild/symbol.tga");
}

TEST_F(ActorPartTest, HairSharesTheBodysSkeletonWithItsSkin) {
    CActorInstance& actor = MakeActor();
    actor.SetHair(1);
    ASSERT_TRUE(HasModel(actor, CRaceData::PART_HAIR));
    const std::vector<IDirect3DBaseTexture8*> textures = DrawnTextures(actor);
    // One draw for the body and one for the hair, with the hair drawn last.
    EXPECT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures.back(), TextureOf("d:/dorn work/pc/hair_2.tga"));
    actor.SetHair(2);  // no such hair: as it was
    EXPECT_TRUE(HasModel(actor, CRaceData::PART_HAIR));
}

TEST_F(ActorPartTest, WeaponsArePlacedByTypeAndRiding) {
    struct Case {
        uint8_t type;
        uint8_t subType;
        int32_t value3;
        bool riding;
        // right and left say whether each hand gets a model; trace says whether each placed hand
        // also gets a trace.
        bool right, left, trace;
    };
    std::vector<Case> cases;
    for (bool riding : {false, true}) {
        cases.push_back({kWeapon, 0, 0, riding, true, false, true});    // sword
        cases.push_back({kWeapon, 1, 0, riding, true, true, true});     // dagger
        cases.push_back({kWeapon, 2, 0, riding, false, true, false});   // bow
        cases.push_back({kWeapon, 3, 0, riding, true, false, true});    // two-handed
        cases.push_back({kWeapon, 4, 0, riding, true, false, false});   // bell
        // The fan gains a left-hand model only while riding.
        cases.push_back({kWeapon, 5, 0, riding, true, riding, false});  // fan
        cases.push_back({kWeapon, 6, 0, riding, true, false, true});    // arrow
        cases.push_back({kWeapon, 7, 0, riding, true, false, true});    // unlimited arrow
        cases.push_back({kWeapon, 8, 0, riding, true, false, true});    // mount spear
        cases.push_back({kWeapon, 9, 0, riding, true, true, true});     // claw
        // For costumes, value3 chooses the placement: 2 places like the bow, 1 like the dagger.
        cases.push_back({kCostume, 0, 2, riding, false, true, false});  // a costume bow
        cases.push_back({kCostume, 2, 1, riding, true, true, true});    // a costume dagger
    }
    // Each case registers a fresh vnum so that no item data is shared between cases.
    uint32_t vnum = 100;
    for (const Case& c : cases) {
        // A new horse and a new rider per case, so no weapon or trace carries over.
        CActorInstance& horse = MakeActor(kRace, CActorInstance::INSTANCE_TYPE_NPC);
        CActorInstance& actor = MakeActor();
        if (c.riding) actor.SetMount(&horse);
        MakeItem(++vnum, c.type, c.subType, c.value3);
        actor.AttachItemPart(vnum, CRaceData::PART_MAIN, CRaceData::PART_WEAPON);
        const std::string label =
            "type " + std::to_string(c.type) + "/" + std::to_string(c.subType) + (c.riding ? " riding" : "");
        EXPECT_EQ(actor.GetPartIndex(CRaceData::PART_WEAPON), vnum) << label;
        EXPECT_EQ(HasModel(actor, CRaceData::PART_WEAPON), c.right) << label;
        EXPECT_EQ(HasModel(actor, CRaceData::PART_WEAPON_LEFT), c.left) << label;
        // One trace per placed hand when the kind draws traces: a dagger gives 2, a sword 1, a bow
        // or a bell 0.
        EXPECT_EQ(Access::TraceCount(actor), (c.right ? 1u : 0u) * c.trace + (c.left ? 1u : 0u) * c.trace) << label;
    }
}

TEST_F(ActorPartTest, WeaponsHangOnTheirBonesAndRodsOfRaceEightOnEquipRight) {
    struct Case {
        uint32_t race;
        uint8_t type;
        bool placed;
    };
    const Case cases[] = {
        {kRace, kWeapon, true},       // the race's bone for part 1
        {kToolRace, kRod, true},      // no bone names, but a rod hangs on "equip_right"
        {kToolRace, 24, true},        // a pick too
        {kToolRace, kWeapon, false},  // a sword finds no bone
        {kRace, kRod, true},          // other races use their bone for rods
    };
    uint32_t vnum = 200;
    for (const Case& c : cases) {
        CActorInstance& actor = MakeActor(c.race);
        MakeItem(++vnum, c.type, 0);
        actor.AttachItemPart(vnum, CRaceData::PART_MAIN, CRaceData::PART_WEAPON);
        ASSERT_EQ(HasModel(actor, CRaceData::PART_WEAPON), c.placed) << c.race << "/" << int{c.type};
        if (!c.placed) continue;
        Frame(actor);
        // Every placed weapon, whichever bone it found, is expected at the origin (30, 0, 40)
        // after one frame.
        EXPECT_TRUE(Near(BoneOrigin(actor, CRaceData::PART_WEAPON, 0), D3DXVECTOR3(30.0f, 0.0f, 40.0f)));
    }
}

TEST_F(ActorPartTest, WeaponsTakeTheirSpecularPowerWhileTheSwitchIsOn) {
    // The fifth argument, 50, is the weapon's specular percentage.
    MakeItem(kSwordVnum, kWeapon, 0, 0, 50);
    IDirect3DBaseTexture8* sword = TextureOf("d:/dorn work/item/sword.tga");
    for (bool enabled : {false, true}) {
        // The switch is static, so it holds for every actor made after it is set.
        CActorInstance::SetWeaponSpecularEnable(enabled);
        CActorInstance& actor = MakeActor();
        actor.AttachItemPart(kSwordVnum, CRaceData::PART_MAIN, CRaceData::PART_WEAPON);
        EXPECT_EQ(DrawsSpecular(actor, sword), enabled);
        if (enabled) {
            // The power is the item's percentage in the texture factor's alpha.
            for (const RecordedCall* draw : Device().CallsOf(D3DCall::DrawIndexedPrimitive)) {
                if (draw->state->textures[0] == sword) {
                    // 50 percent shows as 128 in the texture factor's top byte.
                    EXPECT_EQ(draw->state->renderStates[D3DRS_TEXTUREFACTOR] >> 24, 128u);
                }
            }
        }
    }
    // The loop ends with the switch on, and it stays on after the test.
    EXPECT_TRUE(CActorInstance::IsWeaponSpecularEnable());
}

TEST_F(ActorPartTest, AnUnknownVnumEmptiesThePartAndTheLeftHand) {
    CActorInstance& actor = MakeActor();
    MakeItem(kSwordVnum, kWeapon, 1);  // a dagger: both hands
    actor.AttachItemPart(kSwordVnum, CRaceData::PART_MAIN, CRaceData::PART_WEAPON);
    ASSERT_TRUE(HasModel(actor, CRaceData::PART_WEAPON));
    ASSERT_TRUE(HasModel(actor, CRaceData::PART_WEAPON_LEFT));
    // Vnum 999 has no item data: the index is still recorded, but both hands lose their models.
    actor.AttachItemPart(999, CRaceData::PART_MAIN, CRaceData::PART_WEAPON);
    EXPECT_EQ(actor.GetPartIndex(CRaceData::PART_WEAPON), 999u);
    EXPECT_FALSE(HasModel(actor, CRaceData::PART_WEAPON));
    EXPECT_FALSE(HasModel(actor, CRaceData::PART_WEAPON_LEFT));
    // A part past the last changes nothing.
    actor.AttachItemPart(kSwordVnum, CRaceData::PART_MAIN, CRaceData::PART_MAX_NUM);
    EXPECT_EQ(actor.GetPartIndex(CRaceData::PART_MAX_NUM), 0u);
}

TEST_F(ActorPartTest, AWeaponOnAOnePartActorChangesNothingButTheRefusal) {
    CActorInstance& actor = MakeActor(kRace, CActorInstance::INSTANCE_TYPE_ENEMY);
    MakeItem(kSwordVnum, kWeapon, 0);
    // The clock moves first so that any local-time update during the attach would show as a
    // changed value.
    AdvanceClock(100);
    const float clock = actor.GetLocalTime();
    actor.AttachItemPart(kSwordVnum, CRaceData::PART_MAIN, CRaceData::PART_WEAPON);
    EXPECT_EQ(actor.GetLocalTime(), clock);  // not updated by a trace set-up
    EXPECT_EQ(actor.GetModelInstanceCount(), 1u);
    EXPECT_EQ(actor.GetModelThingCount(), 1u);
    EXPECT_TRUE(HasModel(actor, 0));
    EXPECT_EQ(Access::TraceCount(actor), 0u);
    // The refusal is logged by RegisterModelThing for model thing 1.
    EXPECT_NE(graphicstest::ReadStream(m_errors).find("CGraphicThingInstance::RegisterModelThing(iModelThing=1"),
              std::string::npos);
}

TEST_F(ActorPartTest, TheSashHangsOnTheSpineAndGoesWithoutAnItem) {
    CActorInstance& actor = MakeActor();
    // The sash is made as an item of type 2 and attached with the value 0.5.
    CItemData& sash = MakeItem(300, 2, 0);
    actor.AttachSash(&sash, 0.5f);
    ASSERT_TRUE(HasModel(actor, CRaceData::PART_SASH));
    Frame(actor);
    // The sash's first bone is expected at (0, 10, 60) after one frame.
    EXPECT_TRUE(Near(BoneOrigin(actor, CRaceData::PART_SASH, 0), D3DXVECTOR3(0.0f, 10.0f, 60.0f)));
    // A null item removes the sash model.
    actor.AttachSash(nullptr, 0.0f);
    EXPECT_FALSE(HasModel(actor, CRaceData::PART_SASH));
}

TEST_F(ActorPartTest, RaceEffectsAreAttachedOnEveryShapeOnTheirBone) {
    CActorInstance& actor = MakeActor();
    // A reference to the live vector, so later size checks see every attach and clear.
    const std::vector<CActorInstance::SAttachedEffect>& effects = Access::Effects(actor);
    ASSERT_EQ(effects.size(), 1u);
    // The race's effect is bound to bone 1, "equip_right", on model 0, and lasts as long as the
    // actor.
    EXPECT_EQ(effects[0].boneIndex, 1);  // "equip_right"
    EXPECT_EQ(effects[0].modelIndex, 0u);
    EXPECT_EQ(effects[0].life, uint32_t{CActorInstance::EFFECT_LIFE_WITH_INSTANCE});
    EXPECT_TRUE(m_effects->IsAliveEffect(effects[0].effectIndex));
    CEffectInstance* instance = m_effects->GetEffectInstance(effects[0].effectIndex);
    ASSERT_NE(instance, nullptr);
    // The instance must use the effect data registered under kEffectFile's file-name id.
    EXPECT_EQ(instance->GetEffectData(), [&] {
        CEffectData* data = nullptr;
        m_effects->GetEffectData(NMotionEvent::GetFileNameID(kEffectFile), &data);
        return data;
    }());
    actor.SetShape(1);
    // Changing the shape attaches the race effects again without removing the first entry, which
    // gives two.
    EXPECT_EQ(effects.size(), 2u);

    actor.ClearAttachingEffect();
    EXPECT_TRUE(effects.empty());
    // Clearing empties the list and also destroys the instances in the effect manager.
    EXPECT_EQ(m_effects->GetInstanceCount(), 0u);
}

TEST_F(ActorPartTest, AttachedEffectsEndByTheirLifetime) {
    struct Case {
        uint32_t life;
        int32_t endOffset;  // end time against now, kind 0
        bool effectDies;
        bool stays;
    };
    // An end time in the past removes the entry; a future one keeps it unless the effect has died.
    // An effect tied to the instance stays while it is alive, and an infinite one stays even when
    // dead.
    const Case cases[] = {
        {CActorInstance::EFFECT_LIFE_WITH_END_TIME, -1, false, false},
        {CActorInstance::EFFECT_LIFE_WITH_END_TIME, 100, false, true},
        {CActorInstance::EFFECT_LIFE_WITH_END_TIME, 100, true, false},
        {CActorInstance::EFFECT_LIFE_WITH_INSTANCE, 0, false, true},
        {CActorInstance::EFFECT_LIFE_WITH_INSTANCE, 0, true, false},
        {CActorInstance::EFFECT_LIFE_INFINITE, -1, true, true},
    };
    for (const Case& c : cases) {
        CActorInstance& actor = MakeActor();
        // Drops the race's own effect so that the attached effect is the only entry.
        actor.ClearAttachingEffect();
        const uint32_t index = actor.AttachEffectByName(0, nullptr, kEffectFile);
        std::vector<CActorInstance::SAttachedEffect>& effects = Access::Effects(actor);
        ASSERT_EQ(effects.size(), 1u);
        effects[0].life = c.life;
        // Signed arithmetic, so an offset of -1 lands one millisecond before now.
        effects[0].endTime = static_cast<uint32_t>(static_cast<int32_t>(GetAppMilliseconds()) + c.endOffset);
        if (c.effectDies) m_effects->Update();  // an effect without elements ends at its first update
        actor.Update();
        EXPECT_EQ(effects.size(), c.stays ? 1u : 0u) << c.life << " " << c.endOffset << " " << c.effectDies;
        if (!c.stays) {
            // A removed entry's instance is gone from the effect manager too.
            EXPECT_EQ(m_effects->GetEffectInstance(index), nullptr);
        }
    }
}

TEST_F(ActorPartTest, FollowingEffectsTakeTheBoneAndOffsetOverTheWorldMatrix) {
    CActorInstance& actor = MakeActor();
    actor.ClearAttachingEffect();
    actor.SetPixelPosition(D3DXVECTOR3(100.0f, -200.0f, 0.0f));  // world (100, 200, 0)
    const D3DXVECTOR3 offset(1.0f, 2.0f, 3.0f);
    const uint32_t id = NMotionEvent::GetFileNameID(kEffectFile);
    const uint32_t free = actor.AttachEffectByID(0, nullptr, id, &offset);
    // Bound to equip_left with the offset; the next attach names an unknown bone and passes no
    // offset.
    const uint32_t onBone = actor.AttachEffectByID(0, "equip_left", id, &offset);
    const uint32_t missingBone = actor.AttachEffectByID(0, "no such bone", id);
    // The third entry, with the unknown bone, has bone index -1.
    EXPECT_EQ(Access::Effects(actor)[2].boneIndex, -1);
    Frame(actor);
    Frame(actor);  // the bone is posed from the first deform on

    struct Case {
        uint32_t index;
        D3DXVECTOR3 origin;
    };
    const Case cases[] = {
        {free, D3DXVECTOR3(101.0f, 202.0f, 3.0f)},
        {onBone, D3DXVECTOR3(100.0f - 30.0f + 1.0f, 202.0f, 43.0f)},
        {missingBone, D3DXVECTOR3(100.0f, 200.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        CEffectInstance* instance = m_effects->GetEffectInstance(c.index);
        ASSERT_NE(instance, nullptr);
        const D3DXMATRIX& matrix = instance->GetGlobalMatrix();
        EXPECT_TRUE(Near(D3DXVECTOR3(matrix._41, matrix._42, matrix._43), c.origin)) << c.index;
    }
    // Detaching removes one of the three entries and destroys its instance.
    actor.DetachEffect(onBone);
    EXPECT_EQ(Access::Effects(actor).size(), 2u);
    EXPECT_EQ(m_effects->GetEffectInstance(onBone), nullptr);
}

TEST_F(ActorPartTest, SmokeEffectsNeedRaceData) {
    CActorInstance bare;
    // An actor without race data attaches nothing and answers 0.
    EXPECT_EQ(bare.AttachSmokeEffect(0), 0u);
    CActorInstance& actor = MakeActor();
    EXPECT_NE(actor.AttachSmokeEffect(0), 0u);  // an index, even for a race without smoke
    // The race's effect and the smoke entry.
    EXPECT_EQ(Access::Effects(actor).size(), 2u);
}

TEST_F(ActorPartTest, RefreshRebuildsTheSphereListsAndAddsTheRaceEffects) {
    CActorInstance& actor = MakeActor();
    for (int refresh = 0; refresh < 2; ++refresh) {
        // Refreshing twice must not add sphere groups: each refresh rebuilds the lists from
        // scratch.
        actor.RefreshActorInstance();
        EXPECT_EQ(Access::BodySphereGroups(actor), 1u);       // collision type 1
        EXPECT_EQ(Access::DefendingSphereGroups(actor), 1u);  // type 3; type 2 is not placed
    }
    // One effect from the shape set in MakeActor plus one for each of the two refreshes makes
    // three.
    EXPECT_EQ(Access::Effects(actor).size(), 3u);  // SetShape's and each refresh's

    CActorInstance bare;
    // Without race data the refresh only logs an error.
    bare.RefreshActorInstance();
    EXPECT_NE(
        graphicstest::ReadStream(m_errors).find("void CActorInstance::RefreshActorInstance() - m_pkCurRaceData=NULL"),
        std::string::npos);
}

TEST_F(ActorPartTest, TheHeightIsMeasuredOnceThenCachedForTheRace) {
    CActorInstance& actor = MakeActor();
    // Before any frame the race has no cached height.
    EXPECT_FLOAT_EQ(m_races->GetRaceHeight(kRace), 0.0f);
    Frame(actor);
    // The first frame measures 80 and writes it into the race's cache.
    EXPECT_FLOAT_EQ(actor.GetHeight(), 80.0f);
    EXPECT_FLOAT_EQ(m_races->GetRaceHeight(kRace), 80.0f);
    // Another actor of the race, without a model to measure, answers the race's height.
    CActorInstance modelless;
    ASSERT_TRUE(modelless.SetRace(kRace));
    EXPECT_FLOAT_EQ(modelless.GetHeight(), 80.0f);
    // A height the scripts set first is never measured.
    m_races->SetRaceHeight(kToolRace, 55.0f);
    CActorInstance& tool = MakeActor(kToolRace);
    Frame(tool);
    EXPECT_FLOAT_EQ(tool.GetHeight(), 55.0f);
}

// A forest that records what the actors ask of it.
class RecordingForest : public IActorTreeForest {
public:
    // Always hands out its own tree member, so the tests can compare the actor's tree against it
    // by address.
    CGraphicObjectInstance* CreateActorTree(uint32_t key, const char* fileName, const D3DXVECTOR3& position) override {
        calls.push_back("create " + std::to_string(key) + " " + fileName + " " + Text(position));
        return &tree;
    }
    void MoveActorTree(CGraphicObjectInstance* instance, const D3DXVECTOR3& position) override {
        // A move or delete on any instance other than the one it handed out is recorded as
        // "other".
        calls.push_back(std::string(instance == &tree ? "move " : "move other ") + Text(position));
    }
    void DeleteActorTree(CGraphicObjectInstance* instance) override {
        calls.push_back(instance == &tree ? "delete" : "delete other");
    }
    // Coordinates are truncated to whole numbers to keep the recorded text stable.
    static std::string Text(const D3DXVECTOR3& v) {
        return std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y)) + "," +
               std::to_string(static_cast<int>(v.z));
    }

    CGraphicThingInstance tree;
    std::vector<std::string> calls;
};

TEST_F(ActorPartTest, TreeRacesStandAsATreeThatMovesAndGoesWithTheActor) {
    // The key the forest is expected to receive is GetCaseCRC32 of the tree file's name.
    const std::string key = std::to_string(GetCaseCRC32(kTreeFile, std::strlen(kTreeFile)));
    {
        // The block keeps the forest alive for the whole life of the actor it serves.
        RecordingForest forest;
        CActorInstance& actor = MakeActor(kTreeRace);  // no shape data: the race's tree
        EXPECT_EQ(Access::Tree(actor), &forest.tree);
        actor.SetPixelPosition(D3DXVECTOR3(10.0f, -20.0f, 5.0f));
        actor.SetPixelPosition(D3DXVECTOR3(10.0f, -20.0f, 5.0f));  // the same place: no move
        actor.Destroy();
        EXPECT_EQ(Access::Tree(actor), nullptr);
        // Created at the origin, moved once with y negated, because the second identical position
        // records nothing, then deleted by Destroy.
        const std::vector<std::string> expected = {"create " + key + " " + kTreeFile + " 0,0,0", "move 10,20,5",
                                                   "delete"};
        EXPECT_EQ(forest.calls, expected);
    }
    // Without a forest there is no tree, and one line says so.
    CActorInstance& actor = MakeActor(kTreeRace);
    actor.SetTree(kTreeFile);
    EXPECT_EQ(Access::Tree(actor), nullptr);
    const std::string log = graphicstest::ReadStream(m_errors);
    const size_t first = log.find("CActorInstance::SetTree: no tree forest");
    EXPECT_NE(first, std::string::npos);
    // Searching again from one past the first hit finds nothing, so the line is logged exactly
    // once.
    EXPECT_EQ(log.find("CActorInstance::SetTree: no tree forest", first + 1), std::string::npos);
}

}  // namespace
}  // namespace actorscene
