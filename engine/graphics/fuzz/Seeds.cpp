// Seeds of the graphics engine's fuzz targets (the layout each target reads is at the top of
// its file): driver block lists, texts and font names, attribute files, compressed DDS files,
// ".sub" files and chat lines for the text instance.
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/tests/AttributeFileWriter.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::string_view_literals;
using graphicstest::AttributeFileWriter;
using testsupport::ImageBytes;
using testsupport::SeedBytes;

void WriteBlockLists(testsupport::SeedCorpora& seeds) {
    // The target's fixed driver, version 6.14 build 0xA2B3.
    seeds.Add("BlockList", "match", "nv4_disp.dll 60014 a2b3\n");
    seeds.Add("BlockList", "versions", "ati2dvag.dll 0x6000E 0XA1B2C3D4\r\nnv4_disp.dll 60014 a2b4\n\n   \n");
    seeds.Add("BlockList", "malformed",
              "sis630.dll\nonly-name 12\n3dfx.dll zz 1\n-1 -ffffffffffffffff 100000000000000000\n");
    // One line longer than the 255 bytes read at a time.
    seeds.Add("BlockList", "overlong", std::string(300, 'x') + " nv4_disp.dll 60014 a2b3\n");
}

void WriteTexts(testsupport::SeedCorpora& seeds) {
    seeds.Add("Text", "tags", "plain |cff00ff00green|r |Hitem:1|h[Sword]|h |Esmile|e || end|");
    seeds.Add("Text", "broken-tags", "|cffzz0000x|H|h|h|E|e|c12|");
    seeds.Add("Text", "font-name", "tahoma:14i.fnt");
    // Code-page markers: UTF-8 ("@9999"), code page 1258 and 949, and a marker cut short.
    seeds.Add("Text", "markers",
              "caf\xe9 @9999\xd8\xa8\xd9\x84\xd8\xa7\xd8\xa8 (x) @1258Vi\xea\xf2t @0949\xb1\xbc @12a4 @9999"sv);
    // Byte pairs read as 16-bit characters: Arabic letters with a mark, blanks and a bar.
    seeds.Add("Text", "arabic-units", "\x28\x06\x44\x06\x27\x06\x4e\x06\x28\x06\x20\x00\x28\x00\x7c\x00"sv);
}

std::vector<uint8_t> EveryKindOfAttribute() {
    const D3DXQUATERNION turned(0.0f, 0.0f, 0.3826834f, 0.9238795f);
    AttributeFileWriter file;
    for (uint32_t type = 0; type < 6; ++type)
        file.Record(type, "shape", D3DXVECTOR3(10.0f * type, 5.0f, 0.0f), D3DXVECTOR3(4.0f, 3.0f, 2.0f), turned);
    file.Mesh("ground", {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {10, 10, 4}, {5, 5, 9}});
    return file.Bytes();
}

void WriteAttributeFiles(testsupport::SeedCorpora& seeds) {
    const std::vector<uint8_t> every = EveryKindOfAttribute();
    seeds.Add("AttributeData", "every_kind", every);
    seeds.Add("AttributeData", "empty", AttributeFileWriter().Bytes());
    seeds.Add("AttributeData", "collision_only",
              AttributeFileWriter()
                  .Record(1, "sphere", {0, 0, 0}, {5, 0, 0}, {0, 0, 0, 1})
                  .Record(4, "cylinder", {10, 0, 0}, {2, 8, 0}, {0, 0, 0, 1})
                  .Bytes());
    seeds.Add("AttributeData", "height_only",
              AttributeFileWriter().Mesh("hill", {{0, 0, 0}, {100, 0, 10}, {0, 100, 20}}).Bytes());
    seeds.Add("AttributeData", "truncated", std::vector<uint8_t>(every.begin(), every.end() - 7));
    std::vector<uint8_t> wrongMagic = every;
    wrongMagic[0] = 'a';
    seeds.Add("AttributeData", "wrong_magic", wrongMagic);
    // A record count of 0xFFFFFFFF over one plane record.
    std::vector<uint8_t> manyRecords = AttributeFileWriter().Record(0, "plane", {}, {10, 10, 0}, {0, 0, 0, 1}).Bytes();
    for (size_t i = 14; i < 18; ++i) manyRecords[i] = 0xFF;
    seeds.Add("AttributeData", "counts_past_the_end", manyRecords);
    // A mesh that names 2^30 vertices and holds one (its count follows the 22-byte header and
    // the 32-byte name).
    std::vector<uint8_t> shortMesh = AttributeFileWriter().Mesh("m", {{0, 0, 2}}).Bytes();
    shortMesh[22 + 32 + 3] = 0x40;
    seeds.Add("AttributeData", "vertex_count_past_the_end", shortMesh);
}

// A DDS of DXT blocks (fourcc "DXT1", "DXT3" or "DXT5") whose every byte of data is 0x10.
ImageBytes DxtFile(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels, size_t dataSize,
                   uint32_t flags = 0x21007) {
    testsupport::DdsHeader header;
    header.width = width;
    header.height = height;
    header.flags = flags;
    header.mipMapCount = levels;
    header.fourCC = fourCC;
    return testsupport::EncodeDds(header, ImageBytes(dataSize, 0x10));
}

