// Seeds of the initialisation-text target: the first line names "section:key", the rest is the
// file (see ProfileStringFuzz.cpp).
#include "tests/support/SeedCorpora.h"

namespace {

void Write(testsupport::SeedCorpora& seeds) {
    // A quoted value in its section among others.
    seeds.Add("ProfileString", "sections", "de:APP_NAME\n[de]\nAPP_NAME=\"Torva 2\"\n[en]\nK=v\n");
    // Blanks around names and values, CR LF lines, a key without "=".
    seeds.Add("ProfileString", "blanks", "en:bare\n k = 1 \r\n[ en ]\r\nbare\r\n");
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
