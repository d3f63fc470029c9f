// The D3DX texture functions, the DXT decoder and the pixel conversions on the recording
// device, with image files written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/d3d8/D3DX8Tex.h"
#include "platform/d3d8/DXTDecoder.h"
#include "platform/d3d8/ImageFile.h"
#include "platform/d3d8/PixelCodec.h"
#include "platform/d3d8/RecordingDevice.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PngWriter.h"

namespace {

using Bytes = std::vector<BYTE>;

using testsupport::AppendLE16;
using testsupport::AppendLE32;

// Each encoder helper takes a size and ARGB pixels and returns the bytes of the file.
Bytes Bmp24(UINT width, UINT height, const std::vector<DWORD>& argb) {
    return testsupport::EncodeBmp24(width, height, argb);
}

Bytes Tga32(UINT width, UINT height, const std::vector<DWORD>& argb) {
    return testsupport::EncodeTga32(width, height, argb);
}

// A DDS file: the header, then the bytes of the top level.
Bytes Dds(UINT width, UINT height, DWORD mipCount, DWORD pixelFlags, DWORD fourCC, DWORD bits, const DWORD masks[4],
          const Bytes& data, DWORD caps2 = 0) {
    testsupport::DdsHeader header;
    header.width = width;
    header.height = height;
    // The level-count flag is set only when mipCount is nonzero, so 0 writes a header without a
    // level count.
    header.flags = 0x1007 | (mipCount ? 0x20000 : 0);
    // Records the length of the data as the size of the top level.
    header.pitchOrLinearSize = static_cast<DWORD>(data.size());
    header.mipMapCount = mipCount;
    header.pixelFlags = pixelFlags;
    header.fourCC = fourCC;
    header.rgbBitCount = bits;
    for (int i = 0; i < 4; ++i) header.masks[i] = masks[i];
    header.caps2 = caps2;
    return testsupport::EncodeDds(header, data);
}

// A JPEG: the top half one colour, the bottom half another.
Bytes Jpeg(UINT width, UINT height, DWORD top, DWORD bottom) {
    // Fills every pixel with bottom, then overwrites the first width·height/2 pixels with top. For
    // an even height these are the top rows: rows 0 to 7 of a 16x16 image.
    std::vector<DWORD> pixels(width * height, bottom);
    std::fill(pixels.begin(), pixels.begin() + width * height / 2, top);
    return testsupport::EncodeJpeg(width, height, pixels);
}

// DXT1 block: two 5:6:5 endpoints and sixteen 2-bit indices.
Bytes Dxt1Block(WORD first, WORD second, DWORD indices) {
    // Eight little-endian bytes: the first endpoint, the second endpoint, then the 32-bit index
    // word.
    Bytes block;
    AppendLE16(&block, first);
    AppendLE16(&block, second);
    AppendLE32(&block, indices);
    return block;
}

// Indices 0, 1, 2, 3 along every row.
constexpr DWORD kIndicesByColumn = 0xE4E4E4E4;
// 5:6:5 words with one channel at full: red in the top five bits, green in the middle six, blue in
// the low five.
constexpr WORD kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F;

// Decodes one 4x4 block into 16 ARGB texels. The vector is returned even if the decoder refuses,
// so a refusal also shows up as wrong colours.
std::vector<DWORD> DecodeBlock(D3DFORMAT format, const Bytes& block) {
    std::vector<DWORD> texels(16);
    EXPECT_TRUE(DecodeDXTBlock(format, block.data(), texels.data()));
    return texels;
}

class D3DX8TexTest : public ::testing::Test {
protected:
    // Each test gets a fresh device, so caps changed in one test cannot reach another.
    D3DPtr<RecordingDevice> device{RecordingDevice::Create()};

    // Copies the bytes in one block from the start of the locked level, without using the pitch.
    // Defaults to the scratch pool.
    D3DPtr<IDirect3DTexture8> Texture(UINT width, UINT height, D3DFORMAT format, const Bytes& bytes,
                                      D3DPOOL pool = D3DPOOL_SCRATCH) {
        D3DPtr<IDirect3DTexture8> texture;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, pool, texture.Receive()), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::memcpy(locked.pBits, bytes.data(), bytes.size());
        texture->UnlockRect(0);
        return texture;
    }

