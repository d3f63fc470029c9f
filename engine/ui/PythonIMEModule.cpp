// The script module "ime": the text editor's operations on the one CPythonIME. A missing or
// unreadable argument makes a method answer None and change nothing, without an error.
#include <Python.h>

#include <string>

#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"
#include "engine/ui/PythonIME.h"
#include "platform/window/Messages.h"

namespace {

// None (no error) when there is no editor or an argument cannot be read.
template <typename Operation>
PyObject* WithEditor(Operation operation) {
    // Only the instance's existence is checked; any result of the operation is discarded and the
    // script always gets None.
    CPythonIME* editor = CPythonIME::InstancePtr();
    // A missing instance takes the same path as an unreadable argument.
    if (!editor) return SilentBadArgument();
    operation(*editor);
    return ReturnNone();
}

template <typename Operation>
PyObject* WithInt(PyObject* args, Operation operation) {
    int value = 0;
    // Only the first tuple item is read; extra arguments are ignored.
    if (!TupleGetInt(args, 0, value)) return SilentBadArgument();
    // The lambda captures value by reference, which holds because WithEditor runs it before
    // returning.
    return WithEditor([&](CPythonIME& editor) { operation(editor, value); });
}

template <typename Operation>
PyObject* WithString(PyObject* args, Operation operation) {
    PyObject* object = nullptr;
    // A unicode object fails PyString_Check and answers None, like a missing argument.
    if (!TupleGetObject(args, 0, object) || !PyString_Check(object)) return SilentBadArgument();
    // The view points at the string object's own bytes and lives only during this call; its length
    // comes from the object, so embedded zero bytes are kept.
    const std::string_view text(PyString_AS_STRING(object), static_cast<size_t>(PyString_GET_SIZE(object)));
    return WithEditor([&](CPythonIME& editor) { operation(editor, text); });
}

PyObject* imeEnable(PyObject*, PyObject*) {
    // Enable pairs with Disable: it initializes again on the window stored by Create rather than
    // on a new one, and before Create that window is null.
    return WithEditor([](CPythonIME& editor) { editor.Initialize(editor.GetApplicationWindow()); });
}
PyObject* imeDisable(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.Uninitialize(); });
}
PyObject* imeEnableCaptureInput(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.EnableCaptureInput(); });
}
PyObject* imeDisableCaptureInput(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.DisableCaptureInput(); });
}
PyObject* imeSetMax(PyObject*, PyObject* args) {
    // SetMax and SetUserMax get the number unchecked, so a negative int passes through as it is.
    return WithInt(args, [](CPythonIME& editor, int bytes) { editor.SetMax(bytes); });
}
PyObject* imeSetUserMax(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonIME& editor, int bytes) { editor.SetUserMax(bytes); });
}
PyObject* imeSetText(PyObject*, PyObject* args) {
    return WithString(args, [](CPythonIME& editor, std::string_view text) { editor.SetText(text); });
}

PyObject* imeGetText(PyObject*, PyObject*) {
    CPythonIME* editor = CPythonIME::InstancePtr();
    // GetText needs the instance, unlike the code-page and candidate getters below.
    if (!editor) return SilentBadArgument();
    std::string text;
    editor->GetText(text);
    // The explicit length keeps any zero byte inside the text.
    return PyString_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// These getters call CIME statics directly, so they answer even when no CPythonIME exists.
PyObject* imeGetCodePage(PyObject*, PyObject*) { return PyInt_FromLong(static_cast<long>(CIME::GetCodePage())); }
PyObject* imeGetCandidateCount(PyObject*, PyObject*) { return PyInt_FromLong(CIME::GetCandidateCount()); }

PyObject* imeGetCandidate(PyObject*, PyObject* args) {
    int slot = 0;
    // A non-integer slot answers None; the slot goes to GetCandidate unchecked.
    if (!TupleGetInt(args, 0, slot)) return SilentBadArgument();
    std::string text;
    const int32_t length = CIME::GetCandidate(slot, text);
    // Returns a pair: the candidate's bytes and the number GetCandidate returned.
    return Py_BuildValue("(s#i)", text.data(), static_cast<int>(text.size()), length);
}

PyObject* imeGetCandidateSelection(PyObject*, PyObject*) { return PyInt_FromLong(CIME::GetCandidateSelection()); }

// GetReading and GetReadingError also need no instance.
PyObject* imeGetReading(PyObject*, PyObject*) {
    std::string text;
    CIME::GetReading(text);
    return PyString_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* imeGetReadingError(PyObject*, PyObject*) { return PyInt_FromLong(CIME::GetReadingError()); }
PyObject* imeEnableIME(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.EnableIME(); });
}
PyObject* imeDisableIME(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.DisableIME(); });
}
PyObject* imeGetInputMode(PyObject*, PyObject*) { return PyInt_FromLong(static_cast<long>(CIME::GetInputMode())); }
PyObject* imeSetInputMode(PyObject*, PyObject* args) {
    // The static CIME::SetInputMode needs no instance, yet this wrapper still drops the call when
    // none exists; in the cast, -1 becomes 0xFFFFFFFF.
    return WithInt(args, [](CPythonIME&, int mode) { CIME::SetInputMode(static_cast<uint32_t>(mode)); });
}
PyObject* imeSetNumberMode(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.SetNumberMode(); });
}
PyObject* imeSetStringMode(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.SetStringMode(); });
}
PyObject* imeAddExceptKey(PyObject*, PyObject* args) {
    // Only the low 16 bits of the key survive, so 65601 becomes 65.
    return WithInt(args, [](CPythonIME& editor, int key) { editor.AddExceptKey(static_cast<uint16_t>(key)); });
}
PyObject* imeClearExceptKey(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.ClearExceptKey(); });
}
// Cursor moves and Delete go straight to the editor and read no arguments.
PyObject* imeMoveLeft(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.MoveLeft(); });
}
PyObject* imeMoveRight(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.MoveRight(); });
}
PyObject* imeMoveHome(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.MoveHome(); });
}
PyObject* imeMoveEnd(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.MoveEnd(); });
}
PyObject* imeSetCursorPosition(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonIME& editor, int index) { editor.SetCursorPosition(index); });
}
PyObject* imeDelete(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.Delete(); });
}
PyObject* imePasteString(PyObject*, PyObject* args) {
    return WithString(args, [](CPythonIME& editor, std::string_view text) { editor.PasteString(text); });
}
// As if typed: no window, lParam 0.
PyObject* imePasteBackspace(PyObject*, PyObject*) {
    // Character 8 is the backspace code.
    return WithEditor([](CPythonIME& editor) { editor.WMChar(nullptr, WM_CHAR, 8, 0); });
}
PyObject* imePasteReturn(PyObject*, PyObject*) {
    // 13 is the Return code, the same value OnKeyChar matches.
    return WithEditor([](CPythonIME& editor) { editor.WMChar(nullptr, WM_CHAR, 13, 0); });
}
PyObject* imePasteTextFromClipBoard(PyObject*, PyObject*) {
    return WithEditor([](CPythonIME& editor) { editor.PasteTextFromClipBoard(); });
}
PyObject* imeEnablePaste(PyObject*, PyObject* args) {
    // Any nonzero flag enables pasting, so 2 and -1 both count as true.
    return WithInt(args, [](CPythonIME& editor, int flag) { editor.EnablePaste(flag != 0); });
}

