/*
 * Lists, once, every OpenGL 3.3 core function the device and its resources call, and turns that
 * list into a table of function pointers filled from the driver. TORVA2_GL_FUNCTIONS is an
 * X-macro: each entry pairs the pointer type from glcorearb.h with the function's name minus its
 * gl prefix. The table's members are generated from that list, so code calls gl.BindTexture(...)
 * through a const GLFunctions& taken from its context. The table starts all null and is fit for
 * use only after Load has answered true. Adding a GL call means adding one entry here, which
 * Load's contract of filling every entry then covers.
 */
#pragma once
// The OpenGL 3.3 core entry points the device calls, loaded from the driver when a context is
// made. Included only by the .cpp files of this folder.
#include <GL/glcorearb.h>

#include <string>

// Each X(type, name) line is expanded by whatever macro is passed as X. The pointer type must be
// the PFNGL...PROC typedef of the same function, as PFNGLBLITFRAMEBUFFERPROC is for
// BlitFramebuffer; otherwise calls through the member would be made with the wrong signature.
// Every line but the last ends in a backslash to keep the list one macro, and the last line must
// not have one.
#define TORVA2_GL_FUNCTIONS(X)                                     \
    X(PFNGLGETSTRINGPROC, GetString)                               \
    X(PFNGLGETSTRINGIPROC, GetStringi)                             \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                           \
    X(PFNGLGETFLOATVPROC, GetFloatv)                               \
    X(PFNGLGETERRORPROC, GetError)                                 \
    X(PFNGLENABLEPROC, Enable)                                     \
    X(PFNGLDISABLEPROC, Disable)                                   \
    X(PFNGLFINISHPROC, Finish)                                     \
    X(PFNGLVIEWPORTPROC, Viewport)                                 \
    X(PFNGLDEPTHRANGEPROC, DepthRange)                             \
    X(PFNGLSCISSORPROC, Scissor)                                   \
    X(PFNGLCLEARCOLORPROC, ClearColor)                             \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                             \
    X(PFNGLCLEARSTENCILPROC, ClearStencil)                         \
    X(PFNGLCLEARPROC, Clear)                                       \
    X(PFNGLCOLORMASKPROC, ColorMask)                               \
    X(PFNGLDEPTHMASKPROC, DepthMask)                               \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                               \
    X(PFNGLSTENCILFUNCPROC, StencilFunc)                           \
    X(PFNGLSTENCILOPPROC, StencilOp)                               \
    X(PFNGLSTENCILMASKPROC, StencilMask)                           \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                               \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                       \
    X(PFNGLCULLFACEPROC, CullFace)                                 \
    X(PFNGLFRONTFACEPROC, FrontFace)                               \
    X(PFNGLPOLYGONMODEPROC, PolygonMode)                           \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                       \
    X(PFNGLPOINTSIZEPROC, PointSize)                               \
    X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                   \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                           \
    X(PFNGLREADPIXELSPROC, ReadPixels)                             \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                             \
    X(PFNGLDRAWBUFFERPROC, DrawBuffer)                             \
    X(PFNGLGENTEXTURESPROC, GenTextures)                           \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                     \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                           \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                       \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                             \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                       \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)         \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, CompressedTexSubImage2D)   \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                       \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                           \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                     \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                           \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)               \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)               \
    X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)             \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                             \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                       \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                             \
    X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                     \
    X(PFNGLBUFFERDATAPROC, BufferData)                             \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                       \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                   \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)             \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                   \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)   \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray) \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)           \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                     \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                             \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)     \
    X(PFNGLCREATESHADERPROC, CreateShader)                         \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                         \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                       \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                           \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                 \
    X(PFNGLDELETESHADERPROC, DeleteShader)                         \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                       \
    X(PFNGLATTACHSHADERPROC, AttachShader)                         \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                           \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                         \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)               \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                       \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                             \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)             \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                               \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex)         \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)           \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                   \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)             \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                   \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)         \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)   \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)     \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                 \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)           \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                 \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)           \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)

namespace gl {

// A plain table with one pointer member per list entry, named as in the list. It holds no context
// of its own, and GL calls act on whichever context is current. That is why the resource code
// makes its context current before calling through the table.
struct GLFunctions {
// Every member starts as nullptr, so a table that was never loaded holds only null entries, and
// calling one would go through a null pointer.
#define TORVA2_GL_MEMBER(type, name) type name = nullptr;
    // Expands to one declaration per entry, such as PFNGLGETSTRINGPROC GetString = nullptr;. The
    // helper macro is undefined right after so its name does not reach the files that include this
    // header.
    TORVA2_GL_FUNCTIONS(TORVA2_GL_MEMBER)
#undef TORVA2_GL_MEMBER

    // Fills every entry from the loader; false with the name of the first missing one.
    bool Load(void* (*getProcAddress)(const char*), std::string* missing);
};

}  // namespace gl
