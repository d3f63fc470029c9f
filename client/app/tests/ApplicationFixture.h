#pragma once
// The application object over a fake window system and recording Direct3D objects, in a
// fresh current folder with a "torva2.cfg" the test chooses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/app/PythonApplication.h"
#include "client/base/FrontEndGlobals.h"
#include "engine/graphics/Camera.h"
#include "platform/d3d8/RecordingDirect3D.h"
#include "platform/window/FakeBackend.h"
#include "platform/window/Window.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/TempFolder.h"

namespace apptest {

constexpr const char* kWindowedSettings = "WIDTH 800\nHEIGHT 600\nWINDOWED 1\n";
constexpr const char* kDefaultFont = "DejaVu Sans:12";

class ApplicationFixture {
public:
    // The recording device the application drew on, or null.
    static RecordingDevice* Device() { return dynamic_cast<RecordingDevice*>(CGraphicBase::Device); }

protected:
    void SetUpApplication(const std::string& settings = kWindowedSettings) {
        m_folder.Write("torva2.cfg", settings);
        m_currentFolder = std::make_unique<testsupport::ScopedCurrentFolder>(m_folder.Path());
        m_fake = &window::UseFakeBackend();
        SetDirect3DFactory([] { return static_cast<IDirect3D8*>(RecordingDirect3D::Create()); });
        m_application = std::make_unique<CPythonApplication>();
        // The scripts name the default font before the window is made; the text tails take it.
        SetDefaultFontName(kDefaultFont);
        ResetCameras();
    }

    void TearDownApplication() {
        if (m_application) {
            m_application->Destroy();
            m_application.reset();
        }
        SetDirect3DFactory(nullptr);
        window::Shutdown();
        m_currentFolder.reset();
    }

    // Create as the scripts call it, then the messages showing the window sent.
    bool Create() {
        if (!m_application->Create("Torva2", 800, 600, true)) return false;
        DispatchMessages();
        return true;
    }

    void DispatchMessages() {
        while (m_application->IsMessage()) m_application->MessageProcess();
    }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return m_application->WindowProcedure(m_application->GetWindowHandle(), message, wParam, lParam);
    }

    // The program's cameras as a fresh program has them, the default one current (the event
    // camera exists once an application was made).
    static void ResetCameras() {
        CCamera::SetCameraMaxDistance(2500.0f);
        CCameraManager& cameras = CCameraManager::Instance();
        for (uint8_t id : {CPythonApplication::kEventCamera, CPythonApplication::kDefaultCamera}) {
            cameras.SetCurrentCamera(id);
            if (CCamera* camera = cameras.GetCurrentCamera()) *camera = CCamera();
        }
    }

    static CCamera& Camera() { return *CCameraManager::Instance().GetCurrentCamera(); }

    testsupport::ErrorStreamCapture m_errors;
    testsupport::TempFolder m_folder;
    std::unique_ptr<testsupport::ScopedCurrentFolder> m_currentFolder;
    window::FakeBackend* m_fake = nullptr;
    std::unique_ptr<CPythonApplication> m_application;
};

}  // namespace apptest
