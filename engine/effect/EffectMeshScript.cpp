/*
 * Reads the "mesh" group of an effect script into the file name, the vertex-animation settings and
 * one record per child group, and answers per-record queries. OnLoadScript reads the group's own
 * keys, checks the element count against the child groups, then enters each child by index and
 * fills its record through LoadMeshElement. Records are default-constructed before being filled,
 * so optional keys that are absent keep the struct's defaults. Getters bounds-check the index and
 * return defaults past the end. Instances come from a static pool; Delete clears before freeing.
 */
#include "engine/effect/EffectMeshScript.h"

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/TextFileLoader.h"

CDynamicPool<CEffectMeshScript> CEffectMeshScript::ms_pool;

namespace {

// Logs the missing key and returns false, so callers can end loading with one return statement.
bool Missing(const CTextFileLoader& loader, const char* key) {
    TraceError("CEffectMeshScript::LoadScript: required key %s missing in %s", key, loader.GetFileName().c_str());
    return false;
}

// Any non-zero number counts as true; when the key is absent the flag keeps its current value and
// false is returned.
bool ReadFlag(const CTextFileLoader& loader, const char* key, bool& flag) {
    uint32_t value = 0;
    if (!loader.ReadKeyDWORD(key, value)) return false;
    flag = value != 0;
    return true;
}

}  // namespace

CEffectMeshScript* CEffectMeshScript::New() { return ms_pool.Alloc(); }

void CEffectMeshScript::Delete(CEffectMeshScript* data) {
    if (!data) return;
    data->Clear();
    ms_pool.Free(data);
}

void CEffectMeshScript::DestroyPool() { ms_pool.Destroy(); }

uint32_t CEffectMeshScript::GetPoolCreatedCount() { return ms_pool.GetCreatedCount(); }

// Restores the same defaults as the member initializers, including the 0.02 second frame delay.
void CEffectMeshScript::OnClear() {
    m_meshAnimationLoopEnable = false;
    m_meshAnimationLoopCount = 0;
    m_meshAnimationFrameDelay = 0.02f;
    m_meshElements.clear();
    m_meshFileName.clear();
}

bool CEffectMeshScript::OnLoadScript(CTextFileLoader& loader) {
    std::string fileName;
    if (!loader.ReadKeyString("meshfilename", fileName)) return Missing(loader, "meshfilename");
    // A relative mesh name is joined to the script file's folder; an absolute one is used as
    // written.
    m_meshFileName = IsAbsoluteFileName(fileName) ? fileName : GetFileFolderStatic(loader.GetFileName()) + fileName;
    if (!ReadFlag(loader, "meshanimationloopenable", m_meshAnimationLoopEnable))
        return Missing(loader, "meshanimationloopenable");
    // Optional: when absent the loop count keeps its current value.
    loader.ReadKeyInt("meshanimationloopcount", m_meshAnimationLoopCount);
    if (!loader.ReadKeyFloat("meshanimationframedelay", m_meshAnimationFrameDelay))
        return Missing(loader, "meshanimationframedelay");
    int32_t elementCount = 0;
    if (!loader.ReadKeyInt("meshelementcount", elementCount)) return Missing(loader, "meshelementcount");
    // Records are made only for child groups that exist to fill them.
    if (elementCount < 0 || static_cast<uint32_t>(elementCount) > loader.GetChildNodeCount()) {
        TraceError("CEffectMeshScript::LoadScript: meshelementcount %d but %u element groups in %s", elementCount,
                   loader.GetChildNodeCount(), loader.GetFileName().c_str());
        return false;
    }

    m_meshElements.resize(static_cast<size_t>(elementCount));
    for (uint32_t i = 0; i < m_meshElements.size(); ++i) {
        if (!loader.EnterChildNodeByIndex(i)) return false;
        // The guard leaves the child node on every exit of this iteration, including the early
        // return on a failed element.
        CTextFileLoaderNodeGuard leave(loader);
        if (!LoadMeshElement(loader, m_meshElements[i])) return false;
    }
    return true;
}

bool CEffectMeshScript::LoadMeshElement(CTextFileLoader& loader, SMeshElementData& element) {
    if (!loader.ReadKeyByte("billboardtype", element.billboardType)) return Missing(loader, "billboardtype");
    if (!ReadFlag(loader, "blendingenable", element.blendingEnable)) return Missing(loader, "blendingenable");
    if (!loader.ReadKeyByte("blendingsrctype", element.blendingSrcType)) return Missing(loader, "blendingsrctype");
    if (!loader.ReadKeyByte("blendingdesttype", element.blendingDestType)) return Missing(loader, "blendingdesttype");
    if (!ReadFlag(loader, "textureanimationloopenable", element.textureAnimationLoopEnable))
        return Missing(loader, "textureanimationloopenable");
    if (!loader.ReadKeyFloat("textureanimationframedelay", element.textureAnimationFrameDelay))
        return Missing(loader, "textureanimationframedelay");
    // The remaining keys are optional and keep the record's defaults: start frame 0, modulate
    // colour operation, white colour factor and an empty alpha list.
    loader.ReadKeyInt("textureanimationstartframe", element.textureAnimationStartFrame);
    loader.ReadKeyByte("coloroperationtype", element.colorOperationType);
    loader.ReadKeyColor("colorfactor", element.colorFactor);
    ReadTimeKeyList(loader, "timeeventalpha", element.timeEventAlpha);
    return true;
}

// Every per-record getter goes through this bounds check, so an index past the end never touches
// the vector.
const CEffectMeshScript::SMeshElementData* CEffectMeshScript::GetMeshElementPointer(uint32_t index) const {
    return index < m_meshElements.size() ? &m_meshElements[index] : nullptr;
}

uint8_t CEffectMeshScript::GetBillboardType(uint32_t index) const {
    const SMeshElementData* element = GetMeshElementPointer(index);
    return element ? element->billboardType : 0;
}

bool CEffectMeshScript::IsBlendingEnable(uint32_t index) const {
    const SMeshElementData* element = GetMeshElementPointer(index);
    return element && element->blendingEnable;
}

uint8_t CEffectMeshScript::GetBlendingSrcType(uint32_t index) const {
    const SMeshElementData* element = GetMeshElementPointer(index);
    return element ? element->blendingSrcType : 0;
}

uint8_t CEffectMeshScript::GetBlendingDestType(uint32_t index) const {
    const SMeshElementData* element = GetMeshElementPointer(index);
    return element ? element->blendingDestType : 0;
}

uint8_t CEffectMeshScript::GetColorOperationType(uint32_t index) const {
    const SMeshElementData* element = GetMeshElementPointer(index);
    return element ? element->colorOperationType : 0;
}

D3DXCOLOR CEffectMeshScript::GetColorFactor(uint32_t index) const {
    const SMeshElementData* element = GetMeshElementPointer(index);
    return element ? element->colorFactor : D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
}

const TTimeKeyList* CEffectMeshScript::GetTimeEventAlphaPointer(uint32_t index) const {
    const SMeshElementData* element = GetMeshElementPointer(index);
    return element ? &element->timeEventAlpha : nullptr;
}
