#pragma once
// Textures, surfaces and buffers of the OpenGL device. Each keeps a copy of its bytes in
// memory: locks hand out that copy and unlocks send what was locked to GL, whatever the lock
// flags said (callers write through read-only locks). GL objects are deleted with the device's
// context current; when its window is gone they go with the context.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Util.h"

namespace gl {

class GLContext;
class GLTexture;

// How GL holds a texture or surface format. Formats without an entry cannot be created.
// Formats without alpha are held without it, so alpha reads as 1 when sampled or blended.
struct TextureFormat {
    uint32_t internalFormat = 0;
    uint32_t format = 0;  // of the bytes in memory (0 for compressed formats)
    uint32_t type = 0;
    bool compressed = false;  // S3TC blocks, uploaded as they are
};
bool GetTextureFormat(D3DFORMAT format, TextureFormat* out);

// Depth formats the device makes; false for the others.
struct DepthFormat {
    uint32_t internalFormat = 0;
    bool stencil = false;
};
bool GetDepthFormat(D3DFORMAT format, DepthFormat* out);

// One level of memory in one format: a texture level (whose references are its texture's),
// a colour target (the back buffer), a depth-stencil buffer or an image in memory only.
class GLSurface final : public IDirect3DSurface8 {
public:
    enum class Kind { TextureLevel, ColorTarget, DepthStencil, Image };

    // A texture level; the texture owns it.
    GLSurface(GLTexture* texture, UINT level, D3DFORMAT format, UINT width, UINT height, DWORD usage, D3DPOOL pool);
    // A colour target, depth-stencil buffer or image with its own references. Colour targets
    // and depth buffers need Allocate before use.
    GLSurface(std::shared_ptr<GLContext> context, Kind kind, D3DFORMAT format, UINT width, UINT height);
    ~GLSurface() override;

    // GL storage of a colour target (a texture) or depth buffer (a renderbuffer).
    bool Allocate();

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Kind GetKind() const { return m_kind; }
    D3DFORMAT Format() const { return m_format; }
    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    UINT Level() const { return m_level; }
    // Can be drawn into: the back buffer, or a level of a render-target texture.
    bool IsColorTarget() const;
    // The GL texture holding the colour (own, or the texture's), or 0.
    uint32_t TextureName() const;
    uint32_t RenderbufferName() const { return m_renderbuffer; }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    std::vector<BYTE>& MutableBytes() { return m_bytes; }

private:
    void ReadBack(const RECT& rect);
    void Upload(const RECT& rect);

    std::shared_ptr<GLContext> m_context;
    Kind m_kind;
    GLTexture* m_texture = nullptr;
    ULONG m_references = 1;
    UINT m_level = 0;
    D3DFORMAT m_format;
    UINT m_width;
    UINT m_height;
    DWORD m_usage = 0;
    D3DPOOL m_pool = D3DPOOL_DEFAULT;
    FormatLevelLayout m_layout;
    std::vector<BYTE> m_bytes;
    uint32_t m_ownTexture = 0;
    uint32_t m_renderbuffer = 0;
    bool m_locked = false;
    RECT m_lockedRect{};
    DWORD m_lockFlags = 0;
};

class GLTexture final : public D3DObject<IDirect3DTexture8> {
public:
    // Null when GL refuses the storage. Levels are zero-filled.
    static GLTexture* Create(std::shared_ptr<GLContext> context, UINT width, UINT height, UINT levels, DWORD usage,
                             D3DFORMAT format, D3DPOOL pool);

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    // 0 for textures of the pools GL does not hold (system memory, scratch): they cannot be drawn.
    uint32_t Name() const { return m_name; }
    const std::shared_ptr<GLContext>& Context() const { return m_context; }
    // Sends a rectangle of a level's memory copy to GL.
    void UploadLevel(UINT level, const RECT& rect);

private:
    GLTexture(std::shared_ptr<GLContext> context, D3DFORMAT format) : m_context(std::move(context)), m_format(format) {}
    ~GLTexture() override;

    std::shared_ptr<GLContext> m_context;
    D3DFORMAT m_format;
    uint32_t m_name = 0;
    std::vector<std::unique_ptr<GLSurface>> m_levels;
};

// Vertex and index buffers. A size of 0 locks from the offset to the end; locks may nest, and
// the union of what was locked goes to GL at the last unlock.
template <typename Interface, typename Desc>
class GLBuffer final : public D3DObject<Interface> {
public:
    // Null when GL refuses the storage.
    static GLBuffer* Create(std::shared_ptr<GLContext> context, UINT length, DWORD usage, D3DPOOL pool,
                            D3DFORMAT format, DWORD fvf);

    D3DRESOURCETYPE GetType() override;
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(Desc* desc) override;

    uint32_t Name() const { return m_name; }
    UINT Length() const { return m_length; }
    // Before a draw reads the buffer: GL's store is given our copy if it has never had it.
    void Upload();
    D3DFORMAT Format() const { return m_format; }
    // Index buffers: the largest of `count` indices from `first` (the caller checked the range).
    DWORD MaxIndex(UINT first, UINT count);

private:
    GLBuffer(std::shared_ptr<GLContext> context, UINT length, DWORD usage, D3DPOOL pool, D3DFORMAT format, DWORD fvf)
        : m_context(std::move(context)),
          m_bytes(static_cast<BYTE*>(std::calloc(length, 1)), &std::free),
          m_length(length),
          m_usage(usage),
          m_pool(pool),
          m_format(format),
          m_fvf(fvf) {}
    ~GLBuffer() override;

    void StoreAll();

    std::shared_ptr<GLContext> m_context;
    // What Lock returns, zero when new. calloc leaves memory fresh from the system untouched,
    // so a pool of buffers made at start costs nothing until it is written.
    std::unique_ptr<BYTE, decltype(&std::free)> m_bytes;
    UINT m_length;
    DWORD m_usage;
    D3DPOOL m_pool;
    D3DFORMAT m_format;
    DWORD m_fvf;
    uint32_t m_name = 0;
    UINT m_lockCount = 0;
    UINT m_dirtyBegin = 0;
    UINT m_dirtyEnd = 0;
    bool m_discard = false;
    // GL's store is created without data; until it first gets all of m_bytes, it holds nothing
    // a draw may read.
    bool m_stored = false;
    // Largest index per (first, count) range asked for since the last unlock.
    std::map<uint64_t, DWORD> m_maxIndices;
};

using GLVertexBuffer = GLBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using GLIndexBuffer = GLBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

}  // namespace gl
