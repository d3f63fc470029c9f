#pragma once
// The application's screen: a CScreen that also owns the culling manager and keeps what the
// scripts' 2D drawing needs around it: a saved viewport, a stack of view and projection
// matrices, the edge colours of 3D-look buttons and the depth of the interface projection.
// It adds button edges, the cool-time shade of slots, the render-state presets of interface
// and game drawing, a gamma ramp, a fixed lighting set-up for preview scenes and screenshots.
#include <deque>

#include "engine/base/Singleton.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/Screen.h"

class IDirect3D8;

// Rows of a locked back buffer (rows `pitch` bytes apart) as red, green, blue bytes, 16-bit
// channels widened by repeating their top bits; false for a layout other than 24 or 32-bit RGB,
// R5G6B5, X1R5G5B5 and A1R5G5B5, or a pitch shorter than a row.
bool ConvertScreenShotRows(D3DFORMAT format, const uint8_t* bits, int pitch, uint32_t width, uint32_t height,
                           uint8_t* rgb);

class CPythonGraphic : public CScreen, public CSingleton<CPythonGraphic> {
public:
    static constexpr int kScreenShotQuality = 85;

    CPythonGraphic();
    ~CPythonGraphic() override;

    void PushState();
    // Nothing on an empty stack.
    void PopState();
    size_t GetStateCount() const { return m_stateStack.size(); }

    // Saves the device's viewport, then sets this one (depth 0 to 1).
    void SetViewport(float x, float y, float width, float height);
    void RestoreViewport();

    void SetInterfaceRenderState();
    void SetGameRenderState();
    void SetCursorPosition(int x, int y);
    DWORD GenerateColor(float r, float g, float b, float a);
    DWORD GetAvailableTextureMemory();
    IDirect3D8* GetDirect3D();
    float GetOrthoDepth() const { return m_interfaceDepth; }
    void SetGamma(float factor);
    void SetOmniLight();

    void RenderDownButton(float sx, float sy, float ex, float ey);
    void RenderUpButton(float sx, float sy, float ex, float ey);
    // The shade over a slot still cooling down: a fan from the top middle, counter-clockwise
    // on screen, over the part of the square not yet elapsed (progress 0 to 1).
    void RenderCoolTime(float centerX, float centerY, float radius, float progress);

    // The back buffer as a JPEG file; false (one log line) on any failure.
    bool SaveScreenShot(const char* fileName);

    CCullingManager& GetCullingManager() { return m_cullingManager; }

private:
    // The box in the current colour, then its top and left edges and its bottom and right edges.
    void RenderButtonEdges(float sx, float sy, float ex, float ey, DWORD topLeft, DWORD bottomRight);

    struct SState {
        D3DXMATRIX view;
        D3DXMATRIX projection;
    };

    DWORD m_lightColor;
    DWORD m_darkColor;
    std::deque<SState> m_stateStack;
    CCullingManager m_cullingManager;
    D3DVIEWPORT8 m_savedViewport{};
    float m_interfaceDepth = 1000.0f;
};
