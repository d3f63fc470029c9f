/*
 * Keeps the items lying on the ground, each a pooled SGroundItemInstance held by VID in
 * m_groundItems. CreateItem fills a record with the item's drop model and effect and, for a drop,
 * a random resting pose and timing; each frame Update advances every falling record until it lands
 * and plays its 3D drop sound, then picks the item under the mouse. DeleteItem and DeleteAllItems
 * clear records and return them to the pool. Script positions carry y with the opposite sign to
 * world positions, which the code flips on the way in and out.
 */
#include "client/player/PythonItem.h"

#include <algorithm>
#include <cmath>

#include "client/character/ActorInstanceBackground.h"
#include "client/player/PythonNonPlayer.h"
#include "client/player/PythonSkill.h"
#include "client/player/TruncateToInt32.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectManager.h"
#include "engine/effect/RotationArc.h"
#include "engine/graphics/Screen.h"
#include "engine/sound/SoundManager.h"
#include "world/actor/ItemData.h"
#include "world/actor/ItemManager.h"
#include "world/map/MapManager.h"

namespace {

constexpr uint32_t kSkillBookVnum = 50300;
constexpr uint8_t kItemTypePolymorph = 19;
constexpr uint8_t kWeaponBow = 2;
constexpr uint8_t kWeaponArrow = 6;
constexpr uint8_t kWeaponUnlimitedArrow = 7;
constexpr uint8_t kArmorBody = 0;
constexpr uint8_t kArmorNeck = 5;
constexpr uint8_t kArmorEar = 6;
constexpr uint8_t kUsePotion = 0;
constexpr uint8_t kUseTalisman = 1;
constexpr uint8_t kUseAbilityUp = 7;
constexpr float kTwoPi = 6.2831855f;

// Turns v by q through a rotation matrix built from the quaternion.
D3DXVECTOR3 Rotate(const D3DXVECTOR3& v, const D3DXQUATERNION& q) {
    D3DXMATRIX matrix;
    D3DXMatrixRotationQuaternion(&matrix, &q);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &matrix);
    return out;
}

// Squared ground distance from a script position to a world end position, in 64 bits so that
// no distance wraps round to a small one.
uint64_t SquaredDistance(const D3DXVECTOR2& position, const D3DXVECTOR3& end) {
    const int64_t dx = TruncateToInt32(position.x - end.x);
    // End positions store -y, so adding gives the script-space difference: a script y of 500
    // against a stored -500 gives 0.
    const int64_t dy = TruncateToInt32(position.y + end.y);
    // Each coordinate fits in 32 bits, so each square is at most 2^62 and the sum fits in 64 bits.
    return static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
}

CItemData* FindItem(uint32_t vnum) {
    CItemManager* items = CItemManager::InstancePtr();
    CItemData* item = nullptr;
    return items && items->GetItemDataPointer(vnum, &item) ? item : nullptr;
}

