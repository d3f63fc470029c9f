// Seeds of the client front end's fuzz targets: locale address files, pack lists and command
// lines.
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Constants.h"
#include "engine/base/XTEA.h"
#include "tests/support/CommandLineToken.h"
#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::string_view_literals;
using testsupport::Bytes;
using testsupport::Join;
using testsupport::LE32;
using testsupport::SeedBytes;

// The length word and the text, padded to whole blocks and enciphered with the locale address
// key, as the address files are made.
SeedBytes LocaleAddressFile(uint32_t lengthWord, std::string_view text) {
    SeedBytes plain = Join({LE32(lengthWord), Bytes(text)});
    plain.resize((plain.size() + 7) & ~size_t{7});
    SeedBytes enciphered(plain.size());
    XTEAEncipher(enciphered, plain, constants::kLocaleAddressKey, static_cast<uint32_t>(plain.size()));
    return enciphered;
}

void Write(testsupport::SeedCorpora& seeds) {
    seeds.Add("LocaleAddress", "address", LocaleAddressFile(9, "127.0.0.1"));
    seeds.Add("LocaleAddress", "long_length_word", LocaleAddressFile(0xFFFFFFFF, "10.0.0.1:13000"));
    seeds.Add("LocaleAddress", "empty", "");
    seeds.Add("LocaleAddress", "short", "abc");
    seeds.Add("LocaleAddress", "odd_length", "\xff\xff\xff\xff\x01\x02\x03\x04\x05\x06\x07\x08\x09"sv);
    seeds.Add("LocaleAddress", "zeros", SeedBytes(16, 0));

    seeds.Add("PackList", "pack", "PACK\n*\nui\n");
    seeds.Add("PackList", "file_odd", "FILE\r\nd:/dorn work/\r\nroot\r\n*\r\nui\r\nstray");
    seeds.Add("PackList", "bad_first", "PACKS\n*\nui\n");
    seeds.Add("PackList", "blank", "\n\n\r\r");
    seeds.Add("PackList", "high_bytes", "PACK\n\x80\n\x81\n\"a b\"\nname"sv);

    const std::string token = testsupport::EncodeCommandLineToken("secret \"quoted\"\nline");
    seeds.Add("CommandLine", "cs", "-cs user " + token);
    seeds.Add("CommandLine", "cs_quoted", "-cs  \"user name\"  " + token + "==");
    seeds.Add("CommandLine", "ncs", "-ncs user plain more");
    seeds.Add("CommandLine", "switch", "--pause-before-create-window");
    // Arguments separated by zero bytes for the joining: blanks, a tab, an empty one, quotes.
    seeds.Add("CommandLine", "arguments", "x\0say \"zq\"\0\0a\tb\0-cs"sv);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
