// Seeds of the fuzz targets of what the client layers read of the front end: settings texts and
// "locale.cfg" lines.
#include <string>

#include "tests/support/SeedCorpora.h"

namespace {

void Write(testsupport::SeedCorpora& seeds) {
    // Keys with tabs and blanks, a key without a value, numbers past their fields, an empty line.
    seeds.Add("ConfigText", "settings",
              "WIDTH\t\t\t\t\t\t1024\nHEIGHT 768\nWINDOWED 1\nMUSIC_VOLUME 3\nSHOPNAMES_RANGE 0.5\nSAVE_ID\t\t\t\t\t\n"
              "SOFTWARE_TILING 258\n\nBPP 16\n");

    seeds.Add("LocaleConfig", "europe", "10002 1252 europe\n");
    seeds.Add("LocaleConfig", "crlf_and_more", "0\t949\tdorn extra words\r\nsecond line 1 2 3\r\n");
    seeds.Add("LocaleConfig", "numbers_only", "1 -65001");
    seeds.Add("LocaleConfig", "no_code_page", "10002 ");
    seeds.Add("LocaleConfig", "long_name", "1 1250 " + std::string(300, 'n'));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
