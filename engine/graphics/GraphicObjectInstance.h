#pragma once
// The base of every object placed in the 3D world (models, actors, effects, trees, dungeon
// blocks): its placement and the matrices built from it, the show flag that culling and
// scripts switch, its node in the culling sphere tree, its collision shapes, its height data
// and eight portal ids. The map, the character manager and the effect manager render, update
// and query any placed object through the operations below; the base draws nothing itself.
#include <cstdint>
#include <vector>

#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/GraphicCollisionObject.h"

class CAttributeInstance;
class SpherePack;

class CGraphicObjectInstance : public CGraphicCollisionObject {
public:
    static constexpr uint32_t kPortalCount = 8;

    CGraphicObjectInstance();
    // Unregisters the culling node and gives the collision shapes back to their pools.
    ~CGraphicObjectInstance() override;

    // A tag fixed per class, which callers compare to tell object kinds apart.
    virtual uint32_t GetType() const = 0;
    // In world coordinates; read at registration and at every Update.
    virtual void GetBoundingSphere(D3DXVECTOR3& centre, float& radius) = 0;

    // Resets every member (also to reuse a pooled object), then OnInitialize.
    void Initialize();
    // Initialize's reset, keeping the rotation matrix, then OnClear.
    void Clear();

    // The passes run only while the object is shown.
    bool Render();
    bool BlendRender();
    void RenderToShadowMap();
    bool RenderShadow();
    void RenderPCBlocker();
    void Deform();
    // OnUpdate, then the culling node follows the bounding sphere (shown or not).
    void Update();

    void Show() { m_isShow = true; }
    void Hide() { m_isShow = false; }
    bool IsShow() const { return m_isShow; }

    // Setters change the members only: the owner calls Transform afterwards.
    void SetPosition(float x, float y, float z) { m_position = D3DXVECTOR3(x, y, z); }
    void SetPosition(const D3DXVECTOR3& position) { m_position = position; }
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    // Degrees: yaw about y, pitch about x, roll about z, applied as D3DXMatrixRotationYawPitchRoll.
    void SetRotation(float yaw, float pitch, float roll);
    // About z only.
    void SetRotation(float rotation);
    // The kept angles stay as they were.
    void SetRotationQuaternion(const D3DXQUATERNION& rotation);
    void SetQuaternion(const D3DXQUATERNION& rotation) { SetRotationQuaternion(rotation); }
    float GetYaw() const { return m_yaw; }
    float GetPitch() const { return m_pitch; }
    float GetRotation() const { return m_roll; }
    // The scaling matrix is rebuilt only when asked.
    void SetScale(float x, float y, float z, bool rebuildMatrix = false);
    const D3DXVECTOR3& GetScale() const { return m_scale; }
    // Added to the translation of the scaled world matrix.
    void SetScalePosition(float x, float y, float z) { m_scalePosition = D3DXVECTOR3(x, y, z); }
    void Transform();
    const D3DXMATRIX& GetTransform() const { return m_worldMatrix; }
    const D3DXMATRIX& GetScaledTransform() const { return m_scaledWorldMatrix; }

    // Registers the bounding sphere with the culling manager, dropping an earlier node.
    void RegisterBoundingSphere();
    void UpdateBoundingSphere();
    SpherePack* GetCullingNode() const { return m_cullingNode; }

    // Indices 8 and above are ignored (and read as 0).
    void SetPortal(uint32_t index, int32_t id);
    int32_t GetPortal(uint32_t index) const;
    int32_t GetPortalID(uint32_t index) const { return GetPortal(index); }

    // Collision shapes: built from records placed by a matrix, owned through their pools.
    void AddCollision(const SCollisionShapeData* data, const D3DXMATRIX& matrix);
    void DestroyCollisionInstances();
    // Drops the shapes, then OnUpdateCollisionData builds new ones from the list (or none).
    void UpdateCollisionData(const TCollisionShapeDataVector* data);
    uint32_t GetCollisionInstanceCount() const { return static_cast<uint32_t>(m_collisionInstances.size()); }
    CBaseCollisionInstance* GetCollisionInstance(uint32_t index) const;
    bool CollisionDynamicSphere(const SMovingSphere& sphere) const;
    bool IsCollisionWithDynamicSphere(const SMovingSphere& sphere) const { return CollisionDynamicSphere(sphere); }
    bool MovementCollisionDynamicSphere(const SMovingSphere& sphere) const;
    // The push of the first shape the sphere moves into, else zero.
    D3DXVECTOR3 GetCollisionMovementAdjust(const SMovingSphere& sphere) const;

    // Height data: forgets the attached instance, then OnUpdateHeightInstance may attach one.
    void UpdateHeightInstance(CAttributeInstance* instance);
    void SetAttributeInstance(CAttributeInstance* instance) { m_attributeInstance = instance; }
    CAttributeInstance* GetAttributeInstance() const { return m_attributeInstance; }
    bool IsObjectHeight() const { return m_attributeInstance != nullptr; }
    // False without attached height data; otherwise OnGetObjectHeight's answer.
    bool GetObjectHeight(float x, float y, float* height);

protected:
    // Clears the portal ids.
    virtual void OnInitialize();
    virtual void OnRender() = 0;
    virtual bool OnBlendRender() = 0;
    virtual void OnRenderToShadowMap() = 0;
    virtual bool OnRenderShadow() = 0;
    virtual void OnRenderPCBlocker() = 0;
    virtual void OnClear();
    virtual void OnUpdate();
    virtual void OnDeform();
    // Usually AddCollision for each record, with the world matrix.
    virtual void OnUpdateCollisionData(const TCollisionShapeDataVector* data) = 0;
    // Usually SetAttributeInstance when the object has height data.
    virtual void OnUpdateHeightInstance(CAttributeInstance* instance) = 0;
    virtual bool OnGetObjectHeight(float x, float y, float* height) = 0;

    // What the transform and the sphere tree use every frame lies together, ahead of the boxes.
    D3DXVECTOR3 m_position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_scale{0.0f, 0.0f, 0.0f};
    float m_yaw = 0.0f;
    float m_pitch = 0.0f;
    float m_roll = 0.0f;
    D3DXMATRIX m_rotationMatrix;
    bool m_isShow = true;
    // The rotation matrix moved to the position (no scale).
    D3DXMATRIX m_worldMatrix;
    SpherePack* m_cullingNode = nullptr;
    D3DXVECTOR3 m_scalePosition{0.0f, 0.0f, 0.0f};
    D3DXMATRIX m_scaleMatrix;
    // Scaling x rotation, moved to the position plus the scale position.
    D3DXMATRIX m_scaledWorldMatrix;
    std::vector<CBaseCollisionInstance*> m_collisionInstances;
    CAttributeInstance* m_attributeInstance = nullptr;

    // Filled by the bounding-box updates of derived classes; the base neither sets nor reads them.
    D3DXVECTOR4 m_transformedBoundBoxCorners[8] = {};
    D3DXVECTOR3 m_worldBoxMin{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_worldBoxMax{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_localBoxMin{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_localBoxMax{0.0f, 0.0f, 0.0f};

    uint8_t m_portals[kPortalCount] = {};

private:
    void ResetPlacement();

    // The pools' generation the shapes were made in: shapes of an earlier one are gone.
    uint32_t m_collisionGeneration = 0;
};
