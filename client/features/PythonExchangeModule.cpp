// The script module "exchange". A missing integer argument answers None without an error. The
// slots of the item getters are taken modulo 256 before the range check (slot 256 reads slot 0),
// except in GetItemTransmutation, which takes the whole integer.
#include "client/features/PythonExchangeModule.h"

#include <Python.h>

#include "client/features/PythonExchange.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

using SSide = CPythonExchange::SExchangeData;

// Without the exchange (a script run outside the client) every side reads empty and the flags 0.
const SSide& Side(bool isSelf) {
    // Value-initialised once and kept for the program's life, so the returned reference stays
    // valid: empty name, zero counts and flags false.
    static const SSide empty;
    const CPythonExchange* exchange = CPythonExchange::InstancePtr();
    // The reference points into the live exchange; each wrapper reads its field at once and keeps
    // nothing.
    return exchange ? exchange->GetSide(isSelf) : empty;
}

// The 8-bit slot the item getters read.
bool TupleGetSlot(PyObject* args, int index, int& slot) {
    int value = 0;
    if (!TupleGetInt(args, index, value)) return false;
    // Keeps the low 8 bits. -1 becomes 255 and 280 becomes 24, both out of range and read as 0,
    // while 260 becomes 4 and reads slot 4.
    slot = static_cast<uint8_t>(value);
    return true;
}

PyObject* exchangeInitTrading(PyObject*, PyObject*) {
    // Only clears the trading flag. Both sides' names, items and money stay until Clear is called
    // elsewhere.
    if (CPythonExchange* exchange = CPythonExchange::InstancePtr()) exchange->End();
    return ReturnNone();
}

PyObject* exchangeisTrading(PyObject*, PyObject*) {
    const CPythonExchange* exchange = CPythonExchange::InstancePtr();
    // With no exchange, the answer is 0, the same as "not trading".
    return PyInt_FromLong(exchange && exchange->isTrading() ? 1 : 0);
}

template <bool IsSelf>
PyObject* exchangeGetElk(PyObject*, PyObject*) {
    return PyInt_FromLong(Side(IsSelf).elk);
}

template <bool IsSelf>
PyObject* exchangeGetWon(PyObject*, PyObject*) {
    return PyInt_FromLong(Side(IsSelf).won);
}

template <bool IsSelf>
PyObject* exchangeGetItemVnum(PyObject*, PyObject* args) {
    int slot = 0;
    // The side is fixed by the template parameter; only the slot comes from the script.
    if (!TupleGetSlot(args, 0, slot)) return SilentBadArgument();
    return PyInt_FromLong(CPythonExchange::GetItemVnum(Side(IsSelf), slot));
}

template <bool IsSelf>
PyObject* exchangeGetItemCount(PyObject*, PyObject* args) {
    int slot = 0;
    if (!TupleGetSlot(args, 0, slot)) return SilentBadArgument();
    return PyInt_FromLong(CPythonExchange::GetItemCount(Side(IsSelf), slot));
}

template <bool IsSelf>
PyObject* exchangeGetAccept(PyObject*, PyObject*) {
    return PyInt_FromLong(Side(IsSelf).accept ? 1 : 0);
}

template <bool IsSelf>
PyObject* exchangeGetName(PyObject*, PyObject*) {
    return PyString_FromString(Side(IsSelf).name);
}

template <bool IsSelf>
PyObject* exchangeGetRace(PyObject*, PyObject*) {
    return PyInt_FromLong(Side(IsSelf).race);
}

template <bool IsSelf>
PyObject* exchangeGetLevel(PyObject*, PyObject*) {
    return PyInt_FromLong(Side(IsSelf).level);
}

template <bool IsSelf>
PyObject* exchangeGetItemSocket(PyObject*, PyObject* args) {
    int slot = 0;
    int socket = 0;
    // Only the slot is masked. The socket index is taken whole and checked against 0..2 by
    // GetItemSocket, so socket 3 or -1 reads 0.
    if (!TupleGetSlot(args, 0, slot) || !TupleGetInt(args, 1, socket)) return SilentBadArgument();
    return PyInt_FromLong(CPythonExchange::GetItemSocket(Side(IsSelf), slot, socket));
}

template <bool IsSelf>
PyObject* exchangeGetItemAttribute(PyObject*, PyObject* args) {
    int slot = 0;
    int index = 0;
    if (!TupleGetSlot(args, 0, slot) || !TupleGetInt(args, 1, index)) return SilentBadArgument();
    const CPythonExchange::SAttribute attribute = CPythonExchange::GetItemAttribute(Side(IsSelf), slot, index);
    // Both fields go through varargs promoted to int, so the tuple holds plain integers. An
    // out-of-range slot or index yields (0, 0).
    return Py_BuildValue("(ii)", attribute.type, attribute.value);
}

