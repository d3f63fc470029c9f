#pragma once
// Collision shapes of placed objects: planes, spheres, upright cylinders, axis-aligned and
// oriented boxes built in world space from static collision records. Each answers whether a
// moving sphere (a character or projectile from its last to its current position) touches it,
// whether it touches it while approaching, and how far it must be pushed back. Instances are
// pooled per class and made by one factory.
#include <cstdint>
#include <vector>

#include "platform/d3d8/D3D8Types.h"
#include "platform/d3d8/D3DX8Math.h"

// One static collision record, as attribute files and map objects give them.
struct SCollisionShapeData {
    enum EType : uint32_t {
        TYPE_PLANE = 0,
        TYPE_BOX = 1,  // read with three dimensions, builds nothing
        TYPE_SPHERE = 2,
        TYPE_CYLINDER = 3,
        TYPE_AABB = 4,
        TYPE_OBB = 5,
    };
    static constexpr size_t kNameLength = 32;

    uint32_t type = TYPE_PLANE;
    // Always terminated: a name filling all 32 bytes keeps its first 31.
    char name[kNameLength] = {};
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    // Plane: width, height; sphere: radius; cylinder: radius, height; boxes: half sizes.
    D3DXVECTOR3 dimensions{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
};
using TCollisionShapeDataVector = std::vector<SCollisionShapeData>;

// What the tests are given: the sphere moved from lastPosition to position this frame.
struct SMovingSphere {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 lastPosition{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

class CBaseCollisionInstance {
public:
    virtual ~CBaseCollisionInstance() = default;

    // Debug drawing through the screen's meshes and boxes.
    virtual void Render(D3DFILLMODE fillMode = D3DFILL_SOLID) = 0;
    virtual D3DXVECTOR3 GetCollisionMovementAdjust(const SMovingSphere& sphere) const = 0;
    virtual bool MovementCollisionDynamicSphere(const SMovingSphere& sphere) const = 0;
    virtual bool CollisionDynamicSphere(const SMovingSphere& sphere) const = 0;
    // Gives the instance back to its class pool.
    virtual void Destroy() = 0;

    // A new pooled instance of the record's shape placed by the matrix (row vectors), or null
    // for a type that builds nothing.
    static CBaseCollisionInstance* BuildCollisionInstance(const SCollisionShapeData* data, const D3DXMATRIX& matrix);
    // Deletes every instance the pools ever made (application shutdown).
    static void DestroySystem();
    // Counts DestroySystem calls, so holders of instances made before one know not to give
    // them back.
    static uint32_t GetSystemGeneration() { return ms_systemGeneration; }

private:
    static inline uint32_t ms_systemGeneration = 0;
};

class CPlaneCollisionInstance final : public CBaseCollisionInstance {
public:
    struct SData {
        D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 normal{0.0f, 0.0f, 1.0f};
        D3DXVECTOR3 corners[4] = {};
        // Unit vectors in the plane pointing inwards from its four edges.
        D3DXVECTOR3 insideVectors[4] = {};
    };

    static CPlaneCollisionInstance* New();
    void Render(D3DFILLMODE fillMode) override;
    D3DXVECTOR3 GetCollisionMovementAdjust(const SMovingSphere& sphere) const override;
    bool MovementCollisionDynamicSphere(const SMovingSphere& sphere) const override;
    bool CollisionDynamicSphere(const SMovingSphere& sphere) const override;
    void Destroy() override;

    SData& GetAttribute() { return m_data; }
    const SData& GetAttribute() const { return m_data; }

private:
    bool Touches(const SMovingSphere& sphere, bool approaching) const;
    SData m_data;
};

class CSphereCollisionInstance final : public CBaseCollisionInstance {
public:
    struct SData {
        D3DXVECTOR3 centre{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
    };

    static CSphereCollisionInstance* New();
    void Render(D3DFILLMODE fillMode) override;
    D3DXVECTOR3 GetCollisionMovementAdjust(const SMovingSphere& sphere) const override;
    bool MovementCollisionDynamicSphere(const SMovingSphere& sphere) const override;
    bool CollisionDynamicSphere(const SMovingSphere& sphere) const override;
    void Destroy() override;

    SData& GetAttribute() { return m_data; }
    const SData& GetAttribute() const { return m_data; }

private:
    SData m_data;
};

class CCylinderCollisionInstance final : public CBaseCollisionInstance {
public:
    // A long approach is checked in steps of half the sphere's radius, at most this many.
    static constexpr uint32_t kMaxApproachSteps = 64;

    struct SData {
        // The axis runs from the base centre up by the height.
        D3DXVECTOR3 centre{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
        float height = 0.0f;
    };

    static CCylinderCollisionInstance* New();
    void Render(D3DFILLMODE fillMode) override;
    D3DXVECTOR3 GetCollisionMovementAdjust(const SMovingSphere& sphere) const override;
    bool MovementCollisionDynamicSphere(const SMovingSphere& sphere) const override;
    bool CollisionDynamicSphere(const SMovingSphere& sphere) const override;
    void Destroy() override;

    SData& GetAttribute() { return m_data; }
    const SData& GetAttribute() const { return m_data; }

private:
    bool Touches(const SMovingSphere& sphere) const;
    SData m_data;
};

class CAABBCollisionInstance final : public CBaseCollisionInstance {
public:
    struct SData {
        // Not re-sorted: a rotating placement may swap them.
        D3DXVECTOR3 minimum{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 maximum{0.0f, 0.0f, 0.0f};
    };

    static CAABBCollisionInstance* New();
    void Render(D3DFILLMODE fillMode) override;
    D3DXVECTOR3 GetCollisionMovementAdjust(const SMovingSphere& sphere) const override;
    bool MovementCollisionDynamicSphere(const SMovingSphere& sphere) const override;
    bool CollisionDynamicSphere(const SMovingSphere& sphere) const override;
    void Destroy() override;

    SData& GetAttribute() { return m_data; }
    const SData& GetAttribute() const { return m_data; }

private:
    bool Touches(const SMovingSphere& sphere, bool insideCounts) const;
    SData m_data;
};

class COBBCollisionInstance final : public CBaseCollisionInstance {
public:
    struct SData {
        // Around the box centre, which is their middle.
        D3DXVECTOR3 minimum{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 maximum{0.0f, 0.0f, 0.0f};
        // The placing matrix without its translation.
        D3DXMATRIX rotation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };

    static COBBCollisionInstance* New();
    void Render(D3DFILLMODE fillMode) override;
    D3DXVECTOR3 GetCollisionMovementAdjust(const SMovingSphere& sphere) const override;
    bool MovementCollisionDynamicSphere(const SMovingSphere& sphere) const override;
    bool CollisionDynamicSphere(const SMovingSphere& sphere) const override;
    void Destroy() override;

    SData& GetAttribute() { return m_data; }
    const SData& GetAttribute() const { return m_data; }

private:
    SData m_data;
};
