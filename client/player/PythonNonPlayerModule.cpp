// The script module "nonplayer". A missing or unreadable argument, or no monster table, answers
// None (clearing any pending script error); an unknown vnum answers the table's empty values.
#include "client/player/PythonNonPlayerModule.h"

#include <Python.h>

#include "client/player/PythonNonPlayer.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

// The method's answer for the number (a vnum or a VID) of the first argument.
template <typename Answer>
PyObject* WithNumber(PyObject* args, Answer answer) {
    // TupleGetInt reads a signed int and the cast keeps its bits, so a script's -1 reaches the
    // table as 4294967295.
    int number = 0;
    CPythonNonPlayer* table = CPythonNonPlayer::InstancePtr();
    // A bad argument and a missing table both answer the same None.
    if (!TupleGetInt(args, 0, number) || !table) return SilentBadArgument();
    return answer(*table, static_cast<uint32_t>(number));
}

// The vnum's number as the scripts see it: every 32-bit value non-negative.
template <uint32_t (CPythonNonPlayer::*Get)(uint32_t) const>
PyObject* GetNumber(PyObject*, PyObject* args) {
    return WithNumber(args, [](const CPythonNonPlayer& table, uint32_t vnum) {
        // The getter is a template argument, so each GetNumber entry in the method table is its
        // own function calling one member; an unknown vnum gives 0.
        return PyInt_FromLong(static_cast<long>((table.*Get)(vnum)));
    });
}

PyObject* nonplayerGetEventType(PyObject*, PyObject* args) {
    return WithNumber(
        args, [](const CPythonNonPlayer& table, uint32_t vnum) { return PyInt_FromLong(table.GetEventType(vnum)); });
}

PyObject* nonplayerGetMonsterName(PyObject*, PyObject* args) {
    return WithNumber(args, [](const CPythonNonPlayer& table, uint32_t vnum) {
        return PyString_FromString(table.GetMonsterName(vnum));
    });
}

PyObject* nonplayerGetMonsterDamage(PyObject*, PyObject* args) {
    return WithNumber(args, [](const CPythonNonPlayer& table, uint32_t vnum) {
        // Two lookups build a (min, max) tuple; an unknown vnum gives (0, 0).
        return Py_BuildValue("(ll)", static_cast<long>(table.GetMonsterDamage1(vnum)),
                             static_cast<long>(table.GetMonsterDamage2(vnum)));
    });
}

PyObject* nonplayerGetMonsterDamageMultiply(PyObject*, PyObject* args) {
    return WithNumber(args, [](const CPythonNonPlayer& table, uint32_t vnum) {
        // 0.0 for an unknown vnum.
        return PyFloat_FromDouble(table.GetMonsterDamageMultiply(vnum));
    });
}

PyObject* nonplayerIsMonsterStone(PyObject*, PyObject* args) {
    return WithNumber(args, [](const CPythonNonPlayer& table, uint32_t vnum) {
        // Answered as the int 1 or 0 rather than a bool.
        return PyInt_FromLong(table.IsMonsterStone(vnum) ? 1 : 0);
    });
}

PyObject* nonplayerGetEventTypeByVID(PyObject*, PyObject* args) {
    // A VID with no character or no record answers 0, ON_CLICK_EVENT_NONE, not the -1 the GetByVID
    // methods use.
    return WithNumber(
        args, [](const CPythonNonPlayer& table, uint32_t vid) { return PyInt_FromLong(table.GetEventTypeByVID(vid)); });
}

// A field of the race record of the character of the VID in the first argument; -1 when there
// is no such character or record.
template <typename Field>
PyObject* GetByVID(PyObject* args, Field field) {
    return WithNumber(args, [field](const CPythonNonPlayer& table, uint32_t vid) {
        const TMobTable* record = table.GetTableByVID(vid);
        // The field is widened to long, and a miss answers -1, so scripts must test for -1 rather
        // than 0.
        return PyInt_FromLong(record ? static_cast<long>(field(*record)) : -1L);
    });
}

PyObject* nonplayerGetLevelByVID(PyObject*, PyObject* args) {
    return GetByVID(args, [](const TMobTable& record) { return record.level; });
}

PyObject* nonplayerGetGradeByVID(PyObject*, PyObject* args) {
    return GetByVID(args, [](const TMobTable& record) { return record.rank; });
}

