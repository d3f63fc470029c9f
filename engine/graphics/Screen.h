#pragma once
// The drawing base of the engine: scene begin, clear, end and present with recovery of a lost
// device; projection set-up; camera placement with a screen shake; the pick ray and the ground
// point under the cursor; lines, boxes, bars, gradation bars, circles and cubes in one diffuse
// colour through the shared dynamic vertex buffers; collision spheres and cylinders through
// the D3DX meshes; the matrix stack of the scripts; colour packing. It has no data of its own:
// everything lives in the statics of CGraphicBase.
#include <cstdint>

#include "engine/graphics/GraphicCollisionObject.h"

class CScreen : public CGraphicCollisionObject {
public:
    CScreen() = default;
    ~CScreen() override;

    // Scene and device.
    static bool Begin();
    static void End();
    static void Clear();
    static void ClearDepthBuffer();
    // Presents the back buffer (around the web page while it is shown).
    static void Show(HWND window = nullptr);
    static bool IsLostDevice();
    // False while the device stays lost; resets it once it may be reset.
    static bool RestoreDevice();

    // Projection and view.
    static void SetPerspective(float fieldOfViewDegrees, float aspect, float nearDistance, float farDistance);
    static float GetFOV() { return PerspectiveFOV; }
    static float GetAspect() { return PerspectiveAspect; }
    static float GetNearDistance() { return PerspectiveNear; }
    static float GetFarDistance() { return PerspectiveFar; }
    // (0, 0) is the top-left pixel.
    static void SetOrtho2D(float width, float height, float farDistance);
    static void SetOrtho3D(float width, float height, float nearDistance, float farDistance);
    static void UpdateProjectionMatrix();
    // Takes the current camera's view (nothing without a camera).
    static void UpdateViewMatrix();
    static void UpdatePipeLine();
    static void BuildViewFrustum();
    static void Identity();
    static void ProjectPosition(float x, float y, float z, float* screenX, float* screenY);
    static void ProjectPositionWithDepth(float x, float y, float z, float* screenX, float* screenY, float* depth);

    // Cameras: the current camera of the camera manager.
    static void SetPositionCamera(float x, float y, float z, float distance, float pitch, float rotation);
    static void SetAroundCamera(float distance, float pitch, float rotation, float targetHeight);
    static void SetEyeCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                             float upY, float upZ);
    static void SetScreenEffectWaving(float durationSeconds, int32_t power);
    static void InitScreenEffect();

    // Picking: the ray under the cursor and the ground point it meets.
    static void SetCursorPosition(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight);
    // True when the ray meets both the z = 0 and the y = 0 planes around the eye; nothing is
    // written when the first is missed.
    static bool GetCursorPosition(float* x, float* y, float* z);

    // The matrix stack.
    static void PushMatrix();
    static void PopMatrix();
    static void TranslateMatrix(float x, float y, float z);
    static void RotateMatrix(float angleDegrees, float x, float y, float z);

    // Colour, gamma and texture stages.
    static void SetColor(DWORD color) { DiffuseColor = color; }
    static void SetDiffuseColor(float r, float g, float b, float a = 1.0f);
    static void SetClearColor(float r, float g, float b, float a = 1.0f);
    // Only where the device can change the full-screen gamma.
    static void SetGamma(float factor);
    static void SetDiffuseOperation();
    static void SetUntexturedDiffuseState() { SetDiffuseOperation(); }
    static void SetBlendOperation();
    static void SetColorOperation();

    // Drawing in the diffuse colour. Lines and boxes draw nothing where line drawing is off.
    static void RenderLine2d(float sx, float sy, float ex, float ey, float z = 0.0f);
    static void RenderLine3d(float sx, float sy, float sz, float ex, float ey, float ez);
    static void RenderBox2d(float sx, float sy, float ex, float ey, float z = 0.0f);
    static void RenderBox3d(float sx, float sy, float sz, float ex, float ey, float ez);
    static void RenderBar2d(float sx, float sy, float ex, float ey, float z = 0.0f);
    static void RenderBar3d(float sx, float sy, float sz, float ex, float ey, float ez);
    static void RenderGradationBar2d(float sx, float sy, float ex, float ey, DWORD startColor, DWORD endColor,
                                     float z = 0.0f);
    static void RenderGradationBar3d(float sx, float sy, float sz, float ex, float ey, float ez, DWORD startColor,
                                     DWORD endColor);
    static void RenderSquare(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                             const D3DXVECTOR3& p3);
    // A circle facing the current camera, as `count` lines.
    static void RenderCircle(float x, float y, float z, float radius, int32_t count);
    static void RenderCircle3d(float x, float y, float z, float radius, int32_t count) {
        RenderCircle(x, y, z, radius, count);
    }
    // Under the matrix stack's top.
    static void RenderCube(float sx, float sy, float sz, float ex, float ey, float ez);
    // The box's corners turned about its centre by the matrix.
    static void RenderTransformedCube(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum, const D3DXMATRIX& matrix);
    static void RenderSphere(const D3DXMATRIX* matrix, float x, float y, float z, float radius, D3DFILLMODE fillMode);
    static void RenderCylinder(const D3DXMATRIX* matrix, float x, float y, float z, float radius, D3DFILLMODE fillMode);

private:
    static void RenderD3DXMesh(ID3DXMesh* mesh, const D3DXMATRIX* matrix, float x, float y, float z, float radius,
                               D3DFILLMODE fillMode);
    static void DrawPDT(D3DPRIMITIVETYPE type, const SPDTVertex* vertices, uint32_t count, uint32_t primitiveCount);
    static void RenderCubeCorners(const D3DXVECTOR3 (&corners)[8]);
};

// The state the D3DX meshes are drawn with while it lives: colour from the texture factor,
// the fill mode, the world matrix, no textures. Everything goes back at its end.
class CD3DXMeshRenderingOption : public CScreen {
public:
    CD3DXMeshRenderingOption(D3DFILLMODE fillMode, const D3DXMATRIX& world);
    ~CD3DXMeshRenderingOption() override;

private:
    DWORD m_vertexShader = 0;
};
