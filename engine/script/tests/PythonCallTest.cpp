/*
 * Tests of the helpers that call a named method on a script handler object. Every helper takes
 * over the argument tuple and releases it whether or not the call happens. A missing object,
 * missing method or non-callable attribute counts as not run and leaves no error. A raising method
 * prints its traceback and triggers the exception sender. SetUp defines a Handler instance in
 * __main__ and borrows it, and TearDown checks no error was left pending and unsets the sender.
 */
#include <Python.h>
#include <gtest/gtest.h>

#include "engine/script/DebugModule.h"
#include "engine/script/PythonCall.h"
#include "engine/script/PythonExceptionSender.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/ScriptHost.h"

using testsupport::ErrorStreamCapture;
using testsupport::ScriptHost;

namespace {

const char* const kHandlerScript =
    "class Handler:\n"
    "    def __init__(self):\n"
    "        self.calls = []\n"
    "    def OnInt(self): return 7\n"
    "    def OnBig(self): return 0xFF000000\n"
    "    def OnZero(self): return 0\n"
    "    def OnHalf(self): return 0.5\n"
    "    def OnNone(self): pass\n"
    "    def OnText(self): return 'x'\n"
    "    def OnArgs(self, a, b):\n"
    "        self.calls.append((a, b))\n"
    "        return a + b\n"
    "    def OnRaise(self):\n"
    "        raise ValueError('inside handler')\n"
    "    notCallable = 5\n"
    "handler = Handler()\n";

// Records how often Send ran and the text the sender held at that moment.
class RecordingSender : public IPythonExceptionSender {
public:
    void Send() override {
        ++sent;
        textAtSend = GetText();
    }
    int sent = 0;
    std::string textAtSend;
};

class PythonCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Run(kHandlerScript, "handler.py"));
        // Borrowed from __main__'s dict, which keeps the handler alive through the test.
        handler = PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "handler");
        ASSERT_TRUE(handler);
    }
    void TearDown() override {
        EXPECT_FALSE(PyErr_Occurred()) << "a call left an error pending";
        SetExceptionSender(nullptr);
    }
    // A tuple with one reference kept by the test, to see that the call releases its own.
    PyObject* KeptArgs() {
        PyObject* args = Py_BuildValue("(ii)", 2, 3);
        // The count is now 2, so after a call releases its own reference the test expects exactly
        // 1.
        Py_INCREF(args);
        return args;
    }
    ScriptHost host{{initdbg}};
    PyObject* handler = nullptr;
};

TEST_F(PythonCallTest, MissingTargetsAreSkippedAndTheArgumentsReleased) {
    struct Case {
        PyObject* object;
        const char* method;
    };
    // A null object, an absent method and a plain int attribute are each a skipped call, not an
    // error.
    for (const Case& c : {Case{nullptr, "OnInt"}, Case{handler, "OnMissing"}, Case{handler, "notCallable"}}) {
        PyObject* args = KeptArgs();
        EXPECT_FALSE(RunObjectMethod(c.object, c.method, args)) << c.method;
        EXPECT_EQ(Py_REFCNT(args), 1) << c.method;
        EXPECT_FALSE(PyErr_Occurred()) << c.method;
        Py_DECREF(args);
    }
}

TEST_F(PythonCallTest, CallsWithArgumentsAndReleasesThem) {
    PyObject* args = KeptArgs();
    EXPECT_TRUE(RunObjectMethod(handler, "OnArgs", args));
    EXPECT_EQ(Py_REFCNT(args), 1);
    Py_DECREF(args);
    PyObject* result = nullptr;
    // The result comes back as a reference the caller must release, here 4 + 5 = 9.
    EXPECT_TRUE(CallObjectMethod(handler, "OnArgs", Py_BuildValue("(ii)", 4, 5), result));
    EXPECT_EQ(PyInt_AsLong(result), 9);
    Py_DECREF(result);
    // A null argument tuple is accepted and calls the method with no arguments.
    EXPECT_TRUE(RunObjectMethod(handler, "OnNone", nullptr));
    EXPECT_EQ(host.Eval("handler.calls"), "[(2, 3), (4, 5)]");
}

