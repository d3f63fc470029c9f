// Image textures over a recording device, with files written here: the compressed DDS reader
// and its refusals, level-by-level uploads, small-card conversions (16 bits, dropped top
// level, half size), a device without compressed textures, and the other image kinds with
// their colour key.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/graphics/DXTCImage.h"
#include "engine/graphics/GraphicImageTexture.h"
#include "platform/d3d8/D3DX8Tex.h"
#include "platform/d3d8/RecordingDevice.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PngWriter.h"

namespace {

using Bytes = testsupport::ImageBytes;

// Header flag bits for building files. Without the mip-map-count bit, the reader locates only the
// top level whatever mipMapCount says, as the first test shows.
constexpr uint32_t kDDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t kDDSD_PITCH = 0x8;

// MAKEFOURCC packs the four characters with the first in the low byte, so FourCC('5') is the code
// the header stores for DXT5.
uint32_t FourCC(char n) { return MAKEFOURCC('D', 'X', 'T', n); }

// Bytes of a DXT level, for building files.
size_t LevelBytes(char n, uint32_t width, uint32_t height, uint32_t level) {
    // Each level halves both sides but never goes below 1. For example, an 8x8 image at level 3 is
    // 1x1.
    const uint32_t w = std::max<uint32_t>(1, width >> level), h = std::max<uint32_t>(1, height >> level);
    // Block counts round up, so any side under 4 still takes one block. DXT1 blocks are 8 bytes
    // and the other formats 16. A 16x16 DXT1 top level is 4*4*8 = 128 bytes.
    return static_cast<size_t>((w + 3) / 4) * ((h + 3) / 4) * (n == '1' ? 8 : 16);
}

// A compressed DDS whose level i is filled with the byte 0x10 + i.
Bytes MarkedDds(char n, uint32_t width, uint32_t height, uint32_t mipCount, uint32_t levelsWritten,
                uint32_t flags = 0x1007 | kDDSD_MIPMAPCOUNT) {
    Bytes data;
    // The levels are laid out one after another, each filled with its own byte. Writing fewer
    // levels than mipCount gives a short file, and zero levels gives a header alone.
    for (uint32_t level = 0; level < levelsWritten; ++level)
        data.resize(data.size() + LevelBytes(n, width, height, level), static_cast<uint8_t>(0x10 + level));
    testsupport::DdsHeader header;
    header.width = width;
    header.height = height;
    header.flags = flags;
    // The linear size recorded is always the top level's byte count, whatever the flags say.
    header.pitchOrLinearSize = static_cast<uint32_t>(LevelBytes(n, width, height, 0));
    header.mipMapCount = mipCount;
    header.fourCC = FourCC(n);
    return testsupport::EncodeDds(header, data);
}

// A one-level DXT file of solid blocks: DXT1 with both endpoints `color565`, or DXT5 with
// that colour and alpha 255.
Bytes SolidDds(char n, uint32_t width, uint32_t height, uint16_t color565) {
    Bytes block;
    // A DXT5 block starts with 8 alpha bytes: two 0xFF endpoints and zero indices, so every texel
    // is opaque.
    if (n == '5') block = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    // Colour endpoints are stored little-endian. Both are `color565` and all indices are zero, so
    // every texel takes that colour.
    block.insert(block.end(), {static_cast<uint8_t>(color565), static_cast<uint8_t>(color565 >> 8),
                               static_cast<uint8_t>(color565), static_cast<uint8_t>(color565 >> 8), 0, 0, 0, 0});
    Bytes data;
    // The number of blocks is the level's bytes over the block size. For example, 8x4 DXT1 is
    // 2*1*8 = 16 bytes, which is 2 blocks.
    for (size_t i = 0; i < LevelBytes(n, width, height, 0) / block.size(); ++i)
        data.insert(data.end(), block.begin(), block.end());
    testsupport::DdsHeader header;
    header.width = width;
    header.height = height;
    header.fourCC = FourCC(n);
    return testsupport::EncodeDds(header, data);
}

// Each test gets a fresh recording device installed as the global device. The capability flags are
// reset, and logged errors are captured in a temporary file so a test can search them.
class ImageTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_errors = std::tmpfile();
        // Errors go to the temporary file, so Errors() can read back what the loader logged.
        SetErrorStream(m_errors);
        m_device.Reset(RecordingDevice::Create());
        // Textures are created through this global pointer, so it must be set before any Load.
        CGraphicBase::Device = m_device.Get();
        CGraphicBase::IsDXTSupported = true;
        CGraphicBase::IsLowTextureMemory = false;
        CGraphicBase::IsHalfSizeTexture = false;
    }
    void TearDown() override {
        // The globals are restored here, so a test that switches off compressed textures or turns
        // on low memory does not carry that into the next test.
        CGraphicBase::Device = nullptr;
        CGraphicBase::IsDXTSupported = true;
        CGraphicBase::IsLowTextureMemory = false;
        CGraphicBase::IsHalfSizeTexture = false;
        // The stream is detached before it is closed, so nothing logs into a closed file.
        SetErrorStream(nullptr);
        std::fclose(m_errors);
    }

    // This returns everything logged so far in the test; the tests only look for a substring in
    // it.
    std::string Errors() { return graphicstest::ReadStream(m_errors); }

    static D3DSURFACE_DESC LevelDesc(const CGraphicTexture& texture, UINT level = 0) {
        // The description is zero-filled, so a failed GetLevelDesc reports zeros along with the
        // failed expectation.
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(texture.GetD3DTexture()->GetLevelDesc(level, &desc), D3D_OK);
        return desc;
    }
    // The bytes of a whole level.
    static Bytes LevelContent(const CGraphicTexture& texture, UINT level) {
        // The level is locked read-only and Pitch times the row count is copied. For DXT formats a
        // row is a row of 4x4 blocks, so a 16-high level has 4 rows.
        IDirect3DTexture8* d3d = texture.GetD3DTexture();
        D3DSURFACE_DESC desc = LevelDesc(texture, level);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(d3d->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const bool compressed = desc.Format == D3DFMT_DXT1 || desc.Format == D3DFMT_DXT3 || desc.Format == D3DFMT_DXT5;
        const UINT rows = compressed ? (desc.Height + 3) / 4 : desc.Height;
        Bytes bytes(static_cast<const uint8_t*>(locked.pBits),
                    static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(locked.Pitch) * rows);
        // The level is unlocked only after the bytes are copied out of pBits.
        d3d->UnlockRect(level);
        return bytes;
    }
    // This reads one texel of the top level. The pitch comes back as the copied size over the
    // height, which holds only for uncompressed formats, where rows equal the height.
    static uint32_t Texel(const CGraphicTexture& texture, UINT x, UINT y) {
        D3DSURFACE_DESC desc = LevelDesc(texture);
        const Bytes bytes = LevelContent(texture, 0);
        const UINT pitch = static_cast<UINT>(bytes.size() / desc.Height);
        const uint8_t* at = bytes.data() + y * pitch;
        // Only these two formats are read as 16-bit texels. Every other format is read as 4 bytes,
        // in native byte order via memcpy.
        if (desc.Format == D3DFMT_A1R5G5B5 || desc.Format == D3DFMT_A4R4G4B4) {
            uint16_t texel;
            std::memcpy(&texel, at + x * 2, 2);
            return texel;
        }
        uint32_t texel;
        std::memcpy(&texel, at + x * 4, 4);
        return texel;
    }
    // Every file load asks for D3DFMT_UNKNOWN with linear filtering, leaving the format choice to
    // the loader.
    static bool Load(CGraphicImageTexture& texture, const Bytes& file) {
        return texture.CreateFromMemoryFile(static_cast<uint32_t>(file.size()), file.data(), D3DFMT_UNKNOWN,
                                            D3DX_FILTER_LINEAR);
    }

    D3DPtr<RecordingDevice> m_device;
    FILE* m_errors = nullptr;
};

