// Sound files read through the packs: the five file slots behind the sound layer's callbacks,
// and loading and decoding on first use.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sound/tests/SoundFixture.h"

namespace {

using testsupport::SoundFileKind;

// Drives CSoundData directly over the fixture's packed files.
class SoundDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(packs.IsReady());
        // Called here as well, so each test starts with every file slot free.
        CSoundData::SetPackMode();
    }
    void TearDown() override { CSoundData::SetPackMode(); }  // frees the slots a test left open

    // Built before SetUp runs, so the pack is ready for its assertion there.
    testsupport::PackedFiles packs{soundtest::SoundEntries()};
};

TEST_F(SoundDataTest, AFileSlotSeeksAndReadsWhatRemains) {
    const std::string file = soundtest::SoundEntries()[0].second;
    const uint32_t size = static_cast<uint32_t>(file.size());
    uint32_t handle = 99;
    ASSERT_TRUE(CSoundData::OpenFile("sound/a.wav", &handle));
    // Origin 2 counts from the end, 0 from the start and 1 from the current position; each call
    // returns the new position.
    EXPECT_EQ(CSoundData::SeekFile(handle, 0, 2), size);
    EXPECT_EQ(CSoundData::SeekFile(handle, 4, 0), 4u);
    EXPECT_EQ(CSoundData::SeekFile(handle, 4, 1), 8u);
    EXPECT_EQ(CSoundData::SeekFile(handle, 100, 7), 8u);  // another origin changes nothing

    std::vector<char> buffer(64);
    EXPECT_EQ(CSoundData::ReadFile(handle, buffer.data(), 4), 4u);
    EXPECT_EQ(std::memcmp(buffer.data(), file.data() + 8, 4), 0);
    EXPECT_EQ(CSoundData::SeekFile(handle, size - 10, 0), size - 10);
    // Only 10 bytes remain after seeking to size - 10, so a 64-byte read returns 10.
    EXPECT_EQ(CSoundData::ReadFile(handle, buffer.data(), 64), 10u);
    EXPECT_EQ(std::memcmp(buffer.data(), file.data() + size - 10, 10), 0);
    EXPECT_EQ(CSoundData::ReadFile(handle, buffer.data(), 64), 0u);
    // Past the end from the end: nothing to read, no fault.
    CSoundData::SeekFile(handle, 100000, 2);
    EXPECT_EQ(CSoundData::ReadFile(handle, buffer.data(), 64), 0u);

    CSoundData::CloseFile(handle);
    // A closed handle reads nothing and seeks to 0.
    EXPECT_EQ(CSoundData::ReadFile(handle, buffer.data(), 4), 0u);
    EXPECT_EQ(CSoundData::SeekFile(handle, 0, 2), 0u);
}

// Opening takes a free slot of five; closing frees it, and the next open gets that same handle.
TEST_F(SoundDataTest, FiveFilesOpenAtOnceAndASixthDoesNot) {
    std::vector<uint32_t> handles;
    for (int i = 0; i < 5; ++i) {
        uint32_t handle = 0;
        ASSERT_TRUE(CSoundData::OpenFile("sound/a.wav", &handle));
        handles.push_back(handle);
    }
    uint32_t sixth = 0;
    EXPECT_FALSE(CSoundData::OpenFile("sound/a.wav", &sixth));
    CSoundData::CloseFile(handles[2]);
    ASSERT_TRUE(CSoundData::OpenFile("sound/b.wav", &sixth));
    EXPECT_EQ(sixth, handles[2]);
    // Handles 5 and 1000 name no open slot: reading them gives 0 bytes and closing them is
    // allowed.
    for (uint32_t unknown : {5u, 1000u}) {
        char byte = 0;
        EXPECT_EQ(CSoundData::ReadFile(unknown, &byte, 1), 0u);
        CSoundData::CloseFile(unknown);
    }
    uint32_t missing = 0;
    CSoundData::CloseFile(handles[0]);
    EXPECT_FALSE(CSoundData::OpenFile("sound/missing.wav", &missing));
    // The failed open left its slot free.
    EXPECT_TRUE(CSoundData::OpenFile("sound/a.wav", &missing));
}

// Get reads the file on its first call and returns the same image after that; each Get adds a use
// and Release takes one away.
TEST_F(SoundDataTest, GetLoadsOnFirstUseAndCountsUses) {
    CSoundData data;
    data.SetFileName("sound/a.wav");
    EXPECT_FALSE(data.IsLoaded());
    const void* image = data.Get();
    ASSERT_NE(image, nullptr);
    const std::string file = soundtest::SoundEntries()[0].second;
    EXPECT_EQ(data.GetSize(), file.size());
    EXPECT_EQ(std::memcmp(image, file.data(), file.size()), 0);
    EXPECT_EQ(data.Get(), image);
    EXPECT_EQ(data.GetUseCount(), 2);
    data.Release();
    EXPECT_EQ(data.GetUseCount(), 1);
}

// ADPCM and MP3 files come back from Get already decoded, so their image is a PCM WAV.
TEST_F(SoundDataTest, CompressedFilesAreDecodedToPcmWav) {
    for (const char* name : {"sound/c.wav", "sound/d.mp3"}) {
        CSoundData data;
        data.SetFileName(name);
        const auto* image = static_cast<const uint8_t*>(data.Get());
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(sound::GetFileType(image, data.GetSize()), sound::kFileTypePcmWav) << name;
    }
}

// A failed load is not remembered: once the file appears in the pack, the next Get reads it.
TEST_F(SoundDataTest, AFileThatFailsIsReadAgainOnTheNextUse) {
    CSoundData data;
    data.SetFileName("sound/late.wav");
    EXPECT_EQ(data.Get(), nullptr);
    EXPECT_EQ(data.GetSize(), 0u);
    data.Release();
    packs.SetLooseFile("sound/late.wav", soundtest::Tone(SoundFileKind::Pcm16Wav));
    EXPECT_NE(data.Get(), nullptr);

    // A refused file kind gives no image and leaves the data unloaded.
    CSoundData refused;
    refused.SetFileName("sound/e.ogg");
    EXPECT_EQ(refused.Get(), nullptr);
    EXPECT_FALSE(refused.IsLoaded());
}

}  // namespace
