// The script module "shop". A missing argument answers None without an error, except in Open,
// whose three flags default to 0. Out-of-range positions read 0 (and write the shop's error
// line); socket indexes outside 0..2 read 0, attribute indexes outside 0..6 (0, 0).
#include "client/features/PythonShopModule.h"

#include <Python.h>

#include "client/base/GameSenders.h"
#include "client/features/PythonShop.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

// The NPC shop's (IsOffline false) or the offline shop's record at a packed position; null when
// there is no shop or the position is out of range.
template <bool IsOffline>
const TShopItemData* Item(int pos) {
    // With no shop instance every wrapper below answers its empty value instead of calling
    // through.
    const CPythonShop* shop = CPythonShop::InstancePtr();
    if (!shop) return nullptr;
    const TShopItemData* data = nullptr;
    // A negative script position wraps to a large unsigned value; for example -1 becomes
    // 4294967295.
    const uint32_t position = static_cast<uint32_t>(pos);
    // IsOffline is a template constant, so each instantiation calls only one of the two lookups.
    // The data pointer is used only when the lookup reports success.
    const bool found =
        IsOffline ? shop->GetOfflineShopItemDataByPos(position, &data) : shop->GetItemDataByPos(position, &data);
    return found ? data : nullptr;
}

// Field maps a found record to one number. With no record the answer is 0; for example
// GetItemPrice(99) on an empty slot gives 0 without an error.
template <bool IsOffline, typename Field>
PyObject* ItemField(PyObject* args, Field field) {
    int pos = 0;
    if (!TupleGetInt(args, 0, pos)) return SilentBadArgument();
    const TShopItemData* item = Item<IsOffline>(pos);
    return PyInt_FromLong(item ? field(*item) : 0);
}

template <bool IsOffline>
PyObject* shopGetItemID(PyObject*, PyObject* args) {
    return ItemField<IsOffline>(args, [](const TShopItemData& item) { return item.vnum; });
}

template <bool IsOffline>
PyObject* shopGetItemCount(PyObject*, PyObject* args) {
    // Braced initialisation compiles only if count converts to uint32_t without narrowing, so the
    // conditional with 0 in ItemField stays unsigned like the other fields.
    return ItemField<IsOffline>(args, [](const TShopItemData& item) { return uint32_t{item.count}; });
}

template <bool IsOffline>
PyObject* shopGetItemPrice(PyObject*, PyObject* args) {
    return ItemField<IsOffline>(args, [](const TShopItemData& item) { return item.price; });
}

template <bool IsOffline>
PyObject* shopGetItemPriceCheque(PyObject*, PyObject* args) {
    return ItemField<IsOffline>(args, [](const TShopItemData& item) { return item.priceCheque; });
}

template <bool IsOffline>
PyObject* shopGetItemTransmutation(PyObject*, PyObject* args) {
    return ItemField<IsOffline>(args, [](const TShopItemData& item) { return item.transmutation; });
}

// Only the NPC shop's records are read here; the table has no offline variant of this method.
PyObject* shopGetBuyWithItem(PyObject*, PyObject* args) {
    return ItemField<false>(args, [](const TShopItemData& item) { return item.buyWithItem; });
}

template <bool IsOffline>
PyObject* shopGetItemTorvaSocket(PyObject*, PyObject* args) {
    int pos = 0;
    int socket = 0;
    if (!TupleGetInt(args, 0, pos) || !TupleGetInt(args, 1, socket)) return SilentBadArgument();
    const TShopItemData* item = Item<IsOffline>(pos);
    // The bound is checked before indexing, and && short-circuits, so a socket of 3 or -1 answers
    // 0 without touching the array.
    const bool isSocket = socket >= 0 && socket < static_cast<int>(TORVA_SOCKET_MAX_NUM);
    return PyInt_FromLong(item && isSocket ? item->sockets[socket] : 0);
}

