/*
 * Resets the state every map object shares and reads a map's MapProperty.txt. LoadProperty loads
 * the text as key-to-token lists, requires a "scripttype" of "MapProperty" and a "maptype", and
 * sets the map type and the optional parent map name from them.
 */
#include "world/map/MapBase.h"

#include "engine/base/Log.h"
#include "engine/base/TextFileLoader.h"

// The parent map name is left as it is; LoadProperty clears it at its start instead.
void CMapBase::Clear() {
    m_name.clear();
    m_type = MAPTYPE_NONE;
    // Only the pointer is dropped; the record belongs to the map manager, which frees it.
    m_environmentData = nullptr;
    m_ready = false;
}

bool CMapBase::LoadProperty() {
    // The parent belongs to the map read now, never to one read before on this object.
    m_parentMapName.clear();
    // A map named "a1" reads "a1/MapProperty.txt", always from its own folder, even when a parent
    // map supplies its other files.
    const std::string fileName = m_name + "/MapProperty.txt";
    CTokenVectorMap textData;
    if (!LoadMultipleTextData(fileName, textData)) {
        // "CMapBase::LoadProperty(FileName=%s) - LoadMultipleTextData ERROR 파일이 없을 가능성이 많습니다."
        TraceError(
            "CMapBase::LoadProperty(FileName=%s) - LoadMultipleTextData ERROR \xC6\xC4\xC0\xCF\xC0\xCC "
            "\xBE\xF8\xC0\xBB \xB0\xA1\xB4\xC9\xBC\xBA\xC0\xCC \xB8\xB9\xBD\xC0\xB4\xCF\xB4\xD9.",
            fileName.c_str());
        return false;
    }
    // A key without a value counts as missing.
    const auto find = [&textData](const char* key) -> const std::string* {
        const auto found = textData.find(key);
        // Only the first token of a key is used; later tokens on that key are ignored.
        return found == textData.end() || found->second.empty() ? nullptr : &found->second.front();
    };
    const std::string* scriptType = find("scripttype");
    if (!scriptType) {
        TraceError("CMapBase::LoadProperty(FileName=%s) - FIND 'scripttype' - FAILED", fileName.c_str());
        return false;
    }
    const std::string* mapType = find("maptype");
    if (!mapType) {
        TraceError("CMapBase::LoadProperty(FileName=%s) - FIND 'maptype' - FAILED", fileName.c_str());
        return false;
    }
    if (const std::string* parent = find("parentmapname")) m_parentMapName = *parent;
    if (*scriptType != "MapProperty") {
        TraceError("CMapBase::LoadProperty(FileName=%s) - Resourse Type ERROR", fileName.c_str());
        return false;
    }
    // An unknown maptype leaves m_type as it was and still returns true, so the caller has to
    // check the type itself.
    if (*mapType == "Indoor")
        m_type = MAPTYPE_INDOOR;
    else if (*mapType == "Outdoor" || *mapType == "Invalid")
        m_type = MAPTYPE_OUTDOOR;
    return true;
}