TEST_F(PythonCallTest, IntResultsOnlyFromNumbers) {
    struct Case {
        const char* method;
        bool read;
        int value;
    };
    // 0xFF000000 is above the int range and reads as its low 32 bits, and 0.5 truncates to 0. Text
    // and None fail. value starts at -99 so an unset result would show.
    for (const Case& c :
         {Case{"OnInt", true, 7}, Case{"OnBig", true, static_cast<int>(0xFF000000u)}, Case{"OnHalf", true, 0},
          Case{"OnText", false, 0}, Case{"OnNone", false, 0}, Case{"OnMissing", false, 0}}) {
        int value = -99;
        EXPECT_EQ(RunObjectMethodInt(handler, c.method, PyTuple_New(0), value), c.read) << c.method;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.method;
        }
    }
}

TEST_F(PythonCallTest, BoolResultsAreTrueUnlessAZeroNumber) {
    struct Case {
        const char* method;
        bool ran;
        bool value;
    };
    // Only a number equal to zero gives false, while None and text still count as a run call with
    // a true result. Presetting !c.value makes an untouched result fail.
    for (const Case& c : {Case{"OnInt", true, true}, Case{"OnZero", true, false}, Case{"OnHalf", true, true},
                          Case{"OnNone", true, true}, Case{"OnText", true, true}, Case{"OnMissing", false, false}}) {
        bool value = !c.value;
        EXPECT_EQ(RunObjectMethodBool(handler, c.method, PyTuple_New(0), value), c.ran) << c.method;
        if (c.ran) {
            EXPECT_EQ(value, c.value) << c.method;
        }
    }
}

TEST_F(PythonCallTest, ByNameObjectCallsTheSameWay) {
    // Interned name objects, as BuildInternedName makes. The caller keeps its own reference to
    // each name and releases it after the calls.
    PyObject* name = PyString_InternFromString("OnArgs");
    EXPECT_TRUE(RunObjectMethodByNameObject(handler, name, Py_BuildValue("(ii)", 1, 1)));
    PyObject* missing = PyString_InternFromString("OnMissing");
    EXPECT_FALSE(RunObjectMethodByNameObject(handler, missing, PyTuple_New(0)));
    Py_DECREF(name);
    Py_DECREF(missing);
    EXPECT_EQ(host.Eval("handler.calls"), "[(1, 1)]");
}

TEST_F(PythonCallTest, RaisingHandlerPrintsItsTracebackAndCountsAsNotHandled) {
    RecordingSender sender;
    // Send is expected to see an empty text: the leftover string is cleared, and with stderr
    // untouched the traceback goes to the error stream.
    sender.RegisterExceptionString("left from before");
    SetExceptionSender(&sender);
    ErrorStreamCapture errors;
    bool value = true;
    // A raising handler counts as not handled, so false is returned.
    EXPECT_FALSE(RunObjectMethodBool(handler, "OnRaise", PyTuple_New(0), value));
    const std::string text = errors.Text();
    EXPECT_NE(text.find("Traceback (most recent call last):"), std::string::npos) << text;
    EXPECT_NE(text.find("File \"handler.py\", line 14, in OnRaise"), std::string::npos) << text;
    EXPECT_NE(text.find("ValueError: inside handler"), std::string::npos) << text;
    EXPECT_EQ(sender.sent, 1);
    EXPECT_EQ(sender.textAtSend, "");
    // The host goes on.
    EXPECT_TRUE(RunObjectMethod(handler, "OnNone", nullptr));
}

TEST_F(PythonCallTest, ScriptsCollectTheTracebackForTheSender) {
    RecordingSender sender;
    SetExceptionSender(&sender);
    // A stderr writer that registers each piece routes the printed traceback into the sender,
    // which holds it when Send runs.
    ASSERT_TRUE(
        host.Run("import dbg\n"
                 "class Collector:\n"
                 "    def write(self, text): dbg.RegisterExceptionString(text)\n"
                 "sys.stderr = Collector()\n"));
    EXPECT_FALSE(RunObjectMethod(handler, "OnRaise", nullptr));
    EXPECT_EQ(sender.sent, 1);
    EXPECT_NE(sender.textAtSend.find("ValueError: inside handler"), std::string::npos) << sender.textAtSend;
}

}  // namespace
