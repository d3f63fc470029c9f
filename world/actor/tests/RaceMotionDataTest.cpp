// Motion scripts: the reader's edge cases, event frames, event bodies written and read back,
// sound scripts, and motion types by index.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/base/Hash.h"
#include "world/actor/MotionEvent.h"
#include "world/actor/RaceMotionData.h"
#include "world/actor/tests/RaceTestSupport.h"

namespace {

using namespace NMotionEvent;

// Every Read serves and loads this path. Its sound script is looked up under "sound/", keeping the
// part below "d:/dorn work/" and using .mss in place of .msa.
const char* const kScriptName = "d:/dorn work/pc/warrior/general/wait.msa";

class RaceMotionDataTest : public racetest::RaceFilesTest {
protected:
    // Releases the motion that the last Read created.
    ~RaceMotionDataTest() override { CRaceMotionData::Delete(m_motion); }

    // Reads the script (and the sound script, when given) into a fresh motion data.
    bool Read(const std::string& script, const std::string& soundScript = "") {
        testsupport::PackedFiles::TEntries entries = {{kScriptName, script}};
        if (!soundScript.empty()) entries.push_back({"sound/pc/warrior/general/wait.mss", soundScript});
        Serve(entries);
        // Each Read starts from a new object, so fields from an earlier read, such as the loop
        // count, cannot carry into the next case.
        CRaceMotionData::Delete(m_motion);
        m_motion = CRaceMotionData::New();
        // The loader's result is returned as it is. After a false result m_motion stays in place,
        // so the tests can count the events read before the failure.
        return m_motion->LoadMotionData(kScriptName);
    }

    const SMotionEventData* Event(uint32_t index) const {
        const SMotionEventData* event = nullptr;
        // Returns null when the index is past the last event, which the 260-event test checks.
        return m_motion->GetMotionEventDataPointer(index, &event) ? event : nullptr;
    }