void WriteDdsFiles(testsupport::SeedCorpora& seeds) {
    constexpr uint32_t kDxt1 = 0x31545844, kDxt3 = 0x33545844, kDxt5 = 0x35545844;
    // 16 x 16 down to 1 x 1: 16 + 4 + 1 + 1 + 1 blocks of 8 bytes.
    seeds.Add("DDS", "dxt1-16x16-five-levels", DxtFile(kDxt1, 16, 16, 5, 23 * 8));
    seeds.Add("DDS", "dxt1-header-only", DxtFile(kDxt1, 4, 4, 0, 0, 0x1007));
    ImageBytes otherMagic = DxtFile(kDxt1, 4, 12, 0, 3 * 8, 0x1007);
    otherMagic[0] = otherMagic[1] = otherMagic[2] = otherMagic[3] = 'X';
    seeds.Add("DDS", "dxt1-other-magic", otherMagic);
    // Twenty levels named on a 4 x 4 picture.
    seeds.Add("DDS", "dxt3-4x4-twenty-levels", DxtFile(kDxt3, 4, 4, 20, 3 * 16));
    // The pitch flag (0x8) with the linear-size flag unset, four levels of 8 x 8.
    seeds.Add("DDS", "dxt5-8x8-pitch", DxtFile(kDxt5, 8, 8, 4, 7 * 16, 0x2100F));
    // 8 x 16 in three levels (8 + 2 + 1 blocks), cut inside the second.
    seeds.Add("DDS", "dxt5-cut-in-a-level", DxtFile(kDxt5, 8, 16, 3, 8 * 16 + 11));
}

void WriteSubImages(testsupport::SeedCorpora& seeds) {
    seeds.Add("SubImage", "version-2",
              "title subimage\nversion 2.0\nimage bar.tga\nleft 8\ntop 4\nright 40\nbottom 20\n");
    seeds.Add("SubImage", "version-1-mixed-case",
              "Title\tSubImage\r\nVersion 1.0\r\n\r\nImage UI/Bar.TGA\r\nleft 1\r\nright 2\r\n");
    seeds.Add("SubImage", "names-itself",
              "title subimage\nversion 2.0\nimage fuzz.sub\nleft 0\ntop 0\nright 4\nbottom 4\n");
    seeds.Add("SubImage", "names-another-sub", "title subimage\nversion 2.0\nimage other.sub\nright 4\nbottom 4\n");
    seeds.Add("SubImage", "three-tokens", "title subimage\nleft 10 20\n");
    seeds.Add("SubImage", "quotes-and-huge-numbers",
              "title \"subimage\"\nimage \"a b.tga\nleft 99999999999\ntop -99999999999\nright 12abc\n");
    // Corners at both ends of the 32-bit range: the width once overflowed (found by fuzzing).
    seeds.Add("SubImage", "width-past-32-bits",
              "title \"subimage\"\nimage \"a b.tga\nleft 99999999999\ntop -99999999999\nright -2abc\n");
    seeds.Add("SubImage", "long-path", "title subimage\nversion 2.0\nimage " + std::string(300, 'x') + ".tga\n");
}

// Four leading bytes: the code page (index into 1252, 1256, 949, 1258, 65001), the flags (1
// secret, 2 multi-line, 4 outline, 8 cursor shown, then the alignments, 0x80 a clip), the width
// limit in steps of 4 pixels and the editor's cursor and composition; then the text.
void WriteTextInstances(testsupport::SeedCorpora& seeds) {
    seeds.Add("TextInstance", "tags",
              "\x00\x00\xff\x00"
              "a||b|cff00ff00green|r and |Hitem:1|h[Sword]|h more"sv);
    seeds.Add("TextInstance", "secret", "\x00\x01\x40\x00secret|r"sv);
    seeds.Add("TextInstance", "markers",
              "\x00\x0a\x10\x12"
              "a@9999\xc3\xa9@1256\xc8"
              "b@0949\xb0\xa1"sv);
    // Code page 1256: Arabic letters around a link and Latin text.
    seeds.Add("TextInstance", "arabic",
              "\x01\x02\x20"
              "1\xc8 |Hx|hab|h \xe3(\xc7) ||"sv);
    // Emoticons in the target's pack ("smile", "wide"), a file that is no image ("broken"), an
    // empty name and one that tries to leave the "icon" folder.
    seeds.Add("TextInstance", "emoticon", "\x02\x06\x08\xd5|Esmile|e |Hopen |E"sv);
    seeds.Add("TextInstance", "emoticon-arabic", "\x01\x30\x40\x00\xc8 |Ewide|e \xe3|Esmile|e"sv);
    seeds.Add("TextInstance", "emoticon-images", "\x00\x00\x40\x00|Ewide|e|Esmile|e|Ebroken|e|E|e|E../icon/smile|e"sv);
}

void Write(testsupport::SeedCorpora& seeds) {
    WriteBlockLists(seeds);
    WriteTexts(seeds);
    WriteAttributeFiles(seeds);
    WriteDdsFiles(seeds);
    WriteSubImages(seeds);
    WriteTextInstances(seeds);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
