/*
 * Holds the one outdoor map object and answers ground, environment, portal and atlas questions by
 * forwarding them to it. CreateMap must run before LoadMap. LoadMap names the map, reads its
 * properties, loads it round the position, registers and selects environment record 0, and only
 * then marks the map ready; most queries test that flag or the object first. Environment records
 * are owned in an index-keyed map, while the manager and the map each hold a raw pointer to the
 * current one, so Destroy drops those pointers before freeing. Ground queries turn a map position
 * into a sector, find that sector's terrain in the map's 3x3 window and ask it, and a position
 * outside the window gets no answer.
 */
#include "world/map/MapManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/StateManager.h"
#include "world/map/Area.h"
#include "world/map/MapOutdoor.h"
#include "world/map/Terrain.h"

namespace {

// One sector's side in map units; the atlas ends, the sector indexes and the shadow bands are all
// derived from it.
constexpr int32_t kSectorSize = CMapOutdoor::kSectorSize;

// Float render states such as fog start, end and density are handed to the device as the float's
// raw bits in a DWORD; memcpy copies the bits without a value conversion.
DWORD FloatBits(float value) {
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The whole token must be the number: "12a" fails on the end check, and a value beyond 32 bits
// fails on the error code.
bool ReadInt(std::string_view token, int32_t* value) {
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), *value);
    return error == std::errc() && end == token.data() + token.size();
}

}  // namespace

// Each line becomes one record, for example "a 100 200 4 5" gives endX = 100 + 4 x 25600 = 102500
// and endY = 200 + 5 x 25600 = 128200.
std::vector<SAtlasRecord> ParseAtlasInfo(std::string_view text) {
    std::vector<SAtlasRecord> records;
    while (!text.empty()) {
        const size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        // The last line needs no newline; its remainder becomes the final line and the loop ends
        // after it.
        text = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);

        std::string_view tokens[5];
        size_t count = 0;
        size_t at = 0;
        // At most five tokens are taken, so anything after the height is never looked at; '\r'
        // counts as a separator, so CRLF files parse the same.
        while (count < 5) {
            at = line.find_first_not_of(" \t\r\f\v", at);
            if (at == std::string_view::npos) break;
            // find_first_of returns npos for the last token, and min turns that into the line's
            // end.
            const size_t end = std::min(line.find_first_of(" \t\r\f\v", at), line.size());
            tokens[count++] = line.substr(at, end - at);
            at = end;
        }
        // Blank or all-whitespace lines are dropped without a log entry.
        if (count == 0) continue;
        SAtlasRecord record;
        if (count < 5 || !ReadInt(tokens[1], &record.baseX) || !ReadInt(tokens[2], &record.baseY) ||
            !ReadInt(tokens[3], &record.width) || !ReadInt(tokens[4], &record.height)) {
            // The logged text is cut to 128 characters so a long malformed line cannot flood the
            // log.
            TraceError("CMapManager::LoadAtlasInfo - line skipped: %.*s",
                       static_cast<int>(std::min<size_t>(line.size(), 128)), line.data());
            continue;
        }
        // The product is formed in 64 bits, so a width of 100000 gives 2560000000, which is then
        // caught as too large instead of wrapping.
        const int64_t endX = static_cast<int64_t>(record.baseX) + static_cast<int64_t>(record.width) * kSectorSize;
        const int64_t endY = static_cast<int64_t>(record.baseY) + static_cast<int64_t>(record.height) * kSectorSize;
        if (endX < INT32_MIN || endX > INT32_MAX || endY < INT32_MIN || endY > INT32_MAX) {
            TraceError("CMapManager::LoadAtlasInfo - line skipped, the map's end does not fit: %.*s",
                       static_cast<int>(std::min<size_t>(line.size(), 128)), line.data());
            continue;
        }
        record.mapName = std::string(tokens[0]);
        record.endX = static_cast<int32_t>(endX);
        record.endY = static_cast<int32_t>(endY);
        records.push_back(std::move(record));
    }
    return records;
}

