/*
 * Keeps a Direct3D texture in step with one rectangle of a 32-bit software surface and draws it as
 * a screen-space quad. Create allocates and clears the texture and records the surface and
 * rectangle. InvalidateRect, called after Create, copies the changed part of the rectangle into
 * mip level 0, making zero pixels transparent and forcing full alpha on the rest. Render draws the
 * texture at an offset, trimming the quad and its texture coordinates to the clip rectangle once
 * SetClipRect has been called. The surface pointer is only stored.
 */
#include "engine/graphics/BlockTexture.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/graphics/GraphicDib.h"
#include "engine/graphics/StateManager.h"

namespace {

// ORed into every nonzero surface pixel so it becomes fully opaque, whatever its own alpha byte
// held.
constexpr uint32_t kOpaque = 0xFF000000;

// Strict test: rectangles that only share an edge, such as {0,0,10,10} and {10,0,20,10}, do not
// overlap.
bool Overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

CBlockTexture::~CBlockTexture() = default;

bool CBlockTexture::Create(CGraphicDib* dib, const RECT& rect, uint32_t width, uint32_t height) {
    // Drops any previous texture first, so after a failed call InvalidateRect and Render do
    // nothing.
    m_texture.Reset();
    // A level count of 0 asks for the whole mip chain; the managed pool lets the runtime restore
    // the texture after a device loss.
    if (!Device ||
        FAILED(Device->CreateTexture(width, height, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, m_texture.Receive())) ||
        !m_texture) {
        TraceFormat("Failed to create block texture %u, %u\n", width, height);
        m_texture.Reset();
        return false;
    }
    // Every level starts transparent: the part of the texture beyond the rectangle is drawn too.
    const DWORD levels = m_texture->GetLevelCount();
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (FAILED(m_texture->GetLevelDesc(level, &desc)) || FAILED(m_texture->LockRect(level, &locked, nullptr, 0))) {
            // A level that cannot be described or locked is skipped without failing Create.
            continue;
        }
        for (UINT row = 0; row < desc.Height; ++row) {
            // Cleared row by row because Pitch may be larger than Width * 4 bytes.
            std::memset(static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(row) * locked.Pitch, 0,
                        static_cast<size_t>(desc.Width) * 4);
        }
        m_texture->UnlockRect(level);
    }
    // Stored only once the texture exists, so a failed Create keeps the previous surface and
    // rectangle.
    m_dib = dib;
    m_rect = rect;
    m_isClipping = false;
    m_width = width;
    m_height = height;
    return true;
}

void CBlockTexture::SetClipRect(const RECT& clip) {
    m_clipRect = clip;
    m_isClipping = true;
}

void CBlockTexture::InvalidateRect(const RECT& rect) {
    if (!m_texture || !m_dib || !m_dib->GetPointer()) return;
    if (!Overlaps(rect, m_rect)) {
        Tracen("InvalidateRect() - Strange rect");
        return;
    }
    // The covered area in block coordinates, kept inside the texture and the surface.
    const LONG blockWidth = m_rect.right - m_rect.left;
    const LONG blockHeight = m_rect.bottom - m_rect.top;
    RECT area;
    // Example: block {256,0,512,32} and rect {300,10,600,20} give left 44, top 10, right
    // min(600,512) - 256 = 256 and bottom min(20,32) = 20; right is then cut further by the
    // texture width and by the surface width past the block's left edge.
    area.left = std::max<LONG>(rect.left - m_rect.left, 0);
    area.top = std::max<LONG>(rect.top - m_rect.top, 0);
    area.right = std::min<LONG>(rect.right, m_rect.right) - m_rect.left;
    area.bottom = std::min<LONG>(rect.bottom - m_rect.top, blockHeight);
    area.right = std::min<LONG>({area.right, blockWidth, static_cast<LONG>(m_width), m_dib->GetWidth() - m_rect.left});
    area.bottom = std::min<LONG>({area.bottom, static_cast<LONG>(m_height), m_dib->GetHeight() - m_rect.top});
    // A block starting off the surface, or an area emptied by the clamps, copies nothing.
    if (m_rect.left < 0 || m_rect.top < 0 || area.right <= area.left || area.bottom <= area.top) return;

    D3DLOCKED_RECT locked{};
    // Locking only the area puts pBits at the area's top-left texel, which is why the destination
    // row is y - area.top and its column starts at 0.
    if (FAILED(m_texture->LockRect(0, &locked, &area, 0)) || !locked.pBits) {
        Tracen("InvalidateRect() - Failed to LockRect");
        return;
    }
    // The surface is read as 32-bit pixels with a row stride of exactly its width.
    const uint32_t* pixels = static_cast<const uint32_t*>(m_dib->GetPointer());
    const size_t dibWidth = static_cast<size_t>(m_dib->GetWidth());
    for (LONG y = area.top; y < area.bottom; ++y) {
        const uint32_t* from =
            pixels + static_cast<size_t>(m_rect.top + y) * dibWidth + static_cast<size_t>(m_rect.left + area.left);
        uint32_t* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                   static_cast<ptrdiff_t>(y - area.top) * locked.Pitch);
        // A zero pixel stays fully transparent; any other keeps its colour bits with alpha forced
        // to 0xFF.
        for (LONG x = 0; x < area.right - area.left; ++x) to[x] = from[x] != 0 ? (from[x] | kOpaque) : 0;
    }
    m_texture->UnlockRect(0);
}

