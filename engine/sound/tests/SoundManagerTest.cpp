// The sound manager and the managers beneath it, over the recording sound system.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/sound/tests/SoundFixture.h"
#include "platform/os/Clock.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

using soundtest::SoundManagerFixture;

// Adds helpers that find a 2D voice's index, finish every 2D sample, run several manager updates
// and read a music slot.
class SoundManagerTest : public SoundManagerFixture {
protected:
    // The index of a 2D voice, -1 for none.
    static int VoiceIndex(const ISoundInstance* instance) {
        for (uint32_t i = 0; i < CSoundManager2D::kInstanceCount; ++i)
            if (Manager2D().GetInstanceByIndex(i) == instance) return static_cast<int>(i);
        return -1;
    }
    void FinishAll2D() {
        for (uint32_t i = 0; i < CSoundManager2D::kInstanceCount; ++i)
            system.FinishSample(Manager2D().GetInstanceByIndex(i)->GetSample());
    }
    void Updates(int count) {
        for (int i = 0; i < count; ++i) manager.Update();
    }
    const CSoundManager::SMusicInstance& Slot(uint32_t slot) const { return manager.GetMusicInstance(slot); }
};

TEST_F(SoundManagerTest, CreateStartsEveryManagerAndDestroyStopsTheSystem) {
    // Create counts three starts, Destroy undoes all of them and empties the sound-file cache, and
    // a second Create opens the provider and voices afresh.
    EXPECT_EQ(CSoundBase::GetStartCount(), 3);
    EXPECT_TRUE(Manager3D().IsInitialized());
    manager.PlaySound2D("sound/a.wav");
    // Playing one file puts one entry in the shared sound-file cache.
    EXPECT_EQ(CSoundBase::GetSoundDataCount(), 1u);

    manager.Destroy();
    EXPECT_EQ(CSoundBase::GetStartCount(), 0);
    EXPECT_EQ(CSoundBase::GetSoundDataCount(), 0u);
    EXPECT_EQ(CallsStarting("CloseDigitalDriver").size(), 1u);
    EXPECT_EQ(Calls().back(), "Shutdown");

    // A second start opens everything again.
    system.ClearCalls();
    ASSERT_TRUE(manager.Create());
    EXPECT_EQ(CallsStarting("OpenProvider").size(), 1u);
    // One allocation per 3D voice: 32, so valid 3D indexes run from 0 to 31.
    EXPECT_EQ(CallsStarting("Allocate3DSample").size(), 32u);
}

TEST_F(SoundManagerTest, TwoDVoicesRotateAndAFifthRequestFindsNone) {
    ISoundInstance* first = nullptr;
    // The first voice's index depends on where the rotation stands, so the others are checked
    // relative to it.
    ASSERT_TRUE(manager.GetSoundInstance2D("sound/a.wav", &first));
    first->Play(1);
    const int start = VoiceIndex(first);
    for (int k = 1; k < 4; ++k) {
        ISoundInstance* next = nullptr;
        ASSERT_TRUE(manager.GetSoundInstance2D("sound/a.wav", &next));
        // Each request starts its search at the voice after the last one handed out.
        EXPECT_EQ(VoiceIndex(next), (start + k) % 4);
        next->Play(1);
    }
    ISoundInstance* fifth = nullptr;
    // All four voices are still playing, so the request fails and sets the pointer to null.
    EXPECT_FALSE(manager.GetSoundInstance2D("sound/a.wav", &fifth));
    EXPECT_EQ(fifth, nullptr);

    // The search after the failed one starts two voices past the first voice.
    FinishAll2D();
    ISoundInstance* sixth = nullptr;
    ASSERT_TRUE(manager.GetSoundInstance2D("sound/b.wav", &sixth));
    EXPECT_EQ(VoiceIndex(sixth), (start + 1) % 4);
}

TEST_F(SoundManagerTest, ATwoDVoiceWhoseFileFailsPlaysNothing) {
    for (int k = 0; k < 4; ++k) manager.PlaySound2D("sound/a.wav");
    EXPECT_EQ(CallsStarting("StartSample").size(), 4u);
    FinishAll2D();
    system.ClearCalls();

    testsupport::ErrorStreamCapture errors;
    // Each of the four voices tries the missing file; none starts and none keeps sound data.
    for (int k = 0; k < 4; ++k) manager.PlaySound2D("sound/missing.wav");
    EXPECT_TRUE(CallsStarting("StartSample").empty());
    for (uint32_t i = 0; i < CSoundManager2D::kInstanceCount; ++i)
        EXPECT_EQ(Manager2D().GetInstanceByIndex(i)->GetSoundData(), nullptr);
    // The log names the calling manager and the file.
    EXPECT_NE(errors.Text().find("CSoundManager2D::GetInstance (filename: sound/missing.wav)"), std::string::npos);
    EXPECT_NE(errors.Text().find(": sound/missing.wav"), std::string::npos);
}

