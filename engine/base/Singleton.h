#pragma once
// One object per manager class, reachable from anywhere while it lives.
// The constructor registers the object, the destructor clears the registration; a second
// construction silently takes the place of the first (the client never makes two).
#include <cstdint>

namespace singleton_detail {
// The address of the Derived object that holds the Base part at `base`. An upcast of a dummy
// address gives the offset without touching the half-built object (a downcast during the base
// constructor would).
template <typename Derived, typename Base>
Derived* Outer(Base* base) {
    const uintptr_t dummy = 0x1000;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(static_cast<Base*>(reinterpret_cast<Derived*>(dummy))) - dummy;
    return reinterpret_cast<Derived*>(reinterpret_cast<uintptr_t>(base) - offset);
}
}  // namespace singleton_detail

template <typename T>
class CSingleton {
public:
    CSingleton() { ms_singleton = singleton_detail::Outer<T>(this); }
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
    TAbstractSingleton() { ms_singleton = singleton_detail::Outer<I>(this); }
    virtual ~TAbstractSingleton() { ms_singleton = nullptr; }
    TAbstractSingleton(const TAbstractSingleton&) = delete;
    TAbstractSingleton& operator=(const TAbstractSingleton&) = delete;

    static I& Instance() { return *ms_singleton; }
    static I* InstancePtr() { return ms_singleton; }

private:
    static inline I* ms_singleton = nullptr;
};
