#pragma once
// One object per manager class, reachable from anywhere while it lives.
// The constructor registers the object, the destructor clears the registration; a second
// construction silently takes the place of the first (the client never makes two).
#include <cstdint>

template <typename T>
class CSingleton {
public:
    CSingleton() {
        // The T part of this object starts at a fixed offset from its CSingleton part; an
        // upcast of a dummy address finds it without touching the half-built object.
        const uintptr_t dummy = 0x1000;
        const uintptr_t base = reinterpret_cast<uintptr_t>(static_cast<CSingleton<T>*>(reinterpret_cast<T*>(dummy)));
        ms_singleton = reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) - (base - dummy));
    }
    virtual ~CSingleton() { ms_singleton = nullptr; }
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

    // Callers assume the manager exists.
    static T& Instance() { return *ms_singleton; }
    static T* InstancePtr() { return ms_singleton; }

private:
    static inline T* ms_singleton = nullptr;
};

// The same for an abstract interface I through which low layers reach the front end: the
// concrete class derives from I, and I derives from TAbstractSingleton<I>.
template <typename I>
class TAbstractSingleton {
public:
    TAbstractSingleton() {
        const uintptr_t dummy = 0x1000;
        const uintptr_t base =
            reinterpret_cast<uintptr_t>(static_cast<TAbstractSingleton<I>*>(reinterpret_cast<I*>(dummy)));
        ms_singleton = reinterpret_cast<I*>(reinterpret_cast<uintptr_t>(this) - (base - dummy));
    }
    virtual ~TAbstractSingleton() { ms_singleton = nullptr; }
    TAbstractSingleton(const TAbstractSingleton&) = delete;
    TAbstractSingleton& operator=(const TAbstractSingleton&) = delete;

    static I& Instance() { return *ms_singleton; }
    static I* InstancePtr() { return ms_singleton; }

private:
    static inline I* ms_singleton = nullptr;
};
