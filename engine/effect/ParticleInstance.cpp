/*
 * Steps and builds single pooled particles. Update ages the particle and runs its decorator chain,
 * which sets fields from the particle's age fraction. It then moves the particle by its velocity
 * and turns it about its birth origin. BuildQuad picks two axes from the camera and the property's
 * stretch and billboard settings, then writes the four strip corners. Each build replaces the
 * device's texture factor with that particle's colour.
 */
#include "engine/effect/ParticleInstance.h"

#include <cmath>

#include "engine/effect/EffectUpdateDecorator.h"
#include "engine/effect/ParticleProperty.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/StateManager.h"

CDynamicPool<CParticleInstance> CParticleInstance::ms_pool;

namespace {

enum EBillboardType : uint8_t {
    BILLBOARD_TYPE_GROUND = 3,  // flat on the ground
};

// Turns v by `angle` radians about the unit axis, against the right-hand sense (the sense in
// which attached particles turn in the x-y plane).
D3DXVECTOR3 TurnAboutAxis(const D3DXVECTOR3& v, const D3DXVECTOR3& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &axis, &v);
    const float along = D3DXVec3Dot(&axis, &v) * (1.0f - c);
    // This is Rodrigues' rotation with the cross term negated: v cos + axis (axis·v)(1 − cos) −
    // (axis × v) sin.
    return v * c - cross * s + axis * along;
}

}  // namespace

CParticleInstance* CParticleInstance::New() { return ms_pool.Alloc(); }

void CParticleInstance::DestroySystem() { ms_pool.Destroy(); }

size_t CParticleInstance::GetPoolUsedCount() { return ms_pool.GetObjectCount() - ms_pool.GetFreeCount(); }

uint32_t CParticleInstance::GetPoolCreatedCount() { return ms_pool.GetCreatedCount(); }

void CParticleInstance::ReturnToPool() {
    Reset();
    ms_pool.Free(this);
}

