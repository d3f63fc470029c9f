// The application's window procedure, keys, mouse capture, double clicks, the script mouse
// handler and the script errors of Create, with Python handlers recording what reaches them (and
// taking every event). The module "apptest" registers a full-screen window locked for input and
// sets the handler.
#include <Python.h>
#include <gtest/gtest.h>

#include <string>

#include "client/app/PythonApplication.h"
#include "client/app/tests/ApplicationFixture.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/ui/WindowManager.h"
#include "platform/os/Clock.h"
#include "platform/window/KeyCodes.h"
#include "tests/support/ScriptHost.h"

namespace {

using App = CPythonApplication;

// Builds the Python module apptest, whose three functions register a recording window, set the
// mouse handler and call the application's Create, then drives the window procedure and checks
// which Recorder methods each message reaches. Before the application is set up, the fixture
// replaces the millisecond clock with m_now so that double-click timing is exact, and it then runs
// the recorder script that defines the shared calls list. Calls reads that list as its Python repr
// and empties it, so each check sees only what happened since the previous read. g_window holds
// the window registered by apptest.Window until TearDown destroys it, before the application.
UI::CWindow* g_window = nullptr;

// Registers the script object as a window of the "UI" layer, at the 800x600 screen size, shows it
// and locks it so that the tests' input goes to it.
PyObject* Window(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    if (!PyArg_ParseTuple(args, "O", &handler)) return nullptr;
    UI::CWindowManager& manager = UI::CWindowManager::Instance();
    g_window = manager.RegisterWindow(handler, "UI");
    g_window->SetSize(800, 600);
    g_window->Show();
    manager.LockWindow(g_window);
    Py_RETURN_NONE;
}

PyObject* SetMouseHandler(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    if (!PyArg_ParseTuple(args, "O", &handler)) return nullptr;
    App::InstancePtr()->SetMouseHandler(handler);
    Py_RETURN_NONE;
}

// The application's Create as app.Create calls it: a failure with a script error raises it.
PyObject* Create(PyObject*, PyObject*) {
    // Returns True on success. On failure, a pending Python error becomes the exception by
    // returning null; without one, the function returns False.
    if (App::InstancePtr()->Create("Torva2", 800, 600, true)) Py_RETURN_TRUE;
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_FALSE;
}

PyMethodDef g_methods[] = {
    {"Window", Window, METH_VARARGS, nullptr},
    {"SetMouseHandler", SetMouseHandler, METH_VARARGS, nullptr},
    {"Create", Create, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

void initapptest() { Py_InitModule("apptest", g_methods); }

// Every attribute of a Recorder is a function that appends (name, args...) to calls and returns 1,
// except OnUpdate, OnRender and double-underscore names. Raising AttributeError for those keeps
// the per-frame callbacks and Python's special lookups out of the record.
const char* const kRecorderScript =
    "import apptest\n"
    "calls = []\n"
    "class Recorder(object):\n"
    "    def __getattr__(self, method):\n"
    "        if method in ('OnUpdate', 'OnRender') or method.startswith('__'):\n"
    "            raise AttributeError(method)\n"
    "        def record(*args):\n"
    "            calls.append((method,) + args)\n"
    "            return 1\n"
    "        return record\n";

class WindowProcedureTest : public ::testing::Test, protected apptest::ApplicationFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        // The clock is replaced before the application exists, so the application reads m_now from
        // the start.
        os::SetMillisecondSource([this] { return m_now; });
        SetUpApplication();
        ASSERT_TRUE(m_host.Run(kRecorderScript, "recorder.py"));
    }
    void TearDown() override {
        // The registered window is destroyed before the application is torn down.
        if (g_window) UI::CWindowManager::Instance().DestroyWindow(g_window);
        g_window = nullptr;
        TearDownApplication();
        os::SetMillisecondSource(nullptr);
        // A Python error left pending fails the test, and it is cleared so that the next test
        // starts without it.
        EXPECT_FALSE(PyErr_Occurred());
        PyErr_Clear();
    }

    // Created, with the recording window under the pointer.
    void CreateWithWindow() {
        ASSERT_TRUE(Create()) << m_errors.Text();
        // The screen size matches the window so that the window lies under the pointer.
        UI::CWindowManager::Instance().SetScreenSize(800, 600);
        ASSERT_TRUE(m_host.Run("window = Recorder()\napptest.Window(window)\n"));
        // Moving to the centre puts the recording window under the pointer; the following Calls
        // discards what the move recorded.
        m_application->OnMouseMove(400, 300);
        Calls();
    }
    std::string Calls() {
        const std::string calls = m_host.Eval("calls").value_or("?");
        m_host.Run("del calls[:]\n");
        return calls;
    }
    LRESULT Press(UINT message, int x, int y) { return Send(message, 0, MAKELPARAM(x, y)); }

    testsupport::ScriptHost m_host{{initapptest}};
    uint32_t m_now = 100000;
};

TEST_F(WindowProcedureTest, MessagesReachTheirHandlers) {
    CreateWithWindow();
    // result is the window procedure's return value, which is 1 only for the start of a
    // composition; calls is the repr expected of the list. VK_F1 + 9 is F10.
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
        const char* calls;
    } cases[] = {
        {"close asks the scripts", WM_CLOSE, 0, 0, 0, "[('OnPressExitKey',)]"},
        {"left press", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20), 0, "[('OnMouseLeftButtonDown',)]"},
        {"left release", WM_LBUTTONUP, 0, MAKELPARAM(10, 20), 0, "[('OnMouseLeftButtonUp',)]"},
        {"right press", WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 20), 0, "[('OnMouseRightButtonDown',)]"},
        {"right release", WM_RBUTTONUP, 0, MAKELPARAM(10, 20), 0, "[('OnMouseRightButtonUp',)]"},
        {"middle press", WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(10, 20), 0, "[('OnMouseMiddleButtonDown',)]"},
        {"middle release", WM_MBUTTONUP, 0, MAKELPARAM(10, 20), 0, "[('OnMouseMiddleButtonUp',)]"},
        {"a key to the editor", WM_KEYDOWN, 'A', 0x1E0001, 0, "[('OnKeyDown', 65)]"},
        {"Alt alone is swallowed", WM_SYSKEYUP, VK_MENU, 0, 0, "[]"},
        {"other system keys pass", WM_SYSKEYUP, VK_F1 + 9, 0, 0, "[]"},
        {"characters go to the text input only", WM_CHAR, 'a', 1, 0, "[]"},
        {"Return goes through the text input", WM_CHAR, 13, 1, 0, "[('OnIMEReturn',)]"},
        {"a composition starts", WM_IME_STARTCOMPOSITION, 0, 0, 1, "[]"},
        {"a composition ends", WM_IME_ENDCOMPOSITION, 0, 0, 0, "[('OnIMEUpdate',)]"},
        {"notifications wait for captured input", WM_IME_NOTIFY, 5, 0, 0, "[]"},
        {"the editor's context", WM_IME_SETCONTEXT, 1, 0x7FFFFFFF, 0, "[]"},
        {"destroy", WM_DESTROY, 0, 0, 0, "[]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send(c.message, c.wParam, c.lParam), c.result) << c.name;
        EXPECT_EQ(Calls(), c.calls) << c.name;
    }
    // WM_CLOSE only asks the scripts, and WM_DESTROY neither destroys the window nor posts a quit.
    EXPECT_TRUE(window::IsWindow(m_application->GetWindowHandle())) << "neither close nor destroy ended it";
    EXPECT_FALSE(m_application->IsMessage()) << "no quit was posted";
}

