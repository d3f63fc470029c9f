/*
 * Loads a sound script's timed entries through the cached group-file loader, then turns their
 * times into frames at 60 a second. Loading fills only time and name; frame stays 0 until
 * ConvertSoundDataToFrames runs on the list.
 */
#include "engine/sound/SoundScript.h"

#include <cstdio>

#include "engine/base/NumberText.h"
#include "engine/base/TextFileLoader.h"

bool LoadSoundDataScript(std::string_view scriptName, TSoundDataVector& entries, const char* namePrefix) {
    CTextFileLoader* loader = CTextFileLoader::GetCachedLoader(scriptName);
    if (!loader || loader->IsEmpty()) return false;
    loader->ResetToRootNode();
    uint32_t count = 0;
    if (!loader->ReadKeyDWORD("sounddatacount", count)) return false;
    // Every entry is a key of the root group, so a larger count cannot be met; it is refused
    // before the list is sized for it.
    if (count > loader->GetCurrentNodeKeyCount()) return false;

    // Cleared first so no entry of an earlier load survives.
    entries.clear();
    entries.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        char key[33];
        std::snprintf(key, sizeof key, "sounddata%02u", i);
        const CTokenVector* values = nullptr;
        if (!loader->FindKeyValues(key, &values) || values->size() != 2) return false;
        entries[i].time = static_cast<float>(StringToDouble((*values)[0]));
        entries[i].soundFileName = namePrefix ? std::string(namePrefix) + (*values)[1] : (*values)[1];
    }
    return true;
}

namespace {

uint32_t SecondsToFrame(float seconds) {
    const float frame = seconds / 0.016666668f;
    // The negated test also sends NaN to frame 0.
    if (!(frame >= 0.0f)) return 0;
    // Converting a float at or past 2^32 to uint32_t is undefined, hence the cap.
    if (frame >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(frame);
}

}  // namespace

void ConvertSoundDataToFrames(const TSoundDataVector& loaded, TSoundDataVector& converted) {
    if (loaded.empty()) return;
    // A copy is converted and swapped in, so loaded and converted may be one vector.
    TSoundDataVector frames(loaded);
    for (SSoundDataEntry& entry : frames) entry.frame = SecondsToFrame(entry.time);
    converted.swap(frames);
}