// The mip count is clamped to the full chain, which is one more than log2 of the larger side: 2048
// gives 12 and 16 gives 5. A pitch flag or a missing mip-count flag gives one level.
TEST(DXTCImageTest, TheHeaderDecidesTheLevelsThatAreLocated) {
    struct Case {
        const char* what;
        Bytes file;
        uint32_t levels;
    };
    const Case cases[] = {
        {"mip count 0", MarkedDds('1', 16, 16, 0, 1), 1},
        {"mip count 1", MarkedDds('1', 16, 16, 1, 1), 1},
        {"mip count 20 on a full chain of 12", MarkedDds('1', 2048, 2048, 20, 12), 12},
        {"mip count 20 on a full chain of 5", MarkedDds('5', 16, 16, 20, 5), 5},
        {"pitch", MarkedDds('3', 16, 16, 3, 3, 0x1007 | kDDSD_PITCH | kDDSD_MIPMAPCOUNT), 1},
        {"no mip map count flag", MarkedDds('1', 16, 16, 3, 3, 0x1007), 1},
    };
    for (const Case& c : cases) {
        CDXTCImage image;
        ASSERT_TRUE(image.LoadHeaderFromMemory(c.file.data(), c.file.size())) << c.what;
        EXPECT_EQ(image.GetLevelCount(), c.levels) << c.what;
        // Copying the level just past the count is refused, which shows the count is the bound
        // CopyLevel checks.
        EXPECT_FALSE(image.CopyLevel(c.levels, Bytes(64).data(), 16, 4, 4)) << c.what;
    }
}

