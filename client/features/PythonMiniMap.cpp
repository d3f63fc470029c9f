/*
 * Builds and updates the corner mini map. Create loads the images and fills a vertex and an index
 * buffer with a 3x3 grid of unit squares for the sector textures. SetCenterPosition and the scale
 * setters recompute the grid, filter and centred-image placement through UpdateTransforms. Each
 * frame, once a map exists, Update rebuilds the mark lists from the characters, the moving marks
 * and the target way points; each is turned into a pixel offset by ToMarkOffset and kept only
 * inside the radius. Moving marks glide by the injectable clock, while way points and guild lands
 * live in vectors searched linearly.
 */
#include "client/features/PythonMiniMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/character/InstanceNameRules.h"
#include "client/features/PythonChat.h"
#include "client/player/TruncateToInt64.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicImage.h"

namespace {

constexpr const char* kUIFolder = "D:/dorn work/ui/";
// Example: at scale 2, a character 1000 world units east of the centre is 1000 * 0.005 * 2 = 10
// pixels right of it.
constexpr float kMarkScale = 0.005f;  // pixels per world unit at scale 1 (a cell of 200 is 1 pixel)
// Both reaches are world units, divided by the scale in GetMiniMapInfo: at scale 2 the main
// character answers within 600 units per axis, others within 300.
constexpr float kInfoMainReach = 1200.0f;
constexpr float kInfoReach = 600.0f;
// Each square takes 4 vertices and 6 indices, so the buffers hold 36 vertices and 54 indices.
constexpr int kSquareCount = 9;

// The layout must match D3DFVF_XYZ | D3DFVF_TEX1, a position followed by one pair of texture
// coordinates.
struct SSectorVertex {
    float x, y, z;
    float u, v;
};

}  // namespace

// Fails without a resource manager, without the resource, or when the resource is not an image;
// otherwise the instance's emptiness decides.
bool CPythonMiniMap::LoadImageFile(CGraphicImageInstance& instance, const std::string& fileName) {
    CResourceManager* resources = CResourceManager::InstancePtr();
    CResource* resource = resources ? resources->GetResourcePointer(fileName.c_str()) : nullptr;
    if (!resource || !resource->IsType(CGraphicImage::Type())) return false;
    instance.SetImagePointer(static_cast<CGraphicImage*>(resource));
    return !instance.IsEmpty();
}

CPythonMiniMap::CPythonMiniMap() : CPythonMiniMap(GetSceneMiniMapCharacters(), GetSceneMiniMapWorld()) {}

CPythonMiniMap::CPythonMiniMap(IMiniMapCharacters& characters, IMiniMapWorld& world)
    : m_characters(characters), m_world(world) {
    // The clock defaults are installed before __Initialize, so Now works from the start.
    SetClock(nullptr, nullptr);
    __Initialize();
}

CPythonMiniMap::~CPythonMiniMap() { Destroy(); }

void CPythonMiniMap::SetClock(std::function<uint32_t()> milliseconds, std::function<float()> seconds) {
    m_milliseconds = milliseconds ? std::move(milliseconds) : [] { return GetAppMilliseconds(); };
    m_seconds = seconds ? std::move(seconds) : [] {
        const CTimer* timer = CTimer::InstancePtr();
        // Without a CTimer the seconds fall back to the application milliseconds divided by 1000.
        return timer ? timer->GetCurrentSecond() : static_cast<float>(GetAppMilliseconds()) / 1000.0f;
    };
}

uint32_t CPythonMiniMap::Now() const { return m_milliseconds(); }