CMapManager::CMapManager() = default;

// Destroy frees the environment records and the map; the atlas list and its file name are emptied
// too.
CMapManager::~CMapManager() {
    Destroy();
    m_atlasInfo.clear();
    m_atlasInfoFileName.clear();
}

void CMapManager::Clear() {
    if (m_map) m_map->Clear();
}

// The map object is made only through this virtual, so CreateMap builds whatever a derived manager
// returns.
CMapOutdoor* CMapManager::AllocMap() { return new CMapOutdoor(); }

// An existing map is only cleared and reused, so the software tiling flag reaches the terrain
// patches only when the object is first made.
void CMapManager::CreateMap() {
    if (m_map) {
        m_map->Clear();
        return;
    }
    CTerrainPatch::SetSoftwareTiling(m_softwareTiling);
    m_map.reset(AllocMap());
}

// Needs CreateMap first, and fails if the property file yields no type, an indoor type, or a
// failed outdoor load; the map stays not ready after any failure.
bool CMapManager::LoadMap(const std::string& name, float x, float y, float z) {
    if (!m_map) {
        TraceError("CMapManager::LoadMap(%s) - no map object (CreateMap first)", name.c_str());
        return false;
    }
    // The map is marked not ready for the whole load, so Render and the ready-gated queries skip
    // it until the end.
    m_map->SetReady(false);
    m_map->SetName(name);
    // Its result is not checked here; the type tests below decide whether the load goes on.
    m_map->LoadProperty();

    if (m_map->GetType() == CMapBase::MAPTYPE_INDOOR) {
        TraceError("CMapManager::LoadMap() Indoor Map Load Failed");
        return false;
    }
    if (m_map->GetType() != CMapBase::MAPTYPE_OUTDOOR) {
        TraceError("CMapManager::LoadMap() Invalid Map Type");
        return false;
    }
    if (!m_map->Load(x, y, z)) {
        TraceError("CMapManager::LoadMap() Outdoor Map Load Failed");
        return false;
    }
    // Environment record 0 comes from the loaded map's environment file; if that file cannot be
    // read, any earlier record 0 is kept and selected, and with none, nothing is selected.
    RegisterEnvironmentData(0, m_map->GetEnvironmentFilePath());
    SelectEnvironmentData(0);
    // Ready is set last, after the environment is in place.
    m_map->SetReady(true);
    return true;
}

void CMapManager::Destroy() {
    // Every holder lets go of the records before they are freed.
    m_currentEnvironment = nullptr;
    // The map's pointer is reset before the records are freed so it never points at a freed
    // record.
    if (m_map) m_map->SetEnvironmentData(nullptr);
    m_environments.clear();
    if (m_map) {
        m_map->Clear();
        // The map object is cleared before it is deleted; CreateMap must run again before another
        // LoadMap.
        m_map.reset();
    }
}

bool CMapManager::IsMapReady() const { return m_map && m_map->IsReady(); }

bool CMapManager::UpdateMap(float x, float y, float z) {
    if (!m_map) return false;
    // A world y is turned into a map y by negating it; the map works only in map positions.
    return m_map->Update(x, -y, z);
}

void CMapManager::UpdateAmbience(float x, float y, float z) {
    if (m_map) m_map->UpdateAmbience(x, -y, z);
}

void CMapManager::GetRenderedSplatNum(int32_t* patches, int32_t* splats, float* average,
                                      std::vector<int32_t>* textures) const {
    if (m_map) {
        m_map->GetRenderedSplatNum(patches, splats, average, textures);
        return;
    }
    // Each out pointer may be null and is then skipped.
    if (patches) *patches = 0;
    if (splats) *splats = 0;
    if (average) *average = 0.0f;
    if (textures) textures->clear();
}

bool CMapManager::IsSoftwareTilingEnabled() const { return CTerrainPatch::IsSoftwareTiling(); }

