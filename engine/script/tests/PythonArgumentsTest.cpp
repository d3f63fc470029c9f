/*
 * Tests of three things: the readers that take typed values out of a script call's argument tuple,
 * the handle table that maps integers given to scripts back to engine objects, and the helpers
 * that build a module method's return value. Each test runs inside a ScriptHost. The readers
 * report failure only through their bool result, so TearDown checks that no Python error was left
 * pending.
 */
#include <Python.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/script/PythonArguments.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/ScriptHost.h"

using testsupport::ErrorStreamCapture;
using testsupport::ScriptHost;

namespace {

// A tuple made by the interpreter from a Python expression (the host must be running).
class Args {
public:
    // Evaluates the expression in __main__'s namespace. A failed evaluation leaves m_tuple null,
    // which tests check through the conversion operator and the destructor tolerates.
    explicit Args(const char* expression) {
        PyObject* main = PyModule_GetDict(PyImport_AddModule("__main__"));
        m_tuple = PyRun_String(expression, Py_eval_input, main, main);
    }
    ~Args() { Py_XDECREF(m_tuple); }
    operator PyObject*() const { return m_tuple; }

private:
    PyObject* m_tuple;
};

class PythonArgumentsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_FALSE(PyErr_Occurred()) << "a reader left an error pending"; }
    ScriptHost host;
};

TEST_F(PythonArgumentsTest, IntReadsThrough64BitsAndNarrows) {
    // Index 1 is above the int range, index 8 is above 64 bits, and indexes 9 and -1 lie outside
    // the tuple.
    Args args("(5, 0xFF000000, -3, 3.7, True, 'x', u'1', None, 2**70)");
    ASSERT_TRUE(args);
    struct Case {
        int index;
        bool read;
        int value;
    };
    // 0xFF000000 is expected as its low 32 bits, -16777216, and 3.7 truncates to 3. Byte text,
    // unicode, None, the 71-bit number and out-of-range indexes all fail without a pending error.
    for (const Case& c : {Case{0, true, 5}, Case{1, true, static_cast<int>(0xFF000000u)}, Case{2, true, -3},
                          Case{3, true, 3}, Case{4, true, 1}, Case{5, false, 0}, Case{6, false, 0}, Case{7, false, 0},
                          Case{8, false, 0}, Case{9, false, 0}, Case{-1, false, 0}}) {
        int value = 0;
        EXPECT_EQ(TupleGetInt(args, c.index, value), c.read) << "index " << c.index;
        if (c.read) {
            EXPECT_EQ(value, c.value) << "index " << c.index;
        }
        EXPECT_FALSE(PyErr_Occurred()) << "index " << c.index;
    }
}

