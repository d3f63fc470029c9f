#pragma once
// File-backed data shared by many users (images, sub-images, fonts, models, effect meshes,
// attribute data). A resource is created once per file name by the resource manager, loads
// its file through the pack manager when the first reference is taken, and after the last
// release waits for the manager to unload it (or, once shutdown has begun, unloads at once).
// The object itself lives until the manager's teardown.
#include <cstdint>
#include <string>

#include "engine/base/ReferenceObject.h"

class CResource : public CReferenceObject {
public:
    using TType = uint32_t;

    enum EState : int32_t {
        STATE_EMPTY = 0,  // nothing loaded, or cleared
        STATE_ERROR = 1,  // a load was tried and OnLoad refused it
        STATE_EXIST = 2,  // loaded
    };

    // The name is kept as given (the manager gives its normal form).
    explicit CResource(const char* fileName);
    ~CResource() override;

    // The type id of a resource class: GetStringCRC32 of its class name.
    static TType StringToType(const char* className);
    static TType Type();

    // Reads the file and hands it to OnLoad, unless something is loaded or a load failed; a
    // missing file reaches OnLoad as (0, null). Runs on the first reference.
    void Load();
    // Clears, then reads and loads the file again whatever the state was.
    void Reload();
    // OnClear, then nothing is loaded.
    void Clear();

    bool IsData() const { return m_state != STATE_EMPTY; }
    bool IsEmpty() const { return OnIsEmpty(); }
    bool IsType(TType type) const { return OnIsType(type); }
    EState GetState() const { return m_state; }
    const char* GetFileName() const { return m_fileName.c_str(); }
    const std::string& GetFileNameString() const { return m_fileName; }
    // Milliseconds the last read from the packs took.
    uint32_t GetReadTime() const { return m_readTime; }

    // Device hooks: what the resource keeps on the graphics device is dropped before a device
    // reset and made again after it.
    virtual bool OnCreateDeviceObjects() { return true; }
    virtual void OnDestroyDeviceObjects() {}

protected:
    void OnConstruct() override { Load(); }
    // The last release: the manager unloads the resource later; once its teardown has begun
    // (or without a manager) it is cleared at once. Never deletes the object.
    void OnSelfDestruct() override;

    // The file's bytes, valid only during the call (copy what is kept); (0, null) when the
    // file is missing, so a class can make a default object. False marks the load failed.
    virtual bool OnLoad(uint32_t size, const void* data) = 0;
    // Frees the contents, including every reference held on other resources.
    virtual void OnClear() = 0;
    virtual bool OnIsEmpty() const = 0;
    // True for the class's own type, else the base class's answer; this base answers for
    // CResource::Type.
    virtual bool OnIsType(TType type) const = 0;

private:
    // Reads the file and runs OnLoad; found tells whether the packs served it.
    bool ReadAndLoad(bool& found);

    std::string m_fileName;
    uint32_t m_readTime = 0;
    EState m_state = STATE_EMPTY;
};
