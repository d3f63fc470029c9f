/*
 * Drives character instances through the effect fixture and checks what the effect manager holds
 * afterwards. It covers the effect table, once effects and markers, affect flags, weapon and armor
 * glows, fading, emoticons, dust and damage digits. Each test builds instances with Make or
 * Player, changes their state, then counts running effect instances per registered number with
 * CountRunning or NumberOf. Logged errors are read back from m_errors. InstanceDamageTest adds a
 * system config and a camera, which the damage tests use for the show-damage setting and for
 * view-space positions.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "client/base/PythonSystem.h"
#include "client/character/InstanceNameRules.h"
#include "client/character/tests/InstanceEffectTestSupport.h"
#include "engine/graphics/Camera.h"

namespace {

using namespace instancetest;
using namespace InstanceEffectRules;

class InstanceEffectsTest : public InstanceEffectTest {
protected:
    // Makes a player of race 0 in empire 1. The default vid 1 is the one the logged texts expect
    // as "VID:1", and isMain picks the main instance, whose fading differs from the others'.
    CInstanceBase& Player(bool isMain = false, uint32_t vid = 1) {
        SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
        info.vid = vid;
        info.isMain = isMain;
        info.empire = 1;
        return Make(info);
    }
    // Sets each listed affect in a fresh container; an empty list gives the default container,
    // which the tests treat as no affects at all.
    static CAffectFlagContainer Flags(std::initializer_list<uint32_t> affects) {
        CAffectFlagContainer flags;
        for (uint32_t affect : affects) flags.Set(affect, true);
        return flags;
    }
    // The actor's update with the clock moved on, enough for a 1 s fade.
    void Fade(CInstanceBase& instance) {
        // Each Tick moves the fixture clock, and the actor's Update after it lets the alpha step
        // toward its fade target.
        for (int i = 0; i < 70; ++i) {
            Tick();
            instance.GetGraphicThingInstanceRef().Update();
        }
    }
};

// Ignores every actor event except affect changes, which it records in order: a set as the affect
// number, a reset as its negation and a clear as 1000. A single vector then shows the whole
// sequence. Affect 0 would record as 0 both ways.
class RecordingAffectHandler : public CActorInstance::IEventHandler {
public:
    void OnSyncing(const CActorInstance::SActorState&) override {}
    void OnWaiting(const CActorInstance::SActorState&) override {}
    void OnMoving(const CActorInstance::SActorState&) override {}
    void OnMove(const CActorInstance::SActorState&) override {}
    void OnStop(const CActorInstance::SActorState&) override {}
    void OnWarp(const CActorInstance::SActorState&) override {}
    void OnAttack(const CActorInstance::SActorState&, uint32_t) override {}
    void OnUseSkill(const CActorInstance::SActorState&, uint32_t, uint32_t) override {}
    void OnHit(uint32_t, CActorInstance*, uint32_t) override {}
    void OnChangeShape() override {}
    void OnSetAffect(uint32_t affect) override { events.push_back(static_cast<int>(affect)); }
    void OnResetAffect(uint32_t affect) override { events.push_back(-static_cast<int>(affect)); }
    void OnClearAffects() override { events.push_back(1000); }
    std::vector<int> events;
};

// Numbers below 0 or from 317 up are refused and keep effect ID 0; only the message for -1 is
// checked.
TEST_F(InstanceEffectsTest, TheTableRefusesNumbersOutsideItAndFailedFiles) {
    for (int32_t number : {-1, INT_MIN, 317, INT_MAX}) {
        EXPECT_FALSE(CInstanceBase::RegisterEffect(number, "bone", EffectFile(0).c_str(), false)) << number;
        EXPECT_EQ(CInstanceBase::GetEffectID(number), 0u) << number;
    }
    EXPECT_NE(m_errors.Text().find("CInstanceBase::RegisterEffect: effect number out of range [-1]"),
              std::string::npos);
    // 316 is inside the table, but its file is missing. Registration fails and the ID stays 0, yet
    // the bone is still stored, and the logged line shows isCache as 1.
    EXPECT_FALSE(CInstanceBase::RegisterEffect(316, "Bip01", "d:/dorn work/effect/missing.mse", true));
    EXPECT_EQ(CInstanceBase::GetEffectID(316), 0u);
    EXPECT_EQ(CInstanceBase::GetEffectBone(316), "Bip01");
    EXPECT_NE(m_errors.Text().find("RegisterEffect(eEftType=316, c_szEftAttachBone=Bip01, "
                                   "c_szEftName=d:/dorn work/effect/missing.mse, isCache=1) - Error"),
              std::string::npos);

    // Each kind of unusable number (a failed file, a never-registered number, a negative one)
    // attaches as index 0. A registered one gets an index whose effect is gone after detaching, so
    // NumberOf falls back to -1.
    CInstanceBase& player = Player(true);
    EXPECT_EQ(player.AttachSpecialEffect(316), 0u);
    EXPECT_EQ(player.AttachSpecialEffect(kUnregisteredEffect), 0u);
    EXPECT_EQ(player.AttachSpecialEffect(-1), 0u);
    const uint32_t index = player.AttachSpecialEffect(EFFECT_HIT);
    EXPECT_EQ(NumberOf(index), EFFECT_HIT);
    player.DetachSpecialEffect(index);
    EXPECT_EQ(NumberOf(index), -1);
}

// A second once effect of a number already running returns 0 and adds nothing. Hiding the target
// marker removes only that effect, and ClearOnceEffects ends the selection marker.
TEST_F(InstanceEffectsTest, OnceEffectsAndMarkers) {
    CInstanceBase& monster = Make(Info(kMonsterRace));
    monster.ShowTargetMarker();
    EXPECT_EQ(CountRunning(EFFECT_TARGET), 1u);
    EXPECT_EQ(monster.AttachOnceEffect(EFFECT_TARGET), 0u);  // the first one stays
    EXPECT_EQ(CountRunning(EFFECT_TARGET), 1u);
    monster.ShowSelectionMarker();
    EXPECT_EQ(CountRunning(EFFECT_SELECT), 1u);
    monster.HideTargetMarker();
    EXPECT_EQ(CountRunning(EFFECT_TARGET), 0u);
    EXPECT_TRUE(monster.IsOnceEffectAttached(EFFECT_SELECT));
    monster.ClearOnceEffects();
    EXPECT_EQ(CountRunning(EFFECT_SELECT), 0u);

    // The dead state flag is given at creation, so the dead monster's target marker must start no
    // effect.
    SInstanceCreateInfo dead = Info(kMonsterRace);
    dead.vid = 7;
    dead.stateFlags = CInstanceBase::STATE_FLAG_DEAD;
    Make(dead).ShowTargetMarker();
    // The earlier markers were all cleared, so the summed count of 0 shows that neither the dead
    // monster nor the door added one.
    SInstanceCreateInfo door = Info(13001, CActorInstance::INSTANCE_TYPE_DOOR);
    Register(13001);
    Make(door).ShowSelectionMarker();
    EXPECT_EQ(CountRunning(EFFECT_TARGET) + CountRunning(EFFECT_SELECT), 0u);
}

// A monster created in the spawn state plays the appear effect once, and its poison shows as
// effect EFFECT_AFFECT + 3.
TEST_F(InstanceEffectsTest, CreationShowsAffectsSpawnAndTheBossMarker) {
    Player(true, 1);
    SInstanceCreateInfo info = Info(kMonsterRace);
    info.affectFlags = Flags({CInstanceBase::AFFECT_SPAWN, CInstanceBase::AFFECT_POISON});
    info.stateFlags = CInstanceBase::STATE_FLAG_SPAWN;
    CInstanceBase& spawning = Make(info);
    EXPECT_EQ(CountRunning(EFFECT_SPAWN_APPEAR), 1u);
    EXPECT_EQ(NumberOf(spawning.GetAffectEffect(CInstanceBase::AFFECT_POISON)), EFFECT_AFFECT + 3);

    // Race 191 made as a normal instance shows the EFEKT_BOSSA marker. The same race as a warp (a
    // new instance, vid 9) adds none, so the count stays 1.
    Register(191);
    SInstanceCreateInfo boss = Info(191);
    Make(boss);
    EXPECT_EQ(CountRunning(EFEKT_BOSSA), 1u);
    boss.type = CActorInstance::INSTANCE_TYPE_WARP;
    boss.vid = 9;
    Make(boss);
    EXPECT_EQ(CountRunning(EFEKT_BOSSA), 1u);

    // Dying plays the disappear effect and drops both the poison flag and its effect.
    spawning.Die();
    EXPECT_EQ(CountRunning(EFFECT_SPAWN_DISAPPEAR), 1u);
    EXPECT_EQ(spawning.GetAffectEffect(CInstanceBase::AFFECT_POISON), 0u);
    EXPECT_FALSE(spawning.IsAffect(CInstanceBase::AFFECT_POISON));
    EXPECT_TRUE(spawning.IsDead());
}

// Alignment 1000 selects title 3 here. Invisibility removes the text tail, the target marker and
// the poison effect, and makes special effects attach as 0. Ending it rebuilds the label: the
// title colour goes from 0..255 to 0..1 (255 gives 1.0), and the level text reads "Lv 12".
TEST_F(InstanceEffectsTest, InvisibilityClearsEffectsAndRestoresLabelAndTitles) {
    CInstanceBase::RegisterTitleName(3, "Kind");
    CInstanceBase::RegisterTitleColor(3, 0, 255, 0);
    CInstanceBase& player = Player(true);
    player.SetLevel(12);
    player.SetAlignment(1000);
    ASSERT_TRUE(player.GetLabel().title);
    player.ShowTargetMarker();
    player.SetAffect(CInstanceBase::AFFECT_POISON, true);

    player.SetAffect(CInstanceBase::AFFECT_INVISIBILITY, true);
    EXPECT_FALSE(player.IsTextTailAttached());
    EXPECT_EQ(CountRunning(EFFECT_TARGET) + CountRunning(EFFECT_AFFECT + 3), 0u);
    EXPECT_EQ(player.AttachSpecialEffect(EFFECT_HIT), 0u);

    player.SetAffect(CInstanceBase::AFFECT_INVISIBILITY, false);
    ASSERT_TRUE(player.IsTextTailAttached());
    ASSERT_TRUE(player.GetLabel().title);
    EXPECT_EQ(player.GetLabel().title->text, "Kind");
    EXPECT_EQ(player.GetLabel().title->color, (InstanceNameRules::SColor{0.0f, 1.0f, 0.0f, 1.0f}));
    ASSERT_TRUE(player.GetLabel().level);
    EXPECT_EQ(player.GetLabel().level->text, "Lv 12");
    // A poison that comes back shows again: no slot keeps the removed effect.
    player.SetAffect(CInstanceBase::AFFECT_POISON, false);
    player.SetAffect(CInstanceBase::AFFECT_POISON, true);
    EXPECT_EQ(CountRunning(EFFECT_AFFECT + 3), 1u);
}

// A stone's smoke type follows its creation flags: none gives 0, {2} gives 1, {2,5} gives 2 and
// {1,7} gives 3. On these stones affect 2 gets no effect. Race kStoneShowingAffects is the stone
// whose flags do show, so affect 3 gets EFFECT_AFFECT + 3.
TEST_F(InstanceEffectsTest, StonesSmokeByTheirFlags) {
    const struct {
        std::initializer_list<uint32_t> flags;
        uint32_t type;
    } cases[] = {{{}, 0}, {{2}, 1}, {{2, 5}, 2}, {{1, 7}, 3}};
    for (const auto& c : cases) {
        SInstanceCreateInfo info = Info(kMonsterRace, CActorInstance::INSTANCE_TYPE_STONE);
        info.affectFlags = Flags(c.flags);
        CInstanceBase& stone = Make(info);
        EXPECT_EQ(stone.GetSmokeType(), c.type);
        EXPECT_EQ(stone.GetAffectEffect(2), 0u);
    }
    SInstanceCreateInfo shows = Info(kStoneShowingAffects, CActorInstance::INSTANCE_TYPE_STONE);
    shows.affectFlags = Flags({3});
    EXPECT_EQ(NumberOf(Make(shows).GetAffectEffect(3)), EFFECT_AFFECT + 3);
}

// Setting the container applies only the differences: {3,5} sets 3 then 5 (3 also stuns the
// actor), then {5} resets just 3. ClearAffects ends the rest with a single clear event, with no
// reset of 5.
TEST_F(InstanceEffectsTest, FlagChangesReachTheHandlerAndClearAffectsEndsThem) {
    CInstanceBase& monster = Make(Info(kMonsterRace));
    RecordingAffectHandler handler;
    monster.SetEventHandler(&handler);
    monster.SetAffectFlagContainer(Flags({3, 5}));
    EXPECT_TRUE(monster.GetGraphicThingInstanceRef().IsStun());
    EXPECT_EQ(CountRunning(EFFECT_AFFECT + 3), 1u);
    monster.SetAffectFlagContainer(Flags({5}));
    EXPECT_EQ(CountRunning(EFFECT_AFFECT + 3), 0u);
    monster.ClearAffects();
    EXPECT_EQ(CountRunning(EFFECT_AFFECT + 5), 0u);
    EXPECT_FALSE(monster.IsAffect(5));
    EXPECT_EQ(handler.events, (std::vector<int>{3, 5, -3, 1000}));
    // The handler is a local, so the instance is pointed back at the shared empty handler before
    // the handler goes out of scope.
    monster.SetEventHandler(CActorInstance::IEventHandler::GetEmptyPtr());
}

// Affect 17 starts the one-hand weapon glow and has no affect effect of its own. Setting it twice
// still leaves one glow, and a player in the wedding dress shape gets no glow at all.
TEST_F(InstanceEffectsTest, TheWeaponGlowOfAffect17) {
    CInstanceBase& player = Player();
    player.SetAffect(17, true);
    EXPECT_EQ(CountRunning(EFFECT_WEAPON_GLOW_ONE_HAND), 1u);
    EXPECT_EQ(player.GetAffectEffect(17), 0u);  // no effect of its own
    player.SetAffect(17, true);
    EXPECT_EQ(CountRunning(EFFECT_WEAPON_GLOW_ONE_HAND), 1u);
    player.SetAffect(17, false);
    EXPECT_EQ(CountRunning(EFFECT_WEAPON_GLOW_ONE_HAND), 0u);

    SInstanceCreateInfo dressed = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
    dressed.vid = 2;
    dressed.armor = CInstanceBase::kWeddingDressShape;
    Make(dressed).SetAffect(17, true);
    EXPECT_EQ(CountRunning(EFFECT_WEAPON_GLOW_ONE_HAND), 0u);
}

// Affects 20 and 29 fade the main player to half alpha but any other instance to 0, which also
// hides that instance's attached effects. The affect's own effect stays while the instance is
// hidden. Clearing it fades back to 1, shows the hit effect again and removes the affect effect.
TEST_F(InstanceEffectsTest, FadingAffectsHalveTheMainInstanceAndHideOthers) {
    CInstanceBase& main = Player(true, 1);
    CInstanceBase& other = Player(false, 2);
    const uint32_t otherHit = other.AttachSpecialEffect(EFFECT_HIT);
    for (int32_t affect : {20, 29}) {
        main.SetAffect(affect, true);
        other.SetAffect(affect, true);
        Fade(main);
        Fade(other);
        EXPECT_NEAR(main.GetGraphicThingInstanceRef().GetAlphaValue(), 0.5f, 1e-3f) << affect;
        EXPECT_NEAR(other.GetGraphicThingInstanceRef().GetAlphaValue(), 0.0f, 1e-3f) << affect;
        EXPECT_FALSE(m_effects->GetEffectInstance(otherHit)->IsShow()) << affect;
        EXPECT_NE(other.GetAffectEffect(affect), 0u) << affect;
        other.SetAffect(affect, false);
        Fade(other);
        EXPECT_NEAR(other.GetGraphicThingInstanceRef().GetAlphaValue(), 1.0f, 1e-3f) << affect;
        EXPECT_TRUE(m_effects->GetEffectInstance(otherHit)->IsShow()) << affect;
        EXPECT_EQ(other.GetAffectEffect(affect), 0u) << affect;
        main.SetAffect(affect, false);
    }
}

// 64 and -1 are checked in the log, which names AFFECT_NUM 64. None of the three sets a flag, so
// the container equals a default one.
TEST_F(InstanceEffectsTest, AffectsOutsideTheSetAreLoggedAndIgnored) {
    CInstanceBase& player = Player();
    for (int32_t affect : {64, -1, INT_MAX}) player.SetAffect(affect, true);
    EXPECT_NE(m_errors.Text().find("CInstanceBase[VID:1]::SetAffect(eAffect:64<AFFECT_NUM:64, isVisible=1)"),
              std::string::npos);
    EXPECT_NE(m_errors.Text().find("SetAffect(eAffect:-1<AFFECT_NUM:64"), std::string::npos);
    EXPECT_EQ(player.GetAffectFlagContainer(), CAffectFlagContainer());
}

// Effect 48 is held back until walking starts. A second StartWalking adds no copy, and StopWalking
// removes it.
TEST_F(InstanceEffectsTest, MovingAffectsShowOnlyWhileWalking) {
    CInstanceBase& player = Player();
    player.SetAffect(CInstanceBase::AFFECT_MOVING_EFFECT_1, true);
    EXPECT_EQ(CountRunning(48), 0u);
    player.StartWalking();
    player.StartWalking();
    EXPECT_EQ(CountRunning(48), 1u);
    player.StopWalking();
    EXPECT_EQ(CountRunning(48), 0u);
}

// The dust gap is static, so it is set back to 0 at the end because it outlives the test.
TEST_F(InstanceEffectsTest, DustFallsEveryGapWhileWalking) {
    CInstanceBase::SetDustGap(40.0f);
    CInstanceBase& main = Player(true);
    ASSERT_TRUE(main.MoveToDestPixelPosition(D3DXVECTOR3(0.0f, 1000.0f, 0.0f)));
    Frames(main, 60);
    // One dust each time the walk passes 40 units beyond the last; each frame steps about 5.
    const float walked = Distance(main, 0.0f, 0.0f);
    const size_t dust = CountRunning(EFFECT_DUST);
    // With about 5 units a frame, a dust falls every 40 to 45 units walked. For example, 300
    // walked must give between floor(300/45) = 6 and 300/40 = 7.5.
    EXPECT_GE(static_cast<float>(dust), std::floor(walked / 45.0f)) << walked;
    EXPECT_LE(static_cast<float>(dust), walked / 40.0f) << walked;
    EXPECT_GE(dust, 2u);
    EXPECT_EQ(CountRunning(EFFECT_HORSE_DUST), 0u);
    CInstanceBase::SetDustGap(0.0f);
}

// With armor specular on, the plain +9 weapon (bonus 0) has no glow in slot 0, while the bonus
// weapon shows 232. An unknown vnum is still accepted but removes the glows.
TEST_F(InstanceEffectsTest, RefineGlowsOfWeaponsAndArmor) {
    GetAppModuleValues().armorSpecularEnable = 1;
    CInstanceBase& player = Player();
    EXPECT_TRUE(player.SetWeapon(kPlainWeapon));
    EXPECT_EQ(player.GetWeaponGlows()[0], 0u);
    EXPECT_TRUE(player.SetWeapon(kBonusWeapon));
    EXPECT_EQ(NumberOf(player.GetWeaponGlows()[0]), 232);
    EXPECT_TRUE(player.SetWeapon(9999));  // unknown: the glows go
    EXPECT_EQ(CountRunning(232), 0u);

    // Armor 12019 shows 256, 257 and 247 in that order. Setting it a second time replaces the
    // glows, so the three counts still sum to 3.
    player.SetArmor(kGlowArmor);
    std::vector<int32_t> shown;
    for (uint32_t index : player.GetArmorGlows()) shown.push_back(NumberOf(index));
    EXPECT_EQ(shown, (std::vector<int32_t>{256, 257, 247}));
    player.SetArmor(kGlowArmor);  // a second armor change leaves no glow behind
    EXPECT_EQ(CountRunning(256) + CountRunning(257) + CountRunning(247), 3u);
}

// The first emoticon starts one second into the clock. New ones are refused at 999 ms and at 1000
// ms after it, and IsPossibleEmoticon turns true only once the manager update has ended the first.
TEST_F(InstanceEffectsTest, EmoticonsKeepTheirPaceAndWaitForTheLastOne) {
    CInstanceBase& player = Player();
    m_milliseconds += 1000;  // a second after the start of the clock
    player.SetEmoticon(0);
    EXPECT_EQ(CountRunning(EFFECT_EMOTICON), 1u);
    m_milliseconds += 999;
    EXPECT_FALSE(player.IsPossibleEmoticon());
    m_milliseconds += 1;
    EXPECT_FALSE(player.IsPossibleEmoticon());  // the first still plays
    m_effects->Update();                        // an element-less effect ends at its first update
    ASSERT_EQ(CountRunning(EFFECT_EMOTICON), 0u);
    EXPECT_TRUE(player.IsPossibleEmoticon());
    player.SetEmoticon(1);
    EXPECT_EQ(CountRunning(EFFECT_EMOTICON + 1), 1u);

    // 128 and -1 fall outside 0..127; the log names EMOTICON_NUM 128.
    player.SetEmoticon(128);
    player.SetEmoticon(-1);
    EXPECT_NE(m_errors.Text().find("CInstanceBase[VID:1]::SetEmoticon(eEmoticon:128<EMOTICON_NUM:128, isVisible=1)"),
              std::string::npos);
    EXPECT_NE(m_errors.Text().find("SetEmoticon(eEmoticon:-1<"), std::string::npos);
}

class InstanceDamageTest : public InstanceEffectsTest {
protected:
    // The camera stands south of the origin looking north with z up, so digit offsets can be read
    // along the view's x axis.
    InstanceDamageTest() {
        m_system = std::make_unique<CPythonSystem>();
        m_cameras = std::make_unique<CCameraManager>();
        // Looking north (+y) from the south: the view's x axis is the world's +x.
        m_cameras->GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0.0f, -1000.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                                     D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    }
    // Reads the translation row of the effect's global matrix, which is where the effect is drawn.
    static D3DXVECTOR3 Place(const CEffectInstance* instance) {
        const D3DXMATRIX& matrix = instance->GetGlobalMatrix();
        return D3DXVECTOR3(matrix._41, matrix._42, matrix._43);
    }
    std::unique_ptr<CPythonSystem> m_system;
    std::unique_ptr<CCameraManager> m_cameras;
};

// A target hit of 1230 shows four digit effects. The first sits over the character's top, and each
// next one is 30 view units further left, so digit 3 lies at first.x - 90 with the same view y and
// z.
TEST_F(InstanceDamageTest, DigitsOfTheTargetRunRightToLeftThirtyApart) {
    CInstanceBase& target = Make(Info(kMonsterRace));
    target.PushDamage(1230, 0, false, true);
    target.ProcessDamage();
    const std::vector<CEffectInstance*> digits = Running(EFFECT_DAMAGE_TARGET);
    ASSERT_EQ(digits.size(), 4u);
    // In the camera's view the digits step 30 units to the left, the first over the character.
    D3DXVECTOR3 origin;
    target.GetGraphicThingInstanceRef().GetPosition(&origin);
    origin.z += target.GetGraphicThingInstanceRef().GetHeight();
    const D3DXMATRIX& view = m_cameras->GetCurrentCamera()->GetViewMatrix();
    D3DXVECTOR3 first;
    D3DXVec3TransformCoord(&first, &origin, &view);
    for (size_t i = 0; i < digits.size(); ++i) {
        const D3DXVECTOR3 place = Place(digits[i]);
        D3DXVECTOR3 seen;
        D3DXVec3TransformCoord(&seen, &place, &view);
        EXPECT_NEAR(seen.x, first.x - 30.0f * static_cast<float>(i), 1e-2f) << i;
        EXPECT_NEAR(seen.y, first.y, 1e-2f) << i;
        EXPECT_NEAR(seen.z, first.z, 1e-2f) << i;
    }
}

// Self hits alternate between SELFDAMAGE and SELFDAMAGE2. Flag bit 2 on a self hit shows a miss,
// and bit 3 on a target hit shows a target miss. The sixth entry, neither self nor target, is
// still queued.
TEST_F(InstanceDamageTest, SelfDamageAlternatesMissesShowAndTheSettingGates) {
    CInstanceBase& main = Player(true);
    for (int i = 0; i < 3; ++i) main.PushDamage(5, 0, true, false);
    main.PushDamage(5, 1u << 2, true, false);
    main.PushDamage(5, 1u << 3, false, true);
    main.PushDamage(5, 0, false, false);  // neither hurt nor target: nothing
    EXPECT_EQ(main.GetDamageQueueLength(), 6u);
    const int32_t expected[] = {EFFECT_DAMAGE_SELFDAMAGE, EFFECT_DAMAGE_SELFDAMAGE2, EFFECT_DAMAGE_SELFDAMAGE,
                                EFFECT_DAMAGE_MISS, EFFECT_DAMAGE_TARGETMISS};
    const int32_t watched[] = {EFFECT_DAMAGE_SELFDAMAGE, EFFECT_DAMAGE_SELFDAMAGE2, EFFECT_DAMAGE_MISS,
                               EFFECT_DAMAGE_TARGETMISS, EFFECT_DAMAGE_TARGET};
    // Each ProcessDamage must raise exactly one of the five watched counts, the expected one, by
    // exactly one.
    for (int32_t number : expected) {
        size_t before[5];
        for (size_t k = 0; k < 5; ++k) before[k] = CountRunning(watched[k]);
        main.ProcessDamage();  // one entry a frame
        for (size_t k = 0; k < 5; ++k)
            EXPECT_EQ(CountRunning(watched[k]) - before[k], watched[k] == number ? 1u : 0u) << number;
    }
    // The sixth entry empties the queue without starting any effect, so the manager's instance
    // count is unchanged.
    const uint32_t total = m_effects->GetInstanceCount();
    main.ProcessDamage();
    EXPECT_EQ(m_effects->GetInstanceCount(), total);
    EXPECT_EQ(main.GetDamageQueueLength(), 0u);

    // No earlier entry produced target digits, so the nine-digit value shows 8 digit effects, not
    // 9, and logs the loop warning.
    main.PushDamage(123456789, 0, false, true);
    main.ProcessDamage();
    EXPECT_EQ(CountRunning(EFFECT_DAMAGE_TARGET), 8u);
    // "ProcessDamage무한루프 가능성" in code page 949.
    EXPECT_NE(m_errors.Text().find("ProcessDamage\xB9\xAB\xC7\xD1\xB7\xE7\xC7\xC1 \xB0\xA1\xB4\xC9\xBC\xBA"),
              std::string::npos);

    // With showDamage off in the system config, PushDamage queues nothing.
    m_system->GetConfig().showDamage = false;
    main.PushDamage(5, 0, true, false);
    EXPECT_EQ(main.GetDamageQueueLength(), 0u);
}

}  // namespace