// Every entry is METH_VARARGS, so args is always a tuple and methods without parameters ignore
// what they receive; the all-null entry ends the table.
PyMethodDef g_methods[] = {
    {"Enable", imeEnable, METH_VARARGS, nullptr},
    {"Disable", imeDisable, METH_VARARGS, nullptr},
    {"EnableCaptureInput", imeEnableCaptureInput, METH_VARARGS, nullptr},
    {"DisableCaptureInput", imeDisableCaptureInput, METH_VARARGS, nullptr},
    {"SetMax", imeSetMax, METH_VARARGS, nullptr},
    {"SetUserMax", imeSetUserMax, METH_VARARGS, nullptr},
    {"SetText", imeSetText, METH_VARARGS, nullptr},
    {"GetText", imeGetText, METH_VARARGS, nullptr},
    {"GetCodePage", imeGetCodePage, METH_VARARGS, nullptr},
    {"GetCandidateCount", imeGetCandidateCount, METH_VARARGS, nullptr},
    {"GetCandidate", imeGetCandidate, METH_VARARGS, nullptr},
    {"GetCandidateSelection", imeGetCandidateSelection, METH_VARARGS, nullptr},
    {"GetReading", imeGetReading, METH_VARARGS, nullptr},
    {"GetReadingError", imeGetReadingError, METH_VARARGS, nullptr},
    {"EnableIME", imeEnableIME, METH_VARARGS, nullptr},
    {"DisableIME", imeDisableIME, METH_VARARGS, nullptr},
    {"GetInputMode", imeGetInputMode, METH_VARARGS, nullptr},
    {"SetInputMode", imeSetInputMode, METH_VARARGS, nullptr},
    {"SetNumberMode", imeSetNumberMode, METH_VARARGS, nullptr},
    {"SetStringMode", imeSetStringMode, METH_VARARGS, nullptr},
    {"AddExceptKey", imeAddExceptKey, METH_VARARGS, nullptr},
    {"ClearExceptKey", imeClearExceptKey, METH_VARARGS, nullptr},
    {"MoveLeft", imeMoveLeft, METH_VARARGS, nullptr},
    {"MoveRight", imeMoveRight, METH_VARARGS, nullptr},
    {"MoveHome", imeMoveHome, METH_VARARGS, nullptr},
    {"MoveEnd", imeMoveEnd, METH_VARARGS, nullptr},
    {"SetCursorPosition", imeSetCursorPosition, METH_VARARGS, nullptr},
    {"Delete", imeDelete, METH_VARARGS, nullptr},
    {"PasteString", imePasteString, METH_VARARGS, nullptr},
    {"PasteBackspace", imePasteBackspace, METH_VARARGS, nullptr},
    {"PasteReturn", imePasteReturn, METH_VARARGS, nullptr},
    {"PasteTextFromClipBoard", imePasteTextFromClipBoard, METH_VARARGS, nullptr},
    {"EnablePaste", imeEnablePaste, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initime() {
    // A null module is only logged, and initime reports nothing to its caller.
    if (!Py_InitModule("ime", g_methods)) TraceError("initime: the module cannot be created");
}