void CMapManager::SetRenderSort(int32_t mode) {
    if (IsMapReady()) m_map->SetRenderSort(mode);
}

void CMapManager::SetTransparentTree(bool transparent) {
    if (IsMapReady()) m_map->SetTransparentTree(transparent);
}

// ---------------------------------------------------------------------------------------------
// Environment

bool CMapManager::RegisterEnvironmentData(uint32_t index, const std::string& fileName) {
    // A fresh record is filled and read before the table is touched, so a read failure leaves any
    // record already at this index unchanged.
    auto data = std::make_unique<SEnvironmentData>();
    InitEnvironmentData(*data);
    if (!ReadEnvironmentData(*data, fileName)) return false;
    const auto found = m_environments.find(index);
    if (found == m_environments.end()) {
        m_environments.emplace(index, std::move(data));
    } else {
        // The kept record takes the new contents, so the manager and the map, which may hold
        // it as their current environment, keep pointing at a live record.
        *found->second = std::move(*data);
    }
    return true;
}

// data may be null to test only whether the index exists; on a miss *data is set to null as well.
bool CMapManager::GetEnvironmentData(uint32_t index, SEnvironmentData** data) const {
    const auto found = m_environments.find(index);
    SEnvironmentData* record = found == m_environments.end() ? nullptr : found->second.get();
    if (data) *data = record;
    return record != nullptr;
}

// Without a map object the current record is left unchanged; a null record is refused with a log
// entry.
void CMapManager::SetEnvironmentData(SEnvironmentData* data) {
    if (!m_map) return;
    if (!data) {
        TraceError("CMapManager::SetEnvironmentData - null environment data");
        return;
    }
    // Unlike SetEnvironmentDataPtr, this goes through the map's ResetEnvironmentDataPtr.
    m_currentEnvironment = data;
    m_map->ResetEnvironmentDataPtr(data);
}

void CMapManager::SetEnvironmentDataPtr(SEnvironmentData* data) {
    if (!m_map) return;
    if (!data) {
        TraceError("CMapManager::SetEnvironmentDataPtr - null environment data");
        return;
    }
    m_currentEnvironment = data;
    m_map->SetEnvironmentDataPtr(data);
}

// An unknown index is ignored and the current environment stays as it was.
void CMapManager::SelectEnvironmentData(uint32_t index) {
    SEnvironmentData* data = nullptr;
    if (GetEnvironmentData(index, &data)) SetEnvironmentDataPtr(data);
}

void CMapManager::SetEnvironmentFog(bool enable) {
    if (!m_currentEnvironment) return;
    // The change is written into the shared record itself, so every holder of the pointer sees it;
    // passing the record again lets the map take up the change.
    m_currentEnvironment->fogEnabled = enable ? 1 : 0;
    SetEnvironmentData(m_currentEnvironment);
}

void CMapManager::GetRenderedGraphicThingInstanceNum(uint32_t* first, uint32_t* second) const {
    if (m_map) {
        m_map->GetRenderedObjectCounts(first, second);
        return;
    }
    if (first) *first = 0;
    if (second) *second = 0;
}

// Packs the colour as ARGB, 8 bits each: r = 0.5 gives 0.5 x 255 + 0.5 = 128 (0x80), so a = 1, r =
// 1, g = 0.5, b = 0 gives 0xFFFF8000.
DWORD CMapManager::PackFogColor(const D3DXCOLOR& color) {
    const auto channel = [](float value) {
        // A NaN fails value == value and becomes 0; other values are clamped so no channel exceeds
        // 255 or goes below 0.
        const float clamped = value == value ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
        return static_cast<DWORD>(clamped * 255.0f + 0.5f);
    };
    return channel(color.a) << 24 | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
}

