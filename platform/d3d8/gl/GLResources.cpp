/*
 * Surfaces, textures and vertex or index buffers that keep a copy of their bytes in memory beside
 * their GL objects. Locks hand out pointers into that memory copy. Unlocking sends the locked
 * rectangle or byte range to GL, and locking a drawn-into color target first reads GL's pixels
 * back into memory. Texture levels are GLSurfaces kept by their GLTexture, and they pass reference
 * counting on to it; standalone surfaces count for themselves. Buffers defer filling their GL
 * store until the first unlock or Upload, and they cache index-range maxima until the next unlock.
 */
#include "platform/d3d8/gl/GLResources.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/d3d8/gl/GLContext.h"
#include "platform/d3d8/gl/GLFunctions.h"

namespace gl {

namespace {

// Locked rectangles and range caches stay small; a caller asking for many ranges starts over.
constexpr size_t kMaxCachedRanges = 256;

// Right and bottom are exclusive, so {0, 0, width, height} is the largest rectangle accepted, and
// empty or inverted ones fail. The casts cannot wrap because right > left >= 0 and bottom > top >=
// 0.
bool IsValidRect(const RECT& rect, UINT width, UINT height) {
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<UINT>(rect.right) <= width && static_cast<UINT>(rect.bottom) <= height;
}

// For compressed formats, pixel coordinates become block indices and pitch is the byte size of one
// row of blocks. For example, DXT5 at (8, 4) is one block row down plus 2 blocks of 16 bytes; a
// 4-byte format at (3, 2) is 2 * pitch + 12.
size_t ByteOffset(D3DFORMAT format, const FormatLevelLayout& layout, UINT left, UINT top) {
    if (IsCompressedFormat(format)) {
        const size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        return static_cast<size_t>(top / 4) * layout.pitch + static_cast<size_t>(left / 4) * blockBytes;
    }
    return static_cast<size_t>(top) * layout.pitch + static_cast<size_t>(left) * GetFormatBytesPerPixel(format);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Formats

bool GetTextureFormat(D3DFORMAT format, TextureFormat* out) {
    // Formats are little-endian words with alpha (or red) in the high bits, so 32-bit pixels
    // are B, G, R, A bytes and the packed 16-bit ones are GL's reversed packings.
    switch (format) {
        case D3DFMT_A8R8G8B8:
            *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
            return true;
        // Uploaded as B, G, R, X bytes into an RGB8 store, so the X byte is dropped and sampling
        // reads alpha as 1.
        case D3DFMT_X8R8G8B8:
            *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false};
            return true;
        // Three bytes per pixel, B, G, R, hence GL_BGR with no alpha.
        case D3DFMT_R8G8B8:
            *out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false};
            return true;
        // GL's 5_6_5 packing puts red in the high bits, as R5G6B5 does, so no reversed packing or
        // BGR order is needed here.
        case D3DFMT_R5G6B5:
            *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
            return true;
        // The REV packing puts the top bit in alpha; the RGB5 store drops it, as the X bit has no
        // meaning.
        case D3DFMT_X1R5G5B5:
            *out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
            return true;
        case D3DFMT_A1R5G5B5:
            *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
            return true;
        case D3DFMT_A4R4G4B4:
            *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
            return true;
        // DXT1 keeps its transparent texels, as Direct3D reads them.
        case D3DFMT_DXT1:
            *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
            return true;
        case D3DFMT_DXT3:
            *out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
            return true;
        case D3DFMT_DXT5:
            *out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
            return true;
        default:
            return false;
    }
}

// The lockable D16 maps to the same store as D16. Only D24S8 has a stencil part, which the second
// field records.
bool GetDepthFormat(D3DFORMAT format, DepthFormat* out) {
    switch (format) {
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
            *out = {GL_DEPTH_COMPONENT16, false};
            return true;
        case D3DFMT_D24X8:
            *out = {GL_DEPTH_COMPONENT24, false};
            return true;
        case D3DFMT_D24S8:
            *out = {GL_DEPTH24_STENCIL8, true};
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Surfaces

GLSurface::GLSurface(GLTexture* texture, UINT level, D3DFORMAT format, UINT width, UINT height, DWORD usage,
                     D3DPOOL pool)
    : m_context(texture->Context()),
      m_kind(Kind::TextureLevel),
      m_texture(texture),
      m_level(level),
      m_format(format),
      m_width(width),
      m_height(height),
      m_usage(usage),
      m_pool(pool) {
    // A texture level gets a zeroed memory copy at once, sized as the layout's pitch times its
    // rows.
    GetFormatLevelLayout(format, width, height, &m_layout);
    m_bytes.assign(static_cast<size_t>(m_layout.pitch) * m_layout.rows, 0);
}

// A standalone surface gets a memory copy up front only for Kind::Image. A color target gets one
// on its first lock, and a depth-stencil surface never gets one because it cannot be locked.
GLSurface::GLSurface(std::shared_ptr<GLContext> context, Kind kind, D3DFORMAT format, UINT width, UINT height)
    : m_context(std::move(context)), m_kind(kind), m_format(format), m_width(width), m_height(height) {
    switch (kind) {
        case Kind::ColorTarget:
            m_usage = D3DUSAGE_RENDERTARGET;
            break;
        case Kind::DepthStencil:
            m_usage = D3DUSAGE_DEPTHSTENCIL;
            break;
        case Kind::Image:
            m_pool = D3DPOOL_SYSTEMMEM;
            break;
        case Kind::TextureLevel:
            break;
    }
    GetFormatLevelLayout(format, width, height, &m_layout);
    if (kind == Kind::Image) m_bytes.assign(static_cast<size_t>(m_layout.pitch) * m_layout.rows, 0);
}

GLSurface::~GLSurface() {
    // Only GL objects this surface made are deleted; a texture level's GL texture belongs to its
    // GLTexture. When the context cannot be made current, the GL names are left alone.
    if ((m_ownTexture || m_renderbuffer) && m_context->MakeCurrent()) {
        const GLFunctions& gl = m_context->Functions();
        if (m_ownTexture) gl.DeleteTextures(1, &m_ownTexture);
        if (m_renderbuffer) gl.DeleteRenderbuffers(1, &m_renderbuffer);
    }
}

// Makes the GL storage for a color target (a one-level texture) or a depth-stencil surface (a
// renderbuffer). Other kinds make nothing and answer true.
bool GLSurface::Allocate() {
    if (!m_context->MakeCurrent()) return false;
    const GLFunctions& gl = m_context->Functions();
    // Stale GL errors are drained first so that the final GetError reports only what this call
    // did.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    if (m_kind == Kind::ColorTarget) {
        TextureFormat format;
        if (!GetTextureFormat(m_format, &format)) return false;
        gl.GenTextures(1, &m_ownTexture);
        gl.BindTexture(GL_TEXTURE_2D, m_ownTexture);
        // With MAX_LEVEL 0 the single-level texture is complete without mipmaps, so it can be
        // sampled and attached.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Null data: the pixels are undefined until something is drawn into them or uploaded.
        gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), static_cast<GLsizei>(m_width),
                      static_cast<GLsizei>(m_height), 0, format.format, format.type, nullptr);
    } else if (m_kind == Kind::DepthStencil) {
        DepthFormat format;
        if (!GetDepthFormat(m_format, &format)) return false;
        gl.GenRenderbuffers(1, &m_renderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, format.internalFormat, static_cast<GLsizei>(m_width),
                               static_cast<GLsizei>(m_height));
    }
    return gl.GetError() == GL_NO_ERROR;
}

