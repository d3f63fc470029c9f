#pragma once
// The sky around the camera: a unit cube of six faces scaled by the map and centred on the
// eye, coloured by horizontal gradient bands (a number above the horizon and a number below)
// or covered by six textures, and a cloud layer above the eye drawn on its own. The map
// configures it when an environment is applied, then updates and draws it every frame.
#include <vector>

#include "engine/graphics/SkyObject.h"

struct SSkyGradientColor {
    D3DXCOLOR upper{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXCOLOR lower{0.0f, 0.0f, 0.0f, 0.0f};
};

class CSkyBox : public CSkyObject {
public:
    enum { FACE_FRONT, FACE_BACK, FACE_LEFT, FACE_RIGHT, FACE_TOP, FACE_BOTTOM, FACE_COUNT };

    CSkyBox();
    ~CSkyBox() override;

    void Destroy() override;
    void Render() override;
    void Update() override;
    void StartTransition() override;

    void SetSkyBoxScale(const D3DXVECTOR3& scale);
    // Bands above and below the horizon on each side face.
    void SetGradientLevel(uint8_t upper, uint8_t lower);
    // A face index above 5 is ignored.
    void SetFaceTexture(const char* fileName, uint32_t faceIndex);
    void SetCloudTexture(const char* fileName);
    void SetCloudScale(const D3DXVECTOR2& scale);
    void SetCloudHeight(float height);
    void SetCloudTextureScale(const D3DXVECTOR2& scale);
    // Texture units a second.
    void SetCloudScrollSpeed(const D3DXVECTOR2& speed);
    // Rebuilds the faces and the cloud for the render mode and the gradient levels.
    void Refresh();

    // Band i of the side faces (upper bands from the top, then lower bands) takes entry i; the
    // top takes the first entry's upper colour, the bottom the last entry's lower colour.
    void SetSkyColor(const std::vector<SSkyGradientColor>& from, const std::vector<SSkyGradientColor>& to,
                     uint32_t duration);
    void SetCloudColor(const D3DXCOLOR& from, const D3DXCOLOR& to, uint32_t duration);

    // The cloud layer with its scrolling texture; nothing without a cloud image.
    void RenderCloud();

    const SSkyObjectFace& GetFace(uint32_t index) const { return m_faces[index]; }

private:
    void BuildGradientFaces();
    void BuildTexturedFaces();
    void BuildTopAndBottom();
    void BuildCloud();
    void ClearGeometry();
    bool ForEachQuadStep(uint32_t now);

    SSkyObjectFace m_faces[FACE_COUNT];
    uint8_t m_upperGradientLevel = 0;
    uint8_t m_lowerGradientLevel = 0;
};