PyObject* nonplayerGetRaceNumByVID(PyObject*, PyObject* args) {
    // The answer is the record's own vnum field, reached through the VID's character, not the VID
    // itself.
    return GetByVID(args, [](const TMobTable& record) { return record.vnum; });
}

// Adds the file's records to those held; None whatever the result.
PyObject* nonplayerLoadNonPlayerData(PyObject*, PyObject* args) {
    const char* fileName = nullptr;
    CPythonNonPlayer* table = CPythonNonPlayer::InstancePtr();
    if (!TupleGetString(args, 0, fileName) || !table) return SilentBadArgument();
    // Records already held are kept, so a second call with another file adds only vnums not yet
    // present.
    table->LoadNonPlayerData(fileName);
    return ReturnNone();
}

using Table = CPythonNonPlayer;

// In the client's order.
PyMethodDef g_methods[] = {
    {"GetEventType", nonplayerGetEventType, METH_VARARGS, nullptr},
    {"GetEventTypeByVID", nonplayerGetEventTypeByVID, METH_VARARGS, nullptr},
    {"GetLevelByVID", nonplayerGetLevelByVID, METH_VARARGS, nullptr},
    {"GetGradeByVID", nonplayerGetGradeByVID, METH_VARARGS, nullptr},
    {"GetMonsterName", nonplayerGetMonsterName, METH_VARARGS, nullptr},
    {"GetRaceNumByVID", nonplayerGetRaceNumByVID, METH_VARARGS, nullptr},
    {"GetMonsterMaxHP", GetNumber<&Table::GetMonsterMaxHP>, METH_VARARGS, nullptr},
    {"GetMonsterRaceFlag", GetNumber<&Table::GetMonsterRaceFlag>, METH_VARARGS, nullptr},
    {"GetMonsterLevel", GetNumber<&Table::GetMonsterLevel>, METH_VARARGS, nullptr},
    {"GetMonsterDamage", nonplayerGetMonsterDamage, METH_VARARGS, nullptr},
    {"GetMonsterExp", GetNumber<&Table::GetMonsterExp>, METH_VARARGS, nullptr},
    {"GetMonsterDamageMultiply", nonplayerGetMonsterDamageMultiply, METH_VARARGS, nullptr},
    {"GetMonsterST", GetNumber<&Table::GetMonsterST>, METH_VARARGS, nullptr},
    {"GetMonsterDX", GetNumber<&Table::GetMonsterDX>, METH_VARARGS, nullptr},
    {"IsMonsterStone", nonplayerIsMonsterStone, METH_VARARGS, nullptr},
    {"LoadNonPlayerData", nonplayerLoadNonPlayerData, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initnonplayer() {
    // Py_InitModule reads g_methods up to its entry with a null name.
    PyObject* module = Py_InitModule("nonplayer", g_methods);
    if (!module) {
        TraceError("initnonplayer: the module cannot be created");
        // Without a module no constants are added; the failure is only logged.
        return;
    }
    // The names are paired with the enum values, ON_CLICK_EVENT_NONE through
    // ON_CLICK_EVENT_VEHICLE as 0 to 4 and PAWN through KING as 0 to 5, so scripts compare against
    // the same numbers the table's methods return.
    const struct {
        const char* name;
        long value;
    } constants[] = {
        {"ON_CLICK_EVENT_NONE", Table::ON_CLICK_EVENT_NONE},
        {"ON_CLICK_EVENT_BATTLE", Table::ON_CLICK_EVENT_BATTLE},
        {"ON_CLICK_EVENT_SHOP", Table::ON_CLICK_EVENT_SHOP},
        {"ON_CLICK_EVENT_TALK", Table::ON_CLICK_EVENT_TALK},
        {"ON_CLICK_EVENT_VEHICLE", Table::ON_CLICK_EVENT_VEHICLE},
        {"PAWN", Table::PAWN},
        {"S_PAWN", Table::S_PAWN},
        {"KNIGHT", Table::KNIGHT},
        {"S_KNIGHT", Table::S_KNIGHT},
        {"BOSS", Table::BOSS},
        {"KING", Table::KING},
    };
    // Each pair becomes a module attribute under the name given here.
    for (const auto& constant : constants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