// Level surfaces share their texture's count, so holding a level keeps the whole texture alive;
// GetSurfaceLevel relies on this by adding a reference to the texture.
ULONG GLSurface::AddRef() {
    if (m_texture) return m_texture->AddRef();
    return ++m_references;
}

ULONG GLSurface::Release() {
    if (m_texture) return m_texture->Release();
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

HRESULT GLSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {m_format, D3DRTYPE_SURFACE, m_usage, m_pool, m_layout.pitch * m_layout.rows, D3DMULTISAMPLE_NONE,
             m_width,  m_height};
    return D3D_OK;
}

bool GLSurface::IsColorTarget() const {
    // A texture level counts as a color target only when its texture was made with render-target
    // usage.
    return m_kind == Kind::ColorTarget || (m_kind == Kind::TextureLevel && (m_usage & D3DUSAGE_RENDERTARGET));
}

// Depth-stencil and image surfaces answer 0: they have no texture to attach or sample.
uint32_t GLSurface::TextureName() const {
    if (m_kind == Kind::ColorTarget) return m_ownTexture;
    if (m_kind == Kind::TextureLevel) return m_texture->Name();
    return 0;
}

HRESULT GLSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // Depth-stencil surfaces cannot be locked, and a second lock before UnlockRect fails.
    if (!locked || m_locked || m_kind == Kind::DepthStencil) return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
    const RECT area = rect ? *rect : whole;
    if (!IsValidRect(area, m_width, m_height)) return D3DERR_INVALIDCALL;
    // Compressed locks must start on a 4-pixel block edge; the right and bottom edges are not held
    // to it.
    if (IsCompressedFormat(m_format) && (area.left % 4 != 0 || area.top % 4 != 0)) return D3DERR_INVALIDCALL;
    // What was drawn into a target lives in GL: the memory copy is brought up to date first.
    if (IsColorTarget()) {
        // Standalone color targets have no memory copy until their first lock.
        if (m_bytes.empty()) m_bytes.assign(static_cast<size_t>(m_layout.pitch) * m_layout.rows, 0);
        // Only the locked rectangle is read back; bytes outside it keep whatever the memory copy
        // last held.
        ReadBack(area);
    }
    locked->Pitch = static_cast<INT>(m_layout.pitch);
    // Points at the rectangle's top-left pixel or block, while Pitch stays the full row, so
    // callers step between rows by the pitch.
    locked->pBits =
        m_bytes.data() + ByteOffset(m_format, m_layout, static_cast<UINT>(area.left), static_cast<UINT>(area.top));
    m_locked = true;
    m_lockedRect = area;
    // Kept for UnlockRect, which needs to know whether the lock was read-only.
    m_lockFlags = flags;
    return D3D_OK;
}

