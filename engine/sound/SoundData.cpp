/*
 * Loads one sound file when it is first used. A PCM WAV is kept exactly as read, behind a 4-byte
 * prefix; ADPCM WAV and MP3 files are decoded to a PCM WAV image. Get and Release count the uses
 * of the data. Separately, static callbacks serve the sound layer's file reads from the pack
 * manager through the fixed g_fileSlots array, and the handle is the slot index. OpenFile claims a
 * slot, SeekFile and ReadFile reach it through OpenSlot, which rejects a handle that is out of
 * range or idle, and CloseFile frees it.
 */
#include "engine/sound/SoundData.h"

#include <array>

#include "engine/base/MappedFile.h"
#include "engine/base/Timer.h"
#include "engine/base/VaskPackManager.h"
#include "platform/sound/Sound.h"

namespace {

// data is the start of the mapped bytes; ReadFile measures the read position from it.
struct SFileSlot {
    CMappedFile file;
    const uint8_t* data = nullptr;
    bool inUse = false;
};

// Only the main thread reads sound files: the sound layer refills its streams from the
// per-frame update, so the slots need no lock.
std::array<SFileSlot, CSoundData::kFileSlotCount> g_fileSlots;

SFileSlot* OpenSlot(uint32_t handle) {
    if (handle >= g_fileSlots.size() || !g_fileSlots[handle].inUse) return nullptr;
    return &g_fileSlots[handle];
}

void FreeSlot(SFileSlot& slot) {
    slot.file.Destroy();
    slot.data = nullptr;
    slot.inUse = false;
}

}  // namespace

CSoundData::~CSoundData() { FreeData(); }

void CSoundData::SetPackMode() {
    sound::FileCallbacks callbacks;
    callbacks.open = &CSoundData::OpenFile;
    callbacks.close = &CSoundData::CloseFile;
    callbacks.seek = &CSoundData::SeekFile;
    callbacks.read = &CSoundData::ReadFile;
    sound::SetFileCallbacks(callbacks);
    // Switching to the pack callbacks drops any file the slots still held.
    for (SFileSlot& slot : g_fileSlots) FreeSlot(slot);
}

void CSoundData::SetFileName(std::string_view fileName) { m_fileName.assign(fileName); }

const void* CSoundData::Get() {
    // The use is taken even when loading fails, which is why every Get needs a matching Release.
    ++m_useCount;
    m_accessTime = GetAppMilliseconds();
    if (!m_data && !ReadFromDisk()) return nullptr;
    // Only data kept as read carries the 4-byte prefix; decoded images start at offset 0.
    return static_cast<const uint8_t*>(m_data) + ((m_flags & kFlagSizePrefix) ? 4 : 0);
}

void CSoundData::Release() {
    --m_useCount;
    m_accessTime = GetAppMilliseconds();
}

bool CSoundData::ReadFromDisk() {
    // Freeing first means a failed read leaves the entry unloaded, so the next Get tries again.
    FreeData();
    uint32_t fileSize = 0;
    void* file = sound::ReadWholeFile(m_fileName.c_str(), true, &fileSize);
    if (!file) return false;
    // The file image starts 4 bytes into the returned buffer.
    const void* image = static_cast<const uint8_t*>(file) + 4;
    switch (sound::GetFileType(image, fileSize)) {
        case sound::kFileTypePcmWav:
            m_data = file;
            // The raw buffer is kept as it is, prefix included, so the flag tells Get to skip the
            // prefix.
            m_size = fileSize;
            m_flags |= kFlagSizePrefix;
            return true;
        case sound::kFileTypeAdpcmWav:
        case sound::kFileTypeMp3: {
            void* decoded = nullptr;
            uint32_t decodedSize = 0;
            const bool ok = sound::DecodeToPcmWav(image, fileSize, &decoded, &decodedSize);
            // The raw buffer is freed whether or not decoding succeeds; the decoded image has no
            // prefix, so the flag stays clear.
            sound::FreeMemory(file);
            if (!ok) return false;
            m_data = decoded;
            m_size = decodedSize;
            return true;
        }
        default:
            sound::FreeMemory(file);
            return false;
    }
}

void CSoundData::FreeData() {
    sound::FreeMemory(m_data);
    m_data = nullptr;
    m_size = 0;
    // Clearing the flag keeps later decoded data from being read 4 bytes too far in.
    m_flags &= ~kFlagSizePrefix;
}

int32_t CSoundData::GetEmptyFileSlot() {
    for (size_t i = 0; i < g_fileSlots.size(); ++i)
        if (!g_fileSlots[i].inUse) return static_cast<int32_t>(i);
    return -1;
}

bool CSoundData::OpenFile(const char* fileName, uint32_t* handle) {
    const int32_t index = GetEmptyFileSlot();
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    if (index < 0 || !packs || !fileName || !handle) return false;
    SFileSlot& slot = g_fileSlots[static_cast<size_t>(index)];
    const void* data = nullptr;
    // On failure the slot is left marked free, so it can be claimed again.
    if (!packs->Get(slot.file, fileName, &data)) {
        slot.file.Destroy();
        return false;
    }
    slot.data = static_cast<const uint8_t*>(data);
    slot.inUse = true;
    *handle = static_cast<uint32_t>(index);
    return true;
}

void CSoundData::CloseFile(uint32_t handle) {
    if (SFileSlot* slot = OpenSlot(handle)) FreeSlot(*slot);
}

uint32_t CSoundData::SeekFile(uint32_t handle, int32_t offset, uint32_t origin) {
    SFileSlot* slot = OpenSlot(handle);
    if (!slot) return 0;
    // The origins 0, 1 and 2 are the mapped file's own; any other changes nothing.
    return slot->file.Seek(static_cast<uint32_t>(offset), static_cast<int32_t>(origin > 2 ? 3 : origin));
}

uint32_t CSoundData::ReadFile(uint32_t handle, void* buffer, uint32_t count) {
    SFileSlot* slot = OpenSlot(handle);
    if (!slot || !buffer) return 0;
    const uint8_t* position = slot->file.GetCurrentSeekPoint();
    if (!position || !slot->data) return 0;
    // Example: Size 1000 with the read position 600 bytes in leaves 400, so a request for 512
    // copies 400.
    const uint32_t remaining = slot->file.Size() - static_cast<uint32_t>(position - slot->data);
    const uint32_t copied = count < remaining ? count : remaining;
    // A failed Read reports 0 bytes, never a partial count.
    return slot->file.Read(buffer, copied) ? copied : 0;
}
