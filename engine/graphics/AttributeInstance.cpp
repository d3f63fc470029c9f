/*
 * Keeps one placement's height meshes in world space and answers height and picking queries on
 * them. SetAttributeData only swaps the shared data. The world positions exist only once
 * TransformHeightData has run with the placement matrix, and Clear drops them along with the
 * reference. Both queries treat each three consecutive positions of a mesh as one triangle and
 * skip a trailing one or two.
 */
#include "engine/graphics/AttributeInstance.h"

#include <algorithm>

#include "engine/base/DynamicPool.h"
#include "engine/graphics/GraphicCollisionObject.h"

namespace {

// New, Delete and DestroySystem all go through this one pool.
CDynamicPool<CAttributeInstance> g_pool;

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

// Below all three or above all three.
bool OutsideRange(float value, float a, float b, float c) {
    return (value < a && value < b && value < c) || (value > a && value > b && value > c);
}

}  // namespace

CAttributeInstance::CAttributeInstance() { D3DXMatrixIdentity(&m_matrix); }

CAttributeInstance::~CAttributeInstance() = default;

CAttributeInstance* CAttributeInstance::New() { return g_pool.Alloc(); }

void CAttributeInstance::Delete(CAttributeInstance* instance) {
    if (!instance) return;
    // Cleared before going back to the pool, so the data reference is released and a reused
    // instance starts empty.
    instance->Clear();
    g_pool.Free(instance);
}

void CAttributeInstance::DestroySystem() { g_pool.Destroy(); }

void CAttributeInstance::SetAttributeData(CAttributeData* data) {
    // Setting the data already held must not release (and so unload) it on the way.
    CReferencePointer<CAttributeData> incoming(data);
    Clear();
    m_data = incoming;
}

void CAttributeInstance::Clear() {
    m_radius = 0.0f;
    D3DXMatrixIdentity(&m_matrix);
    m_heightData.clear();
    m_data.Release();
}

void CAttributeInstance::TransformHeightData(const D3DXMATRIX& matrix) {
    m_matrix = matrix;
    m_heightData.clear();
    const CAttributeData* data = m_data.GetPointer();
    // Without data the meshes stay empty, which makes GetHeight return false at once.
    if (!data) {
        m_radius = 0.0f;
        return;
    }
    // The data's radius is taken as it is; the matrix does not scale it.
    m_radius = data->GetMaximizeRadius();
    m_heightData.resize(data->GetHeightDataCount());
    for (uint32_t i = 0; i < data->GetHeightDataCount(); ++i) {
        const SHeightMesh* mesh = nullptr;
        // The index is below the count, so the lookup succeeds and sets mesh.
        data->GetHeightDataPointer(i, &mesh);
        std::vector<D3DXVECTOR3>& world = m_heightData[i];
        world.resize(mesh->positions.size());
        for (size_t v = 0; v < world.size(); ++v) D3DXVec3TransformCoord(&world[v], &mesh->positions[v], &matrix);
    }
}

bool CAttributeInstance::IsInHeight(float x, float y) const {
    // The matrix's translation row is the placement's origin in the world.
    const float dx = x - m_matrix._41;
    const float dy = y - m_matrix._42;
    return dx * dx + dy * dy <= m_radius * m_radius;
}

bool CAttributeInstance::GetHeight(float x, float y, float* height) const {
    if (!height || m_heightData.empty()) return false;
    // Negated before both the radius test and the triangle tests, so both work in the meshes' own
    // y.
    y = -y;
    if (!IsInHeight(x, y)) return false;

    bool found = false;
    for (const std::vector<D3DXVECTOR3>& mesh : m_heightData) {
        for (size_t i = 0; i + 2 < mesh.size(); i += 3) {
            const D3DXVECTOR3& t0 = mesh[i];
            const D3DXVECTOR3& t1 = mesh[i + 1];
            const D3DXVECTOR3& t2 = mesh[i + 2];
            if (OutsideRange(x, t0.x, t1.x, t2.x) || OutsideRange(y, t0.y, t1.y, t2.y)) continue;
            if (!IsPointInTriangle2D(t0.x, t0.y, t1.x, t1.y, t2.x, t2.y, x, y)) continue;
            D3DXVECTOR3 normal = Cross(t2 - t0, t1 - t0);
            D3DXVec3Normalize(&normal, &normal);
            // A vertical triangle has no single height at a point and would divide by zero below.
            if (normal.z == 0.0f) continue;
            // Solves normal · (x, y, z) = normal · t0 for z; a flat triangle at z = 3 gives 3 for
            // any point over it.
            const float onPlane = (Dot(normal, t0) - normal.x * x - normal.y * y) / normal.z;
            *height = std::max(*height, onPlane);
            found = true;
        }
    }
    return found;
}

bool CAttributeInstance::GetPickingPoint(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* x,
                                         float* y) const {
    if (!x || !y) return false;
    bool found = false;
    float nearestSq = 0.0f;
    D3DXVECTOR3 nearest(0.0f, 0.0f, 0.0f);
    for (const std::vector<D3DXVECTOR3>& mesh : m_heightData) {
        for (size_t i = 0; i + 2 < mesh.size(); i += 3) {
            const D3DXVECTOR3& t0 = mesh[i];
            const D3DXVECTOR3& t1 = mesh[i + 1];
            const D3DXVECTOR3& t2 = mesh[i + 2];
            const D3DXVECTOR3 normal = Cross(t2 - t0, t1 - t0);
            const float facing = Dot(direction, normal);
            // A line along the triangle's plane (or a flat triangle) meets it nowhere.
            if (facing == 0.0f) continue;
            // The line parameter may be negative, which is how hits behind the origin are found
            // too.
            const float s = -Dot(origin - t0, normal) / facing;
            const D3DXVECTOR3 hit = origin + direction * s;

            // On the same side of all three edges (or on one).
            const float side0 = Dot(Cross(t1 - t0, hit - t0), normal);
            const float side1 = Dot(Cross(t2 - t1, hit - t1), normal);
            const float side2 = Dot(Cross(t0 - t2, hit - t2), normal);
            // All three edges must give the same sign, either sign, so both windings of the
            // triangle are accepted.
            const bool inside =
                (side0 >= 0.0f && side1 >= 0.0f && side2 >= 0.0f) || (side0 <= 0.0f && side1 <= 0.0f && side2 <= 0.0f);
            if (!inside) continue;

            const float dx = hit.x - origin.x;
            const float dy = hit.y - origin.y;
            const float distanceSq = dx * dx + dy * dy;
            // Only a strictly nearer hit replaces the current one, so among equally near hits the
            // first triangle met wins.
            if (!found || distanceSq < nearestSq) {
                found = true;
                nearestSq = distanceSq;
                nearest = hit;
            }
        }
    }
    // The outputs are written only when some triangle was hit.
    if (!found) return false;
    *x = nearest.x;
    *y = nearest.y;
    return true;
}