HRESULT GLSurface::UnlockRect() {
    if (!m_locked) return D3DERR_INVALIDCALL;
    m_locked = false;
    // A target read without writing keeps what GL holds (a later draw may already be queued).
    if (IsColorTarget() && (m_lockFlags & D3DLOCK_READONLY)) return D3D_OK;
    // A level sends its rectangle through its texture, which does nothing in the memory pools
    // where there is no GL texture. Image surfaces send nothing at all.
    if (m_kind == Kind::TextureLevel) {
        m_texture->UploadLevel(m_level, m_lockedRect);
    } else if (m_kind == Kind::ColorTarget) {
        Upload(m_lockedRect);
    }
    return D3D_OK;
}

void GLSurface::ReadBack(const RECT& rect) {
    TextureFormat format;
    if (!GetTextureFormat(m_format, &format) || !m_context->MakeCurrent()) return;
    const GLFunctions& gl = m_context->Functions();
    // A framebuffer is made and deleted on each read so that the device's own framebuffers are not
    // touched.
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, TextureName(),
                            static_cast<GLint>(m_level));
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    // Targets are kept top row first, so rows come back in the surface's own order.
    gl.PixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(m_width));
    gl.ReadPixels(
        rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, format.format, format.type,
        m_bytes.data() + ByteOffset(m_format, m_layout, static_cast<UINT>(rect.left), static_cast<UINT>(rect.top)));
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    // This leaves no read framebuffer bound; code that relies on a read binding must set it again
    // after a read-back.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &framebuffer);
}