TEST_F(WindowProcedureTest, SizeActivationWheelAndKeys) {
    CreateWithWindow();
    window::SetClientSize(m_application->GetWindowHandle(), 640, 480);
    // The back buffer is resized to the new client size.
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    EXPECT_EQ(Device()->PresentParameters().BackBufferWidth, 640u) << "the back buffer follows the client area";
    EXPECT_FALSE(m_application->IsMinimized());
    Send(WM_SIZE, SIZE_MINIMIZED);
    EXPECT_TRUE(m_application->IsMinimized());
    Send(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480));
    EXPECT_FALSE(m_application->IsMinimized());
    window::SetClientSize(m_application->GetWindowHandle(), 720, 400);
    // The end of a size or move also resizes the back buffer, here to the new client height of
    // 400.
    Send(WM_EXITSIZEMOVE);
    EXPECT_EQ(Device()->PresentParameters().BackBufferHeight, 400u);

    CCamera& camera = Camera();
    // The negative delta is packed into the high word. The camera's velocity is delta * 0.3, so
    // -240 gives -72.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)));
    EXPECT_FLOAT_EQ(camera.GetZoomVelocity(), -240.0f * 0.3f);

    camera.BeginDrag(5, 5);
    m_application->SetCursorNum(App::CURSOR_SHAPE_TALK);
    // Deactivation ends a camera drag and resets the cursor to the normal shape.
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_FALSE(camera.IsDragging()) << "losing the focus ends the drag";
    EXPECT_EQ(m_application->GetCursorNum(), App::CURSOR_SHAPE_NORMAL);
    EXPECT_FALSE(m_application->IsActive());
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_TRUE(m_application->IsActive());
    Calls();

    // Keys through the keyboard: Escape first goes to the escape handler.
    m_fake->SetDikKey(DIK_ESCAPE, true);
    m_application->CInputKeyboard::Update();
    // Escape goes to OnPressEscapeKey before OnKeyDown, which receives the DirectInput code 1. On
    // the next update the release of Escape is heard before the press of Tab, code 15.
    EXPECT_EQ(Calls(), "[('OnPressEscapeKey',), ('OnKeyDown', 1)]");
    m_fake->SetDikKey(DIK_ESCAPE, false);
    m_fake->SetDikKey(DIK_TAB, true);
    m_application->CInputKeyboard::Update();
    EXPECT_EQ(Calls(), "[('OnKeyUp', 1), ('OnKeyDown', 15)]");
}

