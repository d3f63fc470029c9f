#pragma once
// A scene of characters without a window, for the character manager's tests, the network actor
// manager's fuzz target and the crowd benchmark: one race written in code (a textured skinned
// plate 40 wide and 80 high standing in the x-z plane, on a chain of bones rising from "bone0";
// a still wait and a run that swings every bone and moves the root 300 units a second; one
// defending sphere for picking and one body sphere), registered under every race number the
// callers use; the packs served from memory; a recording device unless the caller made its own;
// a clock the caller moves; an application whose elapsed time follows that clock; and the
// character manager over all of it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "client/character/InstanceCreateInfo.h"
#include "client/character/PythonCharacterManager.h"
#include "platform/d3d8/RecordingDevice.h"
#include "tests/support/FakeApplication.h"

namespace charactertest {

constexpr uint32_t kMonsterRace = 101;
constexpr uint32_t kMountRace = 20101;
inline const char* const kFolder = "d:/dorn work/crowd/";

struct SBodySize {
    int vertices = 24;
    int bones = 4;
};

// The race folder's files: "shape.msm", "motlist.txt", the body, its texture, the motions and an
// effect without elements, "point.mse".
std::vector<std::pair<std::string, std::string>> RaceFiles(const SBodySize& body);

// An application that only keeps time: its elapsed time is what the world's last tick moved.
class CClockApplication final : public testsupport::FakeApplication {
public:
    float GetGlobalTime() override { return time; }
    float GetGlobalElapsedTime() override { return elapsed; }
    bool SetCursorNum(int) override { return false; }

    float time = 0.0f;
    float elapsed = 0.0f;
};

class CCharacterWorld {
public:
    // False from IsReady when a file or race does not load.
    explicit CCharacterWorld(const SBodySize& body = {}, bool recordingDevice = true);
    ~CCharacterWorld();
    CCharacterWorld(const CCharacterWorld&) = delete;
    CCharacterWorld& operator=(const CCharacterWorld&) = delete;

    bool IsReady() const { return m_ready; }
    // The clocks (application, game, frame snapshot, server) move by the milliseconds.
    void Tick(uint32_t milliseconds);
    // A create record of the fixture race at the pixel position.
    static SInstanceCreateInfo Info(uint32_t vid, uint32_t race = kMonsterRace, uint8_t type = 0, int32_t x = 0,
                                    int32_t y = 0);
    // A further file the resource manager finds by name (a picture, say).
    void AddFile(const std::string& name, std::string_view content);
    // The recording device, null when the caller made its own.
    RecordingDevice* Device() { return m_device.Get(); }
    CPythonCharacterManager& Manager() { return *m_manager; }
    CClockApplication& Application() { return m_application; }
    // The camera looks from the eye at the point (world convention).
    void LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& target);
    // The mouse is over the world point: the pick ray goes from the eye through it.
    void PointAt(const D3DXVECTOR3& point);

private:
    struct SParts;
    std::unique_ptr<SParts> m_parts;
    D3DPtr<RecordingDevice> m_device;
    CClockApplication m_application;
    std::unique_ptr<CPythonCharacterManager> m_manager;
    D3DXVECTOR3 m_eye{0.0f, 0.0f, 0.0f};
    uint32_t m_milliseconds = 1000;
    bool m_ready = false;
};

}  // namespace charactertest