TEST_F(SoundManagerTest, EveryKindOfSoundFileLoadsAndOthersAreRefused) {
    for (const char* name : {"sound/a.wav", "sound/c.wav", "sound/d.mp3"}) {
        ISoundInstance* instance = nullptr;
        ASSERT_TRUE(manager.GetSoundInstance3D(name, &instance)) << name;
        // The 3D manager loads plain PCM, IMA ADPCM and MP3 files; Ogg Vorbis is refused and the
        // refusal logged.
        EXPECT_TRUE(static_cast<CSoundInstance3D*>(instance)->GetSoundData()->IsLoaded()) << name;
    }
    testsupport::ErrorStreamCapture errors;
    ISoundInstance* refused = nullptr;
    EXPECT_FALSE(manager.GetSoundInstance3D("sound/e.ogg", &refused));
    EXPECT_NE(errors.Text().find("CSoundManager3D::GetInstance (filename: sound/e.ogg)"), std::string::npos);
}

TEST_F(SoundManagerTest, TwoSpellingsOfOneFileAreTwoCacheEntries) {
    manager.PlaySound2D("sound/a.wav");
    // The cache is keyed by the name as written, so a change of case and separator makes a second
    // entry and a second load; music slot names, by contrast, ignore both.
    manager.PlaySound2D("Sound\\A.wav");
    EXPECT_EQ(CSoundBase::GetSoundDataCount(), 2u);
    EXPECT_EQ(CallsStarting("StartSample").size(), 2u);
}

TEST_F(SoundManagerTest, ALongFileNameIsKeptWhole) {
    const std::string longName = "sound/" + std::string(150, 'x') + ".wav";
    const std::string file = soundtest::Tone(testsupport::SoundFileKind::Pcm16Wav, 100);
    packs.SetLooseFile(longName, file);
    // A decoy under the name's first 127 characters with a different size: the loaded size proves
    // the whole 160-character name was used.
    packs.SetLooseFile(longName.substr(0, 127), soundtest::Tone(testsupport::SoundFileKind::Pcm16Wav, 300));
    ISoundInstance* instance = nullptr;
    ASSERT_TRUE(manager.GetSoundInstance2D(longName, &instance));
    const CSoundData* data = static_cast<CSoundInstance2D*>(instance)->GetSoundData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetFileName(), longName);
    EXPECT_EQ(data->GetSize(), file.size());
}

// The application clock at a time the test sets, for the life of the object.
class ScopedAppClock {
public:
    ScopedAppClock() {
        // The source is installed before InitAppClock so the clock starts from m_now.
        os::SetMillisecondSource([this] { return m_now; });
        InitAppClock();
    }
    ~ScopedAppClock() {
        // An empty function removes the test source before the clock is set up again.
        os::SetMillisecondSource({});
        InitAppClock();
    }
    void Advance(uint32_t milliseconds) { m_now += milliseconds; }

private:
    uint32_t m_now = 100000;
};

TEST_F(SoundManagerTest, AMinimumIntervalHoldsForOneFileAcrossVoices) {
    ScopedAppClock clock;
    clock.Advance(10000);
    ISoundInstance* one = nullptr;
    ISoundInstance* two = nullptr;
    ISoundInstance* other = nullptr;
    ASSERT_TRUE(manager.GetSoundInstance3D("sound/a.wav", &one));
    // The second argument, 500, is the least number of milliseconds between starts of the same
    // file.
    one->Play(1, 500);
    ASSERT_TRUE(manager.GetSoundInstance3D("sound/a.wav", &two));
    ASSERT_NE(one, two);
    clock.Advance(200);
    // 200 ms after a.wav started on another voice, so this start is skipped; b.wav below is
    // another file and starts.
    two->Play(1, 500);
    ASSERT_TRUE(manager.GetSoundInstance3D("sound/b.wav", &other));
    other->Play(1, 500);
    const auto sample = [](ISoundInstance* instance) { return static_cast<CSoundInstance3D*>(instance)->GetSample(); };
    EXPECT_TRUE(WasCalled("StartSample " + Id(sample(one))));
    EXPECT_FALSE(WasCalled("StartSample " + Id(sample(two))));
    EXPECT_TRUE(WasCalled("StartSample " + Id(sample(other))));
    clock.Advance(300);
    // Now 500 ms have passed since a.wav last started, and the start goes through.
    two->Play(1, 500);
    EXPECT_TRUE(WasCalled("StartSample " + Id(sample(two))));
}