    // A level read back as ARGB.
    std::vector<DWORD> Read(IDirect3DTexture8* texture, UINT level = 0) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<DWORD> pixels;
        // Decodes using the level's pitch, giving Width·Height texels row by row.
        EXPECT_TRUE(DecodePixels(desc.Format, static_cast<BYTE*>(locked.pBits), locked.Pitch, desc.Width, desc.Height,
                                 &pixels));
        texture->UnlockRect(level);
        return pixels;
    }

    // A level's 16-bit words.
    std::vector<WORD> Words(IDirect3DTexture8* texture) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
        std::vector<WORD> words(desc.Width * desc.Height);
        // Copies two bytes per texel, one row at a time, stepping by the pitch, so it reads only
        // 16-bit formats correctly.
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&words[y * desc.Width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, desc.Width * 2);
        texture->UnlockRect(0);
        return words;
    }

    // The source texture converted into a new one of the format and size.
    D3DPtr<IDirect3DTexture8> Convert(IDirect3DTexture8* source, D3DFORMAT format, UINT width, UINT height,
                                      DWORD filter, D3DCOLOR key = 0) {
        // Creates one level in the managed pool. The null rectangles cover both whole surfaces, so
        // a target of a different size makes the filter scale.
        D3DPtr<IDirect3DTexture8> target;
        EXPECT_EQ(D3DXCreateTexture(device.Get(), width, height, 1, 0, format, D3DPOOL_MANAGED, target.Receive()),
                  D3D_OK);
        D3DPtr<IDirect3DSurface8> from, to;
        source->GetSurfaceLevel(0, from.Receive());
        target->GetSurfaceLevel(0, to.Receive());
        EXPECT_EQ(D3DXLoadSurfaceFromSurface(to.Get(), nullptr, nullptr, from.Get(), nullptr, nullptr, filter, key),
                  D3D_OK);
        return target;
    }

    D3DPtr<IDirect3DTexture8> Load(const Bytes& file, D3DXIMAGE_INFO* info = nullptr, UINT width = D3DX_DEFAULT,
                                   UINT height = D3DX_DEFAULT, DWORD filter = D3DX_FILTER_LINEAR) {
        D3DPtr<IDirect3DTexture8> texture;
        // D3DFMT_UNKNOWN lets the file choose the format. Default sizes take the file's size and
        // default levels a full chain. Every load keys out opaque magenta and asks for no palette.
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.Get(), file.data(), static_cast<UINT>(file.size()), width,
                                                      height, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, filter,
                                                      filter, 0xFFFF00FF, info, nullptr, texture.Receive()),
                  D3D_OK);
        return texture;
    }

    static D3DFORMAT LevelFormat(IDirect3DTexture8* texture) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        return desc.Format;
    }
};

// ---------------------------------------------------------------------------------------------
// DXT blocks