TEST_F(WindowProcedureTest, DoubleClickEdges) {
    CreateWithWindow();
    // Tracing the table: a press 299 ms after the last one and 4 pixels off in each direction is a
    // double click. The press after a double click starts anew. At 10 ms, a move from x 104 to
    // 109, or from y 96 to 101, is 5 pixels and so too far. The final press at the same spot 10 ms
    // later is a double click.
    struct Click {
        uint32_t after;  // milliseconds after the press before
        int x;
        int y;
        bool doubleClick;
    } clicks[] = {
        {1000, 100, 100, false}, {299, 104, 96, true},  // both below 300 ms and 5 pixels
        {100, 104, 96, false},                          // a third quick press is a single press
        {300, 104, 96, false},                          // 300 ms is too late
        {10, 109, 96, false},                           // 5 pixels across is too far
        {10, 109, 101, false},                          // 5 pixels down is too far
        {10, 109, 101, true},
    };
    for (const Click& press : clicks) {
        // Advancing the fake clock sets the interval since the previous press.
        m_now += press.after;
        EXPECT_EQ(Press(WM_LBUTTONDOWN, press.x, press.y), 0);
        Press(WM_LBUTTONUP, press.x, press.y);
        const std::string expected = press.doubleClick
                                         ? "[('OnMouseLeftButtonDown',), ('OnMouseLeftButtonDoubleClick',), "
                                           "('OnMouseLeftButtonUp',)]"
                                         : "[('OnMouseLeftButtonDown',), ('OnMouseLeftButtonUp',)]";
        EXPECT_EQ(Calls(), expected) << press.after << " ms, " << press.x << "," << press.y;
    }
}

TEST_F(WindowProcedureTest, NestedCaptureIsReleasedWhenBothButtonsAreUp) {
    CreateWithWindow();
    const HWND hwnd = m_application->GetWindowHandle();
    // A release with no press in this window is not passed to the scripts.
    Press(WM_RBUTTONUP, 1, 1);
    EXPECT_EQ(Calls(), "[]") << "a release without a press in this window is not heard";

    Press(WM_LBUTTONDOWN, 1, 1);
    Press(WM_RBUTTONDOWN, 1, 1);
    // Each pressed button adds one to the capture count, and the capture is released only when the
    // count returns to zero.
    EXPECT_EQ(m_application->GetCaptureCount(), 2);
    EXPECT_EQ(window::GetCapture(), hwnd);
    Press(WM_LBUTTONUP, 1, 1);
    EXPECT_EQ(m_application->GetCaptureCount(), 1);
    EXPECT_EQ(window::GetCapture(), hwnd) << "the right button still holds it";
    EXPECT_TRUE(m_fake->IsMouseCaptured());
    Press(WM_RBUTTONUP, 1, 1);
    EXPECT_EQ(m_application->GetCaptureCount(), 0);
    EXPECT_EQ(window::GetCapture(), nullptr);
    EXPECT_FALSE(m_fake->IsMouseCaptured());
    Calls();
    // Further releases at a count of zero are not heard.
    Press(WM_RBUTTONUP, 1, 1);
    Press(WM_MBUTTONUP, 1, 1);
    EXPECT_EQ(Calls(), "[]");
}

