/*
 * Runs CScriptHandlerObject, CScriptObject and the argument-tuple builders against a Python 2
 * interpreter set up by ScriptHost. A handler holds a weak reference where the object allows one,
 * so it adds nothing to the reference count. Objects that allow no weak reference are held by a
 * strong reference that is dropped with the handler. Once the scripts drop the object, Get answers
 * null and logs one report per handler for each object that was set. CScriptObject takes over the
 * reference it is given and releases it once, after a move as well.
 */
#include <Python.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/script/PythonCall.h"
#include "engine/script/ScriptObject.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/ScriptHost.h"

using testsupport::ScriptHost;

namespace {

class ScriptObjectTest : public ::testing::Test {
protected:
    // Answers a borrowed reference from the __main__ dictionary, or null when the name is not
    // bound.
    PyObject* Main(const char* name) {
        return PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), name);
    }
    // The log lines that tell of a handler whose object is gone.
    static size_t Reports(const std::string& text) {
        const std::string line = "CScriptHandlerObject::Get: the script object is gone; its calls are skipped [Window]";
        size_t count = 0;
        // The search restarts one byte past each match, so every occurrence of the line is
        // counted.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
        return count;
    }
    ScriptHost host;
};

TEST_F(ScriptObjectTest, HandlerDoesNotKeepItsObjectAlive) {
    ASSERT_TRUE(
        host.Run("class Old:\n    pass\n"
                 "class New(object):\n    pass\n"
                 "old = Old()\nnew = New()\n"));
    // Covers an instance of an old-style class as well as a new-style one; both must behave the
    // same.
    for (const char* name : {"old", "new"}) {
        PyObject* object = Main(name);
        ASSERT_TRUE(object);
        const Py_ssize_t references = Py_REFCNT(object);
        CScriptHandlerObject handler(object);
        EXPECT_EQ(handler.Get(), object) << name;
        // An unchanged count shows that the handler added no strong reference.
        EXPECT_EQ(Py_REFCNT(object), references) << name;
        // This drops the only strong reference, so the object is freed and the handler's Get must
        // answer null.
        ASSERT_TRUE(host.Run(std::string("del ") + name + "\n"));
        EXPECT_EQ(handler.Get(), nullptr) << name << " was dropped by the scripts";
    }
}

TEST_F(ScriptObjectTest, AHandlerGoneIsReportedOncePerHandler) {
    // OnUpdate does nothing, so the result of each call depends only on whether the object is
    // still there.
    ASSERT_TRUE(host.Run("class Window(object):\n    def OnUpdate(self):\n        pass\nwindow = Window()\n"));
    testsupport::ErrorStreamCapture errors;
    CScriptHandlerObject first(Main("window"));
    CScriptHandlerObject second(Main("window"));
    EXPECT_TRUE(RunObjectMethod(first.Get(), "OnUpdate", nullptr));
    ASSERT_TRUE(host.Run("del window\n"));
    // Three rounds of calls on each handler, yet only two reports are expected: one per handler,
    // not one per call.
    for (int call = 0; call < 3; ++call) {
        EXPECT_FALSE(RunObjectMethod(first.Get(), "OnUpdate", nullptr));
        EXPECT_FALSE(RunObjectMethod(second.Get(), "OnUpdate", nullptr));
    }
    EXPECT_EQ(Reports(errors.Text()), 2u) << errors.Text();
    // A new object set on the handler is reported again once it is gone.
    ASSERT_TRUE(host.Run("window = Window()\n"));
    // Setting a new object makes the handler report again, taking the count from 2 to 3 when that
    // object is dropped as well.
    first.Set(Main("window"));
    ASSERT_TRUE(host.Run("del window\n"));
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(Reports(errors.Text()), 3u) << errors.Text();
}

TEST_F(ScriptObjectTest, HandlerHoldsWhatCannotBeWeaklyReferenced) {
    // A list allows no weak reference, so the handler must keep it with a strong reference
    // (references + 1).
    ASSERT_TRUE(host.Run("items = [1]\n"));
    PyObject* items = Main("items");
    const Py_ssize_t references = Py_REFCNT(items);
    {
        CScriptHandlerObject handler(items);
        EXPECT_EQ(handler.Get(), items);
        EXPECT_EQ(Py_REFCNT(items), references + 1);
        // Trying a weak reference must not leave a Python error pending.
        EXPECT_FALSE(PyErr_Occurred());
    }
    // Destroying the handler gives its strong reference back.
    EXPECT_EQ(Py_REFCNT(items), references);
}

TEST_F(ScriptObjectTest, NoneAndNullAreNoHandler) {
    EXPECT_EQ(CScriptHandlerObject(Py_None).Get(), nullptr);
    EXPECT_EQ(CScriptHandlerObject(nullptr).Get(), nullptr);
}

TEST_F(ScriptObjectTest, OwnedReferenceIsReleasedOnce) {
    // The count is 1 after creation and 2 after the test's own increment.
    PyObject* text = PyString_FromString("kept");
    Py_INCREF(text);  // the test's own
    {
        CScriptObject owned(text);
        PyObject* extra = owned.NewReference();
        // 3 means the constructor took over the passed reference without adding one, and
        // NewReference added one.
        EXPECT_EQ(Py_REFCNT(text), 3);
        Py_DECREF(extra);
        CScriptObject moved(std::move(owned));
        EXPECT_EQ(owned.Get(), nullptr);
        EXPECT_EQ(moved.Get(), text);
    }
    // Back to 1: the moved object released its reference once and the emptied one released
    // nothing.
    EXPECT_EQ(Py_REFCNT(text), 1);
    Py_DECREF(text);
}

TEST_F(ScriptObjectTest, ArgumentTuples) {
    // Each builder answers a new tuple, which the test releases.
    PyObject* empty = BuildEmptyArgs();
    PyObject* one = BuildIntArgs(-3);
    PyObject* two = BuildIntArgs(4, 5);
    PyObject* real = BuildFloatArgs(0.25f);
    EXPECT_EQ(PyTuple_Size(empty), 0);
    ASSERT_TRUE(PyFloat_Check(PyTuple_GetItem(real, 0)));
    // 0.25 is exactly representable, so widening the float to double compares equal.
    EXPECT_EQ(PyFloat_AsDouble(PyTuple_GetItem(real, 0)), 0.25);
    Py_DECREF(real);
    EXPECT_EQ(PyInt_AsLong(PyTuple_GetItem(one, 0)), -3);
    EXPECT_EQ(PyInt_AsLong(PyTuple_GetItem(two, 1)), 5);
    Py_DECREF(empty);
    Py_DECREF(one);
    Py_DECREF(two);
    // Mixed integers and texts; a text keeps an inner zero byte and needs no terminator.
    PyObject* mixed = BuildArgs({7, std::string_view("a b\0c", 5), "x"});
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(PyTuple_Size(mixed), 3);
    EXPECT_EQ(PyInt_AsLong(PyTuple_GetItem(mixed, 0)), 7);
    EXPECT_EQ(std::string(PyString_AsString(PyTuple_GetItem(mixed, 1)), PyString_Size(PyTuple_GetItem(mixed, 1))),
              std::string("a b\0c", 5));
    EXPECT_STREQ(PyString_AsString(PyTuple_GetItem(mixed, 2)), "x");
    Py_DECREF(mixed);
    // BuildInternedName answers the interned string object itself; both calls return new
    // references, so both are released.
    PyObject* name = BuildInternedName("OnUpdate");
    PyObject* again = PyString_InternFromString("OnUpdate");
    EXPECT_EQ(name, again);
    Py_DECREF(name);
    Py_DECREF(again);
}

}  // namespace