void GLSurface::Upload(const RECT& rect) {
    TextureFormat format;
    if (!GetTextureFormat(m_format, &format) || !m_context->MakeCurrent()) return;
    const GLFunctions& gl = m_context->Functions();
    // Writes level 0 of the target's own texture, which is left bound on the active texture unit.
    gl.BindTexture(GL_TEXTURE_2D, m_ownTexture);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(m_width));
    gl.TexSubImage2D(
        GL_TEXTURE_2D, 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, format.format,
        format.type,
        m_bytes.data() + ByteOffset(m_format, m_layout, static_cast<UINT>(rect.left), static_cast<UINT>(rect.top)));
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// ---------------------------------------------------------------------------------------------
// Textures

GLTexture* GLTexture::Create(std::shared_ptr<GLContext> context, UINT width, UINT height, UINT levels, DWORD usage,
                             D3DFORMAT format, D3DPOOL pool) {
    TextureFormat glFormat;
    // The format is checked before anything is made, so an unknown format makes neither memory nor
    // GL objects.
    if (!GetTextureFormat(format, &glFormat)) return nullptr;
    GLTexture* texture = new GLTexture(std::move(context), format);
    for (UINT level = 0; level < levels; ++level) {
        // Each level halves the previous one and stops at 1. For example, 256x64 with 4 levels
        // gives 256x64, 128x32, 64x16 and 32x8, and a level 7 would be 2x1.
        const UINT w = std::max(width >> level, 1u);
        const UINT h = std::max(height >> level, 1u);
        // Each level points back at the texture without counting it; the texture keeps the level
        // surfaces in m_levels.
        texture->m_levels.emplace_back(new GLSurface(texture, level, format, w, h, usage, pool));
    }
    // Memory and scratch textures are never drawn: they have no GL side.
    if (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH) return texture;

    // On failure the half-made texture is handed back through Release and null is answered; the
    // same happens below when GL reports an error.
    if (!texture->m_context->MakeCurrent()) {
        texture->Release();
        return nullptr;
    }
    const GLFunctions& gl = texture->m_context->Functions();
    // Stale errors are drained so that the check after the uploads covers only this texture's GL
    // calls.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    gl.GenTextures(1, &texture->m_name);
    gl.BindTexture(GL_TEXTURE_2D, texture->m_name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // MAX_LEVEL is set to the last level made, so the texture is complete with exactly the levels
    // asked for.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    for (UINT level = 0; level < levels; ++level) {
        const GLSurface& surface = *texture->m_levels[level];
        const auto width = static_cast<GLsizei>(surface.Width()), height = static_cast<GLsizei>(surface.Height());
        if (glFormat.compressed) {
            // Every level is given its zeroed memory copy, which defines GL storage for each level
            // up front so later sub-image uploads have a target.
            gl.CompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), glFormat.internalFormat, width, height, 0,
                                    static_cast<GLsizei>(surface.Bytes().size()), surface.Bytes().data());
        } else {
            gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(glFormat.internalFormat), width,
                          height, 0, glFormat.format, glFormat.type, surface.Bytes().data());
        }
    }
    if (gl.GetError() != GL_NO_ERROR) {
        texture->Release();
        return nullptr;
    }
    return texture;
}

GLTexture::~GLTexture() {
    if (m_name && m_context->MakeCurrent()) m_context->Functions().DeleteTextures(1, &m_name);
}

HRESULT GLTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= m_levels.size()) return D3DERR_INVALIDCALL;
    return m_levels[level]->GetDesc(desc);
}

HRESULT GLTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    if (level >= m_levels.size() || !surface) return D3DERR_INVALIDCALL;
    AddRef();
    *surface = m_levels[level].get();
    return D3D_OK;
}

HRESULT GLTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= m_levels.size()) return D3DERR_INVALIDCALL;
    return m_levels[level]->LockRect(locked, rect, flags);
}

HRESULT GLTexture::UnlockRect(UINT level) {
    if (level >= m_levels.size()) return D3DERR_INVALIDCALL;
    return m_levels[level]->UnlockRect();
}

