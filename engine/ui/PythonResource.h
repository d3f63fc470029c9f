#pragma once
// The resource registry of the client: owns the resource manager, tells it which resource
// class to make for each file extension, and at shutdown empties the engine's object pools
// before it deletes the resources those objects point at. Each subsystem registers its own
// factories and the steps that empty its pools; Destroy runs the steps slot by slot in the
// order of EPoolStep, with the resource manager's two teardown steps at their places.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/base/Singleton.h"

class CPythonResource : public CSingleton<CPythonResource> {
public:
    // The slots of Destroy, in the order they run. Steps of one slot run in the order they
    // were added; each subsystem adds its pools to its own slots.
    enum EPoolStep : uint8_t {
        POOL_STEP_PROJECTILE_INSTANCES,  // projectile instances (world actors)
        POOL_STEP_MAP_INSTANCES,         // areas, area objects, ambience, dungeon blocks (world maps)
        POOL_STEP_PLACED_OBJECT_SHAPES,  // attribute instances and collision shapes (graphics)
        POOL_STEP_TEXT_INSTANCES,        // text instances, which hold image instances (graphics)
        POOL_STEP_IMAGE_INSTANCES,       // expanded, plain and mark image instances (graphics)
        POOL_STEP_MODEL_INSTANCES,       // thing instances, then model instances (models)
        POOL_STEP_EFFECT_INSTANCES,      // effect, particle-system, particle, mesh, light instances
        POOL_STEP_TRACES,                // weapon traces, then projectile traces (world actors)
        // Here the resource manager unloads at once what waits to be unloaded.
        POOL_STEP_PROJECTILE_DATA,  // projectile data (world actors)
        POOL_STEP_ITEM_DATA,        // item data (world actors)
        POOL_STEP_EFFECT_DATA,      // effect data, its elements, effect-mesh data (effects)
        POOL_STEP_RACE_DATA,        // race data, its sub-records, race motions (world actors)
        // Here every resource is cleared and deleted.
        POOL_STEP_COUNT
    };
    using TPoolStep = std::function<void()>;

    CPythonResource();
    ~CPythonResource() override;

    // For subsystems above this library (world actors, maps), which add their pools' steps
    // once the application has made the registry. A step for an unknown slot is refused.
    bool AddPoolStep(EPoolStep slot, TPoolStep step);

    // Shutdown: every pool step in slot order, then the resources. Runs once; later calls do
    // nothing.
    void Destroy();
    bool IsDestroyed() const { return m_destroyed; }

    CResourceManager& GetResourceManager() { return m_resourceManager; }

private:
    // One registration per subsystem: its resource factories, then its pools' steps.
    void RegisterGraphicResources();
    // Model files ("gr2") and the thing-instance and model-instance pools.
    void RegisterModelResources();
    // Effect meshes ("mde") and the effect pools come with RegisterEffectResources (effects).

    CResourceManager m_resourceManager;
    std::array<std::vector<TPoolStep>, POOL_STEP_COUNT> m_poolSteps;
    bool m_destroyed = false;
};
