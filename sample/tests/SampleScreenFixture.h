#pragma once
// What the sample's script tests share: the application over a fake window system with the
// sample's root and ui packs as the build laid them out for the packer (the scripts, the
// generated images, the ground items' effect, the mini map's images), the scripts' folder on
// the interpreter's path, and a player's clicks and typing through the window procedure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/app/tests/ApplicationFixture.h"
#include "client/base/LocaleService.h"
#include "platform/window/KeyCodes.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScriptHost.h"

namespace sampletest {

inline const std::filesystem::path kScripts = std::filesystem::path(TORVA2_SAMPLE_PACK_SOURCES) / "ui";
inline const std::filesystem::path kRoot = std::filesystem::path(TORVA2_SAMPLE_PACK_SOURCES) / "root";

// The packs' files under their entry names; the locale's atlas of map origins also under the
// test's locale folder, where the application's background reads it (the tests run in the
// default locale).
inline testsupport::PackedFiles::TEntries SamplePackFiles() {
    namespace fs = std::filesystem;
    testsupport::PackedFiles::TEntries entries;
    const auto add = [&](const fs::path& file, const std::string& name) {
        const std::vector<uint8_t> bytes = testsupport::ReadWholeFile(file.string());
        entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    };
    for (const auto& [folder, prefix] : {std::pair{kRoot, std::string()}, std::pair{kScripts, std::string("ui/")}})
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                add(entry.path(), prefix + entry.path().lexically_relative(folder).generic_string());
    add(kRoot / "locale/english/atlasinfo.txt", std::string(LocaleService_GetLocalePath()) + "/atlasinfo.txt");
    return entries;
}

class SampleScreenFixture : protected apptest::ApplicationFixture {
protected:
    // The application made as the scripts make it, then the scripts' set-up run with the
    // scripts' folder on the path and the window manager at 800 x 600.
    void OpenScripts(testsupport::ScriptHost& host, const std::string& source) {
        ASSERT_TRUE(m_files.IsReady());
        ASSERT_TRUE(host.IsReady());
        SetUpApplication();
        ASSERT_TRUE(Create()) << m_errors.Text();
        ASSERT_TRUE(host.Run("import sys\nsys.path.append(r'" + kScripts.string() +
                             "')\nimport wndMgr\nwndMgr.SetScreenSize(800, 600)\n" + source))
            << m_errors.Text();
    }

    void Click(POINT at) {
        m_application->OnMouseMove(at.x, at.y);
        Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        Send(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    void Type(const std::string& text) {
        for (char character : text) Send(WM_CHAR, static_cast<unsigned char>(character), 1);
    }
    // A key as the window system delivers it: its press and release reported (the window
    // messages they make run as the main loop runs them: the text editor hears Enter as its
    // return), and a frame's read of the keyboard, after a tap or while the key is held.
    void Tap(int dik) {
        Report(dik, true);
        Report(dik, false);
        Frame();
    }
    void Hold(int dik) {
        Report(dik, true);
        Frame();
        Report(dik, false);
        Frame();
    }
    void Report(int dik, bool down) {
        window::InputEvent event;
        event.type = down ? window::EventType::KeyDown : window::EventType::KeyUp;
        event.window = m_application->GetWindowHandle();
        event.scancode = window::ScancodeFromDik(static_cast<uint8_t>(dik));
        m_fake->Push(event);
        m_fake->SetDikKey(static_cast<uint8_t>(dik), down);
    }
    void Frame() {
        RunMessages();
        m_application->CInputKeyboard::Update();
    }
    // Runs the queued messages; false once the quit message came.
    bool RunMessages() {
        while (m_application->IsMessage())
            if (!m_application->MessageProcess()) return false;
        return true;
    }

    testsupport::PackedFiles m_files{SamplePackFiles()};
};

}  // namespace sampletest
