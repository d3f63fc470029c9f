#pragma once
// A mesh element of an effect script (group "mesh"): the effect mesh file it shows, how its
// vertex animation runs, and one record per mesh of the file (billboard, blending, colour,
// alpha curve, texture animation), read from the group's child groups by position.
//
//     group mesh
//     {
//         meshfilename "ring.mde"
//         meshanimationloopenable 1
//         meshanimationframedelay 0.033
//         meshelementcount 1
//         group meshelement00
//         {
//             billboardtype 0
//             blendingenable 1
//             blendingsrctype 5
//             blendingdesttype 2
//             textureanimationloopenable 1
//             textureanimationframedelay 0.05
//         }
//     }
//
// A required key that is missing ends the element's loading with false; so does an element
// count above the number of child groups.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/effect/EffectElementBase.h"

class CEffectMeshScript : public CEffectElementBase {
public:
    struct SMeshElementData {
        uint8_t billboardType = 0;
        bool blendingEnable = false;
        uint8_t blendingSrcType = 0;     // D3DBLEND
        uint8_t blendingDestType = 0;    // D3DBLEND
        uint8_t colorOperationType = 4;  // D3DTOP_MODULATE
        D3DXCOLOR colorFactor{1.0f, 1.0f, 1.0f, 1.0f};
        bool textureAnimationLoopEnable = false;
        float textureAnimationFrameDelay = 0.0f;  // seconds
        int32_t textureAnimationStartFrame = 0;
        TTimeKeyList timeEventAlpha;
    };

    // Pooled: New takes one, Delete clears it and gives it back; DestroyPool (shutdown) deletes
    // every one the pool made.
    static CEffectMeshScript* New();
    static void Delete(CEffectMeshScript* data);
    static void DestroyPool();
    static uint32_t GetPoolCreatedCount();

    CEffectMeshScript() = default;
    ~CEffectMeshScript() override = default;

    // The file name as the resource manager is asked for it.
    const std::string& GetMeshFileName() const { return m_meshFileName; }
    bool GetMeshAnimationLoopEnable() const { return m_meshAnimationLoopEnable; }
    int32_t GetMeshAnimationLoopCount() const { return m_meshAnimationLoopCount; }
    float GetMeshAnimationFrameDelay() const { return m_meshAnimationFrameDelay; }
    uint32_t GetMeshElementCount() const { return static_cast<uint32_t>(m_meshElements.size()); }

    // Per element record; 0, false or null past the end.
    uint8_t GetBillboardType(uint32_t index) const;
    bool IsBlendingEnable(uint32_t index) const;
    uint8_t GetBlendingSrcType(uint32_t index) const;
    uint8_t GetBlendingDestType(uint32_t index) const;
    uint8_t GetColorOperationType(uint32_t index) const;
    D3DXCOLOR GetColorFactor(uint32_t index) const;
    const TTimeKeyList* GetTimeEventAlphaPointer(uint32_t index) const;
    const SMeshElementData* GetMeshElementPointer(uint32_t index) const;

protected:
    void OnClear() override;
    bool OnIsData() const override { return !m_meshFileName.empty(); }
    bool OnLoadScript(CTextFileLoader& loader) override;

private:
    bool LoadMeshElement(CTextFileLoader& loader, SMeshElementData& element);

    bool m_meshAnimationLoopEnable = false;
    int32_t m_meshAnimationLoopCount = 0;
    float m_meshAnimationFrameDelay = 0.02f;
    std::vector<SMeshElementData> m_meshElements;
    std::string m_meshFileName;

    static CDynamicPool<CEffectMeshScript> ms_pool;
};