TEST(DXTCImageTest, LevelSizesFollowTheSizeAndFormatDownToOneBlock) {
    const Bytes file = MarkedDds('1', 8, 8, 4, 4);
    CDXTCImage image;
    ASSERT_TRUE(image.LoadHeaderFromMemory(file.data(), file.size()));
    // At 8x8 DXT1 the top level is 2x2 blocks of 8 bytes, which is 32 bytes. Level 1 at 4x4 is a
    // single block.
    EXPECT_EQ(image.GetLevelSize(0), 32u);
    EXPECT_EQ(image.GetLevelSize(1), 8u);
    EXPECT_EQ(image.GetLevelSize(2), 8u);  // 2x2: still a whole block
    EXPECT_EQ(image.GetLevelSize(3), 8u);
    // 256x64 is 64x16 blocks, each 16 bytes for DXT5.
    EXPECT_EQ(CDXTCImage::ComputeLevelSize(CDXTCImage::FORMAT_DXT5, 256, 64, 0), 64u * 16 * 16);
    // 5x3 rounds up to 2x1 blocks, giving 32 bytes.
    EXPECT_EQ(CDXTCImage::ComputeLevelSize(CDXTCImage::FORMAT_DXT3, 5, 3, 0), 2u * 16);
}

TEST(DXTCImageTest, OnlyDxt135AreTakenWhateverTheMagicSays) {
    const char taken[] = {'1', '3', '5'};
    for (char n : taken) {
        Bytes file = MarkedDds(n, 4, 4, 0, 1);
        file[0] = 'X';  // the magic is not compared
        CDXTCImage image;
        EXPECT_TRUE(CDXTCImage::HasCompressedFourCC(file.data(), file.size())) << n;
        EXPECT_TRUE(image.LoadHeaderFromMemory(file.data(), file.size())) << n;
        // The format value equals the digit of the FourCC.
        EXPECT_EQ(image.GetFormat(), static_cast<uint32_t>(n - '0'));
    }
    // DXT2 and DXT4, a zero code and a non-DXT code are refused both by the quick check and by the
    // full header load.
    const uint32_t others[] = {FourCC('2'), FourCC('4'), 0, MAKEFOURCC('A', 'T', 'I', '2')};
    for (uint32_t fourCC : others) {
        testsupport::DdsHeader header;
        header.width = header.height = 4;
        header.fourCC = fourCC;
        const Bytes file = testsupport::EncodeDds(header, Bytes(64, 0));
        CDXTCImage image;
        EXPECT_FALSE(CDXTCImage::HasCompressedFourCC(file.data(), file.size())) << fourCC;
        EXPECT_FALSE(image.LoadHeaderFromMemory(file.data(), file.size())) << fourCC;
    }
}

TEST(DXTCImageTest, DamagedFilesAreRefused) {
    const Bytes whole = MarkedDds('5', 16, 16, 5, 5);
    // Clearing these two bytes produces the "width 0" case.
    Bytes zeroWidth = MarkedDds('1', 16, 16, 0, 1);
    zeroWidth[16] = 0;
    zeroWidth[17] = 0;
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"header cut short", Bytes(whole.begin(), whole.begin() + 100)},
        {"last level one byte short", Bytes(whole.begin(), whole.end() - 1)},
        {"top level cut short", Bytes(whole.begin(), whole.begin() + 128 + 200)},
        {"no levels at all", Bytes(whole.begin(), whole.begin() + 128)},
        {"width 0", zeroWidth},
        {"wider than 16384", MarkedDds('1', 32768, 4, 0, 0)},
    };
    for (const Case& c : cases) {
        CDXTCImage image;
        // The quick check still says yes for each damaged file, so only LoadHeaderFromMemory
        // catches the damage.
        EXPECT_TRUE(CDXTCImage::HasCompressedFourCC(c.file.data(), c.file.size())) << c.what;
        EXPECT_FALSE(image.LoadHeaderFromMemory(c.file.data(), c.file.size())) << c.what;
        // A refused header leaves the image with no levels.
        EXPECT_EQ(image.GetLevelCount(), 0u) << c.what;
    }
}

