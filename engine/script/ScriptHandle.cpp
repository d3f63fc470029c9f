/*
 * Keeps the handle table in two indexes that change together. entries maps a handle to its object
 * and type for lookups, and byObject maps an object and type back to its handle so that adding
 * twice reuses it.
 */
#include "engine/script/ScriptHandle.h"

#include <map>
#include <unordered_map>
#include <utility>

namespace {

struct Entry {
    void* object;
    ScriptHandleTypeKey type;
};

struct Table {
    // Handles start at 1 and only grow, so 0 is never given out.
    ScriptHandle next = 1;
    std::unordered_map<ScriptHandle, Entry> entries;
    std::map<std::pair<void*, ScriptHandleTypeKey>, ScriptHandle> byObject;
};

// Never destroyed: owners may remove their handles during static destruction.
Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

}  // namespace

ScriptHandle CScriptHandleTable::AddObject(void* object, ScriptHandleTypeKey type) {
    if (!object) return 0;
    Table& table = TheTable();
    // try_emplace inserts the next number only when the pair is new; an object already added as
    // this type gets its old handle back, and next stays the same.
    const auto [at, added] = table.byObject.try_emplace({object, type}, table.next);
    if (!added) return at->second;
    table.entries.emplace(table.next, Entry{object, type});
    return table.next++;
}

void CScriptHandleTable::Remove(ScriptHandle handle) {
    Table& table = TheTable();
    const auto at = table.entries.find(handle);
    if (at == table.entries.end()) return;
    table.byObject.erase({at->second.object, at->second.type});
    table.entries.erase(at);
}

void CScriptHandleTable::RemoveObject(void* object, ScriptHandleTypeKey type) {
    Table& table = TheTable();
    const auto at = table.byObject.find({object, type});
    if (at == table.byObject.end()) return;
    table.entries.erase(at->second);
    table.byObject.erase(at);
}

CScriptHandleTable::ELookup CScriptHandleTable::Find(ScriptHandle handle, ScriptHandleTypeKey type, void*& object) {
    Table& table = TheTable();
    const auto at = table.entries.find(handle);
    // A missing handle below next was once given out, so it is Removed; 0, negatives and numbers
    // not yet reached are Unknown. With next at 5, a removed handle 3 gives Removed and 9 gives
    // Unknown.
    if (at == table.entries.end()) return handle > 0 && handle < table.next ? ELookup::Removed : ELookup::Unknown;
    if (at->second.type != type) return ELookup::WrongType;
    object = at->second.object;
    return ELookup::Found;
}

size_t CScriptHandleTable::Count() { return TheTable().entries.size(); }
