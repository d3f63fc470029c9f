// Seeds of the world actor targets: item files, race files and fly scripts. The item files sit behind the item target's
// selector byte (0 "item_list.txt", 1 "item_proto", 2 "itemdesc.txt", 3 "item_scale.txt"); the tables are written with
// the tests' table builder, the text files as the item tools write them and the ways they go wrong.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/SeedCorpora.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace {

using namespace std::string_view_literals;
using testsupport::SeedBytes;

SeedBytes Selected(uint8_t reader, std::string_view file) {
    const uint8_t selector[] = {reader};
    return testsupport::Join({selector, testsupport::Bytes(file)});
}

void WriteItemFiles(testsupport::SeedCorpora& seeds) {
    using namespace itemtest;
    seeds.Add("ItemFiles", "empty", SeedBytes{});
    // Lists of three, four and five fields, quotes, a quote left open, a vnum at the top.
    seeds.Add("ItemFiles", "list",
              Selected(0,
                       "10\tWEAPON\ticon/item/00010.tga\n11\tWEAPON\ticon/b.tga\td:/dorn work/item/b.gr2\n"
                       "12\tX\t\"a b\"\tc\td\n13\t\"open\n\t\t\n4294967295\tETC\tz.tga\n"));
    // Range records, two of one name, a name without its terminator.
    const std::vector<SItemTable> records = {MakeRecord(10, "sword", 9), MakeRecord(20, "sword"),
                                             MakeRecord(50300, "ring", 100),
                                             MakeRecord(60, "a name far longer than its twenty-five bytes")};
    const std::string current = MakeItemProto(records);
    seeds.Add("ItemFiles", "table_current", Selected(1, current));
    seeds.Add("ItemFiles", "table_older", Selected(1, MakeItemProto(records, EForm::TIPT)));
    seeds.Add("ItemFiles", "table_count_past_records", Selected(1, MakeItemProto(records, EForm::TIPX, nullptr, 1000)));
    seeds.Add("ItemFiles", "table_cut_data", Selected(1, std::string_view(current).substr(0, current.size() - 20)));
    // The header: fourcc, version, stride, count, then the data size (offset 16).
    seeds.Add("ItemFiles", "table_data_size_past_file", Selected(1, WithHeaderWord(current, 16, 0x7FFFFFFF)));
    seeds.Add("ItemFiles", "table_wrong_version", Selected(1, WithHeaderWord(current, 4, 2)));
    // Descriptions: quotes, an open quote, a short line, blank and tab-only lines.
    seeds.Add("ItemFiles", "desc",
              Selected(2, "1\tname\t\"quoted text\"\t\"summary\"\n1000\tx\t\"\t\n1000\n\n\t\t\t\t\t\n99\ta\tb\tc\n"));
    // Scales of several jobs and sexes, numbers out of range and not numbers, a short line, a
    // vnum at the top of the range, an unknown job and a field too many.
    seeds.Add("ItemFiles", "scale",
              Selected(3,
                       "1\tJOB_WARRIOR\tM\t100\t100\t100\t0\t0\t0\n1000\tJOB_SURA\tF\t1e40\t-5\tnan\t1.5\t2\t3\n"
                       "5\tJOB_SHAMAN\n4294967295\tJOB_ASSASSIN\tF\t1\t2\t3\t4\t5\t6\n"
                       "7\tOTHER\tX\t1\t1\t1\t1\t1\t1\textra\n"));
}