// Resets scale, size, flags and matrices only; the lists of marks, atlas marks, guild lands and
// signal points are left as they are.
void CPythonMiniMap::__Initialize() {
    m_atlasWindow.Reset();
    m_width = 128.0f;
    m_height = 128.0f;
    m_scale = 2.0f;
    m_screenX = 0.0f;
    m_screenY = 0.0f;
    m_atlasLastX = m_atlasLastY = 0.0f;
    m_mapBaseX = m_mapBaseY = 0;
    m_mapWidth = m_mapHeight = 0.0f;
    m_atlasWidth = m_atlasHeight = 0.0f;
    m_hasAtlas = false;
    m_shown = false;
    m_atlasShown = false;
    m_centerX = m_width * 0.5f;
    m_centerY = m_height * 0.5f;
    // 32 pixels per unit of scale, capped at 64: scale 0.5 gives 16, scale 1 gives 32, and scale 2
    // or more gives 64.
    m_radius = std::min(32.0f * m_scale, 64.0f);
    D3DXMatrixIdentity(&m_markWorldMatrix);
    D3DXMatrixIdentity(&m_sectorGridMatrix);
    D3DXMatrixIdentity(&m_filterTextureMatrix);
    D3DXMatrixIdentity(&m_atlasWorldMatrix);
}

// The image loads do not affect the result; only building and locking the two buffers can make
// Create fail.
bool CPythonMiniMap::Create() {
    const std::string base = kUIFolder;
    LoadImageFile(m_filterImage, base + "minimap_image_filter.dds");
    LoadImageFile(m_cameraImage, base + "minimap_camera.dds");
    LoadImageFile(m_playerMark, base + "minimap/playermark.sub");
    LoadImageFile(m_markImage, base + "minimap/whitemark.sub");
    if (!m_filterImage.IsEmpty()) {
        // Turns pixel positions into 0..1 texture coordinates: a filter 128 wide gives 1/128, so x
        // = 64 maps to u = 0.5. The zeroed _33 drops z.
        m_filterTextureMatrix._11 = 1.0f / static_cast<float>(m_filterImage.GetWidth());
        m_filterTextureMatrix._22 = 1.0f / static_cast<float>(m_filterImage.GetHeight());
        m_filterTextureMatrix._33 = 0.0f;
    }

    char name[256];
    auto loadNumbered = [&](auto& images, const char* format) {
        for (size_t i = 0; i < images.size(); ++i) {
            // The folder comes first, then the 1-based index in two digits: i = 0 gives
            // "...mini_waypoint01.sub".
            std::snprintf(name, sizeof name, format, kUIFolder, static_cast<int>(i + 1));
            LoadImageFile(images[i], name);
            images[i].SetRenderingMode(1);
        }
    };
    loadNumbered(m_miniWayPointImages, "%sminimap/mini_waypoint%02d.sub");
    loadNumbered(m_wayPointImages, "%sminimap/waypoint%02d.sub");
    loadNumbered(m_targetMarkImages, "%sminimap/targetmark%02d.sub");
    LoadImageFile(m_guildAreaImage, "d:/dorn work/ui/minimap/GuildArea01.sub");
    m_guildAreaImage.SetRenderingMode(1);

    // A 3x3 grid of unit squares centred on the origin, row by row from the top.
    if (!m_sectorVertices.Create(kSquareCount * 4, D3DFVF_XYZ | D3DFVF_TEX1, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED))
        return false;
    void* data = nullptr;
    if (!m_sectorVertices.Lock(&data)) return false;
    auto* vertices = static_cast<SSectorVertex*>(data);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Corners run from -1.5 to 0.5, so the grid spans -1.5..1.5. Row 0, column 0 covers x
            // -1.5..-0.5 and y -1.5..-0.5.
            const float left = static_cast<float>(column) - 1.5f, top = static_cast<float>(row) - 1.5f;
            SSectorVertex* square = vertices + (row * 3 + column) * 4;
            // The corner order is top-left, bottom-left, top-right, bottom-right; the index
            // pattern below relies on it.
            square[0] = {left, top, 0.0f, 0.0f, 0.0f};
            square[1] = {left, top + 1.0f, 0.0f, 0.0f, 1.0f};
            square[2] = {left + 1.0f, top, 0.0f, 1.0f, 0.0f};
            square[3] = {left + 1.0f, top + 1.0f, 0.0f, 1.0f, 1.0f};
        }
    }
    m_sectorVertices.Unlock();

    if (!m_sectorIndices.Create(kSquareCount * 6, D3DFMT_INDEX16)) return false;
    if (!m_sectorIndices.Lock(&data)) return false;
    auto* indices = static_cast<uint16_t*>(data);
    for (int i = 0; i < kSquareCount; ++i) {
        const uint16_t first = static_cast<uint16_t>(4 * i);
        // Two triangles per square, (0,1,2) and (2,1,3). For square 2, first = 8 gives
        // 8,9,10,10,9,11; the largest index, 35, fits in 16 bits.
        const uint16_t square[6] = {first,
                                    static_cast<uint16_t>(first + 1),
                                    static_cast<uint16_t>(first + 2),
                                    static_cast<uint16_t>(first + 2),
                                    static_cast<uint16_t>(first + 1),
                                    static_cast<uint16_t>(first + 3)};
        std::copy(square, square + 6, indices + 6 * i);
    }
    m_sectorIndices.Unlock();
    // The grid matrix must be valid before the first frame, even if the centre never changes.
    UpdateTransforms();
    return true;
}