// Does nothing without a map or a current record; only lighting and fog enable are saved for
// EndEnvironment, and every other state set here stays set.
void CMapManager::BeginEnvironment() {
    if (!m_map || !m_currentEnvironment) return;
    const SEnvironmentData& environment = *m_currentEnvironment;
    CStateManager& states = CStateManager::Instance();
    states.SaveRenderState(D3DRS_LIGHTING, TRUE);
    states.SaveRenderState(D3DRS_FOGENABLE, environment.fogEnabled ? TRUE : FALSE);
    states.SetMaterial(&environment.material);

    // Device light 0 is the background light; the map fills it from the record.
    if (environment.lightEnabled[SEnvironmentData::LIGHT_BACKGROUND]) {
        if (Device) Device->LightEnable(0, TRUE);
        m_map->ApplyLight(&environment, environment.lights[SEnvironmentData::LIGHT_BACKGROUND]);
    } else if (Device) {
        Device->LightEnable(0, FALSE);
    }

    if (environment.fogEnabled) {
        states.SetRenderState(D3DRS_FOGCOLOR, PackFogColor(environment.fogColor));
        // Exponential fog uses the fixed density constant; linear fog takes the record's near and
        // far distances and gives the same range to the forest.
        if (environment.fogDensityMode) {
            states.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
            states.SetRenderState(D3DRS_FOGDENSITY, FloatBits(kExponentialFogDensity));
        } else {
            m_forest.SetFog(environment.GetFogNearDistance(), environment.GetFogFarDistance());
            states.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
            states.SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
            states.SetRenderState(D3DRS_FOGSTART, FloatBits(environment.GetFogNearDistance()));
            states.SetRenderState(D3DRS_FOGEND, FloatBits(environment.GetFogFarDistance()));
        }
    }
    m_map->ApplyEnvironmentToForest();
}

// Restores only the two states BeginEnvironment saved, and like it returns early without a current
// record.
void CMapManager::EndEnvironment() {
    if (!m_currentEnvironment) return;
    CStateManager& states = CStateManager::Instance();
    states.RestoreRenderState(D3DRS_LIGHTING);
    states.RestoreRenderState(D3DRS_FOGENABLE);
}

// ---------------------------------------------------------------------------------------------
// Ground queries

CTerrain* CMapManager::FindTerrain(int32_t sx, int32_t sy) const {
    // Sectors outside the map's 3x3 window, or window slots with no terrain loaded, give null.
    uint8_t slot = 0;
    CTerrain* terrain = nullptr;
    if (!m_map || !m_map->GetWindowSlot(sx, sy, &slot) || !m_map->GetTerrainPointer(slot, &terrain)) return nullptr;
    return terrain;
}

bool CMapManager::IsInsideMap(int32_t x, int32_t y) const {
    // Requires a map object, which every caller checks first; both ranges are inclusive, so x
    // equal to width x kSectorSize still counts as inside.
    return x >= 0 && y >= 0 && static_cast<int64_t>(x) <= static_cast<int64_t>(m_map->GetWidth()) * kSectorSize &&
           static_cast<int64_t>(y) <= static_cast<int64_t>(m_map->GetHeight()) * kSectorSize;
}

float CMapManager::GetHeight(float x, float y) {
    if (!m_map) {
        // "CMapManager::GetHeight(%f, %f) - 맵이 생성되지 않은 상태에서 접근"
        TraceError(
            "CMapManager::GetHeight(%f, %f) - \xB8\xCA\xC0\xCC \xBB\xFD\xBC\xBA\xB5\xC7\xC1\xF6 \xBE\xCA\xC0\xBA "
            "\xBB\xF3\xC5\xC2\xBF\xA1\xBC\xAD \xC1\xA2\xB1\xD9",
            x, y);
        return 0.0f;
    }
    return m_map->GetHeight(x, y);
}

