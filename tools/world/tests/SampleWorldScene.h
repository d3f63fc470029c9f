#pragma once
// The sample world served from memory as the sample installation serves it, and its races set
// up as the game's scripts set them up, for the world's GL test and its frame benchmark. The
// application (its race and item managers) must exist before a race is registered.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/base/LocaleService.h"
#include "client/character/PythonBackground.h"
#include "tests/support/PackedFiles.h"
#include "tools/map/MapText.h"
#include "tools/map/SampleMap.h"
#include "tools/world/SampleWorld.h"
#include "world/actor/ActorConstants.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceManager.h"

namespace worldtest {

// The sample world's files and what the sample's root pack adds (the ground items' effect and
// the locale's atlas), with the property pack as its loose file; check IsReady.
inline std::unique_ptr<testsupport::PackedFiles> ServeSampleWorld() {
    maptool::CMapFiles files;
    worldtool::AddSampleWorld(files);
    maptool::AddText(files, "d:/dorn work/effect/etc/dropitem/dropitem.mse", "BoundingSphereRadius 0\n");
    maptool::AddText(files, std::string(LocaleService_GetLocalePath()) + "/AtlasInfo.txt",
                     maptool::MakeAtlasInfoText({{"map_sample", 0, 0, 2, 2}}));
    testsupport::PackedFiles::TEntries entries;
    for (const auto& [name, bytes] : files.GetFiles())
        entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    auto packs = std::make_unique<testsupport::PackedFiles>(entries);
    const std::vector<uint8_t> properties = maptool::MakeSamplePropertyPack();
    packs->SetLooseFile(std::string(CPythonBackground::kPropertyPack) + ".velmarix",
                        std::string_view(reinterpret_cast<const char*>(properties.data()), properties.size()));
    return packs;
}

// The race of the folder under its number, the weapon on its bone and, since a character
// holding the sword moves in the one-handed mode, the same motions there; false when the race
// does not load.
inline bool RegisterSampleRace(uint32_t number, const char* folder) {
    CRaceManager& races = CRaceManager::Instance();
    races.RegisterRaceName(number, (std::string("#") + folder).c_str());
    CRaceData* race = nullptr;
    if (!races.GetRaceDataPointer(number, &race)) return false;
    race->RegisterAttachingBoneName(CRaceData::PART_WEAPON, worldtool::kSampleWeaponBone);
    race->RegisterMotionMode(MOTION_MODE_ONEHAND_SWORD);
    for (const worldtool::SSampleMotion& motion : worldtool::kSampleMotions)
        race->RegisterMotionData(MOTION_MODE_ONEHAND_SWORD,
                                 static_cast<uint16_t>(CRaceManager::FindMotionIndex(motion.listName)),
                                 (std::string(folder) + motion.stem + ".msa").c_str(), 100);
    return true;
}

}  // namespace worldtest