// Race files: each seed is served as a race's data file, motion list, motion script and sound
// script; most are meant for one of those readers, one serves all four at once.
const char* const kRaceData =
    "BaseModelFileName \"d:/dorn work/fuzz/wolf.gr2\"\n"
    "AttributeFileName \"d:/dorn work/fuzz/wolf.mdatr\"\n"
    "TreeFileName \"D:\\Dorn Work\\Tree\\Pine.spt\"\n"
    "SmokeBoneName \"Bip01\"\n"
    "SmokeFileName 0 \"d:/dorn work/effect/smoke0.mse\" 3 \"d:\\dorn work\\effect\\smoke3.mse\"\n"
    "Group ShapeData\n{\n    PathName \"d:/dorn work/fuzz/\"\n    ShapeDataCount 3\n"
    "    Group ShapeData00\n    {\n        ShapeIndex 0\n        Model \"body.gr2\"\n"
    "        SourceSkin \"body.dds\"\n        TargetSkin \"body_red.dds\"\n"
    "        SourceSkin2 \"arm.dds\"\n        TargetSkin2 \"arm_red.dds\"\n    }\n"
    "    Group ShapeData02\n    {\n        SpecialPath \"d:/dorn work/common/\"\n        ShapeIndex 1\n"
    "        Local_Model \"d:/dorn work/common/robe.gr2\"\n        Local_SourceSkin \"robe.dds\"\n"
    "        Local_TargetSkin \"robe_b.dds\"\n    }\n}\n"
    "Group HairData\n{\n    PathName \"d:/dorn work/fuzz/hair/\"\n    HairDataCount 1\n"
    "    Group HairData00\n    {\n        HairIndex 0\n        Model \"hair.gr2\"\n"
    "        SourceSkin \"hair.dds\"\n        TargetSkin \"hair_b.dds\"\n    }\n}\n"
    "Group AttachingData\n{\n    AttachingDataCount 3\n"
    "    Group AttachingData00\n    {\n        AttachingDataType 1\n        IsAttaching 1\n"
    "        AttachingModelIndex 0\n        AttachingBoneName \"Bip01\"\n        CollisionType 3\n"
    "        SphereDataCount 1\n        Group SphereData00\n        {\n            Radius 50.0\n"
    "            Position 0 0 80\n        }\n    }\n"
    "    Group AttachingData01\n    {\n        AttachingDataType 2\n        IsAttaching 0\n"
    "        AttachingModelIndex 0\n        AttachingBoneName \"Bip01\"\n"
    "        EffectScriptName \"d:/dorn work/effect/aura.mse\"\n        EffectPosition 0 0 0\n    }\n"
    "    Group AttachingData02\n    {\n        AttachingDataType 3\n        IsAttaching 1\n"
    "        AttachingModelIndex 1\n        AttachingBoneName \"equip_right\"\n"
    "        ObjectScriptName \"object.txt\"\n    }\n}\n";

const char* const kMotionScript =
    "MotionFileName \"d:/dorn work/fuzz/combo.gr2\"\nMotionDuration 1.2\nAccumulation 0 -150 0\n"
    "Group ComboInputData\n{\n    PreInputTime 0.3\n    DirectInputTime 0.6\n    InputLimitTime 0.9\n}\n"
    "Group AttackingData\n{\n    AttackType 0\n    HittingType 2\n    StiffenTime 0.1\n    InvisibleTime 0.3\n"
    "    ExternalForce 3.0\n    HitLimitCount 0\n    MotionType 1\n    HitDataCount 1\n"
    "    Group HitData00\n    {\n        AttackingStartTime 0.2\n        AttackingEndTime 0.5\n"
    "        AttackingBone \"equip_right\"\n        WeaponLength 100\n"
    "        List HitPosition\n        {\n            0.25 0 0 0 0 0 100\n            0.30 0 0 0 10 0 100\n"
    "        }\n    }\n}\n"
    "Group LoopData\n{\n    MotionLoopCount 3\n    LoopCancelEnable 1\n    LoopStartTime 0.2\n"
    "    LoopEndTime 0.8\n}\n"
    "Group MotionEventData\n{\n    MotionEventDataCount 7\n"
    "    Group Event00\n    {\n        MotionEventType 1\n        StartingTime 0.5\n        IndependentFlag 0\n"
    "        AttachingEnable 1\n        AttachingBoneName \"equip_right\"\n"
    "        EffectFileName \"d:\\dorn work\\effect\\swing.mse\"\n        EffectPosition 0 0 0\n"
    "        FollowingEnable 1\n    }\n"
    "    Group Event01\n    {\n        MotionEventType 4\n        StartingTime 0.3\n        DuringTime 0.2\n"
    "        EnableHitProcess 1\n        HittingType 1\n        StiffenTime 0.1\n        InvisibleTime 0.5\n"
    "        ExternalForce 5.0\n        CollisionType 0\n        SphereDataCount 1\n"
    "        Group SphereData00\n        {\n            Radius 120\n            Position 0 -100 50\n"
    "        }\n    }\n"
    "    Group Event02\n    {\n        MotionEventType 2\n        StartingTime 0.1\n        DuringTime 0.5\n"
    "        Power 40\n        AffectingRange 2000\n    }\n"
    "    Group Event03\n    {\n        MotionEventType 5\n        StartingTime 0.7\n"
    "        SoundFileName \"sound/swing.wav\"\n    }\n"
    "    Group Event04\n    {\n        MotionEventType 6\n        StartingTime 0.4\n        AttachingEnable 1\n"
    "        AttachingBoneName \"Bip01 R Hand\"\n        FlyFileName \"d:/dorn work/effect/arrow.msf\"\n"
    "        FlyPosition 0 10 20\n    }\n"
    "    Group Event05\n    {\n        MotionEventType 10\n        StartingTime 1.0\n"
    "        EffectFileName \"hit.mse\"\n        EffectPosition 0 0 100\n        FollowingEnable 0\n"
    "        FishingEffectFlag 1\n    }\n"
    "    Group Event06\n    {\n        MotionEventType 9\n        StartingTime 0.9\n    }\n}\n";

