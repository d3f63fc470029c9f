// Seeds of the engine base's fuzz targets (the layout each target reads is at the top of its
// file). Pack files, pack entries, LZO blocks and server key payloads are made with the pack
// builder, as the tests and the sample make them; texts are written out here.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Constants.h"
#include "engine/base/VaskPack.h"
#include "tests/support/SeedCorpora.h"
#include "tools/pack/PackBuilder.h"

namespace {

using namespace std::string_view_literals;
using testsupport::Bytes;
using testsupport::Join;
using testsupport::LE16;
using testsupport::LE32;
using testsupport::SeedBytes;

// Text-like bytes that compress.
SeedBytes SampleBytes(size_t size) {
    SeedBytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>("item_proto "[i % 11] + (i / 97) % 3);
    return bytes;
}

SeedBytes Counted(std::string_view text) { return Join({SeedBytes{static_cast<uint8_t>(text.size())}, Bytes(text)}); }

void WriteTexts(testsupport::SeedCorpora& seeds) {
    // Event scripts: the first byte picks the code page (0 none, 1 949, 2 932, ..., 6 65001).
    seeds.Add("EventScriptParser", "letters", "\x00Hi[ENTER]"sv);
    seeds.Add("EventScriptParser", "arguments", "\x00[DELAY value;5][SET a;1|b; x y |c;3][CMD a;1|b]\r\n[WAIT]"sv);
    seeds.Add("EventScriptParser", "errors", "\x00[CMD a;1|;2|]x[abc"sv);
    // Lead bytes of two-byte characters right before the brackets and bars that end arguments.
    seeds.Add("EventScriptParser", "korean", "\x01\xb0\xa1[SAY v;\xb0]|w;\xb0||x;1]"sv);
    seeds.Add("EventScriptParser", "japanese", "\x02[QUESTION a;\x83]|b;\x83|][/COLOR]"sv);
    seeds.Add("EventScriptParser", "utf8", "\x06[COLOR r;1.0|g;0.5|b;0]\xc3\xa9[DONE]"sv);

    // Group files: an effect file, nesting with numbers beyond every range, the flat
    // start...end form, faults (open quotes, stray braces, lists without braces), nothing.
    seeds.Add("GroupText", "effect.txt",
              "ScriptType EffectData\r\nGroup Particle00\r\n{\r\n\tPosition 1 2 3\r\n\tColor 0.5 0.25 1 0.75\r\n"
              "\tList Textures\r\n\t{\r\n\t\tFire.DDS \"smoke 2.dds\"\r\n\t}\r\n\tGroup Element01\r\n\t{\r\n"
              "\t\tValue -5\r\n\t}\r\n}\r\n");
    seeds.Add("GroupText", "nested.txt",
              "group a\n{\ngroup b\n{\ngroup c\n{\nkey 0x10 1e400 -9223372036854775809\n}\n}\n}\n}\n");
    seeds.Add("GroupText", "flat.txt", "start Names\nA b\nC\nend\nLonely\nkey 1 2\nstart\nstart Open\nx \"y z\"\n");
    seeds.Add("GroupText", "faults.txt", "a \"1\nname \"\xb0\xa1 b\"\n}\n{\nlist\nlist l m\nkey\n"sv);
    seeds.Add("GroupText", "empty.txt", "");

    // Skill formulas.
    seeds.Add("Poly", "operators", "(1+2)*3-2^3^2/4%3");
    seeds.Add("Poly", "signs", "-2^2+2*(-3)+0.25");
    seeds.Add("Poly", "variables", "k*10+SkillPoint");
    seeds.Add("Poly", "functions", "min(3,max(1,floor(2.7)))+abs(0-4)+mod(7,3)");
    seeds.Add("Poly", "math", "sqrt(16)+cos(pi)+sin(0)+tan(1)+sec(1)+csc(1)+cot(1)+cosec(1)+ln(e)+log(2,8)");
    seeds.Add("Poly", "random", "irandom(1,3)+number(2,5)+frandom(0,1)+irand(k,SkillPoint)+frand(1,2)");
}

void WriteLZObjects(testsupport::SeedCorpora& seeds) {
    // The first byte: 1 a key follows, 2 the direct decompression instead of the pack decode.
    const std::array<uint8_t, 16> key = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                         0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const SeedBytes bytes = SampleBytes(400);
    const SeedBytes plain = packtool::WriteLZObject(bytes);
    const SeedBytes keyed = packtool::WriteLZObject(bytes, key.data());
    seeds.Add("LZObject", "plain", Join({SeedBytes{0}, plain}));
    seeds.Add("LZObject", "plain_direct", Join({SeedBytes{2}, plain}));
    seeds.Add("LZObject", "keyed", Join({SeedBytes{1}, key, keyed}));
    seeds.Add("LZObject", "keyed_direct", Join({SeedBytes{3}, key, keyed}));
}

// The data area of a pack of one entry: the entry's stored bytes.
SeedBytes StoredBytes(packtool::CPackBuilder& builder, std::string_view name, const SeedBytes& bytes, uint8_t type) {
    if (!builder.Add(name, bytes, type)) return {};
    return builder.MakeLayout().data;
}

void WritePackEntries(testsupport::SeedCorpora& seeds) {
    // The target's pack key, masked as the server sends it, and the seed it is unmasked with.
    const packtool::TPackKey maskedKey = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    constexpr uint32_t kSeed = 0x12345678;
    const SeedBytes text = SampleBytes(300);
    const SeedBytes none = {0};
    const auto entry = [&](uint8_t choice, const SeedBytes& supplementary, std::string_view name,
                           const SeedBytes& stored) {
        return Join({SeedBytes{choice}, none,
                     Counted({reinterpret_cast<const char*>(supplementary.data()), supplementary.size()}),
                     Counted(name), stored});
    };
    packtool::CPackBuilder plain;
    seeds.Add("PackEntry", "raw", entry(0, {}, "data/raw.txt", StoredBytes(plain, "data/raw.txt", text, 0)));
    packtool::CPackBuilder lzo;
    seeds.Add("PackEntry", "lzo", entry(1, {}, "data/lzo.txt", StoredBytes(lzo, "data/lzo.txt", text, 1)));
    packtool::CPackBuilder keyed;
    seeds.Add("PackEntry", "keyed", entry(2, {}, "data/keyed.txt", StoredBytes(keyed, "data/keyed.txt", text, 2)));
    // Storage type 3 with the keyed pack's key unmasked (flags 0x08 and 0x10), longer than its
    // 2048 enciphered bytes.
    packtool::CPackBuilder panama;
    panama.SetPackKey(packtool::MaskPackKey(maskedKey, kSeed));
    seeds.Add(
        "PackEntry", "panama",
        entry(3 | 0x08 | 0x10, {}, "data/panama.txt", StoredBytes(panama, "data/panama.txt", SampleBytes(3000), 3)));
    // Types 4 and 5 under the target's extension key (flag 0x20), type 5 with the server's
    // supplementary bytes (flag 0x40).
    packtool::CPackBuilder hybrid;
    hybrid.SetExtensionKey("bin", {7}, {9});
    seeds.Add("PackEntry", "hybrid", entry(4 | 0x20, {}, "data/h.bin", StoredBytes(hybrid, "data/h.bin", text, 4)));
    packtool::CPackBuilder supplementary;
    supplementary.SetExtensionKey("bin", {7}, {9});
    seeds.Add("PackEntry", "supplementary",
              entry(5 | 0x20 | 0x40, SampleBytes(24), "data/s.bin",
                    StoredBytes(supplementary, "data/s.bin", SampleBytes(100), 5)));
}

void WritePackIndexes(testsupport::SeedCorpora& seeds) {
    seeds.Add("PackIndex", "empty", packtool::CPackBuilder().Build());
    packtool::CPackBuilder builder;
    builder.SetPackKey({0x55, 0x66});
    builder.SetExtensionKey("bin", {1}, {2});
    const char* const names[] = {"a/raw.txt", "a/lzo.txt", "a/keyed.txt", "a/panama.txt", "a/h.bin", "a/s.bin"};
    for (uint8_t type = 0; type < PACK_STORAGE_TYPE_COUNT; ++type) builder.Add(names[type], SampleBytes(150), type);
    builder.AddFreeSlot();
    builder.Add("UI/Upper.Case", SampleBytes(20), PACK_STORAGE_RAW);
    seeds.Add("PackIndex", "plain", builder.Build());
    builder.SetPackedIndex(true);
    seeds.Add("PackIndex", "packed", builder.Build());
}

void WritePackKeys(testsupport::SeedCorpora& seeds) {
    // The target's packs alpha and beta with its extension keys; the key block of each, and the
    // supplementary bytes of their "extra" entries.
    packtool::CPackBuilder keys;
    keys.SetExtensionKey("bin", {1, 2, 3}, {4, 5, 6});
    keys.SetExtensionKey("txt", {7, 8, 9}, {10, 11, 12});
    const SeedBytes block = keys.MakeExtensionKeyBlock();
    const SeedBytes extra = SampleBytes(40);
    const auto payload = [](const SeedBytes& keyBlock, const SeedBytes& supplementary) {
        return Join({LE32(static_cast<uint32_t>(keyBlock.size())), keyBlock, supplementary});
    };
    const SeedBytes keyBlocks = packtool::MakeServerPackKeys({{"pack/alpha", block}, {"pack/beta", block}});
    const SeedBytes supplementary = packtool::MakeServerSupplementaryData(
        {{"pack/alpha", packtool::MakeSupplementaryRecord("alpha/extra.bin", extra)},
         {"pack/beta", packtool::MakeSupplementaryRecord("beta/extra.txt", extra)}});
    const SeedBytes valid = payload(keyBlocks, supplementary);
    seeds.Add("PackKeys", "valid", valid);
    SeedBytes mismatch = payload(keyBlocks, supplementary);
    mismatch[4] = 3;  // three records named, two sent
    seeds.Add("PackKeys", "count_mismatch", mismatch);
    seeds.Add("PackKeys", "truncated", SeedBytes(valid.begin(), valid.end() - 10));
    seeds.Add("PackKeys", "unknown_pack",
              payload(packtool::MakeServerPackKeys({{"pack/gamma", block}}),
                      packtool::MakeServerSupplementaryData(
                          {{"pack/gamma", packtool::MakeSupplementaryRecord("gamma/extra.bin", extra)}})));
    seeds.Add("PackKeys", "empty", "");
}

void WriteSessionCiphers(testsupport::SeedCorpora& seeds) {
    // Even first byte: an agreed value for both polarities; odd: the announced length
    // (little-endian) and the peer's public data.
    SeedBytes value(256);
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<uint8_t>(i * 37 + 0xFD);
    seeds.Add("SessionCipher", "agreed_value", Join({SeedBytes{0}, value}));
    seeds.Add("SessionCipher", "short_value", Join({SeedBytes{0}, SeedBytes(value.begin(), value.begin() + 36)}));
    SeedBytes peer(256);
    for (size_t i = 0; i < peer.size(); ++i) peer[i] = static_cast<uint8_t>(i);
    seeds.Add("SessionCipher", "peer_data", Join({SeedBytes{1}, LE16(256), peer}));
}

void Write(testsupport::SeedCorpora& seeds) {
    WriteTexts(seeds);
    WriteLZObjects(seeds);
    WritePackEntries(seeds);
    WritePackIndexes(seeds);
    WritePackKeys(seeds);
    WriteSessionCiphers(seeds);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