template <bool IsOffline>
PyObject* shopGetItemAttribute(PyObject*, PyObject* args) {
    int pos = 0;
    int index = 0;
    if (!TupleGetInt(args, 0, pos) || !TupleGetInt(args, 1, index)) return SilentBadArgument();
    // An index outside the slot range skips the record lookup entirely.
    if (index >= 0 && index < static_cast<int>(ATTRIBUTE_SLOT_MAX_NUM)) {
        if (const TShopItemData* item = Item<IsOffline>(pos))
            return Py_BuildValue("(ii)", item->attributes[index].type, item->attributes[index].value);
    }
    // The fallback is still a two-element tuple, so a script can unpack it the same way as a real
    // attribute.
    return Py_BuildValue("(ii)", 0, 0);
}

PyObject* shopOpen(PyObject*, PyObject* args) {
    // Each flag falls back to 0 whenever its read fails; for example Open(1) calls Open(true,
    // false, false).
    int flags[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (!TupleGetInt(args, i, flags[i])) flags[i] = 0;
    }
    // Any nonzero value counts as true, so Open(2, 0, 0) behaves like Open(1, 0, 0).
    if (CPythonShop* shop = CPythonShop::InstancePtr()) shop->Open(flags[0] != 0, flags[1] != 0, flags[2] != 0);
    return ReturnNone();
}

PyObject* shopClose(PyObject*, PyObject*) {
    if (CPythonShop* shop = CPythonShop::InstancePtr()) shop->Close();
    return ReturnNone();
}

// One wrapper is made per const bool member of the shop; the table instantiates four. It answers 0
// when there is no shop.
template <bool (CPythonShop::*Flag)() const>
PyObject* shopFlag(PyObject*, PyObject*) {
    const CPythonShop* shop = CPythonShop::InstancePtr();
    return PyInt_FromLong(shop && (shop->*Flag)() ? 1 : 0);
}

// With no shop the script sees zero tabs.
PyObject* shopGetTabCount(PyObject*, PyObject*) {
    const CPythonShop* shop = CPythonShop::InstancePtr();
    return PyInt_FromLong(shop ? shop->GetTabCount() : 0);
}

PyObject* shopGetTabName(PyObject*, PyObject* args) {
    unsigned char tab = 0;
    // The tab is read as one unsigned byte and passed on unchanged.
    if (!TupleGetChar(args, 0, tab)) return SilentBadArgument();
    const CPythonShop* shop = CPythonShop::InstancePtr();
    const char* name = shop ? shop->GetTabName(tab) : nullptr;
    // None is returned both without a shop and when GetTabName returns null.
    return name ? PyString_FromString(name) : ReturnNone();
}

PyObject* shopGetTabCoinType(PyObject*, PyObject* args) {
    unsigned char tab = 0;
    if (!TupleGetChar(args, 0, tab)) return SilentBadArgument();
    const CPythonShop* shop = CPythonShop::InstancePtr();
    // Without a shop the answer is the shop's own no-coin constant rather than 0.
    return PyInt_FromLong(shop ? shop->GetTabCoinType(tab) : CPythonShop::kNoCoinType);
}

// This goes through the game senders, not the shop, so it works whether or not a shop instance
// exists.
PyObject* shopRefreshInventorySafa(PyObject*, PyObject*) {
    if (IGameSenders* senders = IGameSenders::InstancePtr()) senders->RefreshInventoryWindow();
    return ReturnNone();
}

// The item cell the stock methods name: window type and cell from the first two arguments.
bool TupleGetCell(PyObject* args, TItemCellPos& cell) {
    unsigned char windowType = 0;
    short index = 0;
    // The cell index is read as a short and then cast, so -1 becomes 65535.
    if (!TupleGetChar(args, 0, windowType) || !TupleGetShort(args, 1, index)) return false;
    cell = TItemCellPos(windowType, static_cast<uint16_t>(index));
    return true;
}

// Each clear member gets its own wrapper, which takes no arguments.
template <void (CPythonShop::*Clear)()>
PyObject* shopClearStock(PyObject*, PyObject*) {
    if (CPythonShop* shop = CPythonShop::InstancePtr()) (shop->*Clear)();
    return ReturnNone();
}

