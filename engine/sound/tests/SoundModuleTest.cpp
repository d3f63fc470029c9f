// The module "snd" from Python 2.7 scripts, over the recording sound system.
#include <gtest/gtest.h>

#include <functional>

#include "engine/sound/SoundModule.h"
#include "engine/sound/tests/SoundFixture.h"
#include "tests/support/ScriptHost.h"

namespace {

using soundtest::SoundManagerFixture;

// Runs "snd" calls from Python through the fixture's manager and recording sound system, then
// checks the manager's state or the calls the system recorded.
class SoundModuleTest : public SoundManagerFixture {
protected:
    void SetUp() override {
        SoundManagerFixture::SetUp();
        // Every test here runs scripts that name "snd" directly, so the import must succeed before
        // any of them.
        ASSERT_TRUE(host.Run("import snd\n"));
    }
    // The manager as a fresh start leaves it, and no calls recorded.
    void Reset() {
        for (uint32_t slot = 0; slot < CSoundManager::kMusicSlotCount; ++slot) manager.StopMusic(slot);
        manager.StopAllSound3D();
        for (uint32_t i = 0; i < CSoundManager2D::kInstanceCount; ++i)
            system.FinishSample(Manager2D().GetInstanceByIndex(i)->GetSample());
        manager.SetMusicVolume(1.0f);
        manager.SetSoundVolume(1.0f);
        manager.SetSoundScale(200.0f);
        manager.SetAmbienceSoundScale(1000.0f);
        // Calls are cleared last, so the stops and finishes made by the lines above never show up
        // among the next case's recorded calls.
        system.ClearCalls();
    }
    // Reads back the position of the sample named by the last recorded StartSample; when nothing
    // started, all three values stay -1, so the comparison fails instead of reading an empty list.
    std::vector<float> PositionOfLastStart() {
        const std::vector<std::string> starts = CallsStarting("StartSample");
        std::vector<float> p(3, -1.0f);
        if (!starts.empty()) system.GetSamplePosition(sound::Sample{HandleOf(starts.back())}, &p[0], &p[1], &p[2]);
        return p;
    }
    const CSoundManager::SMusicInstance& Slot0() const { return manager.GetMusicInstance(0); }