void CPythonMiniMap::ReleaseImages() {
    m_filterImage.Destroy();
    m_cameraImage.Destroy();
    m_playerMark.Destroy();
    m_markImage.Destroy();
    m_atlasImage.Destroy();
    m_atlasPlayerMark.Destroy();
    for (auto& image : m_miniWayPointImages) image.Destroy();
    for (auto& image : m_wayPointImages) image.Destroy();
    for (auto& image : m_targetMarkImages) image.Destroy();
    m_guildAreaImage.Destroy();
}

// Ends in __Initialize, so scale, size and shown flags return to their defaults.
void CPythonMiniMap::Destroy() {
    ClearAllSignalPoint();
    m_atlasWindow.Reset();
    m_sectorVertices.Destroy();
    m_sectorIndices.Destroy();
    ReleaseImages();
    m_wayPoints.clear();
    __Initialize();
}

// ---------------------------------------------------------------------------------------------
// Scale, size and centre

void CPythonMiniMap::UpdateTransforms() {
    // The radius follows the scale here, so every path that changes the scale updates it.
    m_radius = std::min(32.0f * m_scale, 64.0f);
    D3DXMatrixIdentity(&m_sectorGridMatrix);
    m_sectorGridMatrix._11 = m_width * m_scale;
    m_sectorGridMatrix._22 = m_height * m_scale;
    // Example: width 128, scale 2, no screen offset, centre cell 64. The middle square spans
    // -128..128, shifted by 192 - 128 = 64, so -64..192; cell 64 lands at -64 + 64 * 2 = 64, the
    // window's centre.
    m_sectorGridMatrix._41 = (m_scale + 1.0f) * m_width * 0.5f - m_centerCellX * m_scale + m_screenX;
    m_sectorGridMatrix._42 = (m_scale + 1.0f) * m_height * 0.5f - m_centerCellY * m_scale + m_screenY;
    // The filter's coordinates come from the camera-space position (x, y, z, 1): its translation
    // is the fourth row. The 2D pass draws at z = 0, where a third-row term would not move it.
    if (!m_filterImage.IsEmpty()) {
        // Shifts the filter so the window's top-left maps to texture origin: a screen x of 10 with
        // a filter 128 wide gives -10/128.
        m_filterTextureMatrix._41 = -m_screenX / static_cast<float>(m_filterImage.GetWidth());
        m_filterTextureMatrix._42 = -m_screenY / static_cast<float>(m_filterImage.GetHeight());
    }
    // Places the player mark and the camera image at the window centre; empty images are skipped.
    auto centre = [this](CGraphicExpandedImageInstance& image) {
        if (image.IsEmpty()) return;
        image.SetPosition((m_width - static_cast<float>(image.GetWidth())) * 0.5f + m_screenX,
                          (m_height - static_cast<float>(image.GetHeight())) * 0.5f + m_screenY);
    };
    centre(m_playerMark);
    centre(m_cameraImage);
}