template <void (CPythonShop::*Add)(TItemCellPos, uint8_t, uint32_t, uint32_t)>
PyObject* shopAddStock(PyObject*, PyObject* args) {
    // Five arguments are expected in order: window type, cell, display position, price and cheque
    // price. Any failed read aborts before the shop is touched.
    TItemCellPos cell;
    int displayPos = 0;
    int price = 0;
    int priceCheque = 0;
    if (!TupleGetCell(args, cell) || !TupleGetInt(args, 2, displayPos) || !TupleGetInt(args, 3, price) ||
        !TupleGetInt(args, 4, priceCheque))
        return SilentBadArgument();
    // The casts truncate and wrap: a display position of 300 becomes 44, and a price of -1 becomes
    // 4294967295.
    if (CPythonShop* shop = CPythonShop::InstancePtr())
        (shop->*Add)(cell, static_cast<uint8_t>(displayPos), static_cast<uint32_t>(price),
                     static_cast<uint32_t>(priceCheque));
    return ReturnNone();
}

template <void (CPythonShop::*Del)(TItemCellPos)>
PyObject* shopDelStock(PyObject*, PyObject* args) {
    TItemCellPos cell;
    if (!TupleGetCell(args, cell)) return SilentBadArgument();
    if (CPythonShop* shop = CPythonShop::InstancePtr()) (shop->*Del)(cell);
    return ReturnNone();
}

// Reads a stocked price by item cell rather than by shop position. Without a shop the answer is 0.
template <uint32_t (CPythonShop::*Price)(TItemCellPos) const>
PyObject* shopStockPrice(PyObject*, PyObject* args) {
    TItemCellPos cell;
    if (!TupleGetCell(args, cell)) return SilentBadArgument();
    const CPythonShop* shop = CPythonShop::InstancePtr();
    return PyInt_FromLong(shop ? (shop->*Price)(cell) : 0);
}

PyObject* shopBuildPrivateShop(PyObject*, PyObject* args) {
    const char* sign = nullptr;
    if (!TupleGetString(args, 0, sign)) return SilentBadArgument();
    if (const CPythonShop* shop = CPythonShop::InstancePtr()) shop->BuildPrivateShop(sign);
    return ReturnNone();
}

PyObject* shopBuildOfflineShop(PyObject*, PyObject* args) {
    const char* sign = nullptr;
    unsigned char option = 0;
    // Both the sign and the one-byte option must read successfully before the build call.
    if (!TupleGetString(args, 0, sign) || !TupleGetChar(args, 1, option)) return SilentBadArgument();
    if (const CPythonShop* shop = CPythonShop::InstancePtr()) shop->BuildOfflineShop(sign, option);
    return ReturnNone();
}

