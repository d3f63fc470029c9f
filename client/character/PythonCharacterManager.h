#pragma once
// Every character instance of the scene, keyed by VID: created from a create record, deleted at
// once or faded out, updated, deformed and drawn each frame in a fixed order; the instance under
// the mouse, the instance the chr module works on, the main player's instance and the Tab
// target cycle. Instances come from and go back to the instance pool.
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "client/character/AbstractCharacterManager.h"
#include "client/character/InstanceBase.h"
#include "engine/base/Singleton.h"
#include "world/actor/ActorWorld.h"

class CPythonCharacterManager : public CSingleton<CPythonCharacterManager>,
                                public IAbstractCharacterManager,
                                public IObjectManager {
public:
    static constexpr uint32_t kPointEffectCount = 255;
    // Characters farther than this from the main instance fade out. The network actor manager
    // creates them below 20000, so one at the edge does not flicker in and out.
    static constexpr int32_t kPruneDistance = 20010;
    static constexpr float kTabDistance = 1500.0f;

    // The chr module's VID meaning "the selected instance" (SetAffect) or "the main instance"
    // (ShowPointEffect).
    static constexpr uint32_t kSelfVID = 0xFFFFFFFF;

    enum EPointType : uint32_t {
        POINT_LEVEL = 1,
        POINT_SKILL_LEVEL = 25,
    };

    CPythonCharacterManager();
    ~CPythonCharacterManager() override;
    using CSingleton<CPythonCharacterManager>::Instance;
    using CSingleton<CPythonCharacterManager>::InstancePtr;

    // --- Creation and deletion ---
    // None when the VID is taken or the instance cannot be created (both logged).
    CInstanceBase* CreateInstance(const SInstanceCreateInfo& info);
    // A fresh pooled instance under the VID; none when the VID is taken.
    CInstanceBase* RegisterInstance(uint32_t vid);
    // At once: main, selected and picked references to it are reset.
    void DeleteCharacterInstance(uint32_t vid);
    void DeleteInstanceByFade(uint32_t vid);
    void DeleteAllInstances();
    void DestroyFadingInstances();
    void Destroy() override;
    void Clear();

    // --- Lookup ---
    CInstanceBase* GetInstancePtr(uint32_t vid) override;
    bool IsAliveVID(uint32_t vid) const { return m_liveInstances.count(vid) != 0; }
    bool IsDeadVID(uint32_t vid) const;
    CInstanceBase* GetMainInstancePtr() { return m_mainInstance; }
    bool SetMainInstance(uint32_t vid);
    void ClearMainInstance() { m_mainInstance = nullptr; }
    void SelectCharacterInstance(uint32_t vid);
    CInstanceBase* GetSelectedInstancePtr() { return m_selectedInstance; }
    bool GetPickedVID(uint32_t* vid);
    CInstanceBase* GetPickedInstancePtr() { return m_pickedInstance; }
    // The VID of the first live instance the pick ray meets, -1 for none.
    int32_t PickAll();
    CInstanceBase* GetNextTabTarget(CInstanceBase* mainInstance);
    void GetPickedScreenPosition(float* x, float* y) const {
        *x = m_pickedScreenX;
        *y = m_pickedScreenY;
    }
    size_t GetLiveCount() const { return m_liveInstances.size(); }
    size_t GetFadingCount() const { return m_fadingInstances.size(); }
    // The live instances in VID order.
    const std::map<uint32_t, CInstanceBase*>& GetLiveInstances() const { return m_liveInstances; }

    // --- Per frame ---
    void Update();
    void Deform();
    void Render();
    void RenderCollision();
    void RenderShadowMainInstance();
    void RenderShadowAllInstances();

    // --- Group operations ---
    void RefreshAllPCTextTail();
    void RefreshAllGuildMarks();
    void RefreshGuildTitles(uint32_t guildA, uint32_t guildB);
    void InsertPVPKey(uint32_t vidA, uint32_t vidB);
    void RemovePVPKey(uint32_t vidA, uint32_t vidB);
    void SetHideShopInstances(bool hide);
    void SetAffect(uint32_t vid, int32_t affect, bool on);
    // False for an index outside 0..254.
    bool RegisterPointEffect(int32_t index, const char* fileName);
    uint32_t GetPointEffectID(uint32_t index) const { return index < kPointEffectCount ? m_pointEffects[index] : 0; }
    void ShowPointEffect(uint32_t pointType, uint32_t vid);
    void GetInfo(std::string* text);

    void ResolveActorCollision(CActorInstance* actor) override;

private:
    // Anything that holds the instance as main, selected or picked lets it go.
    void __ForgetInstance(CInstanceBase* instance);
    // Out of the live map into the fading list.
    void __FadeOut(std::map<uint32_t, CInstanceBase*>::iterator live);
    void __UpdatePicking();
    void __RenderSorted(std::vector<CInstanceBase*>& instances, bool withTraces);
    void __RenderShadow(CInstanceBase* instance);
    void __ListInstances(std::vector<CInstanceBase*>& instances);

    int32_t m_tabIndex = -1;
    CInstanceBase* m_mainInstance = nullptr;
    CInstanceBase* m_pickedInstance = nullptr;
    CInstanceBase* m_selectedInstance = nullptr;
    float m_pickedScreenX = 0.0f;
    float m_pickedScreenY = 0.0f;
    std::map<uint32_t, CInstanceBase*> m_liveInstances;
    std::list<CInstanceBase*> m_fadingInstances;
    // Kept between frames so a frame allocates nothing once they have grown.
    std::vector<CInstanceBase*> m_pickCandidates;
    std::vector<CInstanceBase*> m_renderInstances;
    std::vector<CInstanceBase*> m_advancingInstances;
    std::array<uint32_t, kPointEffectCount> m_pointEffects{};
};