void CPythonMiniMap::SetScale(float scale) {
    // A NaN fails both comparisons and passes through the ternary unchanged, so the
    // self-inequality test on the next line catches it.
    m_scale = scale >= kMaxScale ? kMaxScale : scale <= kMinScale ? kMinScale : scale;
    if (m_scale != m_scale) m_scale = kMinScale;  // NaN
    UpdateTransforms();
}

void CPythonMiniMap::ScaleUp() {
    // From 2 this gives 4 and then stays there; from 3 the doubling to 6 is clamped to 4.
    // ScaleDown stops at 0.5 the same way.
    m_scale = std::min(m_scale * 2.0f, kMaxScale);
    UpdateTransforms();
}

void CPythonMiniMap::ScaleDown() {
    m_scale = std::max(m_scale * 0.5f, kMinScale);
    UpdateTransforms();
}

void CPythonMiniMap::SetMiniMapSize(float width, float height) {
    m_width = width;
    m_height = height;
}

void CPythonMiniMap::SetCenterPosition(float x, float y) {
    m_centerX = x;
    m_centerY = y;
    // Without a map the slots are empty and the offset stays as it was.
    for (uint8_t slot = 0; slot < IMiniMapWorld::kSectorSlotCount; ++slot)
        m_sectorTextures[slot] = m_world.IsMapCreated() ? m_world.GetSectorMiniMapTexture(slot) : nullptr;
    if (m_world.IsMapCreated()) {
        int32_t sectorX = 0, sectorY = 0;
        m_world.GetCenterSector(&sectorX, &sectorY);
        // The centre's cell inside the centre sector: with sector 3 and x = 3 * 25600 + 12800,
        // (12800) / 200 gives cell 64. The sector holds 128 cells.
        m_centerCellX = (x - static_cast<float>(sectorX) * kSectorSize) / kCellSize;
        m_centerCellY = (y - static_cast<float>(sectorY) * kSectorSize) / kCellSize;
    }
    UpdateTransforms();
}

// ---------------------------------------------------------------------------------------------
// The marks of a frame

bool CPythonMiniMap::ToMarkOffset(float worldX, float worldY, float* dx, float* dy) const {
    *dx = (worldX - m_centerX) * kMarkScale * m_scale;
    *dy = (worldY - m_centerY) * kMarkScale * m_scale;
    // The per-axis tests reject cheaply before the square root. With radius 64, (40, 50) passes
    // both, but its length is 64.03, so it is rejected.
    return std::fabs(*dx) < m_radius && std::fabs(*dy) < m_radius && std::sqrt(*dx * *dx + *dy * *dy) < m_radius;
}

void CPythonMiniMap::AddMark(EMarkList list, float dx, float dy, uint32_t colorIndex) {
    SMiniMapMark mark;
    // Centres the mark image on the offset: width 128 with a mark 4 wide gives 62 + dx + screen x.
    mark.x = (m_width - static_cast<float>(m_markImage.GetWidth())) * 0.5f + dx + m_screenX;
    mark.y = (m_height - static_cast<float>(m_markImage.GetHeight())) * 0.5f + dy + m_screenY;
    mark.colorIndex = colorIndex;
    m_marks[list].push_back(mark);
}

void CPythonMiniMap::CollectCharacterMark(const SMiniMapCharacter& character) {
    float dx = 0.0f, dy = 0.0f;
    if (!ToMarkOffset(character.x, character.y, &dx, &dy)) return;
    switch (character.kind) {
        case SMiniMapCharacter::KIND_PC:
            // The main character is skipped because it has its own player mark.
            if (character.invisible || character.isMain) return;
            // Party membership is read from the name colour index alone.
            if (character.nameColorIndex == kPartyColorIndex)
                AddMark(LIST_PARTY, dx, dy, kPartyColorIndex);
            else
                AddMark(LIST_OTHER_PC, dx, dy, static_cast<uint32_t>(character.nameColorIndex));
            return;
        case SMiniMapCharacter::KIND_NPC:
            // Races 30000 to 30007 inclusive go to the shop list; any other race is an ordinary
            // NPC.
            if (character.race < kShopRaceFirst || character.race > kShopRaceLast)
                AddMark(LIST_NPC, dx, dy, InstanceNameRules::NAMECOLOR_NPC_IN_USE);
            else
                AddMark(LIST_SHOP, dx, dy, 27);
            return;
        case SMiniMapCharacter::KIND_STONE:
            AddMark(LIST_STONE, dx, dy, 28);
            return;
        case SMiniMapCharacter::KIND_ENEMY:
            AddMark(LIST_MONSTER, dx, dy, InstanceNameRules::NAMECOLOR_MOB_IN_USE);
            return;
        case SMiniMapCharacter::KIND_WARP:
            AddMark(LIST_WARP, dx, dy, 25);
            return;
        default:
            return;
    }
}

