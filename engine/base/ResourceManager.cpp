/*
 * Keeps one resource object per normalized file name and makes new ones through the factory
 * registered for the name's extension. It also runs their deferred unloading and their teardown.
 * GetResourcePointer normalizes the name into the shared m_normalName buffer and looks up its CRC;
 * only on a miss does it ask the factory and register the result. Released resources enter
 * m_deleting with a due time, and Update clears those that are due and still unreferenced.
 */
#include "engine/base/ResourceManager.h"

#include <cstring>

#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/base/VaskPackManager.h"

// Reserved so that normalizing a name of the longest allowed length does not reallocate.
CResourceManager::CResourceManager() { m_normalName.reserve(kMaxFileNameLength + 1); }

// Deletes every registered resource.
CResourceManager::~CResourceManager() { __DestroyResourceMap(); }

bool CResourceManager::GetResourceNameCRC(const char* fileName, std::string& normalName, uint32_t& nameCRC) {
    const size_t length = std::strlen(fileName);
    // A name of exactly 259 characters is taken; one of 260 is refused before any copy.
    if (length > kMaxFileNameLength) return false;
    normalName.assign(fileName, length);
    // For example "Ui/Icon.TGA" becomes "ui\icon.tga"; only ASCII letters change case.
    for (char& c : normalName) c = c == '/' ? '\\' : ToLowerASCII(c);
    nameCRC = GetCRC32(normalName.data(), normalName.size());
    return true;
}

CResource* CResourceManager::GetResourcePointer(const char* fileName) {
    if (!fileName || !*fileName) {
        TraceError("CResourceManager::GetResourcePointer: filename error!");
        return nullptr;
    }
    uint32_t nameCRC = 0;
    // m_normalName is overwritten on every call, so the factory must copy the name it is given.
    if (!GetResourceNameCRC(fileName, m_normalName, nameCRC)) {
        TraceError("CResourceManager::GetResourcePointer: file name longer than %zu characters [%.64s...]",
                   kMaxFileNameLength, fileName);
        return nullptr;
    }
    // The lookup comes before the factory, so "Ui/Icon.TGA" and "ui\icon.tga" give the same
    // object.
    if (CResource* registered = FindResourcePointer(nameCRC)) return registered;

    const size_t dot = m_normalName.rfind('.');
    const auto factory = dot == std::string::npos ? m_factories.end()
                                                  : m_factories.find(m_normalName.substr(dot + 1, kMaxExtensionLength));
    if (factory == m_factories.end() || !factory->second) {
        TraceError("ResourceManager::GetResourcePointer: NOT SUPPORT FILE %s", m_normalName.c_str());
        return nullptr;
    }
    CResource* made = factory->second(m_normalName.c_str());
    // A factory that answers null gives null without a log line.
    if (!made) return nullptr;
    return InsertResourcePointer(nameCRC, made);
}

CResource* CResourceManager::GetTypeResourcePointer(const char* fileName, CResource::TType type) {
    if (!fileName || !*fileName) return nullptr;
    // Any other type gives null; the log line is written only when the name fits the length limit.
    if (type == kAnyType) return GetResourcePointer(fileName);
    uint32_t nameCRC = 0;
    if (GetResourceNameCRC(fileName, m_normalName, nameCRC)) {
        TraceError("ResourceManager::GetResourcePointer: NOT SUPPORT FILE %s", m_normalName.c_str());
    }
    return nullptr;
}

CResource* CResourceManager::FindResourcePointer(uint32_t nameCRC) const {
    const auto found = m_resources.find(nameCRC);
    return found == m_resources.end() ? nullptr : found->second;
}

CResource* CResourceManager::InsertResourcePointer(uint32_t nameCRC, CResource* resource) {
    const auto [place, inserted] = m_resources.emplace(nameCRC, resource);
    // Inserting the pointer that is already registered deletes nothing.
    if (!inserted && place->second != resource) {
        TraceError("CResource::InsertResourcePointer: %s is already registered", resource->GetFileName());
        delete resource;
    }
    return place->second;
}

bool CResourceManager::IsResourceLoaded(uint32_t nameCRC) const {
    const CResource* resource = FindResourcePointer(nameCRC);
    // A CRC that is registered but empty counts as not loaded, and so does an unknown one.
    return resource && resource->IsData();
}

