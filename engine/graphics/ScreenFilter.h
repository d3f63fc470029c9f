#pragma once
// The settings of a full-screen colour filter that an environment supplies: whether it is on,
// the source and destination blend factors and the colour. Nothing draws it yet.
#include "engine/graphics/Screen.h"

class CScreenFilter : public CScreen {
public:
    CScreenFilter() = default;
    ~CScreenFilter() override;

    void SetEnable(bool enable) { m_enabled = enable; }
    void SetBlendType(uint8_t sourceBlend, uint8_t destinationBlend) {
        m_sourceBlend = sourceBlend;
        m_destinationBlend = destinationBlend;
    }
    void SetColor(const D3DXCOLOR& color) { m_color = color; }

    bool IsEnabled() const { return m_enabled; }
    uint8_t GetSourceBlend() const { return m_sourceBlend; }
    uint8_t GetDestinationBlend() const { return m_destinationBlend; }
    const D3DXCOLOR& GetColor() const { return m_color; }

private:
    bool m_enabled = false;
    uint8_t m_sourceBlend = D3DBLEND_SRCALPHA;
    uint8_t m_destinationBlend = D3DBLEND_INVSRCALPHA;
    D3DXCOLOR m_color{0.0f, 0.0f, 0.0f, 0.0f};
};