void CPythonMiniMap::UpdateMovingMarks() {
    const uint32_t now = Now();
    for (auto& [id, mark] : m_movingMarks) {
        const float span = static_cast<float>(mark.endTime - mark.startTime);
        // The elapsed time is a signed 32-bit difference, so a counter wraparound still gives the
        // right value, and a start ahead of now gives a negative t that is clamped to 0. Example:
        // start 999500, end 1000500, now 1000000 gives t = 0.5. A zero span jumps straight to the
        // target.
        float t = span > 0.0f ? static_cast<float>(static_cast<int32_t>(now - mark.startTime)) / span : 1.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        mark.currentX = mark.startX + (mark.targetX - mark.startX) * t;
        mark.currentY = mark.startY + (mark.targetY - mark.startY) * t;
        float dx = 0.0f, dy = 0.0f;
        // Moving marks share the party list and colour with nearby party members.
        if (ToMarkOffset(mark.currentX, mark.currentY, &dx, &dy)) AddMark(LIST_PARTY, dx, dy, kPartyColorIndex);
    }
}

void CPythonMiniMap::UpdateTargetWayPoints() {
    const float markWidth = static_cast<float>(m_markImage.GetWidth());
    const float markHeight = static_cast<float>(m_markImage.GetHeight());
    for (SMapMarkInfo& point : m_wayPoints) {
        if (point.type != TYPE_TARGET) continue;
        float x = 0.0f, y = 0.0f;
        // A loaded character followed by the way point overrides its stored position each frame.
        if (point.vid != 0 && m_characters.GetCharacterPosition(point.vid, &x, &y))
            SetWayPointPosition(point, static_cast<float>(TruncateToInt64(x)), static_cast<float>(TruncateToInt64(y)));
        float dx = 0.0f, dy = 0.0f;
        // The in-radius result is ignored; far points are handled by the rim below instead.
        ToMarkOffset(point.x, point.y, &dx, &dy);
        const float distance = std::sqrt(dx * dx + dy * dy);
        float pin = 0.0f;
        // Points beyond 55 pixels are pulled onto the rim and moved 2 pixels. Example: (66, 88) is
        // 110 away and becomes (33, 44).
        if (distance >= kWayPointRim) {
            dx = dx / distance * kWayPointRim;
            dy = dy / distance * kWayPointRim;
            pin = 2.0f;
        }
        point.miniMapX = (m_width - markWidth) * 0.5f + dx + m_screenX + pin;
        point.miniMapY = (m_height - markHeight) * 0.5f + dy + m_screenY + pin;
    }
}

void CPythonMiniMap::Update(float x, float y) {
    // Without a map the lists are not cleared, so the last frame's marks remain.
    if (!m_world.IsMapCreated()) return;
    if (x != m_centerX || y != m_centerY) SetCenterPosition(x, y);
    for (TMarks& marks : m_marks) marks.clear();  // the storage stays for the next frame
    SMiniMapCharacter main;
    // Without a main character the lists stay empty, and moving marks and way points are not
    // updated.
    if (!m_characters.GetMainCharacter(&main)) return;
    // Each character gets a false return, as GetMiniMapInfo gives for those it passes over; there
    // a true return ends the visit at the first hit.
    m_characters.VisitCharacters([this](const SMiniMapCharacter& character) {
        CollectCharacterMark(character);
        return false;
    });
    UpdateMovingMarks();
    UpdateTargetWayPoints();
}

