/*
 * Makes and manages an OpenGL 3.3 core context through SDL for a device window. Create finds the
 * SDL window behind an HWND and passes it to CreateOn, which requests the context, loads every
 * entry point, reads driver facts into m_info and rejects drivers below 3.3. Probe builds the
 * context on a hidden 1x1 window and destroys that window, leaving m_sdlWindow null until MoveTo
 * attaches the context to a real window. MakeCurrent succeeds only while the HWND still maps to
 * the same SDL window.
 */
#include "platform/d3d8/gl/GLContext.h"

#include <SDL.h>

#include <cstring>

#include "platform/d3d8/gl/GLFunctions.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/Window.h"

namespace gl {

namespace {

constexpr int kNeededMajor = 3;
constexpr int kNeededMinor = 3;

// A null GL string becomes empty, so the comparisons and concatenations below never read through a
// null pointer.
std::string Text(const GLubyte* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

}  // namespace

// Matched by substring, since renderer names carry extra text after the driver name.
bool IsSoftwareRasteriser(const std::string& renderer) {
    return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
}

// Each function of the TORVA2_GL_FUNCTIONS list is looked up as "gl" plus its name; loading stops
// at the first one missing, whose name goes to *missing, and the members loaded before it stay
// set.
bool GLFunctions::Load(void* (*getProcAddress)(const char*), std::string* missing) {
#define TORVA2_GL_LOAD(type, name)                             \
    name = reinterpret_cast<type>(getProcAddress("gl" #name)); \
    if (!name) {                                               \
        *missing = "gl" #name;                                 \
        return false;                                          \
    }
    TORVA2_GL_FUNCTIONS(TORVA2_GL_LOAD)
#undef TORVA2_GL_LOAD
    return true;
}

std::shared_ptr<GLContext> GLContext::Create(HWND window, std::string* error) {
    SDL_Window* sdlWindow = window::GetSdlWindow(window);
    if (!sdlWindow) {
        *error = "the device window is not a window of the desktop";
        return nullptr;
    }
    return CreateOn(sdlWindow, window, error);
}

std::shared_ptr<GLContext> GLContext::CreateOn(SDL_Window* sdlWindow, HWND window, std::string* error) {
    // SDL reads these attributes when the context is created, so they must be set before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kNeededMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kNeededMinor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context) {
        *error = std::string("OpenGL 3.3 (core profile) is needed; the driver gives no such context (") +
                 SDL_GetError() + ")";
        return nullptr;
    }
    std::shared_ptr<GLContext> made(new GLContext);
    made->m_window = window;
    made->m_sdlWindow = sdlWindow;
    made->m_context = context;
    made->m_functions = std::make_unique<GLFunctions>();
    std::string missing;
    // Returning null after this point drops made, whose destructor deletes the context.
    if (!made->m_functions->Load(&SDL_GL_GetProcAddress, &missing)) {
        *error = "the OpenGL driver lacks " + missing;
        return nullptr;
    }
    const GLFunctions& gl = *made->m_functions;
    DriverInfo& info = made->m_info;
    gl.GetIntegerv(GL_MAJOR_VERSION, &info.major);
    gl.GetIntegerv(GL_MINOR_VERSION, &info.minor);
    info.vendor = Text(gl.GetString(GL_VENDOR));
    info.renderer = Text(gl.GetString(GL_RENDERER));
    info.version = Text(gl.GetString(GL_VERSION));
    // The created context is checked, not only the request: a driver reporting major 3, minor 2
    // fails here.
    if (info.major < kNeededMajor || (info.major == kNeededMajor && info.minor < kNeededMinor)) {
        *error = "OpenGL 3.3 is needed; the driver offers " + info.version + " (" + info.renderer + ")";
        return nullptr;
    }
    GLint extensions = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    bool anisotropic = false;
    for (GLint i = 0; i < extensions; ++i) {
        const std::string name = Text(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name == "GL_EXT_texture_compression_s3tc") info.s3tc = true;
        if (name == "GL_EXT_texture_filter_anisotropic" || name == "GL_ARB_texture_filter_anisotropic")
            anisotropic = true;
    }
    info.softwareRasteriser = IsSoftwareRasteriser(info.renderer);
    // maxAnisotropy keeps its default unless one of the anisotropic extensions was listed.
    if (anisotropic) gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &info.maxAnisotropy);
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    // Rows of locked memory are packed as their pitch says.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    return made;
}

std::shared_ptr<GLContext> GLContext::Probe(std::string* error) {
    if (!window::Initialize()) {
        *error = "the window system did not start (" + window::GetLastError() + ")";
        return nullptr;
    }
    SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) {
        *error = std::string("no OpenGL window can be made (") + SDL_GetError() + ")";
        return nullptr;
    }
    std::shared_ptr<GLContext> context = CreateOn(probe, nullptr, error);
    // The window goes; the context, current on nothing once it has gone, stays.
    SDL_DestroyWindow(probe);
    // A null m_sdlWindow marks the context as windowless: MakeCurrent then fails and MoveTo is
    // allowed.
    if (context) context->m_sdlWindow = nullptr;
    return context;
}

bool GLContext::MoveTo(HWND window) {
    SDL_Window* sdlWindow = window::GetSdlWindow(window);
    // Only a windowless context can move, and it moves once; a failed make-current leaves the
    // fields unchanged.
    if (m_sdlWindow || !sdlWindow || SDL_GL_MakeCurrent(sdlWindow, static_cast<SDL_GLContext>(m_context)) != 0)
        return false;
    m_window = window;
    m_sdlWindow = sdlWindow;
    return true;
}

GLContext::~GLContext() {
    // The context is deleted only while SDL's video subsystem is still initialised.
    if (m_context && SDL_WasInit(SDL_INIT_VIDEO)) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

bool GLContext::MakeCurrent() {
    // The window is looked up again, so a context whose HWND now maps to another or no SDL window
    // is not made current.
    if (!m_sdlWindow || window::GetSdlWindow(m_window) != m_sdlWindow) return false;
    return SDL_GL_MakeCurrent(m_sdlWindow, static_cast<SDL_GLContext>(m_context)) == 0;
}

bool GLContext::MakeCurrentOn(HWND window) {
    SDL_Window* sdlWindow = window::GetSdlWindow(window);
    return sdlWindow && SDL_GL_MakeCurrent(sdlWindow, static_cast<SDL_GLContext>(m_context)) == 0;
}

void GLContext::Swap(HWND window) {
    if (SDL_Window* sdlWindow = window::GetSdlWindow(window)) SDL_GL_SwapWindow(sdlWindow);
}

void GLContext::SetSwapInterval(int interval) {
    // The interval applies to the current context, so it is set only after MakeCurrent succeeds.
    if (MakeCurrent()) SDL_GL_SetSwapInterval(interval);
}

bool GLContext::GetDrawableSize(HWND window, int* width, int* height) const {
    SDL_Window* sdlWindow = window::GetSdlWindow(window);
    if (!sdlWindow) return false;
    // The drawable size is in pixels and can differ from the window size on high-density displays.
    SDL_GL_GetDrawableSize(sdlWindow, width, height);
    return true;
}

}  // namespace gl
