#pragma once
// The attribute data of a placeable model (".mdatr" beside it): its static collision records
// and its height meshes, triangle lists characters can stand on (roofs, bridges, stairs).
// A resource of the resource manager, shared by every placement of the model; each placement
// holds a CAttributeInstance. The manager's factory for "mdatr" names is registered by the
// script resource registry with the other resource kinds.
#include <cstdint>
#include <vector>

#include "engine/base/Resource.h"
#include "engine/graphics/BaseCollisionInstance.h"

struct SHeightMesh {
    static constexpr size_t kNameLength = 32;
    // Always terminated: a name filling all 32 bytes keeps its first 31.
    char name[kNameLength] = {};
    // Every three positions are one triangle.
    std::vector<D3DXVECTOR3> positions;
};

class CAttributeData : public CResource {
public:
    explicit CAttributeData(const char* fileName);
    ~CAttributeData() override;

    // GetStringCRC32 of "CAttributeData".
    static TType Type();

    // Appends a record (map objects build theirs at run time); the new record count.
    size_t AddCollisionData(const SCollisionShapeData& data);
    const TCollisionShapeDataVector& GetCollisionData() const { return m_collisionData; }
    uint32_t GetHeightDataCount() const { return static_cast<uint32_t>(m_heightData.size()); }
    // False past the end.
    bool GetHeightDataPointer(uint32_t index, const SHeightMesh** mesh) const;
    // Reaches every height vertex with 50 to spare; only ever grows.
    float GetMaximizeRadius() const { return m_radius; }

protected:
    // The contents go at once when the last reference is released, not after the manager's
    // unloading delay.
    void OnSelfDestruct() override;

    // The file's bytes; (0, null) for a missing file, which loads as empty data. A file that
    // is not attribute data, or whose counts run past its end, loads nothing and fails.
    bool OnLoad(uint32_t size, const void* data) override;
    // Empties both lists; the radius stays.
    void OnClear() override;
    bool OnIsEmpty() const override;
    bool OnIsType(TType type) const override;

private:
    float m_radius = 0.0f;
    TCollisionShapeDataVector m_collisionData;
    std::vector<SHeightMesh> m_heightData;
};
