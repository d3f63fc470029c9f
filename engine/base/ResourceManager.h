#pragma once
// The registry of resources: one per file name for the whole run, keyed by the CRC-32 of the
// name in normal form (ASCII letters lower case, "\" separators), made by the factory
// registered for the name's extension. It unloads resources 30 seconds after their last
// release, at most 30 per frame, and deletes them all at teardown. Main thread only; nothing
// is loaded in the background.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/base/Resource.h"
#include "engine/base/Singleton.h"

class CResourceManager : public CSingleton<CResourceManager> {
public:
    // Makes a new resource for a name in normal form.
    using TResourceFactory = std::function<CResource*(const char* normalName)>;

    static constexpr uint32_t kUnloadDelayMilliseconds = 30000;
    static constexpr uint32_t kMaxUnloadsPerUpdate = 30;
    // Longest name a lookup takes.
    static constexpr size_t kMaxFileNameLength = 259;
    static constexpr size_t kMaxExtensionLength = 8;
    static constexpr CResource::TType kAnyType = 0xFFFFFFFFu;

    CResourceManager();
    ~CResourceManager() override;

    // The resource of the file, made by its extension's factory and registered when new. No
    // reference is taken and nothing is loaded: the caller's first reference loads it. Null,
    // with a log line, for an empty name or an extension without a factory.
    CResource* GetResourcePointer(const char* fileName);
    // kAnyType chooses the factory by extension; no factory is registered for any other type.
    // An empty name gives null without a log line.
    CResource* GetTypeResourcePointer(const char* fileName, CResource::TType type = kAnyType);
    CResource* FindResourcePointer(uint32_t nameCRC) const;
    // Registers the resource under the CRC and answers it; when the CRC is taken, deletes the
    // newcomer and answers the registered one.
    CResource* InsertResourcePointer(uint32_t nameCRC, CResource* resource);
    bool IsResourceLoaded(uint32_t nameCRC) const;
    // The pack manager can serve the file (a pack entry or an allowed loose file).
    bool IsFileExist(const char* fileName) const;

    // The extension is lower case without the dot; a later factory replaces an earlier one.
    void RegisterResourceFactory(const char* extension, TResourceFactory factory);

    // Loads the resource and keeps one reference on it until teardown; once per name as given.
    void LoadStaticCache(const char* fileName);
    // Nothing loads in the background, so there is nothing to reserve.
    void ReserveResourceList(const std::set<std::string>& fileNames);
    // Schedules the resource's unloading 30 seconds from now, unless it is already scheduled.
    void ReserveDeletingResource(CResource* resource);
    // Once per frame: clears the due resources that are still unreferenced, at most 30.
    void Update();

    // Teardown, in this order: unloading becomes immediate, the static cache is released and
    // every scheduled resource cleared; then every resource is cleared and deleted.
    void __DestroyDeletingResourceMap();
    void __DestroyResourceMap();
    void __DestroyCacheMap();

    bool IsDeletingImmediately() const { return m_deleteImmediately; }
    size_t GetResourceCount() const { return m_resources.size(); }
    size_t GetDeletingCount() const { return m_deleting.size(); }

    // The normal form of the name and its CRC; false when the name is too long.
    static bool GetResourceNameCRC(const char* fileName, std::string& normalName, uint32_t& nameCRC);

private:
    std::map<uint32_t, CResource*> m_resources;  // owned
    std::map<std::string, TResourceFactory> m_factories;
    std::map<uint32_t, CResource*> m_staticCache;  // by the CRC of the name as given
    std::map<CResource*, uint32_t> m_deleting;     // due times, application milliseconds
    std::string m_normalName;
    bool m_deleteImmediately = false;
};
