// The screenshot writer: files decode back at their size, large images cross the 32 KiB
// buffer, and every failure answers 0 without leaving a partial file or ending the process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/base/Log.h"
#include "engine/graphics/JpegFile.h"
#include "platform/d3d8/ImageFile.h"
#include "tests/support/TempFolder.h"

namespace {

class JpegFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_errors = std::tmpfile();
        SetErrorStream(m_errors);
    }
    void TearDown() override {
        SetErrorStream(nullptr);
        std::fclose(m_errors);
    }

    // Pixels that do not compress well.
    static std::vector<uint8_t> Noise(int32_t width, int32_t height) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
        uint32_t state = 12345;
        for (uint8_t& value : pixels) {
            state = state * 1103515245u + 12345u;
            value = static_cast<uint8_t>(state >> 24);
        }
        return pixels;
    }

    testsupport::TempFolder m_folder;
    FILE* m_errors = nullptr;
};

TEST_F(JpegFileTest, WrittenFilesDecodeBackAtTheirSize) {
    struct Case {
        int32_t width, height;
    };
    for (const Case& c : {Case{1, 1}, Case{400, 300}}) {
        std::vector<uint8_t> pixels = Noise(c.width, c.height);
        if (c.width == 1) pixels = {250, 10, 20};
        const std::string path = m_folder / "shot.jpg";
        ASSERT_EQ(WriteJPEGFile(pixels.data(), c.width, c.height, 85, path.c_str()), 1);
        const std::string bytes = m_folder.Read("shot.jpg");
        if (c.width == 400) {
            EXPECT_GT(bytes.size(), 32768u * 2);  // more than two full buffers
        }
        DecodedImage image;
        std::string why;
        ASSERT_TRUE(DecodeImageFile(bytes.data(), bytes.size(), &image, &why)) << why;
        EXPECT_EQ(image.width, static_cast<UINT>(c.width));
        EXPECT_EQ(image.height, static_cast<UINT>(c.height));
        if (c.width == 1) {
            const DWORD pixel = image.pixels.at(0);
            EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 250, 8);
            EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 10, 8);
            EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 20, 8);
        }
    }
}

TEST_F(JpegFileTest, WithoutANameTheImageIsCompressedAndNothingIsWritten) {
    const std::vector<uint8_t> pixels = Noise(8, 8);
    EXPECT_EQ(WriteJPEGFile(pixels.data(), 8, 8, 85, nullptr), 1);
}

TEST_F(JpegFileTest, FailuresAnswerZeroAndLeaveNoFile) {
    const std::vector<uint8_t> pixels = Noise(64, 64);
    EXPECT_EQ(WriteJPEGFile(pixels.data(), 64, 64, 85, (m_folder / "missing/shot.jpg").c_str()), 0);
    EXPECT_EQ(WriteJPEGFile(nullptr, 64, 64, 85, (m_folder / "none.jpg").c_str()), 0);
    EXPECT_EQ(WriteJPEGFile(pixels.data(), 0, 64, 85, (m_folder / "none.jpg").c_str()), 0);
    EXPECT_FALSE(m_folder.Exists("none.jpg"));

    // The compressor refuses a width above its limit: the process goes on, the file goes.
    const std::vector<uint8_t> wide(70000 * 3, 128);
    EXPECT_EQ(WriteJPEGFile(wide.data(), 70000, 1, 85, (m_folder / "wide.jpg").c_str()), 0);
    EXPECT_FALSE(m_folder.Exists("wide.jpg"));

    // A device is no file to write: refused, and left alone.
    struct stat full {};
    if (stat("/dev/full", &full) == 0 && S_ISCHR(full.st_mode)) {
        EXPECT_EQ(WriteJPEGFile(pixels.data(), 1, 1, 85, "/dev/full"), 0);
        struct stat after {};
        EXPECT_EQ(stat("/dev/full", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
    }
}

TEST_F(JpegFileTest, AWriteThatFailsPartWayLeavesNoFile) {
    // A file that may not grow past 40000 bytes fails its writes as a full disk does (the
    // signal that would end the process is ignored, as the write's error is what counts).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 40000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::vector<uint8_t> large = Noise(400, 300);
    const int written = WriteJPEGFile(large.data(), 400, 300, 85, (m_folder / "big.jpg").c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(m_folder.Exists("big.jpg"));
}

}  // namespace