    CRaceMotionData* m_motion = nullptr;
};

// Builds one "Group EventNN" block. %02u pads to at least two digits, so index 3 gives "Event03"
// and index 256 gives "Event256".
std::string EventGroup(uint32_t index, uint32_t type, const std::string& startingTime, const std::string& body) {
    char name[32];
    std::snprintf(name, sizeof name, "Event%02u", index);
    return std::string("Group ") + name + "\n{\nMotionEventType " + std::to_string(type) + "\nStartingTime " +
           startingTime + "\n" + body + "}\n";
}

// Wraps the event groups in the MotionEventData group. The count need not match the number of
// groups that follow, and the edge-case test relies on that.
std::string EventData(uint32_t count, const std::string& events) {
    return "Group MotionEventData\n{\nMotionEventDataCount " + std::to_string(count) + "\n" + events + "}\n";
}

TEST(MotionEventFrameTest, FramesAreTheSinglePrecisionQuotientTruncated) {
    const struct {
        float seconds;
        uint32_t frame;
    } cases[] = {{0.0f, 0},  {0.1f, 6},    {0.25f, 14}, {0.3f, 18}, {0.5f, 29},
                 {0.7f, 41}, {0.999f, 59}, {1.0f, 59},  {-0.5f, 0}, {1e30f, UINT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(StartingTimeToFrame(c.seconds), c.frame) << c.seconds;
}

TEST_F(RaceMotionDataTest, EventFramesFromTheScript) {
    std::string events;
    const char* const times[] = {"0.1", "0.3", "0.5", "1.0"};
    // The bodies are empty, so each event is only its type and its starting time.
    for (uint32_t i = 0; i < 4; ++i) events += EventGroup(i, MOTION_EVENT_TYPE_WARP, times[i], "");
    ASSERT_TRUE(Read(racetest::MotionScript("wait.gr2", EventData(4, events))));
    // These are the frames StartingTimeToFrame gives for the same times in the test above.
    const uint32_t frames[] = {6, 18, 29, 59};
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_NE(Event(i), nullptr);
        EXPECT_EQ(Event(i)->dwFrame, frames[i]) << times[i];
    }
}

TEST_F(RaceMotionDataTest, ScriptEdgeCases) {
    // An effect event that attaches to a bone but gives no position. The case list below expects
    // the script to read.
    const std::string effectWithoutPosition =
        EventGroup(0, 1, "0.2", "AttachingEnable 1\nAttachingBoneName \"Bip01\"\nEffectFileName \"swing.mse\"\n");
    struct Case {
        const char* what;
        std::string script;
        bool read;
        uint32_t events;
    };
    // Event types 3 and 13 make the read fail. A count above the groups present fails after
    // keeping the one event it read, and 2^31 fails with none kept. An event missing its starting
    // time is counted, and then the read fails.
    const Case cases[] = {
        {"no motion file", "MotionDuration 1\n", false, 0},
        {"no duration", "MotionFileName \"a.gr2\"\n", false, 0},
        {"accumulation of two", racetest::MotionScript("a.gr2", "Accumulation 1 2\n"), false, 0},
        {"event type 3", racetest::MotionScript("a.gr2", EventData(1, EventGroup(0, 3, "0", ""))), false, 0},
        {"event type 13", racetest::MotionScript("a.gr2", EventData(1, EventGroup(0, 13, "0", ""))), false, 0},
        {"count 2, only event00", racetest::MotionScript("a.gr2", EventData(2, EventGroup(0, 7, "0", ""))), false, 1},
        {"count 2^31", racetest::MotionScript("a.gr2", EventData(2147483648u, "")), false, 0},
        {"event without its time",
         racetest::MotionScript("a.gr2", EventData(1, "Group Event00\n{\nMotionEventType 8\n}\n")), false, 1},
        {"effect without position", racetest::MotionScript("a.gr2", EventData(1, effectWithoutPosition)), true, 1},
        {"combo input incomplete",
         racetest::MotionScript("a.gr2", "Group ComboInputData\n{\nPreInputTime 0.1\nDirectInputTime 0.2\n}\n"), false,
         0},
        {"loop without its end", racetest::MotionScript("a.gr2", "Group LoopData\n{\nLoopStartTime 0.1\n}\n"), false,
         0},
        {"unknown groups passed over", racetest::MotionScript("a.gr2", "Group Other\n{\nKey 1\n}\n"), true, 0},
    };
    for (const Case& c : cases) {
        // The event count is checked even when the read fails, to show what a failed read leaves
        // behind.
        EXPECT_EQ(Read(c.script), c.read) << c.what;
        EXPECT_EQ(m_motion->GetMotionEventDataCount(), c.events) << c.what;
    }
    // The message is matched character for character, exactly as the reader writes it.
    EXPECT_NE(m_errors.Text().find("CRaceMotioNData::LoadMotionData : syntax error on accumulation, vector size 2"),
              std::string::npos);
    EXPECT_FALSE(Read(""));  // a script that is not there
}

// The effect keeps its file name, but its position stays zero and no id is taken from the name.
// The effect in the written-bodies test does get an id.
TEST_F(RaceMotionDataTest, EffectWithoutPositionIsKeptUnregistered) {
    ASSERT_TRUE(Read(racetest::MotionScript(
        "a.gr2",
        EventData(1, EventGroup(0, 1, "0.2",
                                "AttachingEnable 1\nAttachingBoneName \"Bip01\"\nEffectFileName \"s.mse\"\n")))));
    const auto* effect = static_cast<const SMotionEventDataEffect*>(Event(0));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->strEffectFileName, "s.mse");
    EXPECT_FLOAT_EQ(effect->v3EffectPosition.x, 0.0f);
    EXPECT_EQ(effect->dwEffectIndex, 0u);
}

TEST_F(RaceMotionDataTest, LoopComboAndAccumulation) {
    ASSERT_TRUE(Read(racetest::MotionScript("a.gr2", "Group LoopData\n{\nLoopStartTime 0.2\nLoopEndTime 0.8\n}\n")));
    EXPECT_EQ(m_motion->m_iLoopCount, -1);  // a loop group without a count
    EXPECT_TRUE(m_motion->IsLoopMotion());
    EXPECT_FLOAT_EQ(m_motion->GetLoopEndTime(), 0.8f);
    // This second read uses a fresh object, so the loop count returns to 0 instead of keeping -1.
    ASSERT_TRUE(Read(racetest::MotionScript("a.gr2",
                                            "Accumulation 0 -150 0\n"
                                            "Group ComboInputData\n{\nPreInputTime 0.3\nDirectInputTime "
                                            "0.6\nInputLimitTime 0.9\n}\n")));
    EXPECT_EQ(m_motion->m_iLoopCount, 0);  // no loop group
    EXPECT_FALSE(m_motion->IsLoopMotion());
    EXPECT_TRUE(m_motion->HasComboInputData());
    EXPECT_FLOAT_EQ(m_motion->GetInputLimitTime(), 0.9f);
    // An Accumulation line with three numbers sets the flag and the position. A line with two
    // numbers fails, as the edge cases show.
    EXPECT_EQ(m_motion->m_isAccumulationMotion, 1u);
    EXPECT_FLOAT_EQ(m_motion->m_accumulationPosition.y, -150.0f);
    EXPECT_STREQ(m_motion->GetMotionFileName(), "a.gr2");
    EXPECT_FLOAT_EQ(m_motion->GetMotionDuration(), 1.0f);
}

TEST_F(RaceMotionDataTest, AttackEventSetsTheFlagEvenWhenIncomplete) {
    // Only DuringTime is given, yet the attack event is kept, the flag is set and the hit process
    // is left enabled.
    ASSERT_TRUE(Read(racetest::MotionScript("a.gr2", EventData(1, EventGroup(0, 4, "0.3", "DuringTime 0.2\n")))));
    EXPECT_TRUE(m_motion->HasAttackEvent());
    const auto* attack = static_cast<const SMotionEventDataAttack*>(Event(0));
    ASSERT_NE(attack, nullptr);
    EXPECT_FLOAT_EQ(attack->fDurationTime, 0.2f);
    EXPECT_EQ(attack->isEnableHitProcess, 1u);
}

TEST_F(RaceMotionDataTest, SoundScriptLivesUnderSoundAndCountsInFrames) {
    // Two sound entries at 0.5 s and 1.0 s become frames 29 and 59, by the same conversion as
    // event times.
    ASSERT_TRUE(Read(racetest::MotionScript("a.gr2"),
                     "SoundDataCount 2\nSoundData00 0.5 \"step_1.wav\"\nSoundData01 1.0 \"step_2.wav\"\n"));
    // Derived from kScriptName: "d:/dorn work/pc/warrior/general/wait.msa" gives
    // "sound/pc/warrior/general/wait.mss".
    EXPECT_EQ(m_motion->GetSoundScriptFileName(), "sound/pc/warrior/general/wait.mss");
    const TSoundDataVector& sounds = m_motion->GetSoundDataVector();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].frame, 29u);
    EXPECT_EQ(sounds[1].frame, 59u);
    EXPECT_EQ(sounds[1].soundFileName, "step_2.wav");
    // A bad sound script leaves no sounds and the motion still reads.
    ASSERT_TRUE(Read(racetest::MotionScript("a.gr2"), "SoundDataCount 2\nSoundData00 0.5\n"));
    EXPECT_TRUE(m_motion->GetSoundDataVector().empty());
}