TEST_F(WindowProcedureTest, TheMouseHandlerHearsUpdateRenderAndCursorChanges) {
    CreateWithWindow();
    ASSERT_TRUE(m_host.Run("mouse = Recorder()\napptest.SetMouseHandler(mouse)\n"));
    m_application->OnMouseMove(30, 40);
    Calls();
    m_application->UpdateMouseHandler();
    m_application->RenderMouseHandler();
    EXPECT_TRUE(m_application->SetCursorNum(App::CURSOR_SHAPE_PICK));
    // Update receives the pointer position from the last OnMouseMove.
    EXPECT_EQ(Calls(), "[('Update', 30, 40), ('Render',), ('ChangeCursor', 5)]");

    // Back from a passing cursor, the handler learns which one came back.
    m_application->SetCursorNum(App::CURSOR_SHAPE_BUY);
    m_application->SetCursorNum(App::CURSOR_SHAPE_DOOR);
    Calls();
    m_application->SetCursorNum(App::CURSOR_SHAPE_NORMAL);
    EXPECT_EQ(Calls(), "[('ChangeCursor', 9)]");
    m_application->SetCursorMode(App::CURSOR_MODE_SOFTWARE);
    // In software mode, SetCursorNum accepts 42, and the handler is told about it.
    EXPECT_TRUE(m_application->SetCursorNum(42));
    EXPECT_EQ(Calls(), "[('ChangeCursor', 42)]");

    // A frame runs both callbacks; a dropped handler hears nothing more.
    m_application->SetFrameSkip(false);
    m_now += 20;
    m_application->Process();
    EXPECT_NE(Calls().find("('Update', "), std::string::npos);
    // Deleting the script's reference drops the handler, after which update and render record
    // nothing.
    ASSERT_TRUE(m_host.Run("del mouse\n"));
    m_application->UpdateMouseHandler();
    m_application->RenderMouseHandler();
    EXPECT_EQ(Calls(), "[]");
}

TEST_F(WindowProcedureTest, CreateFailuresRaiseTheirRuntimeError) {
    struct Case {
        const char* error;
        // arrange sets up one failure on the freshly rebuilt application.
        void (*arrange)(window::FakeBackend&);
    } cases[] = {
        {"CREATE_WINDOW", [](window::FakeBackend& fake) { fake.FailNextCreate("no display"); }},
        {"\"CREATE_CURSOR\"", [](window::FakeBackend& fake) { fake.FailCursor(window::SystemCursor::Hand); }},
        {"CREATE_NO_DIRECTX", [](window::FakeBackend&) { SetDirect3DFactory(nullptr); }},
    };
    for (const Case& c : cases) {
        // The application is rebuilt for each case so that no earlier failure carries over.
        TearDownApplication();
        SetUpApplication();
        c.arrange(*m_fake);
        ASSERT_TRUE(
            m_host.Run("try:\n"
                       "    apptest.Create()\n"
                       "    error = None\n"
                       "except RuntimeError, e:\n"
                       "    error = str(e)\n"));
        // The cursor failure's message is expected to include the double quotes.
        EXPECT_EQ(m_host.Eval("error"), c.error);
    }
    TearDownApplication();
    SetUpApplication();
    // After a fresh setup with no failure arranged, apptest.Create returns True.
    ASSERT_TRUE(m_host.Run("created = apptest.Create()\n"));
    EXPECT_EQ(m_host.Eval("created"), "True");
}

}  // namespace
