// The script module "safebox". A slot lookup that fails (its error line written) answers None;
// a missing integer argument raises the bad-argument error, except in the attribute getters,
// which answer None.
#include "client/features/PythonSafeBoxModule.h"

#include <Python.h>

#include "client/base/GameSenders.h"
#include "client/features/PythonSafeBox.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

// Without the store (a script run outside the client) both stores read empty and closed.
const CPythonSafeBox* Store() { return CPythonSafeBox::InstancePtr(); }

// The record of the safe box's (IsMall false) or the mall's slot; null when the lookup fails.
template <bool IsMall>
const TItemSlotData* Item(int slot) {
    // Answers null when the store singleton is absent or the slot is out of range.
    const CPythonSafeBox* store = Store();
    if (!store) return nullptr;
    const TItemSlotData* data = nullptr;
    // A negative slot wraps to a huge unsigned value, so -1 becomes 4294967295. It fails the
    // store's bounds check, and the store's error line prints it back as -1.
    const uint32_t index = static_cast<uint32_t>(slot);
    const bool found = IsMall ? store->GetMallItemDataPtr(index, &data) : store->GetItemDataPtr(index, &data);
    return found ? data : nullptr;
}

// This is the shared path for the single-slot getters. The argument is parsed first, so a bad
// argument raises before any lookup. The field lambda picks the value, which becomes a Python int.
template <bool IsMall, typename Field>
PyObject* ItemField(PyObject* args, Field field) {
    int slot = 0;
    if (!TupleGetInt(args, 0, slot)) return ReportBadArgument();
    const TItemSlotData* item = Item<IsMall>(slot);
    if (!item) return ReturnNone();
    return PyInt_FromLong(field(*item));
}

template <bool IsMall>
PyObject* safeboxGetItemID(PyObject*, PyObject* args) {
    return ItemField<IsMall>(args, [](const TItemSlotData& item) { return item.vnum; });
}

template <bool IsMall>
PyObject* safeboxGetItemCount(PyObject*, PyObject* args) {
    // Brace initialisation makes the value a uint32_t and rejects a narrowing conversion at
    // compile time.
    return ItemField<IsMall>(args, [](const TItemSlotData& item) { return uint32_t{item.count}; });
}

// There is no mall variant of this getter. IsMall is fixed to false, so it always reads the safe
// box.
PyObject* safeboxGetItemFlags(PyObject*, PyObject* args) {
    return ItemField<false>(args, [](const TItemSlotData& item) { return item.flags; });
}

template <bool IsMall>
PyObject* safeboxGetItemBind(PyObject*, PyObject* args) {
    return ItemField<IsMall>(args, [](const TItemSlotData& item) { return item.bind; });
}

template <bool IsMall>
PyObject* safeboxGetItemTransmutation(PyObject*, PyObject* args) {
    return ItemField<IsMall>(args, [](const TItemSlotData& item) { return item.transmutation; });
}

// A socket index outside 0..2 answers None before the slot is looked up.
template <bool IsMall>
PyObject* safeboxGetItemTorvaSocket(PyObject*, PyObject* args) {
    int slot = 0;
    int socket = 0;
    // Both the slot and the socket are required. A missing socket raises the bad-argument error,
    // unlike the attribute getter, which answers None.
    if (!TupleGetInt(args, 0, slot) || !TupleGetInt(args, 1, socket)) return ReportBadArgument();
    // This check also keeps the index into sockets within the array's bounds.
    if (socket < 0 || socket >= static_cast<int>(TORVA_SOCKET_MAX_NUM)) return ReturnNone();
    const TItemSlotData* item = Item<IsMall>(slot);
    if (!item) return ReturnNone();
    return PyInt_FromLong(item->sockets[socket]);
}

// (0, 0) for an attribute index outside 0..6 or a failed lookup.
template <bool IsMall>
PyObject* safeboxGetItemAttribute(PyObject*, PyObject* args) {
    int slot = 0;
    int index = 0;
    // A missing slot or index answers None instead of raising the bad-argument error.
    if (!TupleGetInt(args, 0, slot) || !TupleGetInt(args, 1, index)) return ReturnNone();
    // Only an in-range index reaches the slot lookup. Index 7 answers (0, 0) without any error
    // line, even when the slot is bad.
    if (index >= 0 && index < static_cast<int>(ATTRIBUTE_SLOT_MAX_NUM)) {
        if (const TItemSlotData* item = Item<IsMall>(slot))
            return Py_BuildValue("(ii)", item->attributes[index].type, item->attributes[index].value);
    }
    // A failed slot lookup also lands here, after the store has written its error line.
    return Py_BuildValue("(ii)", 0, 0);
}

