#pragma once
// An OpenGL 3.3 core context on the SDL window behind a window handle, its entry points and
// what the driver offers. Resources share the context with their device, so GL objects can be
// deleted after the device is gone; once the window is gone nothing is made current and the
// objects go with the context.
#include <memory>
#include <string>

#include "platform/os/WinTypes.h"

struct SDL_Window;

namespace gl {

struct GLFunctions;

struct DriverInfo {
    int major = 0;
    int minor = 0;
    std::string vendor;
    std::string renderer;
    std::string version;
    bool s3tc = false;        // DXT1/3/5 textures (GL_EXT_texture_compression_s3tc)
    float maxAnisotropy = 1;  // above 1 with anisotropic filtering (GL_EXT/ARB_texture_filter_anisotropic)
    int maxTextureSize = 0;
    bool softwareRasteriser = false;  // the renderer runs on the processor (Mesa's llvmpipe or softpipe)
};

// Whether a GL_RENDERER string names one of Mesa's rasterisers that run on the processor. On such
// a driver the device does not offer anisotropic filters among its filter capabilities (so the
// engine's best filtering is linear): they multiply the texture fetches of every sample and cost
// the ground several times its frame time. A stage that asks for them still gets them.
bool IsSoftwareRasteriser(const std::string& renderer);

class GLContext {
public:
    // A context on the window; null with the reason in *error.
    static std::shared_ptr<GLContext> Create(HWND window, std::string* error);
    // Learns what the driver offers (Info) with a context made on a hidden window of its own,
    // which is gone when this returns: the context is current on no window until MoveTo gives it
    // one, so that a device can take it instead of making another (tens of milliseconds on a
    // software rasteriser). Null with the reason in *error.
    static std::shared_ptr<GLContext> Probe(std::string* error);

    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Makes a context that has no window (a probe's) the context of a window, current on it;
    // false, the context left as it was, when it has a window already or the window is gone or
    // does not take it.
    bool MoveTo(HWND window);

    // Current on its own window; false once that window is gone, and while it has none.
    bool MakeCurrent();
    // Current on another window of the same desktop (a Present to another window); false when
    // that is not a live window. MakeCurrent returns to the own window.
    bool MakeCurrentOn(HWND window);
    // Shows what was drawn into the default framebuffer of the window the context is current on.
    void Swap(HWND window);
    void SetSwapInterval(int interval);
    // The size in pixels of a window's default framebuffer; false when the window is gone.
    bool GetDrawableSize(HWND window, int* width, int* height) const;

    const GLFunctions& Functions() const { return *m_functions; }
    const DriverInfo& Info() const { return m_info; }
    HWND Window() const { return m_window; }

private:
    GLContext() = default;
    static std::shared_ptr<GLContext> CreateOn(SDL_Window* sdlWindow, HWND window, std::string* error);

    HWND m_window = nullptr;
    SDL_Window* m_sdlWindow = nullptr;
    void* m_context = nullptr;
    std::unique_ptr<GLFunctions> m_functions;
    DriverInfo m_info;
};

}  // namespace gl
