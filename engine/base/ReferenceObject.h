#pragma once
// Reference-counted shared data. The first reference runs OnConstruct (a resource loads
// there); the last release runs OnSelfDestruct, which deletes a plain object and lets a
// resource schedule its unloading instead.
#include <cstdint>

class CReferenceObject {
public:
    CReferenceObject() = default;
    virtual ~CReferenceObject() = default;
    CReferenceObject(const CReferenceObject&) = delete;
    CReferenceObject& operator=(const CReferenceObject&) = delete;

    void AddReference();
    void AddReferenceOnly();
    void Release();
    bool IsUnreferenced() const { return m_refCount <= 0; }
    int32_t GetReferenceCount() const { return m_refCount; }
    bool IsDestroyed() const { return m_destroyed; }

protected:
    virtual void OnConstruct();
    virtual void OnSelfDestruct();

private:
    int32_t m_refCount = 0;
    bool m_destroyed = false;
};

// Holds one reference. Setting takes the new reference before dropping the old one, so
// setting the object already held never unloads it.
template <typename T>
class CReferencePointer {
public:
    CReferencePointer() = default;
    explicit CReferencePointer(T* object) { SetPointer(object); }
    CReferencePointer(const CReferencePointer& other) { SetPointer(other.m_object); }
    CReferencePointer& operator=(const CReferencePointer& other) {
        SetPointer(other.m_object);
        return *this;
    }
    ~CReferencePointer() { Release(); }

    void SetPointer(T* object) {
        T* previous = m_object;
        m_object = object;
        if (m_object) m_object->AddReference();
        if (previous) previous->Release();
    }
    void Release() {
        T* previous = m_object;
        m_object = nullptr;
        if (previous) previous->Release();
    }
    T* GetPointer() const { return m_object; }
    T* operator->() const { return m_object; }
    bool IsNull() const { return m_object == nullptr; }

private:
    T* m_object = nullptr;
};