bool CPythonMiniMap::GetMiniMapInfo(float x, float y, SInfo* info) {
    const float dx = x - m_screenX - m_width * 0.5f;
    const float dy = y - m_screenY - m_height * 0.5f;
    if (std::sqrt(dx * dx + dy * dy) > m_radius) return false;
    // This inverts the mark mapping: at scale 2, 10 pixels right gives 10 / 2 * 200 = 1000 world
    // units, matching the kMarkScale example.
    const float wx = dx / m_scale * kCellSize + m_centerX;
    const float wy = dy / m_scale * kCellSize + m_centerY;
    auto answer = [info](const SMiniMapCharacter& character) { DescribeCharacter(character, info); };
    SMiniMapCharacter main;
    // The main character wins whenever it is within reach on both axes, before any other is tried.
    if (m_characters.GetMainCharacter(&main) && std::fabs(main.x - wx) < kInfoMainReach / m_scale &&
        std::fabs(main.y - wy) < kInfoMainReach / m_scale) {
        answer(main);
        return true;
    }
    // Below scale 1 only the main character is reported. Below scale 2, enemies and player
    // characters are skipped too.
    if (m_scale < 1.0f) return false;
    bool found = false;
    m_characters.VisitCharacters([&](const SMiniMapCharacter& character) {
        if (character.invisible) return false;
        if (m_scale < 2.0f &&
            (character.kind == SMiniMapCharacter::KIND_ENEMY || character.kind == SMiniMapCharacter::KIND_PC))
            return false;
        if (std::fabs(character.x - wx) >= kInfoReach / m_scale || std::fabs(character.y - wy) >= kInfoReach / m_scale)
            return false;
        answer(character);
        found = true;
        return true;
    });
    return found;
}

void CPythonMiniMap::DescribeCharacter(const SMiniMapCharacter& character, SInfo* info) {
    info->name = character.name;
    info->x = character.x;
    info->y = character.y;
    info->color = GetIndexedNameColorARGB(character.nameColorIndex);
    // The guild id is always 0 for a character.
    info->guildID = 0;
}

uint32_t CPythonMiniMap::GetIndexedNameColorARGB(int32_t index) {
    const InstanceNameRules::SColor color = InstanceNameRules::GetIndexedNameColor(index);
    return CPythonChat::ColorToARGB({color.r, color.g, color.b, color.a});
}

// ---------------------------------------------------------------------------------------------
// Moving marks

void CPythonMiniMap::AddMovingMark(uint32_t id, float x, float y) {
    const uint32_t now = Now();
    // operator[] creates the mark or overwrites it, so adding a known id resets it. With start
    // equal to target, it stands still until moved.
    SMovingMark& mark = m_movingMarks[id];
    mark.currentX = mark.startX = mark.targetX = x;
    mark.currentY = mark.startY = mark.targetY = y;
    mark.startTime = now;
    mark.endTime = now + kMovingMarkMilliseconds;
}

// An unknown id is ignored. The glide restarts from the last frame's interpolated position, so a
// move in mid-glide continues from where the mark was drawn.
void CPythonMiniMap::MoveMovingMark(uint32_t id, float x, float y) {
    const auto found = m_movingMarks.find(id);
    if (found == m_movingMarks.end()) return;
    SMovingMark& mark = found->second;
    const uint32_t now = Now();
    mark.startTime = now;
    mark.endTime = now + kMovingMarkMilliseconds;
    mark.startX = mark.currentX;
    mark.startY = mark.currentY;
    mark.targetX = x;
    mark.targetY = y;
}

void CPythonMiniMap::RemoveMovingMark(uint32_t id) { m_movingMarks.erase(id); }

// ---------------------------------------------------------------------------------------------
// Way points