TEST_F(D3DX8TexTest, DxtBlocksDecodeToKnownColours) {
    // Four colours: the endpoints and two thirds between them.
    const std::vector<DWORD> row = {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA};
    // Red (0xF800) above blue (0x001F) selects four-colour mode. Index 2 is two thirds red:
    // 255·2/3 = 170 = 0xAA red and 85 = 0x55 blue.
    const std::vector<DWORD> fourColours = DecodeBlock(D3DFMT_DXT1, Dxt1Block(kRed565, kBlue565, kIndicesByColumn));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(fourColours[i], row[i % 4]) << i;

    // First endpoint not above the second: the middle and transparent black.
    const std::vector<DWORD> threeColours = DecodeBlock(D3DFMT_DXT1, Dxt1Block(kBlue565, kRed565, kIndicesByColumn));
    // (255 + 0)/2 = 127.5 comes out as 0x80 for both red and blue.
    EXPECT_EQ(threeColours[2], 0xFF800080u);
    EXPECT_EQ(threeColours[3], 0x00000000u);

    // DXT3: explicit 4-bit alpha (texel i has alpha i), colours always in four-colour mode.
    Bytes dxt3 = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    const Bytes colours = Dxt1Block(kGreen565, kRed565, kIndicesByColumn);
    dxt3.insert(dxt3.end(), colours.begin(), colours.end());
    const std::vector<DWORD> explicitAlpha = DecodeBlock(D3DFMT_DXT3, dxt3);
    // Alpha nibbles are read low first, and a 4-bit alpha a becomes a·17, so 15 becomes 255.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(explicitAlpha[i] >> 24, static_cast<DWORD>(i * 17)) << i;
    // Green is the lower endpoint, which in DXT1 would select three colours. Index 3 is one third
    // green and two thirds red: red 0xAA, green 0x55.
    EXPECT_EQ(explicitAlpha[3] & 0xFFFFFF, 0xAA5500u);

    // DXT5: eight alphas between 255 and 0, then six between 0 and 255 with 0 and 255 added.
    // Texel i takes index i % 8 (3 bits each: 0..7 twice).
    const Bytes indices = {0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    // Both alpha modes share the same 3-bit indices. Index 2 is 255·6/7 ≈ 218.6 in the first mode,
    // rounding to 219, and 255/5 = 51 in the second.
    for (const auto& [first, second, expected] :
         {std::tuple{255, 0, std::vector<DWORD>{255, 0, 219, 182, 146, 109, 73, 36}},
          std::tuple{0, 255, std::vector<DWORD>{0, 255, 51, 102, 153, 204, 0, 255}}}) {
        Bytes dxt5 = {static_cast<BYTE>(first), static_cast<BYTE>(second)};
        dxt5.insert(dxt5.end(), indices.begin(), indices.end());
        dxt5.insert(dxt5.end(), colours.begin(), colours.end());
        const std::vector<DWORD> texels = DecodeBlock(D3DFMT_DXT5, dxt5);
        // Texels 8 to 15 repeat indices 0 to 7.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(texels[i] >> 24, expected[i % 8]) << first << " texel " << i;
    }

    // DXT2 holds premultiplied colour: grey 132 at alpha 136 is straight 247.
    Bytes dxt2(8, 0x88);
    // 0x8410 expands to 132 for red and blue and 130 for green. Alpha nibbles of 8 give 136.
    const Bytes grey = Dxt1Block(0x8410, 0x8410, 0);
    dxt2.insert(dxt2.end(), grey.begin(), grey.end());
    // Green 130·255/136 = 243.75 gives 0xF3, so the fraction is dropped; red and blue 247.5
    // likewise give 0xF7.
    EXPECT_EQ(DecodeBlock(D3DFMT_DXT2, dxt2)[0], 0x88F7F3F7u);
    DWORD unused[16];
    // A format that is not DXT is refused.
    EXPECT_FALSE(DecodeDXTBlock(D3DFMT_A8R8G8B8, dxt2.data(), unused));
}

// ---------------------------------------------------------------------------------------------
// Surface to surface

TEST_F(D3DX8TexTest, DxtConvertsToTheSixteenBitFormatsOfMachinesWithoutDxt) {
    // DXT1 to A1R5G5B5: red, blue, their middle (128 rounds to 16 of 31), transparent.
    const auto dxt1 = Texture(4, 4, D3DFMT_DXT1, Dxt1Block(kBlue565, kRed565, kIndicesByColumn));
    // No filter and the same size, so each texel maps to exactly one texel.
    const auto a1 = Convert(dxt1.Get(), D3DFMT_A1R5G5B5, 4, 4, D3DX_FILTER_NONE);
    // One alpha bit plus five bits per channel: 0x801F is opaque blue, 0xFC00 opaque red, and
    // 0xC010 opaque with red and blue at 16.
    const std::vector<WORD> a1Row = {0x801F, 0xFC00, 0xC010, 0x0000};
    const std::vector<WORD> a1Words = Words(a1.Get());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a1Words[i], a1Row[i % 4]) << i;

    // DXT3 and DXT5 to A4R4G4B4: alpha 17 * i narrows to i; green, red, 85/170 mixes.
    Bytes dxt3 = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    const Bytes colours = Dxt1Block(kGreen565, kRed565, kIndicesByColumn);
    dxt3.insert(dxt3.end(), colours.begin(), colours.end());
    const auto a4 = Convert(Texture(4, 4, D3DFMT_DXT3, dxt3).Get(), D3DFMT_A4R4G4B4, 4, 4, D3DX_FILTER_NONE);
    const std::vector<WORD> a4Row = {0x00F0, 0x0F00, 0x05A0, 0x0A50};
    const std::vector<WORD> a4Words = Words(a4.Get());
    // Texel i has alpha nibble i on top of the colour of its column.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a4Words[i], static_cast<WORD>((i << 12) | a4Row[i % 4])) << i;

    // The alpha bytes match the first mode of the DXT5 decoding test and come before the same
    // colour block.
    Bytes dxt5 = {255, 0, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    dxt5.insert(dxt5.end(), colours.begin(), colours.end());
    const auto a4From5 = Convert(Texture(4, 4, D3DFMT_DXT5, dxt5).Get(), D3DFMT_A4R4G4B4, 4, 4, D3DX_FILTER_NONE);
    // Alphas 255, 0, 219, 182, 146, 109, 73, 36 narrow to 15, 0, 13, 11, 9, 6, 4, 2.
    const WORD alphas[8] = {15, 0, 13, 11, 9, 6, 4, 2};
    const std::vector<WORD> fromFive = Words(a4From5.Get());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(fromFive[i], static_cast<WORD>((alphas[i % 8] << 12) | a4Row[i % 4])) << i;
}

TEST_F(D3DX8TexTest, ThirtyTwoBitsNarrowToSixteenAndHalvingAverages) {
    // Alpha 0x80, red 0xFF, green 0x88, blue 0x08.
    Bytes argb;
    for (int i = 0; i < 16; ++i) AppendLE32(&argb, 0x80FF8808);
    const auto source = Texture(4, 4, D3DFMT_A8R8G8B8, argb);
    // All 16 texels are the same, so any one serves. To 4 bits: 0x80 → 8, 0xFF → 15, 0x88 = 136 →
    // 8, and 0x08 → 8·15/255 ≈ 0.47 → 0.
    EXPECT_EQ(Words(Convert(source.Get(), D3DFMT_A4R4G4B4, 4, 4, D3DX_FILTER_NONE).Get())[5], 0x8F80);
    // To 5 bits, green 136·31/255 ≈ 16.5 becomes 17 and blue 8·31/255 ≈ 0.97 becomes 1, so
    // channels round to nearest. Alpha 0x80 sets the top bit.
    EXPECT_EQ(Words(Convert(source.Get(), D3DFMT_A1R5G5B5, 4, 4, D3DX_FILTER_NONE).Get())[5], 0xFE21);
    // Green to 6 bits: 136·63/255 ≈ 33.6 rounds to 34.
    EXPECT_EQ(Words(Convert(source.Get(), D3DFMT_R5G6B5, 4, 4, D3DX_FILTER_NONE).Get())[5], 0xFC41);
    // X8R8G8B8 carries no alpha: its 1-bit alpha is set.
    EXPECT_EQ(
        Words(Convert(Texture(4, 4, D3DFMT_X8R8G8B8, argb).Get(), D3DFMT_A1R5G5B5, 4, 4, D3DX_FILTER_NONE).Get())[0],
        0xFE21);

    // A 4x4 of 2x2 blocks halves to their averages with the linear filter, to a texel with none.
    Bytes quarters;
    const DWORD texels[4] = {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0x00FF0000};
    // Each 2x2 block holds one of the four texels at its even-even corner and white in its other
    // three.
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x)
            AppendLE32(&quarters, (x % 2 == 0 && y % 2 == 0) ? texels[(y / 2) * 2 + x / 2] : 0xFFFFFFFF);
    const auto half =
        Convert(Texture(4, 4, D3DFMT_A8R8G8B8, quarters).Get(), D3DFMT_A8R8G8B8, 2, 2, D3DX_FILTER_LINEAR);
    // Each average is one texel plus three whites, so a 0 channel gives (0 + 3·255)/4 = 191.25 →
    // 0xBF and a full channel stays 0xFF. The last block's alpha 0 gives 0xBF the same way.
    EXPECT_EQ(Read(half.Get()), (std::vector<DWORD>{0xFFBFBFBF, 0xFFBFBFFF, 0xFFBFFFBF, 0xBFFFBFBF}));
    const auto picked =
        Convert(Texture(4, 4, D3DFMT_A8R8G8B8, quarters).Get(), D3DFMT_A8R8G8B8, 2, 2, D3DX_FILTER_POINT);
    // Point filtering samples a texel away from the even-even corners, so every sample is white.
    EXPECT_EQ(Read(picked.Get()), std::vector<DWORD>(4, 0xFFFFFFFF));

    // The colour key makes its colour transparent black.
    const auto keyed = Convert(source.Get(), D3DFMT_A8R8G8B8, 4, 4, D3DX_FILTER_NONE, 0x80FF8808);
    // The key matches every texel, alpha included.
    EXPECT_EQ(Read(keyed.Get()), std::vector<DWORD>(16, 0));
}

