#pragma once
// One sound file, read through the packs on first use and kept decoded (as a PCM WAV image)
// until the sound system stops. The file name is kept whole: the cache key is the CRC of the
// whole name, so a cut name would read another file.
//
// The sound layer reads files through CSoundData's file callbacks (SetPackMode), which serve
// them from the pack manager and the loose files the installation allows, in five slots.
#include <cstdint>
#include <string>
#include <string_view>

class CSoundData {
public:
    // Bit 0 of the flags: the data begins with a 4-byte size word before the file image.
    static constexpr uint32_t kFlagSizePrefix = 1;
    static constexpr uint32_t kFileSlotCount = 5;

    CSoundData() = default;
    virtual ~CSoundData();
    CSoundData(const CSoundData&) = delete;
    CSoundData& operator=(const CSoundData&) = delete;

    // Sets the sound layer's file callbacks to the pack manager and frees the five slots.
    // Once, after the pack list was read.
    static void SetPackMode();

    void SetFileName(std::string_view fileName);
    const char* GetFileName() const { return m_fileName.c_str(); }

    // Takes a use: the PCM WAV image, read and decoded when not loaded yet; null when that
    // fails (the next call tries again). Each call is balanced by Release, null or not.
    const void* Get();
    void Release();
    // The byte count of the image (0 while not loaded).
    uint32_t GetSize() const { return m_size; }
    bool IsLoaded() const { return m_data != nullptr; }
    int32_t GetUseCount() const { return m_useCount; }
    // Application milliseconds of the last Get or Release.
    uint32_t GetAccessTime() const { return m_accessTime; }

    // Application milliseconds of the last positional start, for the minimum interval.
    void SetPlayTime(uint32_t milliseconds) { m_playTime = milliseconds; }
    uint32_t GetPlayTime() const { return m_playTime; }

    // The file callbacks; the handle is the slot number.
    static bool OpenFile(const char* fileName, uint32_t* handle);
    static void CloseFile(uint32_t handle);
    static uint32_t SeekFile(uint32_t handle, int32_t offset, uint32_t origin);
    static uint32_t ReadFile(uint32_t handle, void* buffer, uint32_t count);

private:
    bool ReadFromDisk();
    void FreeData();
    // The first slot not in use; -1 when all are.
    static int32_t GetEmptyFileSlot();

    std::string m_fileName;
    int32_t m_useCount = 0;
    uint32_t m_accessTime = 0;
    uint32_t m_playTime = 0;
    uint32_t m_size = 0;
    void* m_data = nullptr;
    uint32_t m_flags = 0;
};