PyObject* exchangeGetElkMode(PyObject*, PyObject*) {
    const CPythonExchange* exchange = CPythonExchange::InstancePtr();
    return PyInt_FromLong(exchange && exchange->GetElkMode() ? 1 : 0);
}

PyObject* exchangeSetElkMode(PyObject*, PyObject* args) {
    bool mode = false;
    // A missing flag answers None and leaves the current mode unchanged.
    if (!TupleGetBool(args, 0, mode)) return SilentBadArgument();
    if (CPythonExchange* exchange = CPythonExchange::InstancePtr()) exchange->SetElkMode(mode);
    return ReturnNone();
}

PyObject* exchangeGetItemTransmutation(PyObject*, PyObject* args) {
    int slot = 0;
    // The slot is taken whole, not masked: slot 256 reads 0 here, whereas GetItemVnumFromSelf(256)
    // reads slot 0.
    if (!TupleGetInt(args, 0, slot)) return SilentBadArgument();
    bool isSelf = false;
    // Unlike the slot, a missing or unreadable side flag raises the bad-argument error.
    if (!TupleGetBool(args, 1, isSelf)) return ReportBadArgument();
    return PyInt_FromLong(CPythonExchange::GetItemTransmutation(Side(isSelf), slot));
}

// The self/target pairs are separate instantiations of the same templates; order in the table has
// no effect.
PyMethodDef g_methods[] = {
    {"InitTrading", exchangeInitTrading, METH_VARARGS, nullptr},
    {"isTrading", exchangeisTrading, METH_VARARGS, nullptr},
    {"GetElkFromSelf", exchangeGetElk<true>, METH_VARARGS, nullptr},
    {"GetElkFromTarget", exchangeGetElk<false>, METH_VARARGS, nullptr},
    {"GetWonFromSelf", exchangeGetWon<true>, METH_VARARGS, nullptr},
    {"GetWonFromTarget", exchangeGetWon<false>, METH_VARARGS, nullptr},
    {"GetItemVnumFromSelf", exchangeGetItemVnum<true>, METH_VARARGS, nullptr},
    {"GetItemVnumFromTarget", exchangeGetItemVnum<false>, METH_VARARGS, nullptr},
    {"GetItemCountFromSelf", exchangeGetItemCount<true>, METH_VARARGS, nullptr},
    {"GetItemCountFromTarget", exchangeGetItemCount<false>, METH_VARARGS, nullptr},
    {"GetAcceptFromSelf", exchangeGetAccept<true>, METH_VARARGS, nullptr},
    {"GetAcceptFromTarget", exchangeGetAccept<false>, METH_VARARGS, nullptr},
    {"GetNameFromSelf", exchangeGetName<true>, METH_VARARGS, nullptr},
    {"GetNameFromTarget", exchangeGetName<false>, METH_VARARGS, nullptr},
    {"GetRaceFromSelf", exchangeGetRace<true>, METH_VARARGS, nullptr},
    {"GetRaceFromTarget", exchangeGetRace<false>, METH_VARARGS, nullptr},
    {"GetLevelFromSelf", exchangeGetLevel<true>, METH_VARARGS, nullptr},
    {"GetLevelFromTarget", exchangeGetLevel<false>, METH_VARARGS, nullptr},
    {"GetItemTorvaSocketFromTarget", exchangeGetItemSocket<false>, METH_VARARGS, nullptr},
    {"GetItemTorvaSocketFromSelf", exchangeGetItemSocket<true>, METH_VARARGS, nullptr},
    {"GetItemAttributeFromTarget", exchangeGetItemAttribute<false>, METH_VARARGS, nullptr},
    {"GetItemAttributeFromSelf", exchangeGetItemAttribute<true>, METH_VARARGS, nullptr},
    {"GetElkMode", exchangeGetElkMode, METH_VARARGS, nullptr},
    {"SetElkMode", exchangeSetElkMode, METH_VARARGS, nullptr},
    {"GetItemTransmutation", exchangeGetItemTransmutation, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initexchange() {
    PyObject* module = Py_InitModule("exchange", g_methods);
    if (!module) {
        TraceError("initexchange: the module cannot be created");
        return;
    }
    // Scripts loop over slots 0 to 23 with this value; the getters answer 0 for anything past it.
    PyModule_AddIntConstant(module, "EXCHANGE_ITEM_MAX_NUM", CPythonExchange::EXCHANGE_ITEM_MAX_NUM);
}