bool CResourceManager::IsFileExist(const char* fileName) const {
    const CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    // A null name gives false without asking the packs.
    return fileName && packs && packs->IsExist(fileName);
}

void CResourceManager::RegisterResourceFactory(const char* extension, TResourceFactory factory) {
    // A null extension registers under the empty string, which a name ending in a dot looks up.
    m_factories[extension ? extension : ""] = std::move(factory);
}

void CResourceManager::LoadStaticCache(const char* fileName) {
    CResource* resource = GetResourcePointer(fileName);
    if (!resource) {
        TraceLevelFormat(1, "CResourceManager::LoadStaticCache %s - FAILED", fileName ? fileName : "(null)");
        return;
    }
    // fileName is non-null here, since GetResourcePointer refuses null. The key is the CRC of the
    // name as given, so "Ui/Icon.TGA" and "ui\icon.tga" make two entries, each holding its own
    // reference on the same resource.
    const uint32_t givenCRC = GetCRC32(fileName, std::strlen(fileName));
    if (m_staticCache.count(givenCRC)) return;
    // Taking the first reference is what loads the resource.
    resource->AddReference();
    m_staticCache.emplace(givenCRC, resource);
}

void CResourceManager::ReserveResourceList(const std::set<std::string>&) {}

void CResourceManager::ReserveDeletingResource(CResource* resource) {
    // emplace keeps an earlier due time, so a resource released again while still scheduled can be
    // cleared sooner than 30 seconds after its latest release.
    m_deleting.emplace(resource, GetAppMilliseconds() + kUnloadDelayMilliseconds);
}

void CResourceManager::Update() {
    const uint32_t now = GetAppMilliseconds();
    uint32_t handled = 0;
    // The map is ordered by pointer, not by due time, so each call walks the entries until 30 due
    // ones have been handled.
    for (auto entry = m_deleting.begin(); entry != m_deleting.end();) {
        // Compared as a signed distance, so the 32-bit clock may wrap in between.
        if (static_cast<int32_t>(now - entry->second) < 0) {
            // With due 100 and now 90 the distance is -10, so the entry is not due yet; with due
            // 0xFFFFFFF0 and now 5 it is 21, so the entry is due.
            ++entry;
            continue;
        }
        CResource* resource = entry->first;
        // The entry is erased before Clear, so entries added while the resource clears are kept;
        // insertions into a std::map leave entry valid.
        entry = m_deleting.erase(entry);
        // Clearing may release other resources, which schedule themselves here.
        if (resource->IsUnreferenced()) resource->Clear();
        // Due entries that are referenced again leave the schedule without being cleared, but they
        // still count toward the 30.
        if (++handled >= kMaxUnloadsPerUpdate) break;
    }
}

void CResourceManager::__DestroyCacheMap() {
    // Releasing may clear a resource, which changes nothing here; the map is swapped out first
    // all the same.
    std::map<uint32_t, CResource*> cache;
    cache.swap(m_staticCache);
    // Each release drops the reference that LoadStaticCache took.
    for (const auto& [nameCRC, resource] : cache) resource->Release();
}

void CResourceManager::__DestroyDeletingResourceMap() {
    // From here on OnSelfDestruct clears at once instead of scheduling, so the releases below
    // never add to m_deleting.
    m_deleteImmediately = true;
    __DestroyCacheMap();
    TracenFormat("CResourceManager::__DestroyDeletingResourceMap %d", static_cast<int>(m_deleting.size()));
    std::map<CResource*, uint32_t> deleting;
    deleting.swap(m_deleting);
    // Each scheduled resource is cleared, whatever its reference count.
    for (const auto& [resource, due] : deleting) resource->Clear();
}

void CResourceManager::__DestroyResourceMap() {
    TracenFormat("CResourceManager::__DestroyResourceMap %d", static_cast<int>(m_resources.size()));
    // Every resource is cleared before any is deleted: clearing one may release another.
    for (const auto& [nameCRC, resource] : m_resources) resource->Clear();
    std::map<uint32_t, CResource*> resources;
    resources.swap(m_resources);
    // The deletes run over a swapped-out map, so m_resources is already empty while destructors
    // run.
    for (const auto& [nameCRC, resource] : resources) delete resource;
    // Without the first teardown step these still point at the resources just deleted.
    m_staticCache.clear();
    m_deleting.clear();
}