TEST_F(RaceMotionDataTest, EventsPastIndex255AreReached) {
    std::string events;
    // 260 events, with starting times 0.0 to 259.0, named Event00 through Event259.
    for (uint32_t i = 0; i < 260; ++i) events += EventGroup(i, MOTION_EVENT_TYPE_WARP, std::to_string(i) + ".0", "");
    ASSERT_TRUE(Read(racetest::MotionScript("a.gr2", EventData(260, events))));
    ASSERT_EQ(m_motion->GetMotionEventDataCount(), 260u);
    // Index 256 is checked to show that indexes above 255 are still read and returned.
    ASSERT_NE(Event(256), nullptr);
    EXPECT_FLOAT_EQ(Event(256)->fStartingTime, 256.0f);
    // 260 is one past the last event, so the lookup returns null.
    EXPECT_EQ(Event(260), nullptr);
}

// Upper case and backslashes give the same id as hashing the lower-case, forward-slash name, so
// the id is taken after that normalisation.
TEST(MotionEventIdTest, IdsHashTheNormalisedName) {
    const std::string normal = "d:/dorn work/effect/swing.mse";
    const uint32_t expected = GetCaseCRC32(normal.data(), normal.size());
    EXPECT_EQ(GetFileNameID("D:\\Dorn Work\\Effect\\Swing.mse"), expected);
    EXPECT_EQ(GetFileNameID(normal), expected);
}