const char* const kMotionList =
    "GENERAL WAIT fuzz.msa 50\nGENERAL WAIT3 fuzz.msa 40\nGENERAL COMBO_ATTACK12 fuzz.msa 10\n"
    "GENERAL FRONT_DAMAGE fuzz.msa 20\nGENERAL FRONT_DAMAGE1 fuzz.msa\nGENERAL SPECIAL12\nGENERAL X fuzz.msa 1\n";

const char* const kSoundScript =
    "SoundDataCount 2\nSoundData00 0.5 \"d:/dorn work/sound/step_1.wav\"\n"
    "SoundData01 1.0 \"d:/dorn work/sound/step_2.wav\"\n";

// One file every reader takes: group keys that are also motion-list lines.
const char* const kAllInOne =
    "MotionFileName \"d:/dorn work/fuzz/wait.gr2\"\nMotionDuration 1.0\nSmokeBoneName \"Bip01\"\n"
    "GENERAL WAIT fuzz.msa 100\nSoundDataCount 1\nSoundData00 0.25 \"d:/dorn work/sound/step.wav\"\n"
    "Group MotionEventData\n{\n    MotionEventDataCount 1\n"
    "    Group Event00\n    {\n        MotionEventType 7\n        StartingTime 0.25\n    }\n}\n";

// Counts far past the children that follow them.
const char* const kHugeCounts =
    "MotionFileName \"a.gr2\"\nMotionDuration 1\n"
    "Group AttackingData\n{\n    HittingType 1\n    StiffenTime 0\n    InvisibleTime 0\n    ExternalForce 0\n"
    "    MotionType 1\n    HitDataCount 2147483648\n"
    "    Group H\n    {\n        AttackingStartTime 0\n        AttackingEndTime 1\n    }\n}\n"
    "Group MotionEventData\n{\n    MotionEventDataCount 4294967295\n"
    "    Group Event00\n    {\n        MotionEventType 4\n        StartingTime 0\n        DuringTime 1\n"
    "        HittingType 1\n        StiffenTime 0\n        InvisibleTime 0\n        ExternalForce 0\n"
    "        CollisionType 1\n        SphereDataCount 2147483648\n"
    "        Group SphereData00\n        {\n            Radius 1\n            Position 0 0 0\n        }\n"
    "    }\n}\n"
    "Group ShapeData\n{\n    PathName \"p/\"\n    ShapeDataCount 4294967295\n"
    "    Group ShapeData99\n    {\n        ShapeIndex 99\n        Model \"m.gr2\"\n    }\n}\n"
    "Group AttachingData\n{\n    AttachingDataCount -1\n}\n";

