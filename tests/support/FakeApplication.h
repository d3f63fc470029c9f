#pragma once
// An application for tests of the layers that reach it through IAbstractApplication: every
// operation does nothing, the global time and the window size are what the test sets, the mouse
// sits at (0, 0). Tests that look at some operations override them.
#include "engine/script/AbstractApplication.h"

namespace testsupport {

class FakeApplication : public IAbstractApplication {
public:
    void GetMousePosition(POINT* point) override { *point = POINT{0, 0}; }
    int GetWidth() const override { return windowWidth; }
    int GetHeight() const override { return windowHeight; }
    float GetGlobalTime() override { return globalTime; }
    float GetGlobalElapsedTime() override { return 0.0f; }
    void SkipRenderBuffering(uint32_t) override {}
    void SetServerTime(uint32_t) override {}
    int64_t GetServerTimeStamp() const override { return 0; }
    void SetCenterPosition(float, float, float) override {}
    D3DXVECTOR3 GetCenterPosition() const override { return D3DXVECTOR3(0.0f, 0.0f, 0.0f); }
    void SetEventCamera(const SCameraSetting&) override {}
    void BlendEventCamera(const SCameraSetting&, float) override {}
    void SetDefaultCamera() override {}
    bool SetCursorNum(int) override { return true; }
    int GetCursorMode() const override { return 0; }
    void SetCursorVisible(bool, bool) override {}
    void RunIMEUpdate() override {}
    void RunIMETabEvent() override {}
    void RunIMEReturnEvent() override {}
    void RunIMEChangeCodePage() override {}
    void RunIMEOpenCandidateList() override {}
    void RunIMECloseCandidateList() override {}
    void RunIMEOpenReadingWnd() override {}
    void RunIMECloseReadingWnd() override {}

    float globalTime = 0.0f;  // seconds
    int windowWidth = 800;
    int windowHeight = 600;
};

}  // namespace testsupport