TEST_F(RaceMotionDataTest, WrittenEventBodiesReadBack) {
    SMotionEventDataEffect effect;
    effect.iType = MOTION_EVENT_TYPE_EFFECT;
    effect.isAttaching = 1;
    effect.isFollowing = 1;
    effect.isIndependent = 1;
    effect.strAttachingBoneName = "equip_right";
    effect.v3EffectPosition = {1.5f, -2.0f, 3.0f};
    effect.strEffectFileName = "d:\\dorn work\\effect\\swing.mse";
    SMotionEventDataScreenWaving waving;
    waving.iType = MOTION_EVENT_TYPE_SCREEN_WAVING;
    waving.fDurationTime = 0.75f;
    waving.iPower = 40;
    waving.iAffectingRange = 2000;
    SMotionEventDataAttack attack;
    attack.iType = MOTION_EVENT_TYPE_SPECIAL_ATTACKING;
    attack.fDurationTime = 0.25f;
    attack.isEnableHitProcess = 0;
    attack.AttackData.hittingType = 3;
    attack.AttackData.stiffenTime = 0.5f;
    attack.AttackData.externalForce = 12.0f;
    attack.CollisionData.collisionType = 1;
    attack.CollisionData.spheres = {{{0.0f, -100.0f, 50.0f}, 120.0f}};
    SMotionEventDataSound sound;
    sound.iType = MOTION_EVENT_TYPE_SOUND;
    sound.strSoundFileName = "sound/swing.wav";
    SMotionEventDataFly fly;
    fly.iType = MOTION_EVENT_TYPE_FLY;
    fly.isAttaching = 1;
    fly.strAttachingBoneName = "Bip01 R Hand";
    fly.v3FlyPosition = {0.0f, 10.0f, 20.0f};
    fly.strFlyFileName = "d:/dorn work/effect/arrow.msf";
    SMotionEventDataEffectToTarget toTarget;
    toTarget.iType = MOTION_EVENT_TYPE_EFFECT_TO_TARGET;
    toTarget.strEffectFileName = "hit.mse";
    toTarget.v3EffectPosition = {0.0f, 0.0f, 100.0f};
    toTarget.isFollowing = 1;
    toTarget.isFishingEffect = 1;
    SMotionEventDataCharacterShow show;
    show.iType = MOTION_EVENT_TYPE_CHARACTER_SHOW;
    SMotionEventDataCharacterHide hide;
    hide.iType = MOTION_EVENT_TYPE_CHARACTER_HIDE;
    SMotionEventDataWarp warp;
    warp.iType = MOTION_EVENT_TYPE_WARP;
    SMotionEventWolfmanNew1 wolf1;
    wolf1.iType = MOTION_EVENT_TYPE_WOLFMAN_NEW1;
    SMotionEventWolfmanNew2 wolf2;
    wolf2.iType = MOTION_EVENT_TYPE_WOLFMAN_NEW2;
    const SMotionEventData* written[] = {&effect, &waving, &attack, &sound, &fly,  &toTarget,
                                         &show,   &hide,   &warp,   &wolf1, &wolf2};

    std::string events;
    uint32_t index = 0;
    for (const SMotionEventData* event : written) {
        // Each event writes its own body through Save, and the written text is captured as a
        // string to be placed inside its group.
        const std::string body = racetest::Written([&](os::File& file) { event->Save(file, 2); });
        // Types from CHARACTER_SHOW onward write no body. EFFECT_TO_TARGET is the exception: the
        // condition shows it falls in that range, yet it writes its fields.
        if (event->iType >= MOTION_EVENT_TYPE_CHARACTER_SHOW && event->iType != MOTION_EVENT_TYPE_EFFECT_TO_TARGET) {
            EXPECT_TRUE(body.empty()) << event->iType;
        }
        // Starting times are 0.5, 1.5 and so on, so each event can be told apart on reading.
        events += EventGroup(index, event->iType, std::to_string(index) + ".5", body);
        ++index;
    }
    ASSERT_TRUE(Read(racetest::MotionScript("a.gr2", EventData(index, events))));
    // Reading back must give all eleven events in order, with their types and times.
    ASSERT_EQ(m_motion->GetMotionEventDataCount(), index);
    for (uint32_t i = 0; i < index; ++i) {
        EXPECT_EQ(Event(i)->iType, written[i]->iType);
        EXPECT_FLOAT_EQ(Event(i)->fStartingTime, i + 0.5f);
    }

    const auto& effectRead = static_cast<const SMotionEventDataEffect&>(*Event(0));
    EXPECT_EQ(effectRead.isAttaching, 1u);
    EXPECT_EQ(effectRead.isFollowing, 1u);
    EXPECT_EQ(effectRead.isIndependent, 1u);
    EXPECT_EQ(effectRead.strAttachingBoneName, "equip_right");
    EXPECT_FLOAT_EQ(effectRead.v3EffectPosition.x, 1.5f);
    EXPECT_FLOAT_EQ(effectRead.v3EffectPosition.y, -2.0f);
    // The file name comes back as written, with its backslashes. The id below matches the
    // lower-case, forward-slash form.
    EXPECT_EQ(effectRead.strEffectFileName, effect.strEffectFileName);
    EXPECT_EQ(effectRead.dwEffectIndex, GetFileNameID("d:/dorn work/effect/swing.mse"));

    const auto& wavingRead = static_cast<const SMotionEventDataScreenWaving&>(*Event(1));
    EXPECT_FLOAT_EQ(wavingRead.fDurationTime, 0.75f);
    EXPECT_EQ(wavingRead.iPower, 40);
    EXPECT_EQ(wavingRead.iAffectingRange, 2000);

    const auto& attackRead = static_cast<const SMotionEventDataAttack&>(*Event(2));
    EXPECT_FLOAT_EQ(attackRead.fDurationTime, 0.25f);
    EXPECT_EQ(attackRead.isEnableHitProcess, 0u);
    EXPECT_EQ(attackRead.AttackData.hittingType, 3u);
    EXPECT_FLOAT_EQ(attackRead.AttackData.externalForce, 12.0f);
    EXPECT_EQ(attackRead.CollisionData.collisionType, 1u);
    ASSERT_EQ(attackRead.CollisionData.spheres.size(), 1u);
    EXPECT_FLOAT_EQ(attackRead.CollisionData.spheres[0].v3Position.y, -100.0f);
    // The special-attack event also sets the attack flag.
    EXPECT_TRUE(m_motion->HasAttackEvent());

    EXPECT_EQ(static_cast<const SMotionEventDataSound&>(*Event(3)).strSoundFileName, "sound/swing.wav");

    const auto& flyRead = static_cast<const SMotionEventDataFly&>(*Event(4));
    EXPECT_EQ(flyRead.isAttaching, 1u);
    EXPECT_EQ(flyRead.strAttachingBoneName, "Bip01 R Hand");
    EXPECT_FLOAT_EQ(flyRead.v3FlyPosition.z, 20.0f);
    EXPECT_EQ(flyRead.strFlyFileName, fly.strFlyFileName);
    // The fly id is taken from the fly file name, just as the effect ids are taken from theirs.
    EXPECT_EQ(flyRead.dwFlyIndex, GetFileNameID(fly.strFlyFileName));

    const auto& targetRead = static_cast<const SMotionEventDataEffectToTarget&>(*Event(5));
    EXPECT_EQ(targetRead.strEffectFileName, "hit.mse");
    EXPECT_FLOAT_EQ(targetRead.v3EffectPosition.z, 100.0f);
    EXPECT_EQ(targetRead.isFollowing, 1u);
    EXPECT_EQ(targetRead.isFishingEffect, 1u);
    // The effect-to-target event gets an id from its file name, although it attaches to no bone.
    EXPECT_EQ(targetRead.dwEffectIndex, GetFileNameID("hit.mse"));
}

