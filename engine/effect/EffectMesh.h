#pragma once
// An effect mesh file (".mde"): a few small meshes whose vertices are stored frame by frame,
// each textured with one image or with an image list (".ifl", one image name a line, relative
// to the list's folder). A resource of the resource manager, shared by every mesh element
// that names the file.
//
// Two versions: "EffectData" keeps the vertex, index and coordinate counts once per mesh;
// "MDEData002" keeps them per frame, after a visibility byte. Either way each frame is expanded
// at load time into one drawing vertex per index (position and texture coordinate, v
// flipped), ready for one triangle-list draw. The loader checks every count against the bytes
// left and every index against its array; any fault fails the whole file.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/base/Resource.h"
#include "engine/effect/ParticleInstance.h"

class CGraphicImage;

class CEffectMesh : public CResource {
public:
    // Meshes are numbered with a 16-bit counter.
    static constexpr int32_t kMaxMeshCount = 32767;
    static constexpr size_t kNameLength = 32;
    static constexpr size_t kTextureNameLength = 128;

    struct SEffectMeshFrame {
        uint8_t visibility = 0;   // version 2 only
        float frameValue = 0.0f;  // the frame's opacity factor
        int32_t vertexCount = 0;
        int32_t textureCoordinateCount = 0;
        int32_t indexCount = 0;
        std::vector<SPTVertex> vertices;  // one per index
    };

    struct SEffectMeshData {
        // Pooled: New takes one; Delete empties it and gives it back. DestroySystem (shutdown)
        // deletes every record the pool made.
        static SEffectMeshData* New();
        static void Delete(SEffectMeshData* data);
        static void DestroySystem();
        static uint32_t GetPoolCreatedCount();

        std::string name;
        std::string textureFileName;
        std::vector<SEffectMeshFrame> frames;
        // Null for a name that is no image, so frame numbers still match the list.
        std::vector<CGraphicImage*> textures;
    };

    explicit CEffectMesh(const char* fileName);
    ~CEffectMesh() override;

    // GetStringCRC32 of "CEffectMesh".
    static TType Type();

    int32_t GetMeshCount() const { return m_meshCount; }
    int32_t GetFrameCount() const { return m_frameCount; }
    // Null past the end.
    const SEffectMeshData* GetMeshDataPointer(uint32_t index) const;
    const std::vector<CGraphicImage*>* GetTextureVectorPointer(uint32_t index) const;

protected:
    bool OnLoad(uint32_t size, const void* data) override;
    void OnClear() override;
    bool OnIsEmpty() const override { return !m_loaded; }
    bool OnIsType(TType type) const override;

private:
    // The images of the mesh's texture name, or of every line of its image list.
    static void LoadTextures(SEffectMeshData& mesh);

    int32_t m_meshCount = 0;
    int32_t m_frameCount = 0;
    std::vector<SEffectMeshData*> m_meshes;
    bool m_loaded = false;
    // The record pool's generation at the load: records of an older one were deleted with it.
    uint32_t m_poolGeneration = 0;

    static CDynamicPool<SEffectMeshData> ms_meshDataPool;
    static uint32_t ms_poolGeneration;
};
