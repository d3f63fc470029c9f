#include "client/app/LocaleData.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "client/base/LocaleService.h"
#include "client/player/PythonNonPlayer.h"
#include "client/player/PythonSkill.h"
#include "client/player/PythonSkillPet.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "world/actor/ItemManager.h"

namespace {

// The locale tables' file names are cut to this length.
constexpr size_t kMaxTableFileNameLength = 255;

}  // namespace

bool LoadLocaleData(const char* folder) {
    // Each table is read through the packs from the folder's files, in this order (to log is
    // an error line; the general log stays closed in this client).
    // 1. The file names, each cut to 255 characters as the tables' readers always took them.
    char itemListFileName[kMaxTableFileNameLength + 1];
    char itemProtoFileName[kMaxTableFileNameLength + 1];
    char itemDescFileName[kMaxTableFileNameLength + 1];
    char itemScaleFileName[kMaxTableFileNameLength + 1];
    char mobProtoFileName[kMaxTableFileNameLength + 1];
    std::snprintf(itemListFileName, sizeof itemListFileName, "%s/item_list.txt", folder);
    std::snprintf(itemProtoFileName, sizeof itemProtoFileName, "%s/item_proto", folder);
    std::snprintf(itemDescFileName, sizeof itemDescFileName, "%s/itemdesc.txt", folder);
    std::snprintf(itemScaleFileName, sizeof itemScaleFileName, "%s/item_scale.txt", folder);
    std::snprintf(mobProtoFileName, sizeof mobProtoFileName, "%s/mob_proto", folder);
    char skillDescFileName[kMaxTableFileNameLength + 1];
    char skillTableFileName[kMaxTableFileNameLength + 1];
    std::snprintf(skillDescFileName, sizeof skillDescFileName, "%s/SkillDesc.txt", folder);
    std::snprintf(skillTableFileName, sizeof skillTableFileName, "%s/SkillTable.txt", folder);
    char petSkillFileName[kMaxTableFileNameLength + 1];
    std::snprintf(petSkillFileName, sizeof petSkillFileName, "%s/pet_skill.txt", folder);

    CItemManager& items = CItemManager::Instance();
    CPythonNonPlayer& monsters = CPythonNonPlayer::Instance();
    CPythonSkill& skills = CPythonSkill::Instance();
    CPythonSkillPet& petSkills = CPythonSkillPet::Instance();
    // 2. Empty the tables.
    monsters.Clear();
    items.Destroy();
    skills.ClearSkillTable();
    petSkills.ClearSkillPetTable();
    // 3. The item list; its failure is logged and the load goes on.
    if (!items.LoadItemList(itemListFileName)) TraceError("LoadLocaleData - LoadItemList(%s) Error", itemListFileName);
    // 4. The item table; the load ends without it.
    if (!items.LoadItemTable(itemProtoFileName)) {
        TraceError("LoadLocaleData - LoadItemProto(%s) Error", itemProtoFileName);
        return false;
    }
    // 5. The item descriptions; a failure goes to the general log and the load goes on.
    if (!items.LoadItemDesc(itemDescFileName))
        TracenFormat("LoadLocaleData - LoadItemDesc(%s) Error", itemDescFileName);
    // 6. The monster table; the load ends without it.
    if (!monsters.LoadNonPlayerData(mobProtoFileName)) {
        TraceError("LoadLocaleData - LoadMobProto(%s) Error", mobProtoFileName);
        return false;
    }
    // 7. The skill descriptions; the load ends without them.
    if (!skills.RegisterSkillDesc(skillDescFileName)) {
        TraceError("LoadLocaleData - RegisterSkillDesc(%s) Error", skillDescFileName);
        return false;
    }
    // 8. The skill table, which completes the descriptions' records; the load ends without it.
    if (!skills.RegisterSkillTable(skillTableFileName)) {
        TraceError("LoadLocaleData - RegisterSkillTable(%s) Error", skillTableFileName);
        return false;
    }
    // 9. The pet skill table; the load ends without it.
    if (!petSkills.RegisterSkillPet(petSkillFileName)) {
        TraceError("LoadLocaleData - RegisterSkillPet(%s) Error", petSkillFileName);
        return false;
    }
    // 10. The game stream's insult list; a failure goes to the general log, the load goes on.
    CPythonNetworkStream* stream = CPythonNetworkStream::InstancePtr();
    char insultFileName[kMaxTableFileNameLength + 1];
    std::snprintf(insultFileName, sizeof insultFileName, "%s/insult.txt", folder);
    if (stream && !stream->LoadInsultList(insultFileName))
        TracenFormat("CPythonApplication - CPythonNetworkStream::LoadInsultList(%s)", insultFileName);
    // 11. In the maker's locale only: the game stream's language tables of empires 1 to 3; each
    //    failure is logged, the loop goes on.
    if (stream && IsDornLocale()) {
        for (uint32_t empire = 1; empire <= 3; ++empire) {
            char convertFileName[kMaxTableFileNameLength + 1];
            std::snprintf(convertFileName, sizeof convertFileName, "%s/lang%u.cvt", folder, empire);
            if (!stream->LoadConvertTable(empire, convertFileName))
                TraceError("LoadLocaleData - CPythonNetworkStream::LoadConvertTable(%u, %s) FAILURE", empire,
                           convertFileName);
        }
    }
    // 12. The item scales; a failure goes to the general log.
    if (!items.LoadItemScale(itemScaleFileName))
        TracenFormat("LoadLocaleData: error while loading %s.", itemScaleFileName);
    return true;
}