void GLTexture::UploadLevel(UINT level, const RECT& rect) {
    TextureFormat format;
    // Does nothing for textures without a GL name, meaning those in the memory and scratch pools.
    if (!m_name || level >= m_levels.size() || !GetTextureFormat(m_format, &format) || !m_context->MakeCurrent())
        return;
    const GLSurface& surface = *m_levels[level];
    const GLFunctions& gl = m_context->Functions();
    FormatLevelLayout layout;
    GetFormatLevelLayout(m_format, surface.Width(), surface.Height(), &layout);
    gl.BindTexture(GL_TEXTURE_2D, m_name);
    if (format.compressed) {
        // Rows of compressed memory cannot be skipped into: whole rows of blocks across the
        // level go up, from the block row of the top edge to the one holding the bottom edge.
        const UINT top = static_cast<UINT>(rect.top) / 4 * 4;
        // The min keeps levels shorter than a block row inside the level: on a 2-high level, rows
        // 0..2 give bottom 2 and a single block row.
        const UINT bottom = std::min(surface.Height(), (static_cast<UINT>(rect.bottom) + 3) / 4 * 4);
        const size_t bytes = static_cast<size_t>((bottom - top + 3) / 4) * layout.pitch;
        gl.CompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, static_cast<GLint>(top),
                                   static_cast<GLsizei>(surface.Width()), static_cast<GLsizei>(bottom - top),
                                   format.internalFormat, static_cast<GLsizei>(bytes),
                                   surface.Bytes().data() + static_cast<size_t>(top / 4) * layout.pitch);
        return;
    }
    // Row length in pixels lets the call read the rectangle straight out of the full-width memory
    // copy; it is reset afterwards.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(surface.Width()));
    gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, format.format, format.type,
                     surface.Bytes().data() +
                         ByteOffset(m_format, layout, static_cast<UINT>(rect.left), static_cast<UINT>(rect.top)));
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// ---------------------------------------------------------------------------------------------
// Buffers

template <typename Interface, typename Desc>
GLBuffer<Interface, Desc>* GLBuffer<Interface, Desc>::Create(std::shared_ptr<GLContext> context, UINT length,
                                                             DWORD usage, D3DPOOL pool, D3DFORMAT format, DWORD fvf) {
    if (!context->MakeCurrent()) return nullptr;
    // A buffer whose memory copy was not made is handed back through Release, and null is
    // answered.
    auto* buffer = new GLBuffer(std::move(context), length, usage, pool, format, fvf);
    if (!buffer->m_bytes) {
        buffer->Release();
        return nullptr;
    }
    const GLFunctions& gl = buffer->m_context->Functions();
    while (gl.GetError() != GL_NO_ERROR) {
    }
    gl.GenBuffers(1, &buffer->m_name);
    // The copy-write binding point is used so that no array or element-array binding of the
    // device's vertex array is disturbed.
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, buffer->m_name);
    // No data: the zeros are given with the first unlock or draw, so a buffer made and never
    // used is never copied.
    gl.BufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(length), nullptr,
                  (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    if (gl.GetError() != GL_NO_ERROR) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

template <typename Interface, typename Desc>
GLBuffer<Interface, Desc>::~GLBuffer() {
    if (m_name && m_context->MakeCurrent()) m_context->Functions().DeleteBuffers(1, &m_name);
}

template <typename Interface, typename Desc>
D3DRESOURCETYPE GLBuffer<Interface, Desc>::GetType() {
    return std::is_same_v<Desc, D3DVERTEXBUFFER_DESC> ? D3DRTYPE_VERTEXBUFFER : D3DRTYPE_INDEXBUFFER;
}

template <typename Interface, typename Desc>
HRESULT GLBuffer<Interface, Desc>::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    // The size check is written as size > length - offset so that offset + size cannot overflow.
    // Size 0 means up to the end: with length 100 and offset 40, bytes 40..100 are locked.
    const UINT length = Length();
    if (!data || offset > length || size > length - offset) return D3DERR_INVALIDCALL;
    if (size == 0) size = length - offset;
    // Nested locks widen one dirty range to cover them all. Locks of 10..20 and 50..60 give
    // 10..60, so bytes 20..50 are sent too.
    if (m_dirtyBegin == m_dirtyEnd) {
        m_dirtyBegin = offset;
        m_dirtyEnd = offset + size;
    } else {
        m_dirtyBegin = std::min(m_dirtyBegin, offset);
        m_dirtyEnd = std::max(m_dirtyEnd, offset + size);
    }
    // A discard on any of the nested locks holds until the outermost unlock.
    if (flags & D3DLOCK_DISCARD) m_discard = true;
    ++m_lockCount;
    *data = m_bytes.get() + offset;
    return D3D_OK;
}