void CBlockTexture::Render(int32_t x, int32_t y) {
    CStateManager* states = CStateManager::InstancePtr();
    if (!m_texture || !states) return;
    const float width = static_cast<float>(m_width);
    const float height = static_cast<float>(m_height);
    float x0 = static_cast<float>(x) + static_cast<float>(m_rect.left);
    float y0 = static_cast<float>(y) + static_cast<float>(m_rect.top);
    float x1 = x0 + width;
    float y1 = y0 + height;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    if (m_isClipping) {
        const float left = static_cast<float>(m_clipRect.left);
        const float top = static_cast<float>(m_clipRect.top);
        const float right = static_cast<float>(m_clipRect.right);
        const float bottom = static_cast<float>(m_clipRect.bottom);
        // Entirely outside the clip rectangle draws nothing; a quad that only touches an edge
        // passes and is cut to zero size.
        if (x0 > right || x1 < left || y0 > bottom || y1 < top) return;
        if (x0 < left) {
            // A trimmed edge moves the texture coordinate by the same fraction of the texture:
            // width 256, x0 100 and clip left 164 give u0 = 64 / 256 = 0.25.
            u0 = (left - x0) / width;
            x0 = left;
        }
        if (x1 > right) {
            u1 = 1.0f - (x1 - right) / width;
            x1 = right;
        }
        if (y0 < top) {
            v0 = (top - y0) / height;
            y0 = top;
        }
        if (y1 > bottom) {
            v1 = 1.0f - (y1 - bottom) / height;
            y1 = bottom;
        }
    }
    constexpr DWORD kWhite = 0xFFFFFFFF;
    // The half-pixel shift lines texel centres up with pixel centres under Direct3D's
    // rasterisation rules; the corners go top-left, bottom-left, top-right, bottom-right.
    const SPDTVertex vertices[4] = {
        {{x0 - 0.5f, y0 - 0.5f, 0.0f}, kWhite, {u0, v0}},
        {{x0 - 0.5f, y1 - 0.5f, 0.0f}, kWhite, {u0, v1}},
        {{x1 - 0.5f, y0 - 0.5f, 0.0f}, kWhite, {u1, v0}},
        {{x1 - 0.5f, y1 - 0.5f, 0.0f}, kWhite, {u1, v1}},
    };
    states->SetTexture(0, m_texture.Get());
    // Clears stage 1 so a texture left bound by earlier drawing does not blend into the quad.
    states->SetTexture(1, nullptr);
    states->SetVertexShader(PDT_VERTEX_FVF);
    // If the vertices cannot be placed in the stream, the quad is silently skipped.
    if (SetPDTStream(vertices, 4)) {
        SetDefaultIndexBuffer(DEFAULT_IB_FILL_RECT);
        states->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    }
}