// NPC and offline entries share the same templates, switched by the bool. The "2" names read stock
// prices by cell, while GetOfflineShopItemPrice reads a record by position. The all-null entry
// ends the table.
PyMethodDef g_methods[] = {
    {"Open", shopOpen, METH_VARARGS, nullptr},
    {"Close", shopClose, METH_VARARGS, nullptr},
    {"IsOpen", shopFlag<&CPythonShop::IsOpen>, METH_VARARGS, nullptr},
    {"IsPrivateShop", shopFlag<&CPythonShop::IsPrivateShop>, METH_VARARGS, nullptr},
    {"IsMainPlayerPrivateShop", shopFlag<&CPythonShop::IsMainPlayerPrivateShop>, METH_VARARGS, nullptr},
    {"IsOfflineShop", shopFlag<&CPythonShop::IsOfflineShop>, METH_VARARGS, nullptr},
    {"GetItemID", shopGetItemID<false>, METH_VARARGS, nullptr},
    {"GetItemCount", shopGetItemCount<false>, METH_VARARGS, nullptr},
    {"GetItemPrice", shopGetItemPrice<false>, METH_VARARGS, nullptr},
    {"GetItemPriceCheque", shopGetItemPriceCheque<false>, METH_VARARGS, nullptr},
    {"GetBuyWithItem", shopGetBuyWithItem, METH_VARARGS, nullptr},
    {"GetItemTorvaSocket", shopGetItemTorvaSocket<false>, METH_VARARGS, nullptr},
    {"GetItemAttribute", shopGetItemAttribute<false>, METH_VARARGS, nullptr},
    {"GetTabCount", shopGetTabCount, METH_VARARGS, nullptr},
    {"GetTabName", shopGetTabName, METH_VARARGS, nullptr},
    {"GetTabCoinType", shopGetTabCoinType, METH_VARARGS, nullptr},
    {"RefreshInventorySafa", shopRefreshInventorySafa, METH_VARARGS, nullptr},
    {"ClearPrivateShopStock", shopClearStock<&CPythonShop::ClearPrivateShopStock>, METH_VARARGS, nullptr},
    {"AddPrivateShopItemStock", shopAddStock<&CPythonShop::AddPrivateShopItemStock>, METH_VARARGS, nullptr},
    {"DelPrivateShopItemStock", shopDelStock<&CPythonShop::DelPrivateShopItemStock>, METH_VARARGS, nullptr},
    {"GetPrivateShopItemPrice", shopStockPrice<&CPythonShop::GetPrivateShopItemPrice>, METH_VARARGS, nullptr},
    {"GetPrivateShopItemPriceCheque", shopStockPrice<&CPythonShop::GetPrivateShopItemPriceCheque>, METH_VARARGS,
     nullptr},
    {"BuildPrivateShop", shopBuildPrivateShop, METH_VARARGS, nullptr},
    {"GetOfflineShopItemID", shopGetItemID<true>, METH_VARARGS, nullptr},
    {"GetOfflineShopItemCount", shopGetItemCount<true>, METH_VARARGS, nullptr},
    {"GetOfflineShopItemPrice", shopGetItemPrice<true>, METH_VARARGS, nullptr},
    {"GetOfflineShopItemPriceCheque", shopGetItemPriceCheque<true>, METH_VARARGS, nullptr},
    {"GetOfflineShopItemTorvaSocket", shopGetItemTorvaSocket<true>, METH_VARARGS, nullptr},
    {"GetOfflineShopItemAttribute", shopGetItemAttribute<true>, METH_VARARGS, nullptr},
    {"ClearOfflineShopStock", shopClearStock<&CPythonShop::ClearOfflineShopStock>, METH_VARARGS, nullptr},
    {"AddOfflineShopItemStock", shopAddStock<&CPythonShop::AddOfflineShopItemStock>, METH_VARARGS, nullptr},
    {"DelOfflineShopItemStock", shopDelStock<&CPythonShop::DelOfflineShopItemStock>, METH_VARARGS, nullptr},
    {"GetOfflineShopItemPrice2", shopStockPrice<&CPythonShop::GetOfflineShopItemPrice>, METH_VARARGS, nullptr},
    {"GetOfflineShopItemPriceCheque2", shopStockPrice<&CPythonShop::GetOfflineShopItemPriceCheque>, METH_VARARGS,
     nullptr},
    {"BuildOfflineShop", shopBuildOfflineShop, METH_VARARGS, nullptr},
    {"GetItemTransmutation", shopGetItemTransmutation<false>, METH_VARARGS, nullptr},
    {"GetOfflineShopItemTransmutation", shopGetItemTransmutation<true>, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initshop() {
    PyObject* module = Py_InitModule("shop", g_methods);
    // If creation fails, the error is logged and the constants are not added.
    if (!module) {
        TraceError("initshop: the module cannot be created");
        return;
    }
    // The two slot counts let scripts size their slot grids to match the client.
    PyModule_AddIntConstant(module, "SHOP_SLOT_COUNT", CPythonShop::SHOP_SLOT_COUNT);
    PyModule_AddIntConstant(module, "OFFLINE_SHOP_SLOT_COUNT", CPythonShop::OFFLINE_SHOP_SLOT_COUNT);
}