TEST_F(PythonArgumentsTest, NarrowReadersKeepTheLowBits) {
    // Narrow readers truncate instead of failing. 0x1FF gives char 0xFF, 0x12345 gives short
    // 0x2345, and -1 stays -1. Bool reads any nonzero number as true.
    Args args("(0x1FF, 0x12345, -1, 0, 'x')");
    unsigned char c = 0;
    short s = 0;
    bool b = false;
    EXPECT_TRUE(TupleGetChar(args, 0, c));
    EXPECT_EQ(c, 0xFF);
    EXPECT_TRUE(TupleGetShort(args, 1, s));
    EXPECT_EQ(s, 0x2345);
    EXPECT_TRUE(TupleGetShort(args, 2, s));
    EXPECT_EQ(s, -1);
    EXPECT_TRUE(TupleGetBool(args, 2, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(TupleGetBool(args, 3, b));
    EXPECT_FALSE(b);
    // No narrow reader takes text as a number, and index 5 is past the end.
    EXPECT_FALSE(TupleGetBool(args, 4, b));
    EXPECT_FALSE(TupleGetChar(args, 4, c));
    EXPECT_FALSE(TupleGetShort(args, 5, s));
}

TEST_F(PythonArgumentsTest, FloatStringAndObject) {
    // TupleGetFloat takes ints as well as floats, but not text. TupleGetString takes only byte
    // strings, refusing ints, unicode and a past-the-end index.
    Args args("(1.5, 2, 'text', u'wide', -1.0)");
    float f = 0;
    EXPECT_TRUE(TupleGetFloat(args, 0, f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(TupleGetFloat(args, 1, f));
    EXPECT_EQ(f, 2.0f);
    EXPECT_TRUE(TupleGetFloat(args, 4, f));
    EXPECT_EQ(f, -1.0f);
    EXPECT_FALSE(TupleGetFloat(args, 2, f));
    EXPECT_FALSE(PyErr_Occurred());

    const char* text = nullptr;
    EXPECT_TRUE(TupleGetString(args, 2, text));
    EXPECT_STREQ(text, "text");
    EXPECT_FALSE(TupleGetString(args, 1, text));
    EXPECT_FALSE(TupleGetString(args, 3, text));
    EXPECT_FALSE(TupleGetString(args, 5, text));

    PyObject* object = nullptr;
    // The object comes back as the tuple's own item pointer, borrowed rather than a new reference.
    EXPECT_TRUE(TupleGetObject(args, 3, object));
    EXPECT_EQ(object, PyTuple_GET_ITEM(static_cast<PyObject*>(args), 3));
    EXPECT_FALSE(TupleGetObject(args, 5, object));
}

// Two empty types, so the table can be seen telling kinds of object apart at the same handle.
struct Window {};
struct Image {};

TEST_F(PythonArgumentsTest, HandlesFindOnlyLiveObjectsOfTheirType) {
    Window window, gone;
    Image image;
    // Handles are registered by object address. Removing gone keeps its handle distinguishable
    // from one that was never issued.
    const ScriptHandle windowHandle = CScriptHandleTable::Add(&window);
    const ScriptHandle goneHandle = CScriptHandleTable::Add(&gone);
    const ScriptHandle imageHandle = CScriptHandleTable::Add(&image);
    CScriptHandleTable::RemoveObject(&gone);

    // N moves each BuildHandle result into the tuple without an extra reference. L carries a
    // 64-bit number the table never issued, 0 stands for no object, and "7" is text.
    PyObject* args = Py_BuildValue("(NNNLis)", BuildHandle(windowHandle), BuildHandle(goneHandle),
                                   BuildHandle(imageHandle), 987654321987LL, 0, "7");
    ASSERT_TRUE(args);
    // Captured after the tuple is built, so only the readers' own messages are counted.
    ErrorStreamCapture errors;
    Window* found = nullptr;
    EXPECT_TRUE(TupleGetHandle(args, 0, found));
    EXPECT_EQ(found, &window);
    EXPECT_FALSE(TupleGetHandle(args, 1, found));  // removed
    EXPECT_FALSE(TupleGetHandle(args, 2, found));  // an image
    EXPECT_FALSE(TupleGetHandle(args, 3, found));  // never given out
    EXPECT_FALSE(TupleGetHandle(args, 4, found));  // 0: no object, not an error
    EXPECT_FALSE(TupleGetHandle(args, 5, found));  // no integer
    EXPECT_FALSE(TupleGetHandle(args, 6, found));  // past the end
    Image* foundImage = nullptr;
    // The handle that failed as a Window reads fine as an Image, so the type check is made per
    // call.
    EXPECT_TRUE(TupleGetHandle(args, 2, foundImage));
    EXPECT_EQ(foundImage, &image);
    Py_DECREF(args);

    const std::string text = errors.Text();
    EXPECT_NE(text.find("handle " + std::to_string(goneHandle) + " names an object that is gone [argument 1]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("names another kind of object [argument 2]"), std::string::npos) << text;
    EXPECT_NE(text.find("handle 987654321987 was never given out [argument 3]"), std::string::npos) << text;
    // Exactly three lines are expected, one per wrong handle, each tagged with its argument index.
    // Handle 0, the text and the past-the-end index fail without a message.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;

    // The table is reached through static calls, so the remaining entries are removed before
    // window and image leave scope.
    CScriptHandleTable::RemoveObject(&window);
    CScriptHandleTable::RemoveObject(&image);
}

TEST_F(PythonArgumentsTest, MethodResults) {
    // Formats printf-style and sets a pending RuntimeError, yet still returns a new reference to
    // None, which the test releases.
    PyObject* none = RaiseRuntimeError("CREATE_%s %d", "WINDOW", 5);
    EXPECT_EQ(none, Py_None);
    Py_DECREF(none);
    ASSERT_TRUE(PyErr_ExceptionMatches(PyExc_RuntimeError));
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    EXPECT_STREQ(PyString_AsString(value), "CREATE_WINDOW 5");
    // Put back so the next call starts with the error pending. RaiseRuntimeError(nullptr) is then
    // expected to clear it without setting another.
    PyErr_Restore(type, value, traceback);

    none = RaiseRuntimeError(nullptr);
    EXPECT_EQ(none, Py_None);
    Py_DECREF(none);
    EXPECT_FALSE(PyErr_Occurred());

    // SilentBadArgument is expected to drop whatever error an earlier reader left and answer None.
    // ReportBadArgument answers null with a TypeError set, the Python convention for a failing
    // method.
    PyErr_SetString(PyExc_ValueError, "left by an earlier reader");
    none = SilentBadArgument();
    EXPECT_EQ(none, Py_None);
    Py_DECREF(none);
    EXPECT_FALSE(PyErr_Occurred());

    EXPECT_EQ(ReportBadArgument(), nullptr);
    EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_TypeError));
    PyErr_Clear();

    none = ReturnNone();
    EXPECT_EQ(none, Py_None);
    Py_DECREF(none);
}

// A module method that answers with a RuntimeError text: the script gets None, and the error
// surfaces at the script's next error check.
PyObject* probeFail(PyObject*, PyObject*) { return RaiseRuntimeError("FAILED %d", 3); }
// METH_VARARGS hands probeFail its arguments as a tuple; the all-null entry ends the table.
PyMethodDef g_probeMethods[] = {{"Fail", probeFail, METH_VARARGS, nullptr}, {nullptr, nullptr, 0, nullptr}};

TEST_F(PythonArgumentsTest, RuntimeErrorSurfacesAtTheScriptsNextCheck) {
    Py_InitModule("probe", g_probeMethods);
    // Expected: result is already bound to None, and the pending RuntimeError is raised at the
    // loop inside the try and caught there.
    ASSERT_TRUE(
        host.Run("import probe\n"
                 "caught = ''\n"
                 "try:\n"
                 "    result = probe.Fail()\n"
                 "    for i in range(2): pass\n"
                 "except RuntimeError, e:\n"
                 "    caught = str(e)\n"));
    EXPECT_EQ(host.Eval("(result, caught)"), "(None, 'FAILED 3')");
}

}  // namespace
