#pragma once
// The trees of the world: one main tree per key, loaded on the first instance asked for it,
// and the light-weight instances placed in the world. Areas key their trees by the property
// CRC, actors and the map's special tree by the CRC of the tree file's name, so a file placed by
// both gives two types. The environment's fog, light and wind are kept here for the renderer
// (SpeedTreeForestDirectX8.h), which is the one forest of the program.
//
// Ownership: an instance is deleted only by DeleteInstance, whoever holds it (areas, the map's
// special tree, actors of tree races). Clear, when the map goes, frees the main trees that have
// no instance left; a main tree still holding instances leaves the forest's keys and is freed
// with its last instance. Destroying the forest frees every tree.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/d3d8/D3DX8Math.h"
#include "world/actor/ActorTreeForest.h"
#include "world/map/SpeedTreeWrapper.h"

// The forest is also the one the actors of tree races stand in: it registers for them while it
// lives.
class CSpeedTreeForest : public IActorTreeForest {
public:
    CSpeedTreeForest();
    ~CSpeedTreeForest() override;
    CSpeedTreeForest(const CSpeedTreeForest&) = delete;
    CSpeedTreeForest& operator=(const CSpeedTreeForest&) = delete;

    // A new instance of the key's tree at (x, y, z), registered for culling. The first instance
    // of a key reads the file through the packs and loads it as the key's main tree. Null, with
    // a log line, when the file cannot be read or loaded or the runtime makes no instance.
    CSpeedTreeWrapper* CreateInstance(float x, float y, float z, uint32_t key, const char* treeFileName);
    // Deletes an instance (nothing for null or a main tree); its main tree stays loaded.
    void DeleteInstance(CSpeedTreeWrapper* instance);
    // Moves an instance and refreshes what follows its place: the culling sphere and the
    // collision shapes. An actor standing as a tree does this as it moves.
    void MoveInstance(CSpeedTreeWrapper* instance, float x, float y, float z);

    // The actors' trees: CreateInstance keyed by the file name's CRC, placed with its sphere
    // and collision shapes; MoveInstance; DeleteInstance. Only instances of this forest are
    // moved or deleted.
    CGraphicObjectInstance* CreateActorTree(uint32_t key, const char* treeFileName,
                                            const D3DXVECTOR3& position) override;
    void MoveActorTree(CGraphicObjectInstance* tree, const D3DXVECTOR3& position) override;
    void DeleteActorTree(CGraphicObjectInstance* tree) override;
    // The map is going: main trees without instances are freed, the others are let go (above).
    void Clear();

    // The main tree of the key; null when none is loaded.
    CSpeedTreeWrapper* GetMainTree(uint32_t key) const;
    size_t GetTreeTypeCount() const { return m_mainTrees.size(); }

    // Near and far distances; kept as near, far, 1 / (far - near), 0 for the shaders.
    void SetFog(float nearDistance, float farDistance);
    // Direction (x, y, z; kept with a fourth value 1), ambient and diffuse colours (r, g, b, a).
    void SetLight(const float* direction, const float* ambient, const float* diffuse);
    // Every instance gets the strength, but only when it changes.
    void SetWindStrength(float strength);
    float GetWindStrength() const { return m_windStrength; }
    // The runtime's clock: seconds since the first call (process-wide).
    static void AdvanceTime(float seconds);

    // Uploads the matrix as four vertex-shader constant registers from `firstRegister`.
    virtual void SetShaderMatrix(DWORD firstRegister, const D3DXMATRIX& matrix) = 0;
    // Draws every shown instance (the renderer's flags).
    virtual void Render(uint32_t flags) = 0;

protected:
    // Every main tree with instances that may be drawn: the keyed ones, then those let go.
    template <typename Function>
    void ForEachMainTree(Function function) const {
        for (const auto& entry : m_mainTrees) function(*entry.second);
        for (CSpeedTreeWrapper* tree : m_releasedMainTrees) function(*tree);
    }
    bool HasTrees() const { return !m_mainTrees.empty() || !m_releasedMainTrees.empty(); }

    float m_fog[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Direction and 1, ambient, diffuse: three shader registers.
    float m_light[12] = {};

private:
    static void DeleteTree(CSpeedTreeWrapper* mainTree);

    std::map<uint32_t, CSpeedTreeWrapper*> m_mainTrees;   // owned
    std::vector<CSpeedTreeWrapper*> m_releasedMainTrees;  // owned until their last instance goes
    float m_windStrength = 0.0f;

    static inline bool ms_timeStarted = false;
    static inline float ms_startTime = 0.0f;
};
