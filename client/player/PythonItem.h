#pragma once
// The items lying on the ground of the current map, one pooled record per item VID: the drop
// model thrown up and landing flat on the terrain, its drop effect and landing sound, and the
// picking questions (under the mouse, nearest, close enough to collect). Also the use and drop
// sound tables the scripts fill.
//
// Positions handed in and out are in the scripts' convention (y positive); the records keep
// world positions (y negated).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/base/Singleton.h"
#include "engine/model/GraphicThingInstance.h"
#include "engine/script/AbstractGroundItems.h"
#include "platform/d3d8/D3DX8Math.h"
#include "platform/os/WinTypes.h"

class CItemData;

class CPythonItem : public CSingleton<CPythonItem>, public IAbstractGroundItems {
public:
    enum EUseSound : uint32_t {
        USESOUND_NONE,
        USESOUND_DEFAULT,
        USESOUND_ARMOR,
        USESOUND_WEAPON,
        USESOUND_BOW,
        USESOUND_ACCESSORY,
        USESOUND_POTION,
        USESOUND_PORTAL,
        USESOUND_NUM,
    };
    enum EDropSound : uint32_t {
        DROPSOUND_DEFAULT,
        DROPSOUND_ARMOR,
        DROPSOUND_WEAPON,
        DROPSOUND_BOW,
        DROPSOUND_ACCESSORY,
        DROPSOUND_NUM,
    };
    static constexpr uint32_t kNoVid = 0xFFFFFFFFu;
    static constexpr uint32_t kDropMilliseconds = 300;
    static constexpr const char* kDropEffectFileName = "d:/dorn work/effect/etc/dropitem/dropitem.mse";
    // Squared distance within which an item counts as close, 1000 units.
    static constexpr uint64_t kCloseSquaredDistance = 1000000;

    struct SGroundItemInstance {
        virtual ~SGroundItemInstance() = default;

        // Owner emptied, model cleared, drop effect instance destroyed.
        void Clear();
        // One frame of the drop; false once landed (or never dropped).
        bool Update();

        uint32_t vnum = 0;
        D3DXVECTOR3 endPosition{0.0f, 0.0f, 0.0f};  // world convention
        D3DXVECTOR3 spinAxis{0.0f, 0.0f, 0.0f};
        D3DXQUATERNION restRotation{0.0f, 0.0f, 0.0f, 1.0f};
        D3DXVECTOR3 centre{0.0f, 0.0f, 0.0f};  // of the unrotated bound box
        CGraphicThingInstance model;
        uint32_t dropStartTime = 0;
        uint32_t dropEndTime = 0;
        uint32_t dropSoundKind = DROPSOUND_DEFAULT;
        bool landed = false;
        uint32_t effectInstance = 0;
        std::string owner;
    };

    CPythonItem();
    ~CPythonItem() override;
    using CSingleton<CPythonItem>::Instance;
    using CSingleton<CPythonItem>::InstancePtr;

    // Registers the drop effect.
    void Create();
    // Nothing for a vnum the item table does not hold; a VID already on the ground keeps its
    // first item and the new one is discarded at once.
    void CreateItem(uint32_t vid, uint32_t vnum, uint32_t firstSocket, float x, float y, float z, bool drop = true);
    void SetOwnership(uint32_t vid, const char* name);
    bool GetOwnership(uint32_t vid, const char** name) const;
    // 0 for a VID not on the ground.
    uint32_t GetGroundItemVnum(uint32_t vid) const;
    void DeleteItem(uint32_t vid);
    void DeleteAllItems() override;
    // Every record, also the pooled ones, deleted.
    void Destroy();

    // The nearest item within the distance of the position; ties go to the smaller VID.
    bool GetCloseItem(const D3DXVECTOR2& position, uint32_t* vid, uint32_t maxDistance) const;
    // Every item within 1000 units that is unowned or owned by the name. Always true.
    bool GetCloseItemVector(const std::string& name, const D3DXVECTOR2& position, std::vector<uint32_t>& vids) const;
    bool GetGroundItemPosition(uint32_t vid, D3DXVECTOR3* position) const;
    bool GetPickedItemID(uint32_t* vid) const;
    // The item's model (what its label follows), null for a VID not on the ground.
    const CGraphicThingInstance* GetGroundItemModel(uint32_t vid) const;

    // The drops of this frame, then the item under the mouse.
    void Update(const POINT& mouse);
    void Render();
    void GetInfo(std::string* text) const;

    void SetUseSoundFileName(uint32_t index, const std::string& fileName);
    void SetDropSoundFileName(uint32_t index, const std::string& fileName);
    void PlayUseSound(uint32_t vnum);
    void PlayDropSound(uint32_t vnum);
    void PlayUsePotionSound();

    size_t GetGroundItemCount() const { return m_groundItems.size(); }
    size_t GetPoolObjectCount() const { return m_pool.GetObjectCount(); }

    // The sound kinds of an item record.
    static uint32_t GetDropSoundKind(const CItemData& item);
    static uint32_t GetUseSoundKind(const CItemData& item);
    // The label of a ground item: a skill book names its skill (the item name alone for a skill
    // not in the table), a polymorph its monster.
    static std::string MakeLabelText(const CItemData& item, uint32_t firstSocket);
    // The shortest turn from a onto b (both normalised first); half a turn about an axis square
    // to a when they are opposite.
    static D3DXQUATERNION MakeRotationArc(const D3DXVECTOR3& a, const D3DXVECTOR3& b);

private:
    static void __PlayDropSound3D(uint32_t kind, const D3DXVECTOR3& position);
    uint32_t __PickItem(const POINT& mouse) const;
    void __SetDropPose(SGroundItemInstance& record, const D3DXVECTOR3& normal);

    std::map<uint32_t, SGroundItemInstance*> m_groundItems;  // records belong to the pool
    CDynamicPool<SGroundItemInstance> m_pool;
    uint32_t m_dropEffectId = 0;
    uint32_t m_pickedVid = kNoVid;
    std::array<std::string, USESOUND_NUM> m_useSounds;

    static inline std::array<std::string, DROPSOUND_NUM> ms_dropSounds;
};