TEST(RaceMotionDataNameTest, MotionIndexGivesTypeAndAttackFlag) {
    const struct {
        uint32_t index;
        uint32_t type;
        uint32_t attacking;
    } cases[] = {{0, 0, 0},  {1, 1, 0},   {22, 1, 0},  {32, 1, 0},   {3, 2, 0},    {13, 3, 1},  {14, 4, 1}, {21, 4, 1},
                 {5, 5, 0},  {8, 5, 0},   {9, 6, 0},   {11, 7, 0},   {50, 8, 1},   {305, 8, 1}, {7, 9, 0},  {10, 9, 0},
                 {4, 10, 0}, {25, 10, 0}, {33, 10, 0}, {306, 10, 0}, {360, 10, 0}, {26, 11, 0}, {31, 11, 0}};
    // Each index sets both the type and the attack flag, and several indexes share a type. The
    // table lists the expected pair for each index.
    for (const auto& c : cases) {
        CRaceMotionData motion;
        motion.SetName(c.index);
        EXPECT_EQ(motion.m_eName, c.index);
        EXPECT_EQ(motion.m_eType, c.type) << c.index;
        EXPECT_EQ(motion.m_isAttacking, c.attacking) << c.index;
    }
    // Captures the error stream so the message for an unknown index can be checked.
    testsupport::ErrorStreamCapture errors;
    for (uint32_t unknown : {39u, 49u, 336u, 346u, 361u}) {
        CRaceMotionData motion;
        // A known index is set first, so the checks below show that an unknown index leaves the
        // type and flag as they were while the name still changes.
        motion.SetName(13);
        motion.SetName(unknown);
        EXPECT_EQ(motion.m_eName, unknown);
        EXPECT_EQ(motion.m_eType, 3u) << unknown;  // left as it was
        EXPECT_EQ(motion.m_isAttacking, 1u) << unknown;
    }
    // Only the message for the last unknown index is checked.
    EXPECT_NE(errors.Text().find("CRaceMotionData::SetName - UNKNOWN NAME 361"), std::string::npos);
}

}  // namespace