void CParticleInstance::Reset() {
    // The chain goes first. Its links point into this particle's fields, and each birth builds
    // them anew.
    NEffectUpdateDecorator::DeleteChain(chainHead);
    chainHead = nullptr;
    origin = position = lastPosition = velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    size = D3DXVECTOR2(0.0f, 0.0f);
    scale = D3DXVECTOR2(1.0f, 1.0f);
    rotation = 0.0f;
    color = 0xFFFFFFFFu;
    textureAnimationType = 0;
    frame = 0;
    lifeTime = lifeLeft = 0.0f;
    particleProperty = nullptr;
    emitterProperty = nullptr;
    airResistance = rotationSpeed = gravity = 0.0f;
    // The texture u runs along the up axis (0 at centre − up, 1 at centre + up) and v along the
    // right axis, matching FillQuad's corner order.
    quad[0].texCoord = D3DXVECTOR2(0.0f, 1.0f);
    quad[1].texCoord = D3DXVECTOR2(0.0f, 0.0f);
    quad[2].texCoord = D3DXVECTOR2(1.0f, 1.0f);
    quad[3].texCoord = D3DXVECTOR2(1.0f, 0.0f);
    for (SPTVertex& vertex : quad) vertex.position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

bool CParticleInstance::Update(float elapsed, float angle, const D3DXVECTOR3& axis) {
    lifeLeft -= elapsed;
    // The check comes after the subtraction, so a particle that lands on exactly 0 still takes
    // this step and ends on the next one.
    if (lifeLeft < 0.0f) return false;

    NEffectUpdateDecorator::SUpdateContext context;
    // This runs from 0 at birth to 1 at death: a lifeTime of 2 with 0.5 left gives 0.75.
    context.ageFraction = (lifeTime - lifeLeft) / lifeTime;
    context.elapsedTime = elapsed;
    context.particle = this;
    NEffectUpdateDecorator::RunChain(chainHead, context);

    // lastPosition is saved before the move and the turn, so the stretch in ComputeAxes sees this
    // step's whole displacement.
    lastPosition = position;
    position += velocity * elapsed;

    if (angle != 0.0f) {
        const float radians = D3DXToRadian(angle);
        if (particleProperty && particleProperty->attachEnable) {
            const float s = std::sin(radians);
            const float c = std::cos(radians);
            const float dx = position.x - origin.x;
            const float dy = position.y - origin.y;
            // The offset from the origin turns clockwise in the x-y plane. At 90 degrees, dx 1, dy
            // 0 becomes dx 0, dy −1, and z is untouched.
            position.x = dy * s + dx * c + origin.x;
            position.y = dy * c - dx * s + origin.y;
        } else if (D3DXVec3LengthSq(&axis) > 0.0f) {
            position = origin + TurnAboutAxis(position - origin, axis, radians);
        }
    }
    return true;
}

void CParticleInstance::ComputeAxes(const D3DXMATRIX* matrix, D3DXVECTOR3& up, D3DXVECTOR3& side) const {
    const CCameraManager* cameras = CCameraManager::InstancePtr();
    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    // Without a camera, the view is taken as +y, the cross as +x and the up as +z.
    const D3DXVECTOR3 view = camera ? camera->GetView() : D3DXVECTOR3(0.0f, 1.0f, 0.0f);

    if (particleProperty && particleProperty->stretchEnable) {
        D3DXVECTOR3 motion = position - lastPosition;
        if (matrix) D3DXVec3TransformNormal(&motion, &motion, matrix);
        const float length = D3DXVec3Length(&motion);
        if (length == 0.0f) {
            up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        } else {
            // The stretch grows with the logarithm of the distance moved. A step of length e − 1
            // gives an up axis of length 1 + ln(e) = 2, and a step of length 0 falls back to +z.
            up = motion * ((1.0f + std::log(1.0f + length)) / length);
        }
        // side comes out normalized and perpendicular to both the motion and the view.
        D3DXVec3Cross(&side, &up, &view);
        D3DXVec3Normalize(&side, &side);
        return;
    }

    const float r = D3DXToRadian(rotation);
    switch (particleProperty ? particleProperty->billboardType : 0) {
        // Ground quads lie in the x-y plane. At rotation 0, up is +x and side is +y, and both turn
        // with the rotation.
        case BILLBOARD_TYPE_GROUND:
            up = D3DXVECTOR3(std::cos(r), -std::sin(r), 0.0f);
            side = D3DXVECTOR3(std::sin(r), std::cos(r), 0.0f);
            return;
        case 2:
        case 4:
        case 5: {
            up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
            // Types 2, 4 and 5 stand upright: up is world +z, and side is the view's horizontal
            // perpendicular (−view.y, view.x, 0).
            side = D3DXVECTOR3(-view.y, view.x, 0.0f);
            D3DXVec3Normalize(&side, &side);
            if (r != 0.0f) {
                const float s = std::sin(r);
                const float c = std::cos(r);
                const D3DXVECTOR3 a = up;
                const D3DXVECTOR3 b = side;
                up = -s * a - c * b;
                side = c * a - s * b;
            }
            return;
        }
        default: {
            const D3DXVECTOR3 cross = camera ? camera->GetCross() : D3DXVECTOR3(1.0f, 0.0f, 0.0f);
            // The default faces the camera: up is the negated camera cross and side is the camera
            // up. A nonzero rotation then turns both about the view.
            up = -cross;
            side = camera ? camera->GetUp() : D3DXVECTOR3(0.0f, 0.0f, 1.0f);
            if (r != 0.0f) {
                // The right-hand turn about the view direction.
                D3DXVECTOR3 axis;
                D3DXVec3Normalize(&axis, &view);
                up = TurnAboutAxis(up, axis, -r);
                side = TurnAboutAxis(side, axis, -r);
            }
            return;
        }
    }
}

void CParticleInstance::FillQuad(const D3DXMATRIX* matrix, const D3DXVECTOR3& axisUp, const D3DXVECTOR3& axisSide) {
    const D3DXVECTOR3 up = axisUp * (size.y * scale.y);
    // size holds half-extents, so a size of (2, 3) at scale 1 gives a quad 4 wide and 6 tall.
    // right points along −side.
    const D3DXVECTOR3 right = axisSide * -(size.x * scale.x);
    D3DXVECTOR3 centre = position;
    // Only attached particles are placed by the matrix; every other particle uses its position as
    // it stands.
    if (matrix && particleProperty && particleProperty->attachEnable)
        D3DXVec3TransformCoord(&centre, &position, matrix);
    quad[0].position = centre - up + right;
    quad[1].position = centre - up - right;
    quad[2].position = centre + up + right;
    quad[3].position = centre + up - right;
}

void CParticleInstance::BuildQuad(const D3DXMATRIX* matrix) {
    if (CStateManager* states = CStateManager::InstancePtr()) states->SetRenderState(D3DRS_TEXTUREFACTOR, color);
    D3DXVECTOR3 up;
    D3DXVECTOR3 side;
    ComputeAxes(matrix, up, side);
    FillQuad(matrix, up, side);
}

void CParticleInstance::BuildQuadTilted(const D3DXMATRIX* matrix, float angle) {
    if (CStateManager* states = CStateManager::InstancePtr()) states->SetRenderState(D3DRS_TEXTUREFACTOR, color);
    D3DXVECTOR3 up;
    D3DXVECTOR3 side;
    ComputeAxes(matrix, up, side);
    if (angle != 0.0f) {
        const float s = std::sin(angle);
        const float c = std::cos(angle);
        // Both axes turn anticlockwise about world z by angle radians: at π/2, x 1, y 0 becomes x
        // 0, y 1. The z part and the length are kept.
        for (D3DXVECTOR3* axis : {&up, &side}) {
            const float x = axis->x;
            const float y = axis->y;
            axis->x = x * c - y * s;
            axis->y = x * s + y * c;
        }
    }
    FillQuad(matrix, up, side);
}
