#pragma once
// Placed objects for the map's query tests: a type tag, a bounding sphere registered with the
// culling manager, optional height data (an attribute instance from a file written by code)
// and an optional collision sphere.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/AttributeData.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/GraphicObjectInstance.h"
#include "engine/graphics/tests/AttributeFileWriter.h"

namespace maptest {

constexpr uint32_t kModelInstanceType = 0xADF21F13;
constexpr uint32_t kTreeType = 0x8AC9F7A6;
constexpr uint32_t kEffectInstanceType = 0x1CFA97C6;

// A flat square of height data, `side` units wide, centred on the placement, at height z.
inline std::string FlatSquareAttributeFile(float side, float z) {
    const float h = side / 2.0f;
    const std::vector<uint8_t> bytes =
        graphicstest::AttributeFileWriter()
            .Mesh("deck", {{-h, -h, z}, {h, -h, z}, {-h, h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}})
            .Bytes();
    return std::string(bytes.begin(), bytes.end());
}

class CPlacedObject final : public CGraphicObjectInstance {
public:
    // At world position (x, y, z) with a bounding sphere of the radius round it.
    CPlacedObject(uint32_t type, const D3DXVECTOR3& position, float radius) : m_type(type), m_radius(radius) {
        SetPosition(position);
        Transform();
        RegisterBoundingSphere();
    }
    ~CPlacedObject() override { m_attribute.Clear(); }

    // Height data placed at the object's position.
    void SetHeightData(CAttributeData* data) {
        m_attribute.SetAttributeData(data);
        D3DXMATRIX matrix;
        D3DXMatrixTranslation(&matrix, m_position.x, m_position.y, m_position.z);
        m_attribute.TransformHeightData(matrix);
        UpdateHeightInstance(&m_attribute);
    }
    // A collision sphere of the radius at the object's position.
    void SetCollisionSphere(float radius) {
        TCollisionShapeDataVector shapes(1);
        shapes[0].type = SCollisionShapeData::TYPE_SPHERE;
        shapes[0].dimensions = D3DXVECTOR3(radius, 0.0f, 0.0f);
        UpdateCollisionData(&shapes);
    }

    uint32_t GetType() const override { return m_type; }
    void GetBoundingSphere(D3DXVECTOR3& centre, float& radius) override {
        centre = m_position;
        radius = m_radius;
    }

protected:
    void OnRender() override {}
    bool OnBlendRender() override { return false; }
    void OnRenderToShadowMap() override {}
    bool OnRenderShadow() override { return false; }
    void OnRenderPCBlocker() override {}
    void OnUpdateCollisionData(const TCollisionShapeDataVector* data) override {
        if (!data) return;
        for (const SCollisionShapeData& shape : *data) AddCollision(&shape, GetTransform());
    }
    void OnUpdateHeightInstance(CAttributeInstance* instance) override { SetAttributeInstance(instance); }
    bool OnGetObjectHeight(float x, float y, float* height) override {
        const CAttributeInstance* attribute = GetAttributeInstance();
        return attribute && attribute->GetHeight(x, y, height);
    }

private:
    uint32_t m_type;
    float m_radius;
    CAttributeInstance m_attribute;
};

}  // namespace maptest
