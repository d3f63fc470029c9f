/*
 * Implements the widget fixture and its script module "widgettest", whose Register builds a window
 * of a named kind through the window manager's matching Register method and remembers its handle.
 * The handler script gives every object a recorder for any method name, logging calls other than
 * OnRender and OnUpdate into `calls` and answering from `answers`. SetUp brings up the graphics
 * device, image resource factories, an 800 by 600 manager and the Python graphic helper before
 * running that script; TearDown destroys the registered windows still alive before it releases the
 * manager, the image instance pools and the resources. Calls reads the log and empties it.
 */
#include "engine/ui/tests/WidgetFixture.h"

#include <Python.h>

#include <map>

#include "engine/graphics/GraphicExpandedImageInstance.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicMarkInstance.h"
#include "engine/graphics/GraphicSubImage.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/script/PythonArguments.h"
#include "engine/ui/AniImageBox.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageBox.h"
#include "engine/ui/MarkBox.h"
#include "engine/ui/NumberLine.h"
#include "engine/ui/Shapes.h"
#include "engine/ui/TextLine.h"
#include "engine/ui/UiRenderTarget.h"
#include "tests/support/ImageFileWriter.h"

namespace uitest {

namespace {

// Every handle Register returned during the test, kept even after its window dies; TearDown looks
// each up again and clears the list.
std::vector<ScriptHandle> g_registered;

// Adapts each typed Register method of the manager to the single TMaker signature, handing the
// result back as a plain CWindow pointer.
template <class T, T* (UI::CWindowManager::*Method)(PyObject*, const char*)>
UI::CWindow* Call(UI::CWindowManager& manager, PyObject* handler, const char* layer) {
    return (manager.*Method)(handler, layer);
}

using TMaker = UI::CWindow* (*)(UI::CWindowManager&, PyObject*, const char*);

// Built once on first use and shared by every Register call; the key is the kind string scripts
// pass.
const std::map<std::string, TMaker>& Makers() {
    using M = UI::CWindowManager;
    static const std::map<std::string, TMaker> makers = {
        {"Window", Call<UI::CWindow, &M::RegisterWindow>},
        {"TextLine", Call<UI::CTextLine, &M::RegisterTextLine>},
        {"MarkBox", Call<UI::CMarkBox, &M::RegisterMarkBox>},
        {"ImageBox", Call<UI::CImageBox, &M::RegisterImageBox>},
        {"ExpandedImageBox", Call<UI::CExpandedImageBox, &M::RegisterExpandedImageBox>},
        {"AniImageBox", Call<UI::CAniImageBox, &M::RegisterAniImageBox>},
        {"Button", Call<UI::CButton, &M::RegisterButton>},
        {"RadioButton", Call<UI::CRadioButton, &M::RegisterRadioButton>},
        {"ToggleButton", Call<UI::CToggleButton, &M::RegisterToggleButton>},
        {"DragButton", Call<UI::CDragButton, &M::RegisterDragButton>},
        {"Box", Call<UI::CBox, &M::RegisterBox>},
        {"Bar", Call<UI::CBar, &M::RegisterBar>},
        {"Line", Call<UI::CLine, &M::RegisterLine>},
        {"Bar3D", Call<UI::CBar3D, &M::RegisterBar3D>},
        {"NumberLine", Call<UI::CNumberLine, &M::RegisterNumberLine>},
        {"RenderTarget", Call<UI::CUiRenderTarget, &M::RegisterRenderTarget>},
    };
    return makers;
}

// Takes (kind, handler, layer); malformed arguments go to SilentBadArgument, while an unknown
// kind, no manager instance or a failed registration answer None and record nothing.
PyObject* Register(PyObject*, PyObject* args) {
    const char* kind = nullptr;
    PyObject* handler = nullptr;
    const char* layer = nullptr;
    if (!TupleGetString(args, 0, kind) || !TupleGetObject(args, 1, handler) || !TupleGetString(args, 2, layer))
        return SilentBadArgument();
    const auto maker = Makers().find(kind);
    UI::CWindowManager* manager = UI::CWindowManager::InstancePtr();
    UI::CWindow* window = maker != Makers().end() && manager ? maker->second(*manager, handler, layer) : nullptr;
    if (!window) return ReturnNone();
    g_registered.push_back(window->GetHandle());
    return BuildHandle(window->GetHandle());
}

// The null entry ends the method table.
PyMethodDef g_methods[] = {
    {"Register", Register, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// __getattr__ answers any name not starting with "__", so every handler method exists and returns
// its entry in `answers` or None; double-underscore names raise AttributeError so Python's own
// protocol lookups are not recorded.
constexpr char kHandlerScript[] =
    "import widgettest\n"
    "calls = []\n"
    "ignored = set(['OnRender', 'OnUpdate'])\n"
    "class Handler(object):\n"
    "    def __init__(self, name, kind, layer='UI'):\n"
    "        self.name = name\n"
    "        self.answers = {}\n"
    "        self.handle = widgettest.Register(kind, self, layer)\n"
    "    def __getattr__(self, method):\n"
    "        if method.startswith('__'):\n"
    "            raise AttributeError(method)\n"
    "        def record(*args):\n"
    "            if method not in ignored:\n"
    "                calls.append((self.name, method) + args)\n"
    "            return self.answers.get(method)\n"
    "        return record\n";

}  // namespace

void initwidgettest() { Py_InitModule("widgettest", g_methods); }

// Every pixel has the same ARGB value, width times height of them, e.g. 2 by 3 gives six; the
// encoded bytes come back as a string.
std::string SolidTga(uint32_t width, uint32_t height, uint32_t argb) {
    const testsupport::ImageBytes bytes =
        testsupport::EncodeTga32(width, height, std::vector<uint32_t>(width * height, argb));
    return std::string(bytes.begin(), bytes.end());
}

// Image factories for five extensions and for "sub" are registered before anything loads; the
// handler script runs last, once the manager it registers windows with exists.
void WidgetFixture::SetUp() {
    GraphicDeviceFixture::SetUp();
    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    ASSERT_TRUE(files.IsReady());
    ASSERT_TRUE(host.IsReady());
    resources = std::make_unique<CResourceManager>();
    for (const char* extension : {"tga", "dds", "png", "bmp", "jpg"})
        resources->RegisterResourceFactory(extension, [](const char* name) { return new CGraphicImage(name); });
    resources->RegisterResourceFactory("sub", [](const char* name) { return new CGraphicSubImage(name); });
    manager = std::make_unique<UI::CWindowManager>();
    manager->SetScreenSize(800, 600);
    manager->SetClientSize(800, 600);
    graphic = std::make_unique<CPythonGraphic>();
    ASSERT_TRUE(host.Run(kHandlerScript, "handler.py"));
}

void WidgetFixture::TearDown() {
    // A Python error left pending fails the test and is then cleared so it cannot reach the next
    // one.
    EXPECT_FALSE(PyErr_Occurred()) << "an error was left pending";
    PyErr_Clear();
    // Windows the test left alive go the way the scripts end them, before the pools they drew from.
    for (ScriptHandle handle : g_registered)
        if (UI::CWindow* window = CScriptHandleTable::Get<UI::CWindow>(handle)) manager->DestroyWindow(window);
    g_registered.clear();
    manager.reset();
    graphic.reset();
    CGraphicImageInstance::DestroySystem();
    CGraphicExpandedImageInstance::DestroySystem();
    CGraphicMarkInstance::DestroySystem();
    CGraphicTextInstance::DestroySystem();
    if (resources) {
        // Resources awaiting deletion are released before the manager itself is dropped.
        resources->__DestroyDeletingResourceMap();
        resources.reset();
    }
    GraphicDeviceFixture::TearDown();
}

std::string WidgetFixture::Calls() {
    // Answers "?" when `calls` cannot be evaluated, then empties the list in place so the script's
    // name keeps pointing at it.
    const std::string calls = host.Eval("calls").value_or("?");
    host.Run("del calls[:]\n");
    return calls;
}

}  // namespace uitest
