// Seeds of the model reader's target, written with the model writer of tools/model: each fixture
// as it is, and each broken file of the writer's corruption table. The model-file resource's
// target (engine/model) runs over the same corpus.
#include "tests/support/SeedCorpora.h"
#include "tools/model/ModelCorruptions.h"
#include "tools/model/ModelFixtures.h"

namespace {

void Write(testsupport::SeedCorpora& seeds) {
    using namespace modeltool;
    seeds.Add("ModelFile", "character", WriteModelFile(fixtures::CharacterFile()));
    seeds.Add("ModelFile", "hair", WriteModelFile(fixtures::HairFile()));
    seeds.Add("ModelFile", "motion", WriteModelFile(fixtures::MotionFile()));
    // A motion that loads although its duration is beyond the range of a 64-bit whole number.
    SModelFile endless = fixtures::MotionFile();
    endless.animations[0].duration = 1e36f;
    seeds.Add("ModelFile", "endless_motion", WriteModelFile(endless));
    for (const SCorruptModel& corrupt : MakeCorruptModels())
        seeds.Add("ModelFile", "broken_" + corrupt.name, corrupt.bytes);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