TEST_F(D3DX8TexTest, SurfaceCopiesRefuseWhatTheyCannotDo) {
    // Collects the error stream so the message can be checked.
    testsupport::ErrorStreamCapture errors;
    const auto source = Texture(4, 4, D3DFMT_A8R8G8B8, Bytes(64, 0));
    const auto dxt = Texture(4, 4, D3DFMT_DXT1, Bytes(8, 0));
    D3DPtr<IDirect3DSurface8> from, compressed;
    source->GetSurfaceLevel(0, from.Receive());
    dxt->GetSurfaceLevel(0, compressed.Receive());
    // A DXT target is refused.
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(compressed.Get(), nullptr, nullptr, from.Get(), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    // The right edge, 5, lies past the 4-texel width.
    const RECT outside{2, 2, 5, 4};
    EXPECT_EQ(
        D3DXLoadSurfaceFromSurface(from.Get(), nullptr, nullptr, from.Get(), nullptr, &outside, D3DX_FILTER_NONE, 0),
        D3DERR_INVALIDCALL);
    // There is no destination surface.
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(nullptr, nullptr, nullptr, from.Get(), nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    // The text is searched, so other messages may appear alongside this one.
    EXPECT_NE(errors.Text().find("D3DXLoadSurfaceFromSurface: cannot convert format"), std::string::npos);
}

TEST_F(D3DX8TexTest, CreateTextureFillsInDefaultsAndClampsToTheDevice) {
    D3DPtr<IDirect3DTexture8> texture;
    ASSERT_EQ(
        D3DXCreateTexture(device.Get(), 0, D3DX_DEFAULT, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, texture.Receive()),
        D3D_OK);
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    // Width 0 becomes 1 and the default height becomes 256. The full chain from 256 is 256, 128,
    // …, 1, which is nine levels.
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 256u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->GetLevelCount(), 9u);

    device->Caps().MaxTextureWidth = 64;
    // Width 300 is past the 64 the caps now allow, and 50 levels are more than the chain holds.
    ASSERT_EQ(D3DXCreateTexture(device.Get(), 300, 16, 50, 0, D3DFMT_DXT5, D3DPOOL_SCRATCH, texture.Receive()), D3D_OK);
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Format, D3DFMT_DXT5);
    // The chain follows the longer side of 64x16: 64, 32, 16, 8, 4, 2, 1 is seven levels.
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    // Without a device nothing is created.
    EXPECT_EQ(D3DXCreateTexture(nullptr, 4, 4, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, texture.Receive()),
              D3DERR_INVALIDCALL);
}

