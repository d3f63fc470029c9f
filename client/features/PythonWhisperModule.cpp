// The script module "whisper". Each method takes one name; a missing or non-string one raises the
// bad-argument error. A marker is sent whatever the connection's state (a failure is the
// sender's to log) and the list changes all the same.
#include "client/features/PythonWhisperModule.h"

#include <Python.h>

#include "client/base/GameSenders.h"
#include "client/features/PythonWhisper.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

// Markers are sent as the whisper text to the named player: the start marker on Add and the end
// marker on Remove.
constexpr const char* kRenewalStart = "|?whisper_renewal>|";
constexpr const char* kRenewalEnd = "|?whisper_renewal<|";

void SendMarker(const char* name, const char* marker) {
    // Without a sender instance nothing is sent, and nothing is reported.
    if (IGameSenders* senders = IGameSenders::InstancePtr()) senders->SendWhisperPacket(name, marker);
}

PyObject* whisperAdd(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return ReportBadArgument();
    // The marker goes out before the list changes. Adding a name already listed sends the marker
    // again but keeps one entry.
    SendMarker(name, kRenewalStart);
    if (CPythonWhisper* whisper = CPythonWhisper::InstancePtr()) whisper->AddName(name, CPythonWhisper::LIST_SENT);
    return ReturnNone();
}

PyObject* whisperRemove(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return ReportBadArgument();
    // Removing a name that was never added still sends the end marker.
    SendMarker(name, kRenewalEnd);
    if (CPythonWhisper* whisper = CPythonWhisper::InstancePtr()) whisper->RemoveName(name, CPythonWhisper::LIST_SENT);
    return ReturnNone();
}

// Shared by both queries, with the list chosen by the caller. It gives 1 when found and 0 when
// there is no whisper instance.
PyObject* HasName(PyObject* args, uint8_t list) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return ReportBadArgument();
    const CPythonWhisper* whisper = CPythonWhisper::InstancePtr();
    return PyInt_FromLong(whisper && whisper->HasName(name, list) ? 1 : 0);
}

PyObject* whisperCheckName(PyObject*, PyObject* args) { return HasName(args, CPythonWhisper::LIST_RECEIVED); }

PyObject* whisperIsSended(PyObject*, PyObject* args) { return HasName(args, CPythonWhisper::LIST_SENT); }

PyMethodDef g_methods[] = {
    {"Add", whisperAdd, METH_VARARGS, nullptr},
    {"Remove", whisperRemove, METH_VARARGS, nullptr},
    {"CheckName", whisperCheckName, METH_VARARGS, nullptr},
    {"IsSended", whisperIsSended, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initwhisper() {
    // A failed registration is only logged; the script side sees no exception from here.
    if (!Py_InitModule("whisper", g_methods)) TraceError("initwhisper: the module cannot be created");
}
