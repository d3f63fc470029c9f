#pragma once
// The world the widget and graphics-module tests run in: a recording graphics device, image
// files in an in-memory pack behind a resource manager, the interpreter with the modules grp,
// grpImage, grpText and the test module "widgettest", a window manager on an 800 x 600 screen
// and the script graphics. Handler objects of the script class Handler record every method the
// windows call on them into `calls`.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/ui/GraphicModules.h"
#include "engine/ui/PythonGraphic.h"
#include "engine/ui/WindowManager.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/ScriptHost.h"

namespace uitest {

// The module "widgettest": Register(kind, handler, layer) -> handle of a new widget of the kind
// ("Button", "TextLine", ...), None for an unknown kind or layer.
void initwidgettest();

// A 32-bit TGA file of one colour.
std::string SolidTga(uint32_t width, uint32_t height, uint32_t argb);

class WidgetFixture : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    bool Run(const std::string& source) { return host.Run(source); }
    std::optional<std::string> Eval(const std::string& expression) { return host.Eval(expression); }
    // The calls recorded since the last Calls(), as Python shows the list; then empties it.
    std::string Calls();

    // A new widget of the kind whose handler is the script global `name`.
    template <class T>
    T* Make(const std::string& name, const std::string& kind) {
        if (!host.Run(name + " = Handler('" + name + "', '" + kind + "')\n")) return nullptr;
        return Widget<T>(name);
    }
    template <class T>
    T* Widget(const std::string& name) {
        const std::optional<std::string> handle = host.Eval(name + ".handle");
        if (!handle || *handle == "None") return nullptr;
        return dynamic_cast<T*>(CScriptHandleTable::Get<UI::CWindow>(std::stoll(*handle)));
    }
    // The vertices of every draw the function makes inside a scene.
    template <class Draw>
    std::vector<std::vector<SPDTVertex>> Draws(Draw draw) {
        CScreen::Begin();
        Device().ClearCalls();
        draw();
        CScreen::End();
        std::vector<std::vector<SPDTVertex>> draws;
        for (const RecordedCall& call : Device().Calls()) {
            if (call.call == D3DCall::DrawPrimitive || call.call == D3DCall::DrawIndexedPrimitive ||
                call.call == D3DCall::DrawPrimitiveUP || call.call == D3DCall::DrawIndexedPrimitiveUP)
                draws.push_back(call.Vertices<SPDTVertex>());
        }
        return draws;
    }

    testsupport::PackedFiles files{{
        {"ui/up.tga", SolidTga(20, 10, 0xFF0000FF)},
        {"ui/over.tga", SolidTga(20, 10, 0xFF00FF00)},
        {"ui/down.tga", SolidTga(20, 10, 0xFFFF0000)},
        {"ui/disable.tga", SolidTga(24, 12, 0xFF808080)},
        {"ui/square.tga", SolidTga(30, 30, 0xFFFFFF00)},
        {"ui/frame.tga", SolidTga(8, 8, 0xFF00FFFF)},
        {"ui/broken.tga", "not an image"},
        {"ui/notes.txt", "plain text"},
        {"ui/num/digits.tga", SolidTga(64, 16, 0xFFFFFFFF)},
        {"ui/num/8.sub", "title subimage\nversion 2.0\nimage digits.tga\nleft 0\ntop 0\nright 8\nbottom 16\n"},
        {"ui/num/6.sub", "title subimage\nversion 2.0\nimage digits.tga\nleft 8\ntop 0\nright 14\nbottom 16\n"},
        {"d:/dorn work/ui/game/taskbar/digits.tga", SolidTga(64, 16, 0xFFFFFFFF)},
        {"d:/dorn work/ui/game/taskbar/1.sub",
         "title subimage\nversion 2.0\nimage digits.tga\nleft 0\ntop 0\nright 7\nbottom 16\n"},
        {"d:/dorn work/ui/game/taskbar/2.sub",
         "title subimage\nversion 2.0\nimage digits.tga\nleft 7\ntop 0\nright 16\nbottom 16\n"},
        {"d:/dorn work/ui/game/taskbar/plus.sub",
         "title subimage\nversion 2.0\nimage digits.tga\nleft 16\ntop 0\nright 26\nbottom 16\n"},
    }};
    testsupport::ScriptHost host{{initwidgettest, initgrp, initgrpImage, initgrpText}};
    std::unique_ptr<CResourceManager> resources;
    std::unique_ptr<UI::CWindowManager> manager;
    std::unique_ptr<CPythonGraphic> graphic;
};

}  // namespace uitest