// ---------------------------------------------------------------------------------------------
// Files in memory

TEST_F(D3DX8TexTest, ColourKeyedPngLoadsWithAFullChainAndTheFilesDescription) {
    // Opaque magenta at (1, 0) is keyed out; half-transparent magenta is not.
    const std::vector<DWORD> pixels = {0xFF102030, 0xFFFF00FF, 0x80FF00FF, 0xFF405060,
                                       0xFF000000, 0xFFFFFFFF, 0xFF808080, 0x00000000};
    D3DXIMAGE_INFO info{};
    // The PNG keeps its alpha channel.
    const auto texture = Load(testsupport::EncodePng(4, 2, pixels, true), &info);
    ASSERT_TRUE(texture);
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    EXPECT_EQ(LevelFormat(texture.Get()), D3DFMT_A8R8G8B8);
    ASSERT_EQ(texture->GetLevelCount(), 3u);  // 4x2, 2x1, 1x1

    std::vector<DWORD> expected = pixels;
    expected[1] = 0;
    EXPECT_EQ(Read(texture.Get()), expected);
    // Each lower texel averages the 2x2 above it, channel by channel.
    EXPECT_EQ(Read(texture.Get(), 1), (std::vector<DWORD>{0xBF44484C, 0xA0703478}));
    // Level 1, left texel: alpha (255 + 0 + 255 + 255)/4 = 191.25 → 0xBF and red (16 + 0 + 0 +
    // 255)/4 = 67.75 → 0x44. The right texel's alpha (128 + 255 + 255 + 0)/4 = 159.5 rounds up to
    // 0xA0. Level 2 averages those two: (0xBF + 0xA0)/2 = 175.5 → 0xB0.
    EXPECT_EQ(Read(texture.Get(), 2), (std::vector<DWORD>{0xB05A3E62}));

    // Without alpha in the file the texture has none: both magentas are keyed and read opaque black.
    const auto opaque = Load(testsupport::EncodePng(4, 2, pixels, false), &info);
    ASSERT_TRUE(opaque);
    // The description gives the file's 24-bit format, while the texture is created as X8R8G8B8.
    EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
    EXPECT_EQ(LevelFormat(opaque.Get()), D3DFMT_X8R8G8B8);
    const std::vector<DWORD> read = Read(opaque.Get());
    EXPECT_EQ(read[0], 0xFF102030u);
    EXPECT_EQ(read[1], 0xFF000000u);
    EXPECT_EQ(read[2], 0xFF000000u);
}