TEST(DXTCImageTest, CopyingNeverWritesMoreThanTheDestinationLevelHolds) {
    // The source rows are 4 blocks wide, which is 32 bytes.
    const Bytes file = MarkedDds('1', 16, 16, 0, 1);  // 4x4 blocks of 8 bytes
    CDXTCImage image;
    ASSERT_TRUE(image.LoadHeaderFromMemory(file.data(), file.size()));
    // An 8x8 destination (2x2 blocks, 16 bytes a row) with a guard after it.
    Bytes destination(2 * 16 + 8, 0xEE);
    // The copy is clipped to the destination's 2x2 blocks: 2 rows of 16 bytes.
    ASSERT_TRUE(image.CopyLevel(0, destination.data(), 16, 8, 8));
    EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 32), Bytes(32, 0x10));
    // The guard bytes after the 32 copied bytes are untouched.
    EXPECT_EQ(Bytes(destination.begin() + 32, destination.end()), Bytes(8, 0xEE));
    // A pitch of 8 cannot hold a 16-byte row of two DXT1 blocks, so the copy is refused.
    EXPECT_FALSE(image.CopyLevel(0, destination.data(), 8, 8, 8));  // a pitch shorter than a row
}

TEST_F(ImageTextureTest, CompressedLevelsGoUpAsTheyAreWithTheirOwnFormat) {
    struct Case {
        char n;
        D3DFORMAT format;
    };
    // Each DXT kind keeps its own device format, and each level's bytes arrive unchanged in the
    // managed pool.
    for (const Case& c : {Case{'1', D3DFMT_DXT1}, Case{'3', D3DFMT_DXT3}, Case{'5', D3DFMT_DXT5}}) {
        CGraphicImageTexture texture;
        ASSERT_TRUE(Load(texture, MarkedDds(c.n, 32, 16, 3, 3))) << c.n;
        EXPECT_FALSE(texture.IsEmpty());
        EXPECT_EQ(texture.GetWidth(), 32);
        EXPECT_EQ(texture.GetHeight(), 16);
        EXPECT_EQ(texture.GetD3DTexture()->GetLevelCount(), 3u);
        EXPECT_EQ(LevelDesc(texture).Format, c.format);
        EXPECT_EQ(LevelDesc(texture).Pool, D3DPOOL_MANAGED);
        for (UINT level = 0; level < 3; ++level) {
            const Bytes content = LevelContent(texture, level);
            EXPECT_EQ(content, Bytes(content.size(), static_cast<uint8_t>(0x10 + level))) << c.n << level;
        }
    }
}

TEST_F(ImageTextureTest, APitchFileGetsATextureOfItsTopLevelOnly) {
    CGraphicImageTexture texture;
    // Even with 5 levels written and counted, the pitch flag leaves a single 128-byte level.
    ASSERT_TRUE(Load(texture, MarkedDds('1', 16, 16, 5, 5, 0x1007 | kDDSD_PITCH | kDDSD_MIPMAPCOUNT)));
    EXPECT_EQ(texture.GetD3DTexture()->GetLevelCount(), 1u);
    EXPECT_EQ(LevelContent(texture, 0), Bytes(128, 0x10));
}