void CPythonMiniMap::AddWayPoint(uint8_t type, uint32_t id, float x, float y, const std::string& name, uint32_t vid) {
    // Way point ids stay unique because a known id is refused here, so removal and lookup by the
    // first match suffice.
    if (GetWayPoint(id)) return;
    SMapMarkInfo record;
    record.type = type;
    record.id = id;
    record.vid = vid;
    record.name = name;
    SetWayPointPosition(record, static_cast<float>(TruncateToInt64(x)), static_cast<float>(TruncateToInt64(y)));
    m_wayPoints.push_back(std::move(record));
}

void CPythonMiniMap::RemoveWayPoint(uint32_t id) {
    const auto found = std::find_if(m_wayPoints.begin(), m_wayPoints.end(),
                                    [id](const SMapMarkInfo& point) { return point.id == id; });
    if (found != m_wayPoints.end()) m_wayPoints.erase(found);
}

// The pointer points into the vector, so a later add or removal can invalidate it.
CPythonMiniMap::SMapMarkInfo* CPythonMiniMap::GetWayPoint(uint32_t id) {
    for (SMapMarkInfo& point : m_wayPoints)
        if (point.id == id) return &point;
    return nullptr;
}

void CPythonMiniMap::SetWayPointPosition(SMapMarkInfo& record, float x, float y) {
    record.x = x;
    record.y = y;
    // The atlas position is derived at once from the atlas sizes current at that moment.
    WorldToAtlasPosition(x, y, &record.atlasX, &record.atlasY);
}

void CPythonMiniMap::AddTargetWayPointAt(uint32_t id, const std::string& name, uint32_t vid) {
    // A target starts at (0, 0) until its character or UpdateTargetWayPoint places it.
    AddWayPoint(TYPE_TARGET, id, 0.0f, 0.0f, name, vid);
}

void CPythonMiniMap::UpdateTargetWayPoint(uint32_t id, uint32_t x, uint32_t y) {
    SMapMarkInfo* record = GetWayPoint(id);
    if (!record) return;
    float ignoredX = 0.0f, ignoredY = 0.0f;
    // A loaded character followed by the way point takes precedence, so server coordinates are
    // ignored while it is visible.
    if (record->vid != 0 && m_characters.GetCharacterPosition(record->vid, &ignoredX, &ignoredY)) return;
    // In 64 bits: the map's end may lie past 32 bits.
    const int64_t left = m_mapBaseX, top = m_mapBaseY;
    const int64_t right = left + TruncateToInt64(m_mapWidth), bottom = top + TruncateToInt64(m_mapHeight);
    const int64_t px = x, py = y;
    // The bounds are inclusive, and the point is stored relative to the map's base: base 25600
    // with x = 30000 gives 4400.
    if (px < left || px > right || py < top || py > bottom) return;
    SetWayPointPosition(*record, static_cast<float>(px - left), static_cast<float>(py - top));
}

// ---------------------------------------------------------------------------------------------
// Guild lands

void CPythonMiniMap::RegisterGuildArea(uint32_t guildID, int32_t x, int32_t y, int32_t width, int32_t height) {
    SGuildArea area;
    area.guildID = guildID;
    area.x = x;
    area.y = y;
    area.width = width;
    area.height = height;
    // Lands are not deduplicated; GetGuildAreaID answers with the first registered land that
    // contains the point.
    m_guildAreas.push_back(area);
}

uint32_t CPythonMiniMap::GetGuildAreaID(uint32_t x, uint32_t y) const {
    // The bounds as unsigned values, the ends summed in 64 bits so a land at the edge of the
    // range does not wrap round.
    const uint64_t px = x, py = y;
    for (const SGuildArea& area : m_guildAreas) {
        // The signed fields are reinterpreted as unsigned. Bounds are inclusive: x 100 with width
        // 50 covers 100 through 150.
        const uint64_t left = static_cast<uint32_t>(area.x), top = static_cast<uint32_t>(area.y);
        const uint64_t right = left + static_cast<uint32_t>(area.width);
        const uint64_t bottom = top + static_cast<uint32_t>(area.height);
        if (left <= px && px <= right && top <= py && py <= bottom) return area.guildID;
    }
    return kNoGuildArea;
}