void WriteRaceFiles(testsupport::SeedCorpora& seeds) {
    seeds.Add("RaceFiles", "race_data", std::string_view(kRaceData));
    seeds.Add("RaceFiles", "motion_script", std::string_view(kMotionScript));
    seeds.Add("RaceFiles", "motion_list", std::string_view(kMotionList));
    seeds.Add("RaceFiles", "sound_script", std::string_view(kSoundScript));
    seeds.Add("RaceFiles", "all_in_one", std::string_view(kAllInOne));
    seeds.Add("RaceFiles", "huge_counts", std::string_view(kHugeCounts));
    seeds.Add("RaceFiles", "empty", ""sv);
}

// Fly scripts: every key with a trailing attachment of each fly type, the two required keys
// alone, one without its range, wrong and untyped groups, swinging attachments without a
// period, a homing turn past half a circle, and values that are not numbers.
void WriteFlyScripts(testsupport::SeedCorpora& seeds) {
    seeds.Add("FlyScripts", "full",
              "InitialVelocity 1500\nRange 2000\nSpreadingFlag 1\nMaintainParallelFlag 1\nConeAngle 5\n"
              "RollAngle 15\nAngularVelocity 0 0 720\nGravity -300\nBombRange 30\nBombEffect \"arrow_hit.mse\"\n"
              "HomingFlag 1\nHomingMaxAngle 10\nHomingStartTime 0.1\nHitOnBackground 1\nHitOnAnotherMonster 1\n"
              "PierceCount 2\nAcceleration 0 0 -5\n"
              "Group AttachData\n{\n    Type 1\n    FlyType 1\n    AttachFile \"body.mse\"\n    TailFlag 1\n"
              "    TailColor 4294901760\n    TailLength 0.5\n    TailSize 4\n    TailShapeRect 0\n}\n"
              "Group AttachData\n{\n    Type 1\n    FlyType 2\n    AttachFile \"d:/fx/a.mse\"\n    Roll 90\n"
              "    Distance 20\n}\n"
              "Group AttachData\n{\n    Type 1\n    FlyType 3\n    AttachFile \"a.mse\"\n    Period 0.25\n"
              "    Amplitude 10\n}\n"
              "Group AttachData\n{\n    Type 1\n    FlyType 4\n    AttachFile \"a.mse\"\n    Period 0.5\n"
              "    Amplitude 10\n}\n"sv);
    seeds.Add("FlyScripts", "minimal", "InitialVelocity 800\nRange 1200\n"sv);
    seeds.Add("FlyScripts", "no_range", "InitialVelocity 800\nBombEffect \"x.mse\"\n"sv);
    seeds.Add("FlyScripts", "groups",
              "InitialVelocity 800\nRange 1200\nGroup Attach\n{\n    Type 1\n}\nGroup AttachData\n{\n"
              "    FlyType 2\n}\nGroup AttachData\n{\n    Type 1\n    FlyType 3\n    Period 0\n}\n"
              "Group AttachData\n{\n    Type 1\n    FlyType 4\n    Period -1\n    TailFlag 1\n}\n"
              "Group AttachData\n{\n    Type 1\n    FlyType 9\n}\n"sv);
    seeds.Add("FlyScripts", "wild_values",
              "InitialVelocity nan\nRange inf\nGravity -1e39\nBombRange -5\nPierceCount -3\nHomingFlag 1\n"
              "HomingMaxAngle 400\nAngularVelocity 1 2\nAcceleration 1e30 0 0\n"sv);
    seeds.Add("FlyScripts", "empty", ""sv);
}

void WriteAll(testsupport::SeedCorpora& seeds) {
    WriteItemFiles(seeds);
    WriteRaceFiles(seeds);
    WriteFlyScripts(seeds);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, WriteAll); }