void PlaySound2D(const std::string& fileName) {
    if (CSoundManager* sounds = CSoundManager::InstancePtr()) sounds->PlaySound2D(fileName);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One ground item

void CPythonItem::SGroundItemInstance::Clear() {
    // Runs before a record goes back to the pool, so the pooled record keeps no owner or model and
    // its effect instance is destroyed.
    owner.clear();
    model.Clear();
    if (CEffectManager* effects = CEffectManager::InstancePtr()) effects->DestroyEffectInstance(effectInstance);
}

bool CPythonItem::SGroundItemInstance::Update() {
    // A landed record does nothing more and reports that it is no longer falling.
    if (landed) return false;
    const uint32_t now = CTimer::Instance().GetCurrentMillisecond();
    // Once the drop time has passed the record snaps to its resting turn, offset by the turned box
    // centre so that centre lies on the end position, plays the drop sound and is marked landed so
    // this happens once.
    if (now > dropEndTime) {
        model.SetQuaternion(restRotation);
        model.SetPosition(endPosition + Rotate(-centre, restRotation));
        __PlayDropSound3D(dropSoundKind, endPosition);
        landed = true;
    } else {
        // t runs from 0 to 1 over the drop; the height 100 - 100t(3t - 2) is 100 at t 0, 125 at t
        // 0.5 and 0 at t 1, and the spin angle scales with the milliseconds left, so it is 0 at
        // the end and the turn meets the resting one.
        const float t = static_cast<float>(now - dropStartTime) / static_cast<float>(dropEndTime - dropStartTime);
        const float height = 100.0f - 100.0f * t * (3.0f * t - 2.0f);
        const float angle = ((3.0f * t - 2.0f) * t - 1.0f) * static_cast<float>(dropEndTime - now) * 0.03f;
        D3DXQUATERNION spin;
        D3DXQuaternionRotationAxis(&spin, &spinAxis, angle);
        const D3DXQUATERNION rotation = restRotation * spin;  // the resting turn, then the spin
        model.SetQuaternion(rotation);
        model.SetPosition(endPosition + D3DXVECTOR3(0.0f, 0.0f, height) + Rotate(-centre, rotation));
    }
    model.Transform();
    model.Deform();
    return !landed;
}

// ---------------------------------------------------------------------------------------------
// Life of the ground items

CPythonItem::CPythonItem() = default;

CPythonItem::~CPythonItem() { Destroy(); }

// Registers the drop effect's file and stores its id in m_dropEffectId, which CreateItem uses for
// each new record's effect.
void CPythonItem::Create() {
    if (CEffectManager* effects = CEffectManager::InstancePtr())
        effects->RegisterEffect2(kDropEffectFileName, &m_dropEffectId, false);
}

// An unknown vnum creates nothing. A dropped item is lifted to 10 above the terrain height, or to
// 10 with no map, and falls; an item that is not dropped starts landed at the given height.
void CPythonItem::CreateItem(uint32_t vid, uint32_t vnum, uint32_t firstSocket, float x, float y, float z, bool drop) {
    CItemData* item = FindItem(vnum);
    if (!item) return;

    SGroundItemInstance* record = m_pool.Alloc();
    record->vnum = vnum;
    CMapManager* map = CActorInstanceBackground::GetMapManager();
    if (drop) z = (map ? map->GetHeight(x, y) : 0.0f) + 10.0f;
    record->landed = !drop;
    const D3DXVECTOR3 end(x, -y, z);
    CEffectManager* effects = CEffectManager::InstancePtr();
    // With no effect manager the record holds effect 0.
    record->effectInstance = effects ? effects->CreateEffect(m_dropEffectId, end, D3DXVECTOR3(0.0f, 0.0f, 0.0f)) : 0;
    record->dropSoundKind = GetDropSoundKind(*item);

    D3DXVECTOR3 normal(0.0f, 0.0f, 1.0f);
    // The terrain normal stays straight up when there is no map or it gives no normal at that
    // point.
    if (!map || !map->GetNormal(TruncateToInt32(x), TruncateToInt32(y), &normal))
        normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);

    CGraphicThingInstance& model = record->model;
    model.Clear();
    model.ReserveModelThing(1);
    model.ReserveModelInstance(1);
    model.RegisterModelThing(0, item->GetDropModel());
    model.SetModelInstance(0, 0, 0);
    record->endPosition = end;
    // A dropped model starts at the origin; its first record Update places it in the air over the
    // end position.
    model.SetPosition(drop ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : end);
    model.Update();
    model.Transform();
    model.Deform();
    if (drop) __SetDropPose(*record, normal);
    model.Show();

    // A VID already on the ground keeps its first item: the new record and its effect go at once.
    if (!m_groundItems.emplace(vid, record).second) {
        record->Clear();
        m_pool.Free(record);
        return;
    }
    // CPythonTextTail::RegisterItemTextTail (vid, MakeLabelText(*item, firstSocket), &model): the
    // item's label comes with the text tails.
    (void)firstSocket;
}

