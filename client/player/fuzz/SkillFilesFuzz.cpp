// The readers of the skill files. The first byte picks the file (its value modulo 3: 0
// "SkillDesc.txt", 1 "SkillTable.txt" over a fixed "SkillDesc.txt" whose records it completes,
// 2 a key file registered under skill 7) and, divided by 3, the locale: bit 0 the maker's own
// locale (whose table keeps the affect formulas). The rest is the file. What loads is then asked
// for as the game asks: every formula at several skill powers, every affect description in both
// layouts and the dump.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/base/LocaleService.h"
#include "client/player/PythonSkill.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/fuzz/QuietLog.h"

namespace {

// Records for the table to complete: skill 1 (whose formulas are tripled), 5, 34 and 151
// (whose affects stay), each with an affect description.
constexpr std::string_view kSkillDesc =
    "1\tWARRIOR\ta\t\t\t\t\t\t\t\t\t\t\t60\t2\t\t\tv %.0f %.0f\tk\tk*2\n"
    "5\tSUPPORT\tb\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tv %d%%\tatk\t\n"
    "34\tactive\tc\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tw %.1f\t1\t2\n"
    "151\tHORSE\td\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx\t\t\n";

constexpr float kPowers[] = {0.0f, 0.5f, 1.0f, -1.0f, 1e30f};

void Use(const CPythonSkill& skills) {
    for (const auto& [index, record] : skills.GetSkillDataMap()) {
        for (float power : kPowers) {
            record.GetSkillCoolTime(power);
            record.GetTargetCount(power);
            record.GetMotionLoopCount(power);
            record.GetNeedSP(power);
            record.GetContinuationSP(power);
            record.GetDuration(power);
            for (uint32_t affect = 0; affect <= record.affects.size(); ++affect)
                record.GetAffectDescription(affect, power);
        }
        // The right-to-left layout too, without switching the code page (which looks a font up).
        for (const CPythonSkill::SAffectDescription& affect : record.affects) {
            ReplaceAffectValues(affect.text, 12.0, 1e30);
            FormatAffectDescription(affect.text, -0.5, 1e30);
        }
        for (int grade = -1; grade <= 4; ++grade) record.GetSkillMotionIndex(grade);
        record.CanUseWeaponType(6);
        record.GetTargetRange();
    }
    skills.MakeTestDump();
}

void SetLocale(uint8_t mode) {
    LocaleService_ForceSetLocale(mode & 1 ? "dorn" : "europe", mode & 1 ? "locale/dorn" : "locale/europe");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size < 1) return 0;
    const int reader = data[0] % 3;
    SetLocale(static_cast<uint8_t>(data[0] / 3));
    CPythonSkill skills;
    switch (reader) {
        case 0:
            skills.RegisterSkillDescFromMemory(data + 1, size - 1);
            break;
        case 1:
            skills.RegisterSkillDescFromMemory(kSkillDesc.data(), kSkillDesc.size());
            skills.RegisterSkillTableFromMemory("SkillTable.txt", data + 1, size - 1);
            break;
        default:
            skills.RegisterSkillFromMemory(7, "skill.txt", data + 1, size - 1);
            break;
    }
    Use(skills);
    // The group nodes of the key file go back to their pool; the pool keeps them only until here.
    CTextFileLoader::DestroySystem();
    return 0;
}
