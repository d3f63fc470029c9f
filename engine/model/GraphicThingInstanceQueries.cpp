// A thing instance's materials per part, its bones, its boxes and spheres, root motion and
// picking.
#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/model/GrannyLODController.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThingInstance.h"

namespace {

// Start values of an empty box: min at +100000 and max at -100000, so any real point replaces them
// when boxes are combined by minimum and maximum, and a box that nothing fills stays inverted.
constexpr float kBoxStart = 100000.0f;
// Added to half the box diagonal: the sphere also covers what moves a little past the box.
constexpr float kSphereMargin = 50.0f;

// Only for the log lines below: a null image prints as an empty name, so the %s argument is never
// null.
const char* FileNameOf(const CGraphicImage* image) { return image ? image->GetFileName() : ""; }

D3DXVECTOR3 Midpoint(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return (a + b) * 0.5f; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Materials

void CGraphicThingInstance::SetMaterialData(int32_t part, const char* textureName, SMaterialOverride materialOverride) {
    // A negative or too-large part only logs and returns, leaving every material as it was; the
    // other two material setters below keep the same two checks.
    if (part < 0 || static_cast<size_t>(part) >= m_parts.size()) {
        TraceError("CGraphicThingInstance::SetMaterialData(ePart(%d)<uPartCount(%d)) - ePart OUT OF RANGE", part,
                   static_cast<int>(m_parts.size()));
        return;
    }
    // A reserved slot can still hold no controller; here only the controller must exist, not a
    // current instance as in the bone and box queries.
    if (!m_parts[part]) {
        TraceError("CGraphicThingInstance::SetMaterialData(ePart(%d)) - ePart Data is NULL", part);
        return;
    }
    m_parts[part]->SetMaterialData(textureName, materialOverride);
}

void CGraphicThingInstance::SetMaterialImagePointer(int32_t part, const char* textureName, CGraphicImage* image) {
    // The substitution is for the log only; the caller's textureName, null or not, is passed on
    // unchanged.
    const char* name = textureName ? textureName : "";
    if (part < 0 || static_cast<size_t>(part) >= m_parts.size()) {
        TraceError(
            "CGraphicThingInstance::SetMaterialImagePointer(ePart(%d)<uPartCount(%d), c_szImageName=%s, pImage=%s) - "
            "ePart OUT OF RANGE",
            part, static_cast<int>(m_parts.size()), name, FileNameOf(image));
        return;
    }
    if (!m_parts[part]) {
        TraceError(
            "CGraphicThingInstance::SetMaterialImagePointer(ePart(%d), c_szImageName=%s, pImage=%s) - ePart Data is "
            "NULL",
            part, name, FileNameOf(image));
        return;
    }
    m_parts[part]->SetMaterialImagePointer(textureName, image);
}

void CGraphicThingInstance::SetSpecularInfo(int32_t part, const char* textureName, bool enable, float power) {
    if (part < 0 || static_cast<size_t>(part) >= m_parts.size()) {
        TraceError("CGraphicThingInstance::SetSpecularInfo(ePart(%d)<uPartCount(%d)) - ePart OUT OF RANGE", part,
                   static_cast<int>(m_parts.size()));
        return;
    }
    if (!m_parts[part]) {
        TraceError("CGraphicThingInstance::SetSpecularInfo(ePart(%d)) - ePart Data is NULL", part);
        return;
    }
    m_parts[part]->SetSpecularInfo(textureName, enable, power);
}

// ---------------------------------------------------------------------------------------------
// Bones

bool CGraphicThingInstance::FindBoneIndex(int32_t part, const char* boneName, int32_t* index) const {
    // Both a valid index and a part with a current instance are needed; otherwise the result is
    // false and *index is not written.
    const CGrannyLODController* controller = CheckModelInstanceIndex(part) ? LivePart(part) : nullptr;
    return controller && controller->GetModelIntance()->FindBoneIndex(boneName, index);
}

bool CGraphicThingInstance::GetBoneMatrix(int32_t part, int32_t boneIndex, const D3DXMATRIX** matrix) const {
    const CGrannyLODController* controller = CheckModelInstanceIndex(part) ? LivePart(part) : nullptr;
    if (!controller || !matrix) return false;
    *matrix = controller->GetModelIntance()->GetBoneMatrixPointer(boneIndex);
    // False also when the part is live but the bone index yields no matrix.
    return *matrix != nullptr;
}

bool CGraphicThingInstance::GetCompositeBoneMatrix(int32_t part, int32_t boneIndex, const D3DXMATRIX** matrix) const {
    const CGrannyLODController* controller = CheckModelInstanceIndex(part) ? LivePart(part) : nullptr;
    if (!controller || !matrix) return false;
    *matrix = controller->GetModelIntance()->GetCompositeBoneMatrixPointer(boneIndex);
    // True once the part is live, whatever pointer the bone index yields, so a caller checks
    // *matrix itself.
    return true;
}

// ---------------------------------------------------------------------------------------------
// Boxes and spheres

bool CGraphicThingInstance::GetModelInstanceBoundBox(int32_t part, D3DXVECTOR3* min, D3DXVECTOR3* max) const {
    // The outputs are reset before the live check, so a part without an instance returns false
    // with the inverted start box in min and max.
    if (!CheckModelInstanceIndex(part) || !min || !max) return false;
    *min = D3DXVECTOR3(kBoxStart, kBoxStart, kBoxStart);
    *max = D3DXVECTOR3(-kBoxStart, -kBoxStart, -kBoxStart);
    const CGrannyLODController* controller = LivePart(part);
    if (!controller) return false;
    controller->GetBoundBox(min, max);
    return true;
}

void CGraphicThingInstance::GetBoundBox(D3DXVECTOR3* min, D3DXVECTOR3* max) const {
    if (!min || !max) return;
    *min = D3DXVECTOR3(kBoxStart, kBoxStart, kBoxStart);
    *max = D3DXVECTOR3(-kBoxStart, -kBoxStart, -kBoxStart);
    for (size_t i = 0; i < m_parts.size(); ++i) {
        D3DXVECTOR3 partMin, partMax;
        // Parts without a live instance are skipped; with parts 0 and 2 live spanning z -10..10
        // and 5..40, the result spans -10..40.
        if (!GetModelInstanceBoundBox(static_cast<int32_t>(i), &partMin, &partMax)) continue;
        D3DXVec3Minimize(min, min, &partMin);
        D3DXVec3Maximize(max, max, &partMax);
    }
}

float CGraphicThingInstance::GetHeight() const {
    D3DXVECTOR3 min, max;
    // Height is the z extent of part 0 alone, and 0 when part 0 is not live.
    if (!GetModelInstanceBoundBox(0, &min, &max)) return 0.0f;
    return std::fabs(max.z - min.z);
}

void CGraphicThingInstance::UpdateBoundingBox() {
    // The result is not checked: with part 0 not live the stored box is the inverted start box and
    // its midpoint is the origin.
    GetModelInstanceBoundBox(0, &m_boxMin, &m_boxMax);
    m_sphereCentre = Midpoint(m_boxMin, m_boxMax);
}

void CGraphicThingInstance::UpdateBoundingSphere() {
    D3DXVECTOR3 min(0.0f, 0.0f, 0.0f), max(0.0f, 0.0f, 0.0f);
    GetModelInstanceBoundBox(0, &min, &max);
    m_sphereCentre = Midpoint(min, max);
    const D3DXVECTOR3 diagonal = max - min;
    // Example: a box (-20,-20,0)..(20,20,180) has a diagonal of about 188.7, so the radius is 94.3
    // + 50 = 144.3 and the centre is (0,0,90); the inverted start box gives about 173,255.
    m_radius = D3DXVec3Length(&diagonal) * 0.5f + kSphereMargin;
}

void CGraphicThingInstance::GetBoundingSphere(D3DXVECTOR3& centre, float& radius) {
    // m_radius starts at -1, so the first call computes it; afterwards only an explicit
    // UpdateBoundingSphere changes it, while GetBoundingBox may still move the centre.
    if (m_radius <= 0.0f) UpdateBoundingSphere();
    radius = m_radius;
    D3DXVec3TransformCoord(&centre, &m_sphereCentre, &GetTransform());
}

bool CGraphicThingInstance::GetBoundingBox(D3DXVECTOR3* min, D3DXVECTOR3* max) {
    UpdateBoundingBox();
    // The box goes out in the model's own space; the stored sphere centre stays there too, so
    // that the culling sphere (GetBoundingSphere) moves it by the world matrix only once.
    if (min) *min = m_boxMin;
    if (max) *max = m_boxMax;
    return true;
}

void CGraphicThingInstance::UpdateTransformedBoundBox() {
    // Unlike the sphere and GetBoundingBox, which use part 0, this box covers every live part.
    GetBoundBox(&m_localBoxMin, &m_localBoxMax);
    const D3DXVECTOR3& a = m_localBoxMin;
    const D3DXVECTOR3& b = m_localBoxMax;
    // Corner i takes y from bit 0, x from bit 1 and z from bit 2 of i, the max value when the bit
    // is set; for example 5 is (a.x, b.y, b.z).
    const D3DXVECTOR4 corners[8] = {{a.x, a.y, a.z, 1.0f}, {a.x, b.y, a.z, 1.0f}, {b.x, a.y, a.z, 1.0f},
                                    {b.x, b.y, a.z, 1.0f}, {a.x, a.y, b.z, 1.0f}, {a.x, b.y, b.z, 1.0f},
                                    {b.x, a.y, b.z, 1.0f}, {b.x, b.y, b.z, 1.0f}};
    for (int i = 0; i < 8; ++i) {
        D3DXVec4Transform(&m_transformedBoundBoxCorners[i], &corners[i], &GetTransform());
        const D3DXVECTOR3 point(m_transformedBoundBoxCorners[i].x, m_transformedBoundBoxCorners[i].y,
                                m_transformedBoundBoxCorners[i].z);
        // The first transformed corner seeds the world box, so no start values are needed; under a
        // rotation it is larger than the local box.
        if (i == 0) {
            m_worldBoxMin = m_worldBoxMax = point;
        } else {
            D3DXVec3Minimize(&m_worldBoxMin, &m_worldBoxMin, &point);
            D3DXVec3Maximize(&m_worldBoxMax, &m_worldBoxMax, &point);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Root motion and picking

void CGraphicThingInstance::UpdateTransform(D3DXMATRIX* matrix, float seconds, int32_t part) {
    // An invalid or non-live part leaves the matrix untouched.
    CGrannyLODController* controller = CheckModelInstanceIndex(part) ? LivePart(part) : nullptr;
    if (controller) controller->GetModelIntance()->UpdateTransform(matrix, seconds);
}

bool CGraphicThingInstance::Intersect(float* u, float* v, float* distance) const {
    // Only part 0 is tested, and only for an existing controller rather than a live instance;
    // hidden or never-deformed instances miss every ray.
    if (!IsShow() || !m_deformed || m_parts.empty() || !m_parts[0]) return false;
    return m_parts[0]->Intersect(&GetTransform(), u, v, distance);
}

bool CGraphicThingInstance::GetPickingPoint(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* x,
                                            float* y) const {
    // Without attached height data the answer is false and x and y are not written.
    const CAttributeInstance* attribute = GetAttributeInstance();
    return attribute && attribute->GetPickingPoint(origin, direction, x, y);
}
