#pragma once
// The one table of engine objects handed to the scripts (windows, image and text instances,
// image resources, ...). The scripts hold a handle, never an address:
// - a handle is a positive integer, given out once per run and never reused; 0 is never one;
// - it names one object as one type T; a lookup as another type finds nothing;
// - adding the same object as the same type again gives its existing handle;
// - an owner removes its object's handle before the object goes away, so a handle the scripts
//   kept from then on finds nothing instead of freed memory.
// Main thread only, like the scripts.
#include <cstddef>
#include <cstdint>

using ScriptHandle = int64_t;

using ScriptHandleTypeKey = const void*;
// One distinct key per type T (a writable object, so no two are ever merged).
template <class T>
ScriptHandleTypeKey ScriptHandleType() {
    static char key = 0;
    return &key;
}

class CScriptHandleTable {
public:
    enum class ELookup { Found, Unknown, Removed, WrongType };

    template <class T>
    static ScriptHandle Add(T* object) {
        return AddObject(static_cast<void*>(object), ScriptHandleType<T>());
    }
    // The object, or null when the handle is unknown, removed or names another type.
    template <class T>
    static T* Get(ScriptHandle handle) {
        void* object = nullptr;
        return Find(handle, ScriptHandleType<T>(), object) == ELookup::Found ? static_cast<T*>(object) : nullptr;
    }
    template <class T>
    static void RemoveObject(T* object) {
        RemoveObject(static_cast<void*>(object), ScriptHandleType<T>());
    }
    static void Remove(ScriptHandle handle);

    static ELookup Find(ScriptHandle handle, ScriptHandleTypeKey type, void*& object);
    // Live handles, for tests and leak checks.
    static size_t Count();

private:
    static ScriptHandle AddObject(void* object, ScriptHandleTypeKey type);
    static void RemoveObject(void* object, ScriptHandleTypeKey type);
};