float CMapManager::GetTerrainHeight(float x, float y) {
    if (!m_map) {
        // "CMapManager::GetTerrainHeight(%f, %f) - 맵이 생성되지 않은 상태에서 접근"
        TraceError(
            "CMapManager::GetTerrainHeight(%f, %f) - \xB8\xCA\xC0\xCC \xBB\xFD\xBC\xBA\xB5\xC7\xC1\xF6 "
            "\xBE\xCA\xC0\xBA \xBB\xF3\xC5\xC2\xBF\xA1\xBC\xAD \xC1\xA2\xB1\xD9",
            x, y);
        return 0.0f;
    }
    // The absolute value makes y = -300 and y = 300 the same point; integer division truncates
    // toward zero, so an x from -25599 to -1 also lands in sector 0.
    const int32_t ix = CMapOutdoor::FloorCoordinate(x), iy = CMapOutdoor::FloorCoordinate(std::fabs(y));
    const CTerrain* terrain = FindTerrain(ix / kSectorSize, iy / kSectorSize);
    // A sector outside the window reads as height 0, not as a failure.
    return terrain ? terrain->GetHeight(ix, iy) : 0.0f;
}

bool CMapManager::GetWaterHeight(int32_t x, int32_t y, int32_t* height) {
    if (!m_map) {
        TraceError("CMapManager::GetWaterHeight(%d, %d) - no map object", x, y);
        return false;
    }
    if (!IsInsideMap(x, y)) return false;
    // The sector is found first, then the cell inside it: the offset from the sector's start
    // divided by the terrain's cell size.
    const int32_t sx = x / kSectorSize, sy = y / kSectorSize;
    const CTerrain* terrain = FindTerrain(sx, sy);
    if (!terrain) return false;
    const int32_t cellX = (x - sx * kSectorSize) / CTerrainImpl::kCellSize;
    const int32_t cellY = (y - sy * kSectorSize) / CTerrainImpl::kCellSize;
    // The cell indexes are never negative here, because IsInsideMap refused negative positions.
    return terrain->GetWaterHeight(static_cast<uint16_t>(cellX), static_cast<uint16_t>(cellY), height);
}

bool CMapManager::GetNormal(int32_t x, int32_t y, D3DXVECTOR3* normal) {
    if (!IsMapReady()) return false;
    const int32_t width = m_map->GetWidth(), height = m_map->GetHeight();
    // The point is clamped onto the map first, so a position off the map takes the normal at its
    // nearest edge.
    x = static_cast<int32_t>(std::clamp<int64_t>(x, 0, static_cast<int64_t>(width) * kSectorSize));
    y = static_cast<int32_t>(std::clamp<int64_t>(y, 0, static_cast<int64_t>(height) * kSectorSize));
    // Clamping to width - 1 keeps a point on the far edge inside the last sector instead of one
    // past it.
    const int32_t sx = std::min(x / kSectorSize, width - 1), sy = std::min(y / kSectorSize, height - 1);
    const CTerrain* terrain = FindTerrain(sx, sy);
    if (!terrain) return false;
    const int32_t localX = x < kSectorSize ? x : x % kSectorSize;
    const int32_t localY = y < kSectorSize ? y : y % kSectorSize;
    return terrain->GetNormal(localX, localY, normal);
}

// Bands are taken relative to the current sector: with cx = 2 and x = 40000, offsetX = -11200
// falls in column 0, and the terrain is asked at -11200 + 25600 = 14400; any point outside the
// window gives white.
DWORD CMapManager::GetShadowMapColor(float x, float y) {
    if (!IsMapReady()) return 0xFFFFFFFF;
    int16_t cx = 0, cy = 0;
    m_map->GetCurrentSector(&cx, &cy);
    const double offsetX = static_cast<double>(x) - static_cast<double>(cx) * kSectorSize;
    const double offsetY = std::fabs(static_cast<double>(y)) - static_cast<double>(cy) * kSectorSize;
    // [-25600, 0) is column / row 0, [0, 25600) is 1, [25600, 51200) is 2.
    const auto band = [](double offset, int* index) {
        if (!(offset >= -kSectorSize && offset < 2.0 * kSectorSize)) return false;
        *index = static_cast<int>(std::floor(offset / kSectorSize)) + 1;
        return true;
    };
    int column = 0, row = 0;
    if (!band(offsetX, &column) || !band(offsetY, &row)) return 0xFFFFFFFF;
    CTerrain* terrain = nullptr;
    // row x 3 + column is the same slot number as GetWindowSlot's dx + 3dy + 4, since column = dx
    // + 1 and row = dy + 1.
    if (!m_map->GetTerrainPointer(static_cast<uint8_t>(row * 3 + column), &terrain)) return 0xFFFFFFFF;
    return terrain->GetShadowMapColor(static_cast<float>(offsetX - (column - 1) * kSectorSize),
                                      static_cast<float>(offsetY - (row - 1) * kSectorSize));
}