TEST_F(D3DX8TexTest, EachFileKindDecodesTopRowFirst) {
    // A 3x2 image whose last pixel is half transparent, so formats that keep alpha read back
    // differently from those that drop it.
    const std::vector<DWORD> pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0x80FFFFFF};
    struct Case {
        const char* name;
        Bytes file;
        D3DXIMAGE_FILEFORMAT kind;
        D3DFORMAT fileFormat;
        D3DFORMAT textureFormat;
    };
    // Red, green, blue and alpha masks for the 32-bit ARGB words written below.
    const DWORD argbMasks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    Bytes ddsData;
    for (DWORD pixel : pixels) AppendLE32(&ddsData, pixel);
    const Case cases[] = {
        {"bmp", Bmp24(3, 2, pixels), D3DXIFF_BMP, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},
        {"tga", Tga32(3, 2, pixels), D3DXIFF_TGA, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        {"dds", Dds(3, 2, 0, 0x41, 0, 32, argbMasks, ddsData), D3DXIFF_DDS, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        D3DXIMAGE_INFO info{};
        const auto texture = Load(c.file, &info);
        ASSERT_TRUE(texture) << c.name;
        EXPECT_EQ(info.ImageFileFormat, c.kind) << c.name;
        EXPECT_EQ(info.Format, c.fileFormat) << c.name;
        EXPECT_EQ(info.Width, 3u) << c.name;
        EXPECT_EQ(LevelFormat(texture.Get()), c.textureFormat) << c.name;
        std::vector<DWORD> expected = pixels;
        // A format without alpha reads back opaque.
        if (c.textureFormat == D3DFMT_X8R8G8B8) expected[5] |= 0xFF000000;
        EXPECT_EQ(Read(texture.Get()), expected) << c.name;
    }

    // A JPEG of two flat halves comes back the right way up within the codec's rounding.
    D3DXIMAGE_INFO info{};
    // A 16x16 image whose halves meet at row 8.
    const auto jpeg = Load(Jpeg(16, 16, 0x3060C0, 0xC06030), &info);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(info.Height, 16u);
    const std::vector<DWORD> decoded = Read(jpeg.Get());
    // Samples column 7 of rows 2 and 13, well inside each half. JPEG is lossy, so each colour
    // channel may be off by up to 4, but alpha must be exactly opaque.
    for (const auto& [y, expected] : {std::pair{2u, 0x3060C0u}, std::pair{13u, 0xC06030u}}) {
        const DWORD sample = decoded[y * 16 + 7];
        EXPECT_EQ(sample >> 24, 0xFFu);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((sample >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), 4)
                << y;
    }

    // DXT2 in a DDS file (which the engine's own reader leaves to this loader) decodes to
    // straight colour; the description keeps the file's format and level count.
    Bytes dxt2(8, 0xFF);
    const Bytes red = Dxt1Block(kRed565, kRed565, 0);
    dxt2.insert(dxt2.end(), red.begin(), red.end());
    const DWORD none[4] = {};
    const auto compressed = Load(Dds(4, 4, 3, 0x4, D3DFMT_DXT2, 0, none, dxt2), &info);
    ASSERT_TRUE(compressed);
    EXPECT_EQ(info.Format, D3DFMT_DXT2);
    EXPECT_EQ(info.MipLevels, 3u);
    // All alpha nibbles are 15, giving 255, so undoing the premultiplication leaves red at 0xFF.
    EXPECT_EQ(Read(compressed.Get()), std::vector<DWORD>(16, 0xFFFF0000));
}

TEST_F(D3DX8TexTest, AskedSizesScaleAndTheDeviceLimitClamps) {
    // Both rows are the same, so only the order of the columns matters.
    const std::vector<DWORD> pixels = {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000,
                                       0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    const Bytes png = testsupport::EncodePng(4, 2, pixels, false);
    D3DXIMAGE_INFO info{};
    const auto picked = Load(png, &info, 2, 1, D3DX_FILTER_POINT);
    EXPECT_EQ(info.Width, 4u);  // the file's size, not the texture's
    // Point sampling keeps columns 1 and 3 of the four.
    EXPECT_EQ(Read(picked.Get()), (std::vector<DWORD>{0xFF0000FF, 0xFFFF0000}));

    // The default width of 4 is now past the limit of 2. The height stays 2.
    device->Caps().MaxTextureWidth = 2;
    const auto clamped = Load(png, &info);
    // Linear halving averages pairs of columns: black and blue give blue 0x80 (127.5 rounded up),
    // and green and red give 0x80 each.
    EXPECT_EQ(Read(clamped.Get()), (std::vector<DWORD>{0xFF000080, 0xFF808000, 0xFF000080, 0xFF808000}));
}

TEST_F(D3DX8TexTest, DamagedFilesAreRefusedWithOneLine) {
    // An 8x8 opaque image, long enough for the cuts at 20 and 60 bytes to fall in the header and
    // in the data.
    const std::vector<DWORD> pixels(64, 0xFF336699);
    const Bytes png = testsupport::EncodePng(8, 8, pixels, true);
    Bytes damagedPng = png;
    damagedPng[41] ^= 0xFF;  // the first byte of the compressed pixels
    const Bytes jpeg = Jpeg(8, 8, 0x336699, 0x336699);
    Bytes hugeBmp = Bmp24(2, 2, std::vector<DWORD>(4, 0));
    hugeBmp[19] = 0x04;  // 1026 wide, with the pixels of 2
    // Drops the last byte of the pixels.
    Bytes shortTga = Tga32(4, 4, std::vector<DWORD>(16, 0));
    shortTga.resize(shortTga.size() - 1);
    // Run-length coded 24-bit, 1280 x 8351, with one packet of two pixels: fewer bytes than
    // packets of 128 pixels would take.
    const Bytes shortRunLengthTga = {0, 0,    10,   0,    0,    0,  0,    0,    0, 0, 0,
                                     0, 0x00, 0x05, 0x9F, 0x20, 24, 0x20, 0x81, 0, 0, 0};
    // A colour-mapped TGA of two entries whose second pixel names entry 5.
    const Bytes badIndex = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0, 1, 2, 3, 4, 5, 6, 0, 5};
    const DWORD none[4] = {};
    const DWORD argbMasks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    };
    // Each reason is the exact text that must follow the function's name. For example, the 8x8
    // DXT1 file needs four 8-byte blocks, 32 bytes, but carries only 24.
    const Case cases[] = {
        {"noise", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, "not an image file"},
        {"png cut in its data", Bytes(png.begin(), png.begin() + 60), "the PNG chunks are cut short"},
        {"png with damaged data", damagedPng, "the image data is damaged"},
        {"png cut in its header", Bytes(png.begin(), png.begin() + 20), "the PNG header is missing"},
        {"jpeg cut in its data", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)),
         "the image data is damaged"},
        {"jpeg without a frame", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, "the JPEG frame header is missing"},
        {"bmp too wide", hugeBmp, "the BMP pixels are cut short"},
        {"tga cut short", shortTga, "the TGA pixels are cut short"},
        {"run-length tga cut short", shortRunLengthTga, "the TGA pixels are cut short"},
        {"tga index outside its map", badIndex, "the image's colour indices lie outside its palette"},
        {"dds cut short", Dds(8, 8, 0, 0x4, D3DFMT_DXT1, 0, none, Bytes(24, 0)), "the DDS pixels are cut short"},
        {"dds unknown fourcc", Dds(4, 4, 0, 0x4, MAKEFOURCC('A', 'T', 'I', '2'), 0, none, Bytes(16, 0)),
         "the DDS pixel format is not supported"},
        {"dds cube", Dds(4, 4, 0, 0x41, 0, 32, argbMasks, Bytes(64, 0), 0x200),
         "cube and volume DDS files are not supported"},
        {"dds too large", Dds(20000, 4, 0, 0x41, 0, 32, argbMasks, Bytes(64, 0)), "the image is too large"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so each case's text stands on its own.
        testsupport::ErrorStreamCapture errors;
        D3DPtr<IDirect3DTexture8> texture;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.Get(), c.file.data(), static_cast<UINT>(c.file.size()),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR,
                                                      0xFFFF00FF, nullptr, nullptr, texture.Receive()),
                  D3DXERR_INVALIDDATA)
            << c.name;
        // A refused load leaves the out pointer empty.
        EXPECT_FALSE(texture) << c.name;
        // Exactly one line: the function's name, the reason, then a newline.
        EXPECT_EQ(errors.Text(), std::string("D3DXCreateTextureFromFileInMemoryEx: ") + c.reason + "\n") << c.name;
    }
    // No resource from any refused load is left alive.
    EXPECT_EQ(device->LiveResourceCount(), 0u);
}

}  // namespace