    testsupport::ScriptHost host{initsnd};
};

TEST_F(SoundModuleTest, MethodsReachTheManager) {
    using M = CSoundManager;
    struct Case {
        const char* script;
        std::function<void()> check;
    };
    // Each case runs after its own Reset, so the expected values assume volumes of 1, a sound
    // scale of 200 and an ambience scale of 1000.
    const Case cases[] = {
        {"snd.PlaySound('sound/a.wav')", [&] { EXPECT_EQ(CallsStarting("StartSample").size(), 1u); }},
        {"snd.PlaySound3D(1000.0, 0.0, -400.0, 'sound/a.wav')",
         [&] {
             // With scale 200, x 1000 becomes 1000 / 200 = 5 and z -400 becomes -(-400) / 200 = 2:
             // the manager divides by the scale and flips the sign of z.
             EXPECT_EQ(PositionOfLastStart(), std::vector<float>({5.0f, 0.0f, 2.0f}));
         }},
        {"snd.PlayMusic('bgm/one.wav')",
         [&] {
             // PlayMusic also starts in the fade-in state, but at full volume with no fade speed,
             // so it plays at full level at once; FadeInMusic starts from 0 and climbs by 0.016.
             EXPECT_EQ(Slot0().state, M::MUSIC_STATE_FADE_IN);
             EXPECT_FLOAT_EQ(Slot0().volume, 1.0f);
             EXPECT_FLOAT_EQ(Slot0().fadeSpeed, 0.0f);
         }},
        {"snd.FadeInMusic('bgm/one.wav')",
         [&] {
             EXPECT_EQ(Slot0().state, M::MUSIC_STATE_FADE_IN);
             EXPECT_FLOAT_EQ(Slot0().volume, 0.0f);
             EXPECT_FLOAT_EQ(Slot0().fadeSpeed, 0.016f);
         }},
        {"snd.PlayMusic('bgm/one.wav')\nsnd.FadeOutMusic('bgm/one.wav')",
         [&] {
             EXPECT_EQ(Slot0().state, M::MUSIC_STATE_FADE_OUT);
             EXPECT_FLOAT_EQ(Slot0().fadeSpeed, 0.016f);
         }},
        {"snd.PlayMusic('bgm/one.wav')\nsnd.FadeOutAllMusic()",
         [&] {
             EXPECT_EQ(Slot0().state, M::MUSIC_STATE_FADE_OUT);
             // Fading out every slot uses a slower speed, 0.01, than the 0.016 of a single fade.
             EXPECT_FLOAT_EQ(Slot0().fadeSpeed, 0.01f);
         }},
        {"snd.PlayMusic('bgm/one.wav')\nsnd.FadeLimitOutMusic('bgm/one.wav', 0.5)",
         [&] {
             EXPECT_EQ(Slot0().state, M::MUSIC_STATE_FADE_LIMIT_OUT);
             // The stored limit is not the 0.5 passed in but a value converted from it.
             EXPECT_NEAR(Slot0().limitVolume, 0.316f, 0.001f);
             EXPECT_FLOAT_EQ(Slot0().fadeSpeed, 0.016f);
         }},
        {"snd.SetMusicVolumef(0.25)", [&] { EXPECT_FLOAT_EQ(manager.GetMusicVolume(), 0.25f); }},
        {"snd.SetMusicVolume(0.75)", [&] { EXPECT_FLOAT_EQ(manager.GetMusicVolume(), 0.75f); }},
        {"snd.SetSoundVolumef(0.6)", [&] { EXPECT_NEAR(manager.GetSoundVolume(), 0.398f, 0.001f); }},
        {"snd.SetSoundVolume(3)", [&] { EXPECT_NEAR(manager.GetSoundVolume(), 0.398f, 0.001f); }},
        {"snd.SetSoundScale(10.0)\nsnd.PlaySound3D(100.0, 0.0, 0.0, 'sound/a.wav')",
         [&] {
             // Scale 10 gives x 100 / 10 = 10; z 0 becomes -0.0, which compares equal to 0.0.
             EXPECT_EQ(PositionOfLastStart(), std::vector<float>({10.0f, 0.0f, -0.0f}));
         }},
        {"snd.SetAmbienceSoundScale(10.0)",
         [&] {
             manager.PlayAmbienceSound3D(100.0f, 0.0f, 0.0f, "sound/a.wav", 0);
             EXPECT_EQ(PositionOfLastStart(), std::vector<float>({10.0f, 0.0f, -0.0f}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Reset();
        ASSERT_TRUE(host.Run(std::string(c.script) + "\n"));
        c.check();
    }
}

TEST_F(SoundModuleTest, StopAllSoundStopsThe3DSoundsOnly) {
    ASSERT_TRUE(
        host.Run("snd.PlayMusic('bgm/one.wav')\nsnd.PlaySound('sound/a.wav')\n"
                 "snd.PlaySound3D(0.0, 0.0, 0.0, 'sound/b.wav')\n"));
    // The first two StartSample calls are taken as the 2D and the 3D sound, so starting the music
    // must not record one; its stream is checked separately.
    const sound::Sample sample2D{HandleOf(CallsStarting("StartSample")[0])};
    const sound::Sample sample3D{HandleOf(CallsStarting("StartSample")[1])};
    // Eval returns the repr of the result, so "None" is the Python None.
    EXPECT_EQ(host.Eval("snd.StopAllSound()"), "None");
    EXPECT_EQ(system.GetSampleStatus(sample3D), sound::Status::Done);
    EXPECT_EQ(system.GetSampleStatus(sample2D), sound::Status::Playing);
    EXPECT_EQ(system.GetStreamStatus(MusicStream(0)), sound::Status::Playing);
    EXPECT_EQ(CallsStarting("EndSample").size(), 32u);
}

TEST_F(SoundModuleTest, BadArgumentsAnswerNoneAndChangeNothing) {
    // Covers missing, too few, wrongly typed and None arguments; under Python 2.7 a unicode
    // literal is not a str, so u'sound/a.wav' is rejected too.
    const char* const calls[] = {
        "snd.PlaySound()",
        "snd.PlaySound(1)",
        "snd.PlaySound(u'sound/a.wav')",
        "snd.PlaySound3D(1.0, 2.0, 'sound/a.wav')",
        "snd.PlaySound3D('x', 0.0, 0.0, 'sound/a.wav')",
        "snd.PlayMusic(None)",
        "snd.FadeInMusic()",
        "snd.FadeOutMusic(3)",
        "snd.FadeLimitOutMusic('bgm/one.wav')",
        "snd.FadeLimitOutMusic('bgm/one.wav', 'half')",
        "snd.SetMusicVolumef('a')",
        "snd.SetMusicVolume()",
        "snd.SetSoundVolumef(None)",
        "snd.SetSoundVolume('3')",
        "snd.SetSoundScale()",
        "snd.SetAmbienceSoundScale([])",
    };
    // Music is started before the calls are cleared, so the fade calls below have a slot they
    // could change, and the final state check shows they did not.
    ASSERT_TRUE(host.Run("snd.PlayMusic('bgm/one.wav')\n"));
    system.ClearCalls();
    for (const char* call : calls) {
        EXPECT_EQ(host.Eval(call), "None") << call;
        EXPECT_TRUE(Calls().empty()) << call;
    }
    EXPECT_FLOAT_EQ(manager.GetMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(manager.GetSoundVolume(), 1.0f);
    EXPECT_EQ(Slot0().state, CSoundManager::MUSIC_STATE_FADE_IN);
    // A valid call also answers None, so None alone does not mark a rejected argument; only the
    // absence of calls and changes does.
    EXPECT_EQ(host.Eval("snd.SetSoundScale(0.5)"), "None");
}

TEST(SoundModuleWithoutManagerTest, MethodsAnswerNone) {
    // Requires that no earlier test left a manager alive; without one, the module's functions
    // answer None instead of failing.
    ASSERT_EQ(CSoundManager::InstancePtr(), nullptr);
    testsupport::ScriptHost host{initsnd};
    ASSERT_TRUE(host.Run("import snd\n"));
    EXPECT_EQ(host.Eval("(snd.PlaySound('a.wav'), snd.PlayMusic('b.wav'), snd.SetSoundVolume(2), snd.StopAllSound())"),
              "(None, None, None, None)");
}

}  // namespace
