/*
 * Loads and clears a resource's contents through the pack manager and keeps its load state. On the
 * last release the resource is either cleared at once or handed to the resource manager's deferred
 * unloading. Load and Reload both go through ReadAndLoad, which times the read and passes the
 * bytes, or (0, null) for a missing file, to the derived class's OnLoad.
 */
#include "engine/base/Resource.h"

#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/base/VaskPackManager.h"

CResource::CResource(const char* fileName) : m_fileName(fileName ? fileName : "") {}

CResource::~CResource() = default;

CResource::TType CResource::StringToType(const char* className) { return GetStringCRC32(className); }

CResource::TType CResource::Type() {
    // Computed once, on the first call, and the same value is answered afterwards.
    static const TType type = StringToType("CResource");
    return type;
}

bool CResource::OnIsType(TType type) const { return type == CResource::Type(); }

bool CResource::ReadAndLoad(bool& found) {
    const uint32_t start = GetAppMilliseconds();
    CMappedFile file;
    const void* data = nullptr;
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    found = packs && packs->Get(file, m_fileName, &data);
    // m_readTime keeps its earlier value when the packs do not serve the file.
    if (!found) return OnLoad(0, nullptr);
    m_readTime = GetAppMilliseconds() - start;
    return OnLoad(file.Size(), data);
}

void CResource::Load() {
    if (m_state != STATE_EMPTY) return;
    bool found = false;
    if (ReadAndLoad(found)) {
        m_state = STATE_EXIST;
        return;
    }
    // found separates OnLoad refusing the bytes it got from the file not being there at all.
    TraceFormat(found ? "CResource::Load Error %s\n" : "CResource::Load file not exist %s\n", m_fileName.c_str());
    m_state = STATE_ERROR;
}

void CResource::Reload() {
    Clear();
    TraceFormat("CResource::Reload %s\n", m_fileName.c_str());
    bool found = false;
    // Unlike Load, the outcome is not logged, and it runs from any state.
    m_state = ReadAndLoad(found) ? STATE_EXIST : STATE_ERROR;
}

void CResource::Clear() {
    OnClear();
    m_state = STATE_EMPTY;
}

void CResource::OnSelfDestruct() {
    CResourceManager* manager = CResourceManager::InstancePtr();
    if (!manager || manager->IsDeletingImmediately()) {
        Clear();
        return;
    }
    manager->ReserveDeletingResource(this);
}
