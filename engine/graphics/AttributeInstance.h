#pragma once
// One placement of attribute data: its height meshes moved into the world by the object's
// matrix, and the height and picking queries on them.
#include <cstdint>
#include <vector>

#include "engine/base/ReferenceObject.h"
#include "engine/graphics/AttributeData.h"
#include "platform/d3d8/D3DX8Math.h"

class CAttributeInstance {
public:
    CAttributeInstance();
    virtual ~CAttributeInstance();

    // The class pool (map objects may keep pools of their own).
    static CAttributeInstance* New();
    // Clears the instance and gives it back.
    static void Delete(CAttributeInstance* instance);
    // Deletes every pooled instance (application shutdown).
    static void DestroySystem();

    // Clear, then hold a reference to the data (taken before the old one goes).
    void SetAttributeData(CAttributeData* data);
    CAttributeData* GetAttributeData() const { return m_data.GetPointer(); }
    // No data, no height meshes, radius 0, identity matrix.
    void Clear();

    // Keeps the matrix and rebuilds the world positions of every height mesh.
    void TransformHeightData(const D3DXMATRIX& matrix);
    // Within the data's radius of the placement, in the ground plane.
    bool IsInHeight(float x, float y) const;
    // The highest triangle under (x, y), y given as scripts and server give it (negated here);
    // the height passed in takes part. False when no triangle lies under the point.
    bool GetHeight(float x, float y, float* height) const;
    // Where the line through the origin along the direction (both ways) meets a triangle, the
    // hit nearest the origin in the ground plane.
    bool GetPickingPoint(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* x, float* y) const;

    float GetRadius() const { return m_radius; }
    const D3DXMATRIX& GetMatrix() const { return m_matrix; }
    const std::vector<std::vector<D3DXVECTOR3>>& GetHeightData() const { return m_heightData; }

private:
    float m_radius = 0.0f;
    D3DXMATRIX m_matrix;
    std::vector<std::vector<D3DXVECTOR3>> m_heightData;
    CReferencePointer<CAttributeData> m_data;
};
