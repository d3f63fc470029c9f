#include <Python.h>

#include "engine/script/ScriptObject.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/ScriptHost.h"

using testsupport::ScriptHost;

namespace {

PyObject* MainObject(const char* name) {
    return PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), name);
}

TEST(ScriptObjectTest, KeepsTheObjectAliveUntilReset) {
    ScriptHost host;
    ASSERT_TRUE(
        host.Run("import weakref\n"
                 "class Handler: pass\n"
                 "handler = Handler()\n"
                 "probe = weakref.ref(handler)\n"));
    CScriptObject held;
    held.Set(MainObject("handler"));
    ASSERT_TRUE(host.Run("del handler\n"));
    EXPECT_EQ(host.Eval("probe() is None"), "False");
    EXPECT_EQ(PyObject_HasAttrString(held.Get(), "__class__"), 1);

    // Setting a new object drops the old one.
    held.Set(Py_None);
    EXPECT_EQ(host.Eval("probe() is None"), "True");
    held.Reset();
    EXPECT_EQ(held.Get(), nullptr);
}

TEST(ScriptObjectTest, OutlivingTheInterpreterIsHarmless) {
    auto host = std::make_unique<ScriptHost>();
    ASSERT_TRUE(host->Run("class Handler: pass\nhandler = Handler()\n"));
    CScriptObject held;
    held.Set(MainObject("handler"));
    host.reset();  // the interpreter ends while the reference is held
    held.Reset();
    EXPECT_EQ(held.Get(), nullptr);
}

}  // namespace
