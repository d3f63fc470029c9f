// What is heard: the sound manager on the OpenAL system's loopback device, its listener turned
// as the application turns it with the game camera, the mix read back here.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/sound/tests/SoundFixture.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrameStep = kRate / 60;

struct Levels {
    double left = 0.0;
    double right = 0.0;
};

class SoundMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(packs.IsReady());
        sound::SetLoopbackOutput(true);
        CSoundData::SetPackMode();
        ASSERT_TRUE(manager.Create()) << sound::LastError();
        // A camera above and behind the centre, turned away from the world axes.
        camera.SetViewParams(kCentre + D3DXVECTOR3(600.0f, -800.0f, 500.0f), kCentre, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    }
    void TearDown() override {
        manager.Destroy();
        sound::SetLoopbackOutput(false);
    }

    // What the application does each frame: the centre, the camera's view direction and up
    // vector, then the update.
    void UpdateListener() {
        const D3DXVECTOR3& view = camera.GetView();
        const D3DXVECTOR3& up = camera.GetUp();
        manager.SetPosition(kCentre.x, kCentre.y, kCentre.z);
        manager.SetListenerDirection(view.x, view.y, view.z, up.x, up.y, up.z);
        manager.Update();
    }

    // A tenth of a second of game frames; the root mean square of each channel after the first
    // frame.
    Levels PlayFrames() {
        std::vector<int16_t> mix(static_cast<size_t>(kFrameStep) * 2);
        Levels sum;
        size_t counted = 0;
        for (int frame = 0; frame < 6; ++frame) {
            UpdateListener();
            EXPECT_TRUE(sound::RenderLoopback(mix.data(), kFrameStep));
            if (frame == 0) continue;
            for (uint32_t i = 0; i < kFrameStep; ++i) {
                sum.left += static_cast<double>(mix[2 * i]) * mix[2 * i];
                sum.right += static_cast<double>(mix[2 * i + 1]) * mix[2 * i + 1];
            }
            counted += kFrameStep;
        }
        return {std::sqrt(sum.left / counted), std::sqrt(sum.right / counted)};
    }

    // Where a sound at the world position, started in a frame of the game, is heard.
    Levels HeardAt(const D3DXVECTOR3& position) {
        UpdateListener();
        const int32_t index = manager.PlayAmbienceSound3D(position.x, position.y, position.z, "sound/tone.wav", 0);
        EXPECT_GE(index, 0);
        const Levels levels = PlayFrames();
        manager.StopSound3D(index);
        return levels;
    }

    // The screen's rightward direction in the world: the first axis of the view.
    D3DXVECTOR3 ScreenRight() const {
        const D3DXMATRIX& v = camera.GetViewMatrix();
        return D3DXVECTOR3(v._11, v._21, v._31);
    }
    float ViewX(const D3DXVECTOR3& position) const {
        D3DXVECTOR3 inView;
        D3DXVec3TransformCoord(&inView, &position, &camera.GetViewMatrix());
        return inView.x;
    }

    const D3DXVECTOR3 kCentre{12000.0f, 34000.0f, 250.0f};
    testsupport::PackedFiles packs{{{"sound/tone.wav", soundtest::Tone(testsupport::SoundFileKind::Pcm16Wav, kRate)}}};
    CTimer timer;
    CSoundManager manager;
    CCamera camera;
};

TEST_F(SoundMixTest, ASoundOnTheRightOfTheScreenIsLouderOnTheRight) {
    // Two ambience units (2000 world units) to the side of the centre, and a little below.
    const D3DXVECTOR3 right = kCentre + ScreenRight() * 2000.0f - D3DXVECTOR3(0.0f, 0.0f, 100.0f);
    const D3DXVECTOR3 left = kCentre - ScreenRight() * 2000.0f - D3DXVECTOR3(0.0f, 0.0f, 100.0f);
    ASSERT_GT(ViewX(right), 1000.0f);
    ASSERT_LT(ViewX(left), -1000.0f);

    const Levels fromRight = HeardAt(right);
    const Levels fromLeft = HeardAt(left);
    const Levels fromCentre = HeardAt(kCentre);
    EXPECT_GT(fromRight.right, 100.0);
    EXPECT_GT(fromRight.right, 1.5 * fromRight.left);
    EXPECT_GT(fromLeft.left, 1.5 * fromLeft.right);
    EXPECT_GT(fromCentre.left, 100.0);
    EXPECT_NEAR(fromCentre.left, fromCentre.right, 0.05 * fromCentre.left);
}

}  // namespace