bool CMapManager::isAttrOn(float x, float y, uint8_t flag) {
    // Floors both values and passes them on unchanged; the y here is already a map y.
    return isAttrOn(CMapOutdoor::FloorCoordinate(x), CMapOutdoor::FloorCoordinate(y), flag);
}

bool CMapManager::isAttrOn(int32_t x, int32_t y, uint8_t flag) {
    // Refused when the map is not ready or the point lies off the map, so negative positions never
    // reach the division.
    if (!IsMapReady() || !IsInsideMap(x, y)) return false;
    const int32_t sx = x / kSectorSize, sy = y / kSectorSize;
    const CTerrain* terrain = FindTerrain(sx, sy);
    if (!terrain) return false;
    // The offset inside the sector is divided by 100, so an offset of 250 reads attribute cell 2.
    return terrain->isAttrOn((x - sx * kSectorSize) / 100, (y - sy * kSectorSize) / 100, flag);
}

// Negates the world y before the map lookup and tests attribute bit 1.
bool CMapManager::isPhysicalCollision(const D3DXVECTOR3& point) { return isAttrOn(point.x, -point.y, 1); }

// ---------------------------------------------------------------------------------------------
// Portals and atlas

void CMapManager::AddShowingPortalID(int32_t id) {
    // The id reaches each area in the 3x3 window; slots without a loaded area are skipped.
    if (!IsMapReady()) return;
    for (uint8_t slot = 0; slot < CMapOutdoor::kWindowSlotCount; ++slot) {
        CArea* area = nullptr;
        if (m_map->GetAreaPointer(slot, &area)) area->AddShowingPortalID(id);
    }
}

void CMapManager::ClearPortal() {
    if (!IsMapReady()) return;
    for (uint8_t slot = 0; slot < CMapOutdoor::kWindowSlotCount; ++slot) {
        CArea* area = nullptr;
        if (m_map->GetAreaPointer(slot, &area)) area->ClearShowingPortalID();
    }
}

void CMapManager::RefreshPortal() {
    if (!IsMapReady()) return;
    for (uint8_t slot = 0; slot < CMapOutdoor::kWindowSlotCount; ++slot) {
        CArea* area = nullptr;
        if (m_map->GetAreaPointer(slot, &area)) area->RefreshPortal();
    }
}

bool CMapManager::LoadAtlasInfo() {
    // The current environment pointer is dropped here while the records themselves stay in the
    // table.
    m_currentEnvironment = nullptr;
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    if (!packs) return false;
    CMappedFile file;
    const void* data = nullptr;
    // The configured name is tried first and the default file name only when it cannot be read.
    if (!packs->Get(file, m_atlasInfoFileName, &data) && !packs->Get(file, kDefaultAtlasFileName, &data)) {
        TraceError("CMapManager::LoadAtlasInfo - neither %s nor %s can be read", m_atlasInfoFileName.c_str(),
                   kDefaultAtlasFileName);
        return false;
    }
    const std::vector<SAtlasRecord> records =
        ParseAtlasInfo(std::string_view(static_cast<const char*>(data), file.Size()));
    // The records are appended, so calling this again adds the same maps a second time.
    m_atlasInfo.insert(m_atlasInfo.end(), records.begin(), records.end());
    return true;
}