TEST_F(ImageTextureTest, ShortOfMemoryACompressedFileLosesItsTopLevel) {
    CGraphicBase::IsLowTextureMemory = true;
    CGraphicImageTexture texture;
    // With low texture memory, a 256x256 DXT5 file with 9 levels loses level 0. What stays is
    // 128x128 with 8 levels, where texture level i holds file level i+1.
    ASSERT_TRUE(Load(texture, MarkedDds('5', 256, 256, 9, 9)));
    EXPECT_EQ(texture.GetWidth(), 128);
    EXPECT_EQ(texture.GetHeight(), 128);
    EXPECT_EQ(texture.GetD3DTexture()->GetLevelCount(), 8u);
    EXPECT_EQ(LevelDesc(texture).Width, 128u);
    for (UINT level = 0; level < 8; ++level) {
        const Bytes content = LevelContent(texture, level);
        // The byte 0x11 + level shows that the shift by one is exact.
        EXPECT_EQ(content, Bytes(content.size(), static_cast<uint8_t>(0x11 + level))) << level;
    }

    CGraphicImageTexture single;
    // A file with a single level keeps it, even when memory is short.
    ASSERT_TRUE(Load(single, MarkedDds('1', 16, 16, 1, 1)));
    EXPECT_EQ(single.GetWidth(), 16);
    EXPECT_EQ(LevelContent(single, 0), Bytes(128, 0x10));
}