template <typename Interface, typename Desc>
HRESULT GLBuffer<Interface, Desc>::Unlock() {
    if (m_lockCount == 0) return D3DERR_INVALIDCALL;
    // Only the unlock that brings the count to zero sends bytes and clears the state.
    if (--m_lockCount > 0) return D3D_OK;
    // Cached maxima are dropped because the indices may have changed under the lock.
    m_maxIndices.clear();
    // A zero-width range, such as a lock at offset == length, sends nothing.
    if (m_dirtyBegin != m_dirtyEnd && m_context->MakeCurrent()) {
        if (m_discard || !m_stored) {
            // A fresh store, so a draw still reading the old contents does not hold us up; the
            // first one also brings the bytes no lock has covered yet.
            StoreAll();
        } else {
            const GLFunctions& gl = m_context->Functions();
            gl.BindBuffer(GL_COPY_WRITE_BUFFER, m_name);
            gl.BufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(m_dirtyBegin),
                             static_cast<GLsizeiptr>(m_dirtyEnd - m_dirtyBegin), m_bytes.get() + m_dirtyBegin);
        }
    }
    m_dirtyBegin = m_dirtyEnd = 0;
    m_discard = false;
    return D3D_OK;
}

template <typename Interface, typename Desc>
void GLBuffer<Interface, Desc>::Upload() {
    // For draws reading a buffer that was never unlocked; once the GL store is filled this does
    // nothing, and later changes arrive through Unlock.
    if (!m_stored) StoreAll();
}

template <typename Interface, typename Desc>
void GLBuffer<Interface, Desc>::StoreAll() {
    const GLFunctions& gl = m_context->Functions();
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, m_name);
    // Passing the whole memory copy to BufferData replaces GL's store instead of writing into the
    // one a pending draw may still be reading.
    gl.BufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_length), m_bytes.get(),
                  (m_usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    m_stored = true;
}

template <typename Interface, typename Desc>
HRESULT GLBuffer<Interface, Desc>::GetDesc(Desc* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = GetType();
    desc->Usage = m_usage;
    desc->Pool = m_pool;
    desc->Size = Length();
    if constexpr (std::is_same_v<Desc, D3DVERTEXBUFFER_DESC>) desc->FVF = m_fvf;
    return D3D_OK;
}

template <typename Interface, typename Desc>
DWORD GLBuffer<Interface, Desc>::MaxIndex(UINT first, UINT count) {
    // The cache key packs first into the high 32 bits and count into the low ones: first 6 with
    // count 3 is 0x0000000600000003.
    const uint64_t key = (static_cast<uint64_t>(first) << 32) | count;
    const auto found = m_maxIndices.find(key);
    if (found != m_maxIndices.end()) return found->second;
    // INDEX32 buffers are read as 32-bit indices, and every other format as 16-bit ones.
    const bool wide = m_format == D3DFMT_INDEX32;
    DWORD largest = 0;
    // A count of zero answers 0 and is cached like any other range.
    for (UINT i = 0; i < count; ++i)
        largest = std::max(largest, ReadIndex(m_bytes.get(), wide, first + static_cast<size_t>(i)));
    // The cache is cleared whole once it reaches kMaxCachedRanges entries, before the new entry is
    // added.
    if (m_maxIndices.size() >= kMaxCachedRanges) m_maxIndices.clear();
    m_maxIndices.emplace(key, largest);
    return largest;
}

// The template's members are defined only in this file, so these two instantiations, one for
// vertex buffers and one for index buffers, are the only buffer types that can be made.
template class GLBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
template class GLBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

}  // namespace gl