TEST_F(SoundManagerTest, VolumesAreClamped) {
    struct Case {
        float given;
        float expected;
    };
    // Out-of-range values clamp to [0, 1] and NaN becomes 0, for a voice, the sound volume and the
    // music volume alike.
    const Case cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
    ISoundInstance* voice = nullptr;
    ASSERT_TRUE(manager.GetSoundInstance2D("sound/a.wav", &voice));
    for (const Case& c : cases) {
        voice->SetVolume(c.given);
        float volume = -1.0f;
        voice->GetVolume(volume);
        EXPECT_FLOAT_EQ(volume, c.expected) << c.given;
        manager.SetSoundVolume(c.given);
        EXPECT_FLOAT_EQ(manager.GetSoundVolume(), c.expected) << c.given;
        manager.SetMusicVolume(c.given);
        EXPECT_FLOAT_EQ(manager.GetMusicVolume(), c.expected) << c.given;
    }
}

TEST_F(SoundManagerTest, VolumeCurveAndGrades) {
    // The curve leaves 0.05 as it is; the expected values for grades 1, 3 and 5 equal 10^((grade -
    // 5) / 5), and grade 0 is silence.
    EXPECT_FLOAT_EQ(ConvertVolumeCurve(0.05f), 0.05f);
    EXPECT_FLOAT_EQ(ConvertGradeVolume(0), 0.0f);
    EXPECT_NEAR(ConvertGradeVolume(1), 0.158f, 0.001f);
    EXPECT_NEAR(ConvertGradeVolume(3), 0.398f, 0.001f);
    EXPECT_FLOAT_EQ(ConvertGradeVolume(5), 1.0f);
    manager.SetSoundVolumeGrade(3);
    EXPECT_NEAR(manager.GetSoundVolume(), 0.398f, 0.001f);
    manager.SetSoundVolumef(0.6f);
    EXPECT_NEAR(manager.GetSoundVolume(), 0.398f, 0.001f);
}

TEST_F(SoundManagerTest, ThreeDSoundsArePlacedRelativeToTheCentreWithZNegated) {
    manager.SetPosition(1000.0f, 2000.0f, 300.0f);
    manager.SetSoundScale(100.0f);
    // Relative to the centre (1000, 2000, 300) at scale 100: (500, -200, 200) / 100 = (5, -2, 2),
    // sent as (5, -2, -2).
    manager.PlaySound3D(1500.0f, 1800.0f, 500.0f, "sound/a.wav", 1);
    // Ambience uses scale 1000 instead: (2000, 0, 100) / 1000 = (2, 0, 0.1), sent as (2, 0, -0.1).
    const int32_t ambience = manager.PlayAmbienceSound3D(3000.0f, 2000.0f, 400.0f, "sound/b.wav", 0);
    ASSERT_GE(ambience, 0);

    const std::vector<std::string> starts = CallsStarting("StartSample");
    ASSERT_EQ(starts.size(), 2u);
    const sound::Sample sound3D{HandleOf(starts[0])};
    const sound::Sample ambienceSound{HandleOf(starts[1])};
    // The index returned by the ambience call names the voice that played it.
    EXPECT_EQ(Manager3D().GetInstanceByIndex(ambience)->GetSample(), ambienceSound);
    // Positions reach the sound layer with z negated: (x - centre) / scale, the ambience scale
    // being 1000.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    system.GetSamplePosition(sound3D, &x, &y, &z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({5.0f, -2.0f, -2.0f}));
    // Each sample's loop count equals the last argument of its play call: 1 for the 3D sound, 0
    // for the ambience.
    EXPECT_EQ(system.GetSampleLoopCount(sound3D), 1u);
    system.GetSamplePosition(ambienceSound, &x, &y, &z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({2.0f, 0.0f, -0.1f}));
    EXPECT_EQ(system.GetSampleLoopCount(ambienceSound), 0u);

    system.ClearCalls();
    // Forward (0, 0.6, -0.8) and up (0, 0.8, 0.6) reach the layer with z negated, as positions do.
    manager.SetListenerDirection(0.0f, 0.6f, -0.8f, 0.0f, 0.8f, 0.6f);
    manager.Update();
    ASSERT_EQ(CallsStarting("SetListenerOrientation").size(), 1u);
    EXPECT_EQ(ArgumentsAfterHandle(CallsStarting("SetListenerOrientation")[0]), "0 0.6 0.8 0 0.8 -0.6");
    ASSERT_EQ(CallsStarting("SetListenerPosition").size(), 1u);
    // The listener is sent at the origin, and negating z = 0 prints -0.
    EXPECT_EQ(ArgumentsAfterHandle(CallsStarting("SetListenerPosition")[0]), "0 0 -0");
    // The update also refills the streams.
    EXPECT_EQ(Calls().back(), "Update");
}

