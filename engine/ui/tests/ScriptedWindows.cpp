/*
 * Exposes a Python module, uitest, that creates counted windows whose handler is a Python object
 * and drives the window manager through their script handles. Register records each new handle so
 * TearDown can destroy whichever windows a test left alive, and the destructor counter lets tests
 * check how many were deleted. The recorder script makes every handler log each On* call and
 * DeattachObject into a shared calls list, answer from its answers table and run an optional
 * action. SetUp creates the manager and loads that script; Window resolves a recorder's handle,
 * and Calls drains the log.
 */
#include "engine/ui/tests/ScriptedWindows.h"

#include <Python.h>

#include <vector>

#include "engine/script/PythonArguments.h"

namespace uitest {

namespace {

// Every binding reaches the window manager through Instance().
UI::CWindowManager& Manager() { return UI::CWindowManager::Instance(); }

// Handles stay here after their window is destroyed; TearDown looks each one up and destroys only
// those still alive, then clears the list.
std::vector<ScriptHandle> g_registered;
// The fixture never resets this, so it counts deletions across the whole run.
int g_deleted = 0;

// A plain window that counts its deletions.
class CountedWindow : public UI::CWindow {
public:
    explicit CountedWindow(PyObject* handler) : CWindow(handler) {}
    ~CountedWindow() override { ++g_deleted; }
};

// Takes (handler, layer); when the manager registers no window, None comes back and the recorder
// script then skips SetName.
PyObject* Register(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    const char* layer = nullptr;
    if (!TupleGetObject(args, 0, handler) || !TupleGetString(args, 1, layer)) return SilentBadArgument();
    UI::CWindow* window = Manager().RegisterWindowOf<CountedWindow>(handler, layer);
    if (!window) return ReturnNone();
    g_registered.push_back(window->GetHandle());
    return BuildHandle(window->GetHandle());
}

// Resolves the first argument to a window and applies the captureless lambda given as template
// argument; a handle that resolves to no window answers with a silent bad argument.
template <void (*Apply)(UI::CWindow*)>
PyObject* OnWindow(PyObject*, PyObject* args) {
    UI::CWindow* window = nullptr;
    if (!TupleGetHandle(args, 0, window)) return SilentBadArgument();
    Apply(window);
    return ReturnNone();
}

// The first int is required and the second is optional, defaulting to 0, which lets AddFlag pass a
// single flag.
template <void (*Apply)(UI::CWindow*, int, int)>
PyObject* OnWindowInts(PyObject*, PyObject* args) {
    UI::CWindow* window = nullptr;
    int a = 0;
    int b = 0;
    if (!TupleGetHandle(args, 0, window) || !TupleGetInt(args, 1, a)) return SilentBadArgument();
    TupleGetInt(args, 2, b);
    Apply(window, a, b);
    return ReturnNone();
}

PyObject* SetParent(PyObject*, PyObject* args) {
    UI::CWindow* window = nullptr;
    UI::CWindow* parent = nullptr;
    if (!TupleGetHandle(args, 0, window) || !TupleGetHandle(args, 1, parent)) return SilentBadArgument();
    Manager().SetParent(window, parent);
    return ReturnNone();
}

PyObject* Update(PyObject*, PyObject*) {
    Manager().Update();
    return ReturnNone();
}

PyObject* SetName(PyObject*, PyObject* args) {
    UI::CWindow* window = nullptr;
    const char* name = nullptr;
    if (!TupleGetHandle(args, 0, window) || !TupleGetString(args, 1, name)) return SilentBadArgument();
    window->SetName(name);
    return ReturnNone();
}

PyObject* SetMouseHandler(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    if (!TupleGetObject(args, 0, handler)) return SilentBadArgument();
    Manager().SetMouseHandler(handler);
    return ReturnNone();
}

// Reads the raw handle value instead of resolving it, so a destroyed window answers 0 rather than
// a bad argument.
PyObject* IsAlive(PyObject*, PyObject* args) {
    ScriptHandle handle = 0;
    if (!TupleGetHandleValue(args, 0, handle)) return SilentBadArgument();
    return PyInt_FromLong(CScriptHandleTable::Get<UI::CWindow>(handle) ? 1 : 0);
}

PyObject* ChildCount(PyObject*, PyObject* args) {
    UI::CWindow* window = nullptr;
    if (!TupleGetHandle(args, 0, window)) return SilentBadArgument();
    return PyInt_FromLong(static_cast<long>(window->GetChildCount()));
}

// The table ends with the all-null entry the module initialiser stops at.
PyMethodDef g_methods[] = {
    {"Register", Register, METH_VARARGS, nullptr},
    {"Destroy", OnWindow<[](UI::CWindow* w) { Manager().DestroyWindow(w); }>, METH_VARARGS, nullptr},
    {"Show", OnWindow<[](UI::CWindow* w) { w->Show(); }>, METH_VARARGS, nullptr},
    {"Hide", OnWindow<[](UI::CWindow* w) { w->Hide(); }>, METH_VARARGS, nullptr},
    {"SetFocus", OnWindow<[](UI::CWindow* w) { Manager().SetFocus(w); }>, METH_VARARGS, nullptr},
    {"Lock", OnWindow<[](UI::CWindow* w) { Manager().LockWindow(w); }>, METH_VARARGS, nullptr},
    {"SetTop", OnWindow<[](UI::CWindow* w) { Manager().SetTop(w); }>, METH_VARARGS, nullptr},
    {"SetPosition", OnWindowInts<[](UI::CWindow* w, int x, int y) { w->SetPosition(x, y); }>, METH_VARARGS, nullptr},
    {"SetSize", OnWindowInts<[](UI::CWindow* w, int x, int y) { w->SetSize(x, y); }>, METH_VARARGS, nullptr},
    {"AddFlag", OnWindowInts<[](UI::CWindow* w, int flag, int) { w->AddFlag(static_cast<DWORD>(flag)); }>, METH_VARARGS,
     nullptr},
    {"SetParent", SetParent, METH_VARARGS, nullptr},
    {"Update", Update, METH_VARARGS, nullptr},
    {"SetName", SetName, METH_VARARGS, nullptr},
    {"SetMouseHandler", SetMouseHandler, METH_VARARGS, nullptr},
    {"IsAlive", IsAlive, METH_VARARGS, nullptr},
    {"ChildCount", ChildCount, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

int DeletedWindows() { return g_deleted; }

void inituitest() { Py_InitModule("uitest", g_methods); }

// Lookups of any other attribute raise AttributeError, so the handler appears to have only On*
// methods and DeattachObject; window() sets the parent before size and position and shows the
// window last.
const char* const kRecorderScript =
    "import uitest\n"
    "calls = []\n"
    "class Recorder(object):\n"
    "    def __init__(self, name, layer='UI'):\n"
    "        self.name = name\n"
    "        self.answers = {}\n"
    "        self.actions = {}\n"
    "        self.handle = uitest.Register(self, layer)\n"
    "        if self.handle: uitest.SetName(self.handle, name)\n"
    "    def __getattr__(self, method):\n"
    "        if not method.startswith('On') and method != 'DeattachObject':\n"
    "            raise AttributeError(method)\n"
    "        def record(*args):\n"
    "            calls.append((self.name, method) + args)\n"
    "            if method in self.actions:\n"
    "                self.actions[method](*args)\n"
    "            return self.answers.get(method)\n"
    "        return record\n"
    "def window(name, layer='UI', x=0, y=0, width=0, height=0, parent=None, flags=0):\n"
    "    w = Recorder(name, layer)\n"
    "    if parent: uitest.SetParent(w.handle, parent.handle)\n"
    "    uitest.SetSize(w.handle, width, height)\n"
    "    uitest.SetPosition(w.handle, x, y)\n"
    "    if flags: uitest.AddFlag(w.handle, flags)\n"
    "    uitest.Show(w.handle)\n"
    "    return w\n";

void ScriptedWindowsTest::SetUp() {
    ASSERT_TRUE(host.IsReady());
    manager = std::make_unique<UI::CWindowManager>();
    manager->SetScreenSize(800, 600);
    manager->SetClientSize(800, 600);
    ASSERT_TRUE(host.Run(kRecorderScript, "recorder.py"));
}

void ScriptedWindowsTest::TearDown() {
    // A pending Python error is reported before being cleared, so it cannot leak into the next
    // test.
    EXPECT_FALSE(PyErr_Occurred()) << "an error was left pending";
    PyErr_Clear();
    // Windows the test left alive go the way the scripts end them.
    for (ScriptHandle handle : g_registered)
        if (UI::CWindow* window = CScriptHandleTable::Get<UI::CWindow>(handle)) manager->DestroyWindow(window);
    g_registered.clear();
    // The manager goes only after the leftover windows are destroyed through it; afterwards no
    // script handle may remain.
    manager.reset();
    EXPECT_EQ(CScriptHandleTable::Count(), 0u);
}

// Evaluates the recorder's handle attribute and parses its text as an integer; nullptr comes back
// when the evaluation fails.
UI::CWindow* ScriptedWindowsTest::Window(const std::string& recorder) {
    const std::optional<std::string> handle = host.Eval(recorder + ".handle");
    if (!handle) return nullptr;
    return CScriptHandleTable::Get<UI::CWindow>(std::stoll(*handle));
}

// The list is emptied in place after being read, so each call returns only the entries logged
// since the previous one.
std::string ScriptedWindowsTest::Calls() {
    const std::string calls = host.Eval("calls").value_or("?");
    host.Run("del calls[:]\n");
    return calls;
}

}  // namespace uitest
