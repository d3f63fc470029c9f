#pragma once
// The registry of loaded effect scripts and of the running effects. Scripts are registered
// once by file name and kept under the case-folded CRC-32 of the normalised name (the effect
// id); running effects are created from registered data and kept under an instance index that
// the manager hands out (never 0). Characters, projectiles, maps, ground items and the
// `effect` script module all show their effects through it; the game frame updates, sounds
// and draws every running effect here.
//
// Everything comes from and goes back to the pools of the effect library. The selection
// (the target of the Selected operations) never outlives its instance. Data replaced by a
// reload stays alive until Destroy, so every effect still running on it stays valid.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Singleton.h"
#include "engine/graphics/Screen.h"
#include "platform/d3d8/D3DX8Math.h"

class CEffectData;
class CEffectInstance;

class CEffectManager : public CScreen, public CSingleton<CEffectManager> {
public:
    // Indexes above this start again from 1.
    static constexpr uint32_t kMaxIndex = 2100000000u;

    CEffectManager();
    ~CEffectManager() override;
    CEffectManager(const CEffectManager&) = delete;
    CEffectManager& operator=(const CEffectManager&) = delete;

    // Loads and keeps the script. A name already registered answers true without loading,
    // unless `reload` loads it again in place of the old data. With `cache`, one prebuilt
    // instance is kept for the name (never drawn). False, with a log line, when the script
    // cannot be read.
    bool RegisterEffect(const char* fileName, bool reload = false, bool cache = false);
    // Writes the name's id, then registers it without reload.
    bool RegisterEffect2(const char* fileName, uint32_t* id, bool cache = false);
    // True, with the data, when the id is registered.
    bool GetEffectData(uint32_t id, CEffectData** data) const;
    // The replacement of each of the data's particle textures in script order (damage
    // digits); names beyond the particle elements are ignored and animated texture lists
    // kept. Effects already running keep the images they were bound with.
    void SetEffectTextures(uint32_t id, const std::vector<std::string>& textureNames);

    // The next free index: the counter (1 again past kMaxIndex), stepping over indexes in use.
    uint32_t GetEmptyIndex();
    // A new instance under a fresh index, selected and placed at the position turned by the
    // rotation (degrees: yaw about y = x, pitch = y, roll = z). The index is returned even
    // when the id is not registered and nothing was made.
    uint32_t CreateEffect(uint32_t id, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation);
    // CreateEffect with the id of the name as given: case folded, separators untouched.
    uint32_t CreateEffectByName(const char* fileName, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation);
    // An instance of the registered effect under the index (an id of 0 does nothing).
    void CreateEffectInstance(uint32_t index, uint32_t id);
    // An instance that belongs to the caller, who gives it back with
    // DestroyUnregisteredEffectInstance; the out value is unchanged when the id is unknown.
    void CreateUnregisteredEffectInstance(uint32_t id, CEffectInstance** instance);
    bool DestroyEffectInstance(uint32_t index);
    bool DestroyUnregisteredEffectInstance(CEffectInstance* instance);
    // Its elements stop; the manager removes it once the last one has ended.
    void DeactivateEffectInstance(uint32_t index);
    bool IsAliveEffect(uint32_t index) const;

    // The selection: false, and nothing selected, for an index without an instance.
    bool SelectEffectInstance(uint32_t index);
    CEffectInstance* GetSelectedEffectInstance() const { return m_selectedInstance; }
    void SetEffectInstanceGlobalMatrix(const D3DXMATRIX& matrix);
    // The placed-object position only; the elements follow the global matrix.
    void SetSelectedEffectPosition(const D3DXVECTOR3& position);
    void ShowSelectedEffect();
    void HideSelectedEffect();
    void ShowEffectInstance() { ShowSelectedEffect(); }
    void HideEffectInstance() { HideSelectedEffect(); }

    // The frame: every instance updated (the dead ones removed), its sound step, and drawn
    // sorted by effect.
    void Update();
    void UpdateSound();
    void Render();

    // Appends the one statistics line of the registry and the effect pools.
    void AppendStatistics(std::string& text) const;

    // Every instance of the map back to its pool (the game's loading phase).
    void ClearInstances();
    void DeleteAllInstances() { ClearInstances(); }
    // Instances, cached instances, then all data back to their pools; nothing selected.
    void Destroy();

    uint32_t GetEffectDataCount() const { return static_cast<uint32_t>(m_effectDataMap.size()); }
    uint32_t GetInstanceCount() const { return static_cast<uint32_t>(m_instanceMap.size()); }
    // Null when the index has no instance.
    CEffectInstance* GetEffectInstance(uint32_t index) const;
    // The prebuilt instance of an id registered with the cache flag, else null.
    CEffectInstance* GetCachedInstance(uint32_t id) const;

protected:
    // The next index to try.
    uint32_t m_indexCounter = 1;

private:
    // The instance leaves the map under `entry`, gives up the selection and returns to its pool.
    void RemoveInstance(std::map<uint32_t, CEffectInstance*>::iterator entry);

    std::map<uint32_t, CEffectData*> m_effectDataMap;
    std::map<uint32_t, CEffectInstance*> m_instanceMap;
    std::map<uint32_t, CEffectInstance*> m_cacheMap;
    // Data replaced by a reload, kept for the instances that still run on it.
    std::vector<CEffectData*> m_retiredData;
    CEffectInstance* m_selectedInstance = nullptr;
    // Render's draw list, which keeps its capacity between frames.
    std::vector<CEffectInstance*> m_drawList;
};