TEST_F(SoundManagerTest, AThreeDVoiceMovesTheWayItsVelocityPoints) {
    uint32_t now = 1000;
    // A local clock source lets the test step time by exactly 20 ms.
    os::SetMillisecondSource([&now] { return now; });
    const int32_t index = manager.PlayAmbienceSound3D(0.0f, 0.0f, 0.0f, "sound/a.wav", 0);
    ASSERT_GE(index, 0);
    ISoundInstance* voice = Manager3D().GetInstanceByIndex(index);
    voice->SetPosition(1.0f, 2.0f, 3.0f);
    // Up along z, 0.5 units a millisecond: 20 ms later the voice is 10 units higher, in the
    // same space as its position.
    voice->SetVelocity(0.0f, 0.0f, 1.0f, 0.5f);
    now += 20;
    // The system's own update moves the voice by the 20 ms that passed on the test clock.
    sound::GetSystem().Update();
    float x = 0.0f, y = 0.0f, z = 0.0f;
    system.GetSamplePosition(static_cast<CSoundInstance3D*>(voice)->GetSample(), &x, &y, &z);
    // z is negated back, since the layer holds it negated: 3 + 0.5 * 20 = 13.
    EXPECT_EQ(std::vector<float>({x, y, -z}), std::vector<float>({1.0f, 2.0f, 13.0f}));

    // No voice has a facing; plain voices and music do not move.
    system.ClearCalls();
    voice->SetOrientation(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    ISoundInstance* others[] = {Manager2D().GetInstanceByIndex(0), ManagerStream().GetInstance(0)};
    for (ISoundInstance* other : others) {
        // 2D voices and the music stream ignore velocity and orientation, and the 3D voice ignores
        // orientation, so no call reaches the system.
        other->SetVelocity(1.0f, 0.0f, 0.0f, 1.0f);
        other->SetOrientation(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    EXPECT_TRUE(Calls().empty());
    // The clock source is global, so it is removed before the test ends.
    os::SetMillisecondSource(nullptr);
}

TEST_F(SoundManagerTest, NoSoundStartsAtSoundVolumeZero) {
    manager.SetSoundVolume(0.0f);
    manager.PlaySound2D("sound/a.wav");
    manager.PlaySound3D(0.0f, 0.0f, 0.0f, "sound/a.wav", 1);
    EXPECT_EQ(manager.PlayAmbienceSound3D(0.0f, 0.0f, 0.0f, "sound/a.wav", 0), -1);
    manager.PlayCharacterSound3D(0.0f, 0.0f, 0.0f, "sound/a.wav", true);
    manager.PlayCharacterSound3D(0.0f, 0.0f, 0.0f, "sound/a.wav", false);
    EXPECT_TRUE(CallsStarting("StartSample").empty());
    // Nothing is even loaded, so the volume check comes before the file is read.
    EXPECT_EQ(CSoundBase::GetSoundDataCount(), 0u);
}

TEST_F(SoundManagerTest, ThreeDVolumeAndStopReachOnlyValidVoices) {
    const int32_t index = manager.PlayAmbienceSound3D(0.0f, 0.0f, 0.0f, "sound/a.wav", 0);
    ASSERT_GE(index, 0);
    const sound::Sample sample = Manager3D().GetInstanceByIndex(index)->GetSample();
    // A valid index passes the volume as given: 0.5 reaches the sample unchanged.
    manager.SetSoundVolume3D(index, 0.5f);
    EXPECT_FLOAT_EQ(system.GetSampleVolume(sample), 0.5f);
    system.ClearCalls();
    // -1 and 32 lie just outside the 32 voices; none of these calls reaches the system.
    for (int32_t bad : {-1, 32, 1000}) {
        manager.SetSoundVolume3D(bad, 0.1f);
        manager.StopSound3D(bad);
    }
    EXPECT_TRUE(Calls().empty());
    manager.StopSound3D(index);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Done);
}

TEST_F(SoundManagerTest, CharacterSoundsAreLimitedByGroundDistanceAndRepetition) {
    manager.SetPosition(100.0f, 200.0f, 0.0f);
    struct Case {
        float x, y, z;
        const char* name;
        bool plays;
    };
    // 5000 on the ground plays whatever the height; 5000.1 does not.
    const Case distances[] = {
        {5100.0f, 200.0f, 9000.0f, "sound/a.wav", true},
        {100.0f, 5200.1f, 0.0f, "sound/b.wav", false},
        {3100.0f, 4200.0f, 0.0f, "sound/b.wav", true},
    };
    for (const Case& c : distances) {
        system.ClearCalls();
        // Ground distance from (100, 200): (5000, 0) gives 5000, (0, 5000.1) gives 5000.1, and
        // (3000, 4000) gives sqrt(9e6 + 16e6) = 5000; height plays no part.
        manager.PlayCharacterSound3D(c.x, c.y, c.z, c.name, true);
        EXPECT_EQ(CallsStarting("StartSample").size(), c.plays ? 1u : 0u) << c.x << " " << c.y;
    }

    // a.wav played at the start; within 0.3 s it does not again, other files do.
    const auto plays = [&](const char* name, bool checkLimits) {
        system.ClearCalls();
        manager.PlayCharacterSound3D(100.0f, 200.0f, 0.0f, name, checkLimits);
        return CallsStarting("StartSample").size() == 1;
    };
    for (int i = 0; i < 17; ++i) timer.Advance();  // 0.281 s
    // a.wav started at time 0 in the first case, and 0.281 s is under 0.3 s, so it is refused
    // unless checkLimits is false.
    EXPECT_FALSE(plays("sound/a.wav", true));
    EXPECT_TRUE(plays("sound/a.wav", false));
    EXPECT_TRUE(plays("sound/c.wav", true));
    for (int i = 0; i < 2; ++i) timer.Advance();  // 0.314 s
    // At 0.314 s the limit has passed; this play restarts it, so the next one at the same time is
    // refused.
    EXPECT_TRUE(plays("sound/a.wav", true));
    EXPECT_FALSE(plays("sound/a.wav", true));
}

TEST_F(SoundManagerTest, UpdateSoundDataPlaysTheEntriesOfTheFrameInOrder) {
    const TSoundDataVector entries = {
        {0.0f, 3, "sound/a.wav"},
        {0.0f, 4, "sound/b.wav"},
        {0.0f, 3, "sound/c.wav"},
    };
    // Only entries whose frame equals the given frame play, in list order: at frame 3 that is
    // a.wav then c.wav, as the image sizes show.
    manager.UpdateSoundData(0.0f, 0.0f, 0.0f, 3, entries, false);
    const std::vector<std::string> images = CallsStarting("SetSampleImage");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(CallsStarting("StartSample").size(), 2u);
    const auto size = [](const char* name) { return std::to_string(CSoundBase::GetSoundData(name)->GetSize()); };
    EXPECT_EQ(ArgumentsAfterHandle(images[0]), size("sound/a.wav"));
    EXPECT_EQ(ArgumentsAfterHandle(images[1]), size("sound/c.wav"));
    system.ClearCalls();
    // Frame 5 matches no entry; entries of earlier frames such as 3 or 4 are not played late.
    manager.UpdateSoundData(0.0f, 0.0f, 0.0f, 5, entries, false);
    EXPECT_TRUE(CallsStarting("StartSample").empty());
}

TEST_F(SoundManagerTest, PlayMusicFadesInOverFramesAndStopsAtTheEnd) {
    // PlayMusicFile takes slot 0 and starts the stream in the fade-in state; one update is enough
    // to reach full volume.
    manager.PlayMusicFile("bgm/one.wav");
    const sound::Stream stream = MusicStream(0);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(WasCalled("SetStreamLoopCount " + Id(stream) + " 0"));
    EXPECT_TRUE(WasCalled("StartStream " + Id(stream)));
    EXPECT_EQ(Slot(0).state, CSoundManager::MUSIC_STATE_FADE_IN);
    uint32_t slot = 9;
    ASSERT_TRUE(manager.GetMusicIndex("BGM\\One.wav", slot));  // the slot key ignores case and separators
    EXPECT_EQ(slot, 0u);
    manager.Update();
    EXPECT_EQ(Slot(0).state, CSoundManager::MUSIC_STATE_PLAY);
    EXPECT_FLOAT_EQ(Slot(0).volume, 1.0f);

    manager.FadeOutMusic("bgm/one.wav", 0.016f);
    // At 0.016 a frame from volume 1, 62 updates leave 1 - 62 * 0.016 = 0.008, and the 63rd
    // reaches 0, closing the stream and freeing the slot.
    Updates(62);
    EXPECT_EQ(Slot(0).state, CSoundManager::MUSIC_STATE_FADE_OUT);
    float left = 0.0f, right = 0.0f;
    system.GetStreamVolumeLevels(stream, &left, &right);
    EXPECT_NEAR(left, 0.008f, 1e-4f);
    manager.Update();
    EXPECT_EQ(Slot(0).state, CSoundManager::MUSIC_STATE_OFF);
    EXPECT_TRUE(WasCalled("CloseStream " + Id(stream)));
    EXPECT_FALSE(MusicStream(0));
    // Once off, the file no longer has a slot to be found by.
    EXPECT_FALSE(manager.GetMusicIndex("bgm/one.wav", slot));
}

TEST_F(SoundManagerTest, MusicStateTable) {
    // From each state, an event and the state it leads to (the music volume is 1).
    using M = CSoundManager;
    struct Case {
        const char* what;
        int32_t from;
        void (*event)(CSoundManager&);
        int updates;
        int32_t to;
    };
    const auto fadeOut = [](CSoundManager& m) { m.FadeOutMusic("bgm/one.wav", 0.1f); };
    const auto fadeOutAll = [](CSoundManager& m) { m.FadeOutAllMusic(); };
    const auto fadeLimit = [](CSoundManager& m) { m.FadeLimitOutMusic("bgm/one.wav", 0.5f, 0.1f); };
    const auto fadeIn = [](CSoundManager& m) { m.FadeInMusic("bgm/one.wav", 0.1f); };
    const auto none = [](CSoundManager&) {};
    const Case cases[] = {
        {"fade-in reaches the music volume", M::MUSIC_STATE_FADE_IN, none, 10, M::MUSIC_STATE_PLAY},
        {"fade out while playing", M::MUSIC_STATE_PLAY, fadeOut, 0, M::MUSIC_STATE_FADE_OUT},
        {"fade out while fading in", M::MUSIC_STATE_FADE_IN, fadeOutAll, 0, M::MUSIC_STATE_FADE_OUT},
        {"fade out while fading down", M::MUSIC_STATE_FADE_LIMIT_OUT, fadeOut, 0, M::MUSIC_STATE_FADE_OUT},
        {"fade down while playing", M::MUSIC_STATE_PLAY, fadeLimit, 0, M::MUSIC_STATE_FADE_LIMIT_OUT},
        {"fade down while fading in", M::MUSIC_STATE_FADE_IN, fadeLimit, 0, M::MUSIC_STATE_FADE_LIMIT_OUT},
        {"fade down while fading out", M::MUSIC_STATE_FADE_OUT, fadeLimit, 0, M::MUSIC_STATE_FADE_LIMIT_OUT},
        {"fade in while playing", M::MUSIC_STATE_PLAY, fadeIn, 0, M::MUSIC_STATE_FADE_IN},
        {"fade in while fading out", M::MUSIC_STATE_FADE_OUT, fadeIn, 0, M::MUSIC_STATE_FADE_IN},
        {"fade in while fading down", M::MUSIC_STATE_FADE_LIMIT_OUT, fadeIn, 0, M::MUSIC_STATE_FADE_IN},
        {"fade-out reaches silence", M::MUSIC_STATE_FADE_OUT, none, 10, M::MUSIC_STATE_OFF},
        {"fade-down reaches the limit", M::MUSIC_STATE_FADE_LIMIT_OUT, none, 10, M::MUSIC_STATE_PLAY},
    };
    for (const Case& c : cases) {
        manager.StopMusic(0);
        // Into the starting state: playing at full volume, then one step of a fade.
        manager.PlayMusic(0, "bgm/one.wav", 0.5f, 0.1f);
        if (c.from != M::MUSIC_STATE_FADE_IN) Updates(10);
        if (c.from == M::MUSIC_STATE_FADE_OUT) fadeOut(manager);
        if (c.from == M::MUSIC_STATE_FADE_LIMIT_OUT) fadeLimit(manager);
        // One update moves the fade a step, so the slot is in its fading state before the event.
        if (c.from == M::MUSIC_STATE_FADE_OUT || c.from == M::MUSIC_STATE_FADE_LIMIT_OUT) manager.Update();
        ASSERT_EQ(Slot(0).state, c.from) << c.what;
        c.event(manager);
        Updates(c.updates);
        EXPECT_EQ(Slot(0).state, c.to) << c.what;
    }
    // After the last case the slot rests at the fade-down limit passed through ConvertVolumeCurve,
    // with its fade speed cleared.
    EXPECT_NEAR(Slot(0).volume, ConvertVolumeCurve(0.5f), 1e-6f);
    EXPECT_FLOAT_EQ(Slot(0).fadeSpeed, 0.0f);
}

TEST_F(SoundManagerTest, FadeInOfTheSameMusicOnlyChangesItsSlot) {
    manager.PlayMusicFile("bgm/one.wav");
    manager.Update();
    const sound::Stream stream = MusicStream(0);
    system.ClearCalls();
    // The file already plays in slot 0, so only that slot's state and speed change: no stream
    // call, no volume reset and no second slot.
    manager.FadeInMusic("bgm/one.wav", 0.02f);
    EXPECT_EQ(Slot(0).state, CSoundManager::MUSIC_STATE_FADE_IN);
    EXPECT_FLOAT_EQ(Slot(0).fadeSpeed, 0.02f);
    EXPECT_FLOAT_EQ(Slot(0).volume, 1.0f);
    EXPECT_EQ(MusicStream(0), stream);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Slot(1).state, CSoundManager::MUSIC_STATE_OFF);
}

TEST_F(SoundManagerTest, FadeInOfNewMusicFadesTheOthersOutAndRisesFromSilence) {
    manager.PlayMusic(0, "bgm/one.wav", 1.0f, 0.0f);
    manager.PlayMusic(1, "bgm/two.wav", 1.0f, 0.0f);
    manager.Update();
    // Slots already playing fade out at 0.01 a frame whatever speed was given, and the new file
    // takes the next free slot, slot 2, rising from volume 0.
    manager.FadeInMusic("bgm/three.wav", 0.016f);
    EXPECT_EQ(Slot(0).state, CSoundManager::MUSIC_STATE_FADE_OUT);
    EXPECT_EQ(Slot(1).state, CSoundManager::MUSIC_STATE_FADE_OUT);
    EXPECT_FLOAT_EQ(Slot(0).fadeSpeed, 0.01f);
    EXPECT_EQ(Slot(2).state, CSoundManager::MUSIC_STATE_FADE_IN);
    EXPECT_FLOAT_EQ(Slot(2).volume, 0.0f);
    float left = -1.0f, right = -1.0f;
    system.GetStreamVolumeLevels(MusicStream(2), &left, &right);
    EXPECT_FLOAT_EQ(left, 0.0f);
    // From silence to full volume at 0.016 a frame takes 63 frames.
    Updates(62);
    EXPECT_EQ(Slot(2).state, CSoundManager::MUSIC_STATE_FADE_IN);
    manager.Update();
    EXPECT_EQ(Slot(2).state, CSoundManager::MUSIC_STATE_PLAY);
    // The others fade out at 0.01 a frame.
    EXPECT_EQ(Slot(0).state, CSoundManager::MUSIC_STATE_FADE_OUT);
    // 62 + 1 + 40 = 103 updates at 0.01 a frame carry the old slots from 1 past 0.
    Updates(40);
    EXPECT_EQ(Slot(0).state, CSoundManager::MUSIC_STATE_OFF);
    EXPECT_EQ(Slot(1).state, CSoundManager::MUSIC_STATE_OFF);

    // With every slot taken a fourth file starts nowhere.
    manager.PlayMusic(0, "bgm/one.wav", 1.0f, 0.0f);
    manager.PlayMusic(1, "bgm/two.wav", 1.0f, 0.0f);
    manager.FadeInMusic("bgm/four.wav", 0.016f);
    uint32_t slot = 0;
    EXPECT_FALSE(manager.GetMusicIndex("bgm/four.wav", slot));
}

TEST_F(SoundManagerTest, PlayingMusicAgainClosesTheSlotsStream) {
    manager.PlayMusicFile("bgm/one.wav");
    const sound::Stream first = MusicStream(0);
    // A second PlayMusicFile reuses slot 0, closing its stream before opening the new one.
    manager.PlayMusicFile("bgm/two.wav");
    EXPECT_TRUE(WasCalled("CloseStream " + Id(first)));
    EXPECT_EQ(system.GetStreamStatus(first), sound::Status::Invalid);
    const sound::Stream second = MusicStream(0);
    EXPECT_NE(second, first);

    // A file that does not open leaves the slot as it was, logged.
    testsupport::ErrorStreamCapture errors;
    // The failed open neither closes the playing stream nor clears the slot's name.
    manager.PlayMusicFile("bgm/missing.wav");
    EXPECT_EQ(MusicStream(0), second);
    EXPECT_EQ(system.GetStreamStatus(second), sound::Status::Playing);
    uint32_t slot = 9;
    EXPECT_TRUE(manager.GetMusicIndex("bgm/two.wav", slot));
    EXPECT_NE(errors.Text().find("CSoundManager::PlayMusic - Failed to load stream sound : bgm/missing.wav"),
              std::string::npos);
    // Playing into slot 3 leaves slot 0 untouched.
    manager.PlayMusic(3, "bgm/one.wav", 1.0f, 0.0f);
    EXPECT_EQ(MusicStream(0), second);
}

TEST_F(SoundManagerTest, FadingMusicThatDoesNotPlayChangesNothing) {
    manager.PlayMusicFile("bgm/one.wav");
    // Neither fade finds bgm/two.wav in any slot, so slot 0 keeps fading in and slot 1 stays off.
    manager.FadeOutMusic("bgm/two.wav", 0.1f);
    manager.FadeLimitOutMusic("bgm/two.wav", 0.5f, 0.1f);
    EXPECT_EQ(Slot(0).state, CSoundManager::MUSIC_STATE_FADE_IN);
    EXPECT_EQ(Slot(1).state, CSoundManager::MUSIC_STATE_OFF);
}

TEST_F(SoundManagerTest, MusicVolumeChangesTheSlotsAtOnce) {
    manager.FadeInMusic("bgm/one.wav", 0.016f);
    manager.Update();
    // One update after FadeInMusic the slot is still fading in; the new music volume replaces its
    // volume and the stream's levels at once, and the next update ends the fade at 0.5.
    manager.SetMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(Slot(0).volume, 0.5f);
    float left = 0.0f, right = 0.0f;
    system.GetStreamVolumeLevels(MusicStream(0), &left, &right);
    EXPECT_FLOAT_EQ(left, 0.5f);
    EXPECT_FLOAT_EQ(right, 0.5f);
    manager.Update();
    EXPECT_EQ(Slot(0).state, CSoundManager::MUSIC_STATE_PLAY);
    EXPECT_FLOAT_EQ(Slot(0).volume, 0.5f);

    // A slot fading out keeps fading.
    manager.FadeOutMusic("bgm/one.wav", 0.1f);
    manager.Update();
    // One update at 0.1 took the fading-out slot from 0.5 to 0.4; a new music volume does not
    // reset it.
    manager.SetMusicVolume(1.0f);
    EXPECT_NEAR(Slot(0).volume, 0.4f, 1e-6f);
}

TEST_F(SoundManagerTest, MutingRemembersTheVolumesOnce) {
    manager.SetMusicVolume(0.8f);
    manager.SetSoundVolume(0.6f);
    manager.PlayMusicFile("bgm/one.wav");
    manager.Update();

    // SaveVolume records the music and sound volumes and sets both, and each music slot, to 0.
    manager.SaveVolume();
    EXPECT_TRUE(manager.IsMuted());
    EXPECT_FLOAT_EQ(manager.GetMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(manager.GetSoundVolume(), 0.0f);
    EXPECT_FLOAT_EQ(Slot(0).volume, 0.0f);
    manager.SaveVolume();  // keeps the first saved values
    manager.PlaySound2D("sound/a.wav");
    EXPECT_TRUE(CallsStarting("StartSample").empty());

    // While muted the volume is only stored, and RestoreVolume then applies 0.5 rather than the
    // 0.8 saved first.
    manager.SetMusicVolume(0.5f);  // remembered only
    EXPECT_FLOAT_EQ(manager.GetMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(Slot(0).volume, 0.0f);

    manager.RestoreVolume();
    EXPECT_FALSE(manager.IsMuted());
    EXPECT_FLOAT_EQ(manager.GetMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(manager.GetSoundVolume(), 0.6f);
    EXPECT_FLOAT_EQ(Slot(0).volume, 0.5f);
}

}  // namespace