// Sets a drop's resting turn and timing from the model's bound box: the box's thinnest axis is
// turned to point up or down at random, each axis jittered by up to 0.1, so the item lies on its
// flattest side. With extents 40, 10 and 30 the thinnest is y; on a tie the lower axis wins.
void CPythonItem::__SetDropPose(SGroundItemInstance& record, const D3DXVECTOR3& normal) {
    D3DXVECTOR3 min, max;
    record.model.GetBoundBox(&min, &max);
    record.centre = (min + max) * 0.5f;

    // The thinnest extent of the box points up or down, a little tilted.
    const float extents[3] = {max.x - min.x, max.y - min.y, max.z - min.z};
    int thinnest = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (extents[axis] < extents[thinnest]) thinnest = axis;
    float direction[3];
    for (int axis = 0; axis < 3; ++axis) {
        float sign = 0.0f;
        if (axis == thinnest) sign = (GenerateRandom() & 1) ? 1.0f : -1.0f;
        direction[axis] = sign + RandomFloat(-0.1f, 0.1f);
    }
    D3DXQUATERNION rotation =
        MakeRotationArc(D3DXVECTOR3(direction[0], direction[1], direction[2]), D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    // A random turn about the vertical, then the lean of the terrain.
    const float theta = RandomFloat(0.0f, kTwoPi);
    rotation = rotation * D3DXQUATERNION(0.0f, 0.0f, std::cos(theta), std::sin(theta));
    // The resting turn ends with the arc from straight up to the terrain normal, so the item leans
    // with the slope.
    rotation = rotation * MakeRotationArc(D3DXVECTOR3(0.0f, 0.0f, 1.0f), normal);
    record.restRotation = rotation;

    record.dropStartTime = CTimer::Instance().GetCurrentMillisecond();
    record.dropEndTime = record.dropStartTime + kDropMilliseconds;
    // The spin axis lies flat, set by the same random theta, and the drop lasts kDropMilliseconds
    // from now.
    record.spinAxis = D3DXVECTOR3(std::sin(theta), std::cos(theta), 0.0f);
}

// An unknown VID is ignored; a null name stores an empty owner, which GetCloseItemVector treats as
// free for anyone.
void CPythonItem::SetOwnership(uint32_t vid, const char* name) {
    const auto found = m_groundItems.find(vid);
    if (found == m_groundItems.end()) return;
    found->second->owner = name ? name : "";
    // CPythonTextTail::SetItemTextTailOwner (vid, name): the label shows the owner with the text
    // tails.
}

bool CPythonItem::GetOwnership(uint32_t vid, const char** name) const {
    const auto found = m_groundItems.find(vid);
    if (found == m_groundItems.end()) return false;
    // The pointer is into the record's owner string and stays valid only until the owner changes
    // or the item is deleted.
    if (name) *name = found->second->owner.c_str();
    return true;
}

uint32_t CPythonItem::GetGroundItemVnum(uint32_t vid) const {
    const auto found = m_groundItems.find(vid);
    return found == m_groundItems.end() ? 0 : found->second->vnum;
}

// Clears and frees the record before erasing its map entry; an unknown VID does nothing.
void CPythonItem::DeleteItem(uint32_t vid) {
    const auto found = m_groundItems.find(vid);
    if (found == m_groundItems.end()) return;
    found->second->Clear();
    m_pool.Free(found->second);
    m_groundItems.erase(found);
    // CPythonTextTail::DeleteItemTextTail (vid): the label goes with the text tails.
}

void CPythonItem::DeleteAllItems() {
    for (auto& [vid, record] : m_groundItems) {
        // CPythonTextTail::DeleteItemTextTail (vid): the label goes with the text tails.
        record->Clear();
        m_pool.Free(record);
    }
    // The map is emptied after the loop so it holds no pointers to freed records.
    m_groundItems.clear();
}

void CPythonItem::Destroy() {
    // Items go back to the pool before the pool itself is destroyed.
    DeleteAllItems();
    m_pool.Destroy();
}

// ---------------------------------------------------------------------------------------------
// Questions

bool CPythonItem::GetCloseItem(const D3DXVECTOR2& position, uint32_t* vid, uint32_t maxDistance) const {
    // Only an item strictly closer than kCloseSquaredDistance can become the best; it must then
    // lie within maxDistance, squared in double so a large limit cannot overflow: with maxDistance
    // 100, a squared distance of 2500 passes the limit of 10000.
    uint64_t best = kCloseSquaredDistance;
    uint32_t bestVid = 0;
    for (const auto& [key, record] : m_groundItems) {
        const uint64_t distance = SquaredDistance(position, record->endPosition);
        if (distance < best) {
            best = distance;
            bestVid = key;
        }
    }
    const double limit = static_cast<double>(maxDistance);
    if (static_cast<double>(best) > limit * limit) return false;
    if (vid) *vid = bestVid;
    return true;
}

bool CPythonItem::GetCloseItemVector(const std::string& name, const D3DXVECTOR2& position,
                                     std::vector<uint32_t>& vids) const {
    // Appends to vids without clearing it, taking items within the close distance that have no
    // owner or belong to name; it always returns true.
    for (const auto& [key, record] : m_groundItems) {
        if (SquaredDistance(position, record->endPosition) >= kCloseSquaredDistance) continue;
        if (record->owner.empty() || record->owner == name) vids.push_back(key);
    }
    return true;
}

bool CPythonItem::GetGroundItemPosition(uint32_t vid, D3DXVECTOR3* position) const {
    const auto found = m_groundItems.find(vid);
    if (found == m_groundItems.end()) return false;
    // The model's current position is given, so a falling item reports where it is in the air,
    // with y turned back to the script sign.
    if (position) {
        *position = found->second->model.GetPosition();
        position->y = -position->y;
    }
    return true;
}

const CGraphicThingInstance* CPythonItem::GetGroundItemModel(uint32_t vid) const {
    const auto found = m_groundItems.find(vid);
    return found == m_groundItems.end() ? nullptr : &found->second->model;
}

bool CPythonItem::GetPickedItemID(uint32_t* vid) const {
    if (m_pickedVid == kNoVid) return false;
    if (vid) *vid = m_pickedVid;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Frames

void CPythonItem::Update(const POINT& mouse) {
    // Each falling record is advanced first, so picking tests the models where they are this
    // frame.
    for (auto& [vid, record] : m_groundItems) record->Update();
    m_pickedVid = __PickItem(mouse);
}

// The first record in the map's order whose model reports a hit is the picked one.
uint32_t CPythonItem::__PickItem(const POINT& mouse) const {
    for (const auto& [vid, record] : m_groundItems)
        if (record->model.Intersect(nullptr, nullptr, nullptr)) return vid;
    // CPythonTextTail::PickItemTextTail (mouse.x, mouse.y): the label under the mouse answers
    // once the text tails come.
    (void)mouse;
    return kNoVid;
}

void CPythonItem::Render() {
    // The diffuse operation is set once for all the models drawn below.
    CScreen::SetDiffuseOperation();
    for (auto& [vid, record] : m_groundItems) {
        record->model.Render();
        record->model.BlendRender();
    }
}

void CPythonItem::GetInfo(std::string* text) const {
    if (!text) return;
    char line[64];
    // snprintf cuts the line to 63 characters if it runs longer.
    snprintf(line, sizeof(line), "Item: Inst %d, Pool %d", static_cast<int>(m_groundItems.size()),
             static_cast<int>(m_pool.GetObjectCount()));
    text->append(line);
}

// ---------------------------------------------------------------------------------------------
// Sounds

void CPythonItem::SetUseSoundFileName(uint32_t index, const std::string& fileName) {
    if (index < USESOUND_NUM) m_useSounds[index] = fileName;
}

void CPythonItem::SetDropSoundFileName(uint32_t index, const std::string& fileName) {
    if (index >= DROPSOUND_NUM) return;
    TracenFormat("SetDropSoundFile %d : %s", static_cast<int>(index), fileName.c_str());
    ms_dropSounds[index] = fileName;
}

// Nothing plays for an unknown vnum or a kind of USESOUND_NONE; USE items of subtype kUsePotion
// map to that kind, so they stay silent here.
void CPythonItem::PlayUseSound(uint32_t vnum) {
    const CItemData* item = FindItem(vnum);
    if (!item) return;
    const uint32_t kind = GetUseSoundKind(*item);
    if (kind == USESOUND_NONE || kind >= USESOUND_NUM) return;
    PlaySound2D(m_useSounds[kind]);
}

void CPythonItem::PlayDropSound(uint32_t vnum) {
    const CItemData* item = FindItem(vnum);
    if (!item) return;
    const uint32_t kind = GetDropSoundKind(*item);
    if (kind < DROPSOUND_NUM) PlaySound2D(ms_dropSounds[kind]);
}

void CPythonItem::PlayUsePotionSound() { PlaySound2D(m_useSounds[USESOUND_POTION]); }

// Plays the drop sound at the world position where the item landed.
void CPythonItem::__PlayDropSound3D(uint32_t kind, const D3DXVECTOR3& position) {
    if (kind >= DROPSOUND_NUM) return;
    if (CSoundManager* sounds = CSoundManager::InstancePtr())
        sounds->PlaySound3D(position.x, position.y, position.z, ms_dropSounds[kind], 1);
}

// Bows get their own kind, arrows the default one and other weapons the weapon kind; body armour
// and neck or ear pieces get theirs, and any other item the default.
uint32_t CPythonItem::GetDropSoundKind(const CItemData& item) {
    const uint8_t sub = item.GetSubType();
    switch (item.GetType()) {
        case CItemData::ITEM_TYPE_WEAPON:
            if (sub == kWeaponBow) return DROPSOUND_BOW;
            if (sub == kWeaponArrow || sub == kWeaponUnlimitedArrow) return DROPSOUND_DEFAULT;
            return DROPSOUND_WEAPON;
        case CItemData::ITEM_TYPE_ARMOR:
            if (sub == kArmorBody) return DROPSOUND_ARMOR;
            if (sub == kArmorNeck || sub == kArmorEar) return DROPSOUND_ACCESSORY;
            return DROPSOUND_DEFAULT;
        default:
            return DROPSOUND_DEFAULT;
    }
}

// Follows GetDropSoundKind and adds USE items: potions get none, talismans the portal sound and
// ability-up items the potion sound.
uint32_t CPythonItem::GetUseSoundKind(const CItemData& item) {
    const uint8_t sub = item.GetSubType();
    switch (item.GetType()) {
        case CItemData::ITEM_TYPE_WEAPON:
            if (sub == kWeaponBow) return USESOUND_BOW;
            if (sub == kWeaponArrow || sub == kWeaponUnlimitedArrow) return USESOUND_DEFAULT;
            return USESOUND_WEAPON;
        case CItemData::ITEM_TYPE_ARMOR:
            if (sub == kArmorBody) return USESOUND_ARMOR;
            if (sub == kArmorNeck || sub == kArmorEar) return USESOUND_ACCESSORY;
            return USESOUND_DEFAULT;
        case CItemData::ITEM_TYPE_USE:
            if (sub == kUsePotion) return USESOUND_NONE;
            if (sub == kUseTalisman) return USESOUND_PORTAL;
            if (sub == kUseAbilityUp) return USESOUND_POTION;
            return USESOUND_DEFAULT;
        default:
            return USESOUND_DEFAULT;
    }
}

// For the skill book vnum the skill whose index is the first socket goes before the name, or the
// name stands alone if there is no such skill; for polymorph items that socket's monster name goes
// first, so with no monster table the label starts with a space.
std::string CPythonItem::MakeLabelText(const CItemData& item, uint32_t firstSocket) {
    const std::string name = item.GetName();
    if (item.GetIndex() == kSkillBookVnum) {
        CPythonSkill* skills = CPythonSkill::InstancePtr();
        CPythonSkill::SSkillRecord* skill = nullptr;
        if (skills && skills->GetSkillData(firstSocket, &skill) && skill) return skill->name + " " + name;
        return name;
    }
    if (item.GetType() == kItemTypePolymorph) {
        const CPythonNonPlayer* monsters = CPythonNonPlayer::InstancePtr();
        const char* monster = monsters ? monsters->GetMonsterName(firstSocket) : "";
        return std::string(monster) + " " + name;
    }
    return name;
}

// Both vectors are normalized first, so callers can pass the jittered direction or a terrain
// normal of any length.
D3DXQUATERNION CPythonItem::MakeRotationArc(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 from, to;
    D3DXVec3Normalize(&from, &a);
    D3DXVec3Normalize(&to, &b);
    D3DXQUATERNION arc;
    ComputeRotationArc(&arc, from, to);
    return arc;
}