TEST_F(ImageTextureTest, WithoutCompressedTexturesTheBlocksAreDecodedInto16Bits) {
    // Without compressed textures, DXT1 becomes A1R5G5B5 and DXT5 becomes A4R4G4B4.
    CGraphicBase::IsDXTSupported = false;
    struct Case {
        char n;
        D3DFORMAT format;
        uint32_t red;
    };
    // 0xF800 is pure red in 565. In A1R5G5B5 that is the alpha bit plus five red bits, 0xFC00. In
    // A4R4G4B4 it is full alpha and red nibbles, 0xFF00.
    for (const Case& c : {Case{'1', D3DFMT_A1R5G5B5, 0xFC00}, Case{'5', D3DFMT_A4R4G4B4, 0xFF00}}) {
        CGraphicImageTexture texture;
        // The call log is cleared so that only this load's CreateTexture calls are counted.
        m_device->ClearCalls();
        ASSERT_TRUE(Load(texture, SolidDds(c.n, 8, 4, 0xF800))) << c.n;
        EXPECT_EQ(LevelDesc(texture).Format, c.format);
        EXPECT_EQ(LevelDesc(texture).Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(Texel(texture, 0, 0), c.red) << c.n;
        EXPECT_EQ(Texel(texture, 7, 3), c.red) << c.n;
        EXPECT_EQ(texture.GetWidth(), 8);
        // The blocks went through a scratch texture first.
        ASSERT_GE(m_device->Count(D3DCall::CreateTexture), 2u);
        // Arg(5) is the pool argument of CreateTexture, and the first texture created is the
        // scratch one.
        EXPECT_EQ(m_device->CallsOf(D3DCall::CreateTexture)[0]->Arg(5), DWORD{D3DPOOL_SCRATCH});
    }
}

TEST_F(ImageTextureTest, OtherDdsFilesGoThroughTheGeneralLoader) {
    // DXT2: premultiplied blocks the device does not hold; the loader decodes them.
    testsupport::DdsHeader header;
    header.width = header.height = 4;
    header.fourCC = FourCC('2');
    // Eight alpha bytes of 0xFF, then both colour endpoints 0xF800 with zero indices, so every
    // texel is opaque red, 0xFFFF0000 once decoded to 32 bits.
    const Bytes block = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    CGraphicImageTexture texture;
    ASSERT_TRUE(Load(texture, testsupport::EncodeDds(header, block)));
    EXPECT_EQ(LevelDesc(texture).Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(Texel(texture, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(texture.GetWidth(), 4);
}

TEST_F(ImageTextureTest, ADamagedCompressedFileMakesNoTexture) {
    const Bytes whole = MarkedDds('3', 16, 16, 5, 5);
    CGraphicImageTexture texture;
    // A 16x16 DXT3 file missing its last 16 bytes is refused before any texture is created. The
    // texture stays empty, and the failure is logged.
    EXPECT_FALSE(Load(texture, Bytes(whole.begin(), whole.end() - 16)));
    EXPECT_TRUE(texture.IsEmpty());
    EXPECT_EQ(texture.GetD3DTexture(), nullptr);
    EXPECT_NE(Errors().find("CreateFromMemoryFile: Cannot create texture"), std::string::npos);
    EXPECT_EQ(m_device->Count(D3DCall::CreateTexture), 0u);
}

TEST_F(ImageTextureTest, ALevelThatWillNotLockStaysUnfilledAndTheUploadGoesOn) {
    // Only the first LockRect, which is level 0, fails. The load still succeeds, level 0 keeps the
    // device's zeros, and level 1 gets its 0x11 bytes.
    m_device->Script().FailNext(D3DCall::LockRect, D3DERR_INVALIDCALL);
    CGraphicImageTexture texture;
    ASSERT_TRUE(Load(texture, MarkedDds('1', 8, 8, 2, 2)));
    EXPECT_NE(Errors().find("CreateDDSTexture: Cannot lock texture"), std::string::npos);
    EXPECT_EQ(LevelContent(texture, 0), Bytes(32, 0));
    EXPECT_EQ(LevelContent(texture, 1), Bytes(8, 0x11));

    // When CreateTexture fails, the whole load fails. The log text is matched exactly as the
    // loader writes it.
    m_device->Script().FailNext(D3DCall::CreateTexture, D3DERR_OUTOFVIDEOMEMORY);
    CGraphicImageTexture refused;
    EXPECT_FALSE(Load(refused, MarkedDds('1', 8, 8, 2, 2)));
    EXPECT_NE(Errors().find("CreateDDSTexture: Cannot creatre texture"), std::string::npos);
}

TEST_F(ImageTextureTest, EveryImageKindLoadsAtItsOwnSizeWithTheColourKeyCleared) {
    // 3 x 2: red, green, magenta / blue, white, black.
    const std::vector<uint32_t> pixels = {0xFFFF0000, 0xFF00FF00, 0xFFFF00FF, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000};
    struct Case {
        const char* what;
        Bytes file;
        D3DFORMAT format;
    };
    const Case cases[] = {
        {"png", testsupport::EncodePng(3, 2, pixels, true), D3DFMT_A8R8G8B8},
        {"tga", testsupport::EncodeTga32(3, 2, pixels), D3DFMT_A8R8G8B8},
        {"bmp", testsupport::EncodeBmp24(3, 2, pixels), D3DFMT_X8R8G8B8},
    };
    for (const Case& c : cases) {
        CGraphicImageTexture texture;
        ASSERT_TRUE(Load(texture, c.file)) << c.what;
        EXPECT_EQ(texture.GetWidth(), 3) << c.what;
        EXPECT_EQ(texture.GetHeight(), 2) << c.what;
        EXPECT_EQ(LevelDesc(texture).Format, c.format) << c.what;
        EXPECT_EQ(Texel(texture, 0, 0) & 0xFFFFFF, 0xFF0000u) << c.what;
        EXPECT_EQ(Texel(texture, 0, 1) & 0xFFFFFF, 0x0000FFu) << c.what;
        // The magenta pixel is keyed out: black, and transparent where the format has alpha.
        const uint32_t keyed = Texel(texture, 2, 0);
        // With alpha the keyed texel is entirely zero; without alpha only its colour bits are.
        EXPECT_EQ(c.format == D3DFMT_A8R8G8B8 ? keyed : keyed & 0xFFFFFF, 0u) << c.what;
    }

    const std::vector<uint32_t> grey(16 * 8, 0xFF808080);
    CGraphicImageTexture jpeg;
    ASSERT_TRUE(Load(jpeg, testsupport::EncodeJpeg(16, 8, grey)));
    EXPECT_EQ(jpeg.GetWidth(), 16);
    EXPECT_EQ(jpeg.GetHeight(), 8);
    const uint32_t texel = Texel(jpeg, 5, 5);
    // JPEG is lossy, so the green channel of the grey is only checked to within 3 of 0x80.
    EXPECT_NEAR(static_cast<int>((texel >> 8) & 0xFF), 0x80, 3);

    CGraphicImageTexture garbage;
    const Bytes noImage = {'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'};
    // Bytes that are no known image make the load fail, leave the texture empty and log the same
    // message as a damaged DDS.
    EXPECT_FALSE(Load(garbage, noImage));
    EXPECT_TRUE(garbage.IsEmpty());
    EXPECT_NE(Errors().find("CreateFromMemoryFile: Cannot create texture"), std::string::npos);
}

TEST_F(ImageTextureTest, ShortOfMemoryImagesBecome16BitAndHalveOnlyWhereTheDeviceSaysSo) {
    const std::vector<uint32_t> opaque(256 * 256, 0xFF8040C0);
    const std::vector<uint32_t> translucent(8 * 8, 0x80FF0000);
    CGraphicBase::IsLowTextureMemory = true;
    CGraphicImageTexture jpeg;
    ASSERT_TRUE(Load(jpeg, testsupport::EncodeJpeg(256, 256, opaque)));
    // When short of memory, an opaque image becomes A1R5G5B5 and keeps its full size.
    EXPECT_EQ(LevelDesc(jpeg).Format, D3DFMT_A1R5G5B5);
    EXPECT_EQ(LevelDesc(jpeg).Width, 256u);
    EXPECT_EQ(jpeg.GetWidth(), 256);

    CGraphicImageTexture png;
    ASSERT_TRUE(Load(png, testsupport::EncodePng(8, 8, translucent, true)));
    EXPECT_EQ(LevelDesc(png).Format, D3DFMT_A4R4G4B4);
    // A translucent image becomes A4R4G4B4. Alpha 0x80 keeps its top nibble 8 and red 0xFF becomes
    // F, so the texel is 0x8F00.
    EXPECT_EQ(Texel(png, 3, 3), 0x8F00u);

    CGraphicBase::IsHalfSizeTexture = true;
    CGraphicImageTexture half;
    ASSERT_TRUE(Load(half, testsupport::EncodeJpeg(256, 256, opaque)));
    // Only with the half-size flag does the device texture shrink, from 256 to 128.
    EXPECT_EQ(LevelDesc(half).Width, 128u);
    EXPECT_EQ(LevelDesc(half).Height, 128u);
    EXPECT_EQ(half.GetWidth(), 256);  // the logical size is the file's
}

TEST_F(ImageTextureTest, AnEmptyTextureIsMadeAtItsSizeAndFormatAndMadeAgainAfterAReset) {
    CGraphicImageTexture page;
    // A texture created empty has exactly one level, at the size and format asked for.
    ASSERT_TRUE(page.Create(256, 128, D3DFMT_A4R4G4B4, D3DX_FILTER_LINEAR));
    EXPECT_FALSE(page.IsEmpty());
    EXPECT_EQ(LevelDesc(page).Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(LevelDesc(page).Width, 256u);
    EXPECT_EQ(page.GetD3DTexture()->GetLevelCount(), 1u);

    int32_t pitch = 0;
    void* bits = nullptr;
    ASSERT_TRUE(page.Lock(&pitch, &bits));
    // The pitch is 256 texels of 2 bytes.
    EXPECT_EQ(pitch, 512);
    static_cast<uint16_t*>(bits)[0] = 0xF0F0;
    page.Unlock();
    EXPECT_EQ(Texel(page, 0, 0), 0xF0F0u);

    // Releasing the device objects keeps the size, so CreateDeviceObjects can remake the texture
    // at 256x128. Locking fails while the texture is gone.
    page.DestroyDeviceObjects();
    EXPECT_EQ(page.GetD3DTexture(), nullptr);
    EXPECT_EQ(page.GetWidth(), 256);  // the size stays for the reset
    EXPECT_FALSE(page.Lock(&pitch, &bits));
    ASSERT_TRUE(page.CreateDeviceObjects());
    EXPECT_EQ(LevelDesc(page).Height, 128u);

    // Destroy clears the size too, and no device resource is left alive.
    page.Destroy();
    EXPECT_TRUE(page.IsEmpty());
    EXPECT_EQ(page.GetWidth(), 0);
    EXPECT_EQ(m_device->LiveResourceCount(), 0u);
}

TEST_F(ImageTextureTest, ASharedTextureHoldsItsOwnReference) {
    CGraphicImageTexture sheet;
    ASSERT_TRUE(sheet.Create(64, 32, D3DFMT_A8R8G8B8, 0));
    CGraphicImageTexture shared;
    // The sharer points at the same device texture and takes the width from the sheet.
    ASSERT_TRUE(shared.CreateFromTexturePointer(&sheet));
    EXPECT_EQ(shared.GetD3DTexture(), sheet.GetD3DTexture());
    EXPECT_EQ(shared.GetWidth(), 64);
    EXPECT_FALSE(shared.IsEmpty());
    sheet.Destroy();
    // Destroying the sheet leaves one live resource, which the sharer still holds. It is released
    // only when the sharer is destroyed.
    EXPECT_EQ(m_device->LiveResourceCount(), 1u);  // still held by the sharer
    EXPECT_EQ(LevelDesc(shared).Width, 64u);
    shared.Destroy();
    EXPECT_EQ(m_device->LiveResourceCount(), 0u);
}

}  // namespace