namespace {

TEST(ImageFileTest, WrittenTgaFilesReadBackPixelForPixel) {
    // Rows differ from each other, and alpha runs from 0 to 255, so a flipped or opaque read shows.
    constexpr UINT kWidth = 5, kHeight = 3;
    // B, G, R, A bytes per pixel; alpha steps by 18.
    std::vector<BYTE> bgra;
    for (UINT i = 0; i < kWidth * kHeight; ++i)
        bgra.insert(bgra.end(), {static_cast<BYTE>(i), static_cast<BYTE>(i * 7), static_cast<BYTE>(200 - i),
                                 static_cast<BYTE>(i * 18)});
    std::vector<BYTE> file;
    std::string why;
    // why receives the reason on failure and is printed if the ASSERT fails.
    ASSERT_TRUE(EncodeTgaFile(kWidth, kHeight, bgra.data(), &file, &why)) << why;
    DecodedImage image;
    ASSERT_TRUE(DecodeImageFile(file.data(), file.size(), &image, &why)) << why;
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    for (UINT i = 0; i < kWidth * kHeight; ++i) {
        // Decoded pixels are ARGB words, so the bytes are packed as A, R, G, B from high to low.
        const DWORD expected = (DWORD{bgra[i * 4 + 3]} << 24) | (DWORD{bgra[i * 4 + 2]} << 16) |
                               (DWORD{bgra[i * 4 + 1]} << 8) | bgra[i * 4];
        EXPECT_EQ(image.pixels[i], expected) << i;
    }
    // Zero width is refused and the output is left empty.
    EXPECT_FALSE(EncodeTgaFile(0, 4, bgra.data(), &file, &why));
    EXPECT_TRUE(file.empty());
    // A null pixel pointer is refused as well.
    EXPECT_FALSE(EncodeTgaFile(kWidth, kHeight, nullptr, &file, &why));
}

}  // namespace