PyObject* safeboxGetCurrentSafeboxSize(PyObject*, PyObject*) {
    // Store() is called twice, and both calls return the same singleton pointer.
    return PyInt_FromLong(Store() ? Store()->GetCurrentSafeboxSize() : 0);
}

PyObject* safeboxGetMallSize(PyObject*, PyObject*) { return PyInt_FromLong(Store() ? Store()->GetMallSize() : 0); }

PyObject* safeboxGetMoney(PyObject*, PyObject*) { return PyInt_FromLong(Store() ? Store()->GetMoney() : 0); }

// The answer is the integer 1 or 0, not a Python bool.
PyObject* safeboxisOpen(PyObject*, PyObject*) { return PyInt_FromLong(Store() && Store()->IsOpen() ? 1 : 0); }

PyObject* safeboxClose(PyObject*, PyObject*) {
    // This uses the non-const InstancePtr because Store() only gives const access and Close
    // changes the flag.
    if (CPythonSafeBox* store = CPythonSafeBox::InstancePtr()) store->Close();
    return ReturnNone();
}

PyObject* safeboxsafeboxRefreshPy(PyObject*, PyObject*) {
    // Without a sender nothing is requested. The script gets None either way.
    if (IGameSenders* senders = IGameSenders::InstancePtr()) senders->RefreshSafeboxWindow();
    return ReturnNone();
}

// The mall functions reuse the same templates with IsMall true. Each entry uses METH_VARARGS, so
// args arrives as a tuple, and the all-null entry ends the table.
PyMethodDef g_methods[] = {
    {"GetCurrentSafeboxSize", safeboxGetCurrentSafeboxSize, METH_VARARGS, nullptr},
    {"GetItemID", safeboxGetItemID<false>, METH_VARARGS, nullptr},
    {"GetItemCount", safeboxGetItemCount<false>, METH_VARARGS, nullptr},
    {"GetItemFlags", safeboxGetItemFlags, METH_VARARGS, nullptr},
    {"GetItemTorvaSocket", safeboxGetItemTorvaSocket<false>, METH_VARARGS, nullptr},
    {"GetItemAttribute", safeboxGetItemAttribute<false>, METH_VARARGS, nullptr},
    {"GetMoney", safeboxGetMoney, METH_VARARGS, nullptr},
    {"isOpen", safeboxisOpen, METH_VARARGS, nullptr},
    {"Close", safeboxClose, METH_VARARGS, nullptr},
    {"GetMallItemID", safeboxGetItemID<true>, METH_VARARGS, nullptr},
    {"GetMallItemCount", safeboxGetItemCount<true>, METH_VARARGS, nullptr},
    {"GetMallItemTorvaSocket", safeboxGetItemTorvaSocket<true>, METH_VARARGS, nullptr},
    {"GetMallItemAttribute", safeboxGetItemAttribute<true>, METH_VARARGS, nullptr},
    {"GetMallSize", safeboxGetMallSize, METH_VARARGS, nullptr},
    {"GetItemBind", safeboxGetItemBind<false>, METH_VARARGS, nullptr},
    {"GetMallItemBind", safeboxGetItemBind<true>, METH_VARARGS, nullptr},
    {"safeboxRefreshPy", safeboxsafeboxRefreshPy, METH_VARARGS, nullptr},
    {"GetItemTransmutation", safeboxGetItemTransmutation<false>, METH_VARARGS, nullptr},
    {"GetMallItemTransmutation", safeboxGetItemTransmutation<true>, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initsafebox() {
    // If the module cannot be created, the error is logged and none of the constants are added.
    PyObject* module = Py_InitModule("safebox", g_methods);
    if (!module) {
        TraceError("initsafebox: the module cannot be created");
        return;
    }
    PyModule_AddIntConstant(module, "SAFEBOX_SLOT_X_COUNT", CPythonSafeBox::SAFEBOX_SLOT_X_COUNT);
    PyModule_AddIntConstant(module, "SAFEBOX_SLOT_Y_COUNT", CPythonSafeBox::SAFEBOX_SLOT_Y_COUNT);
    // The page size is 5 x 9 = 45.
    PyModule_AddIntConstant(module, "SAFEBOX_PAGE_SIZE", CPythonSafeBox::SAFEBOX_PAGE_SIZE);
}
