// The least a program does to show a picture: an SDL window with an OpenGL 3.3 core context, one
// frame cleared and presented, a pixel read back to be sure it was drawn, and out. The reference
// of the start-up benchmark (launcher/bench): what any program of this kind pays to start.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>

namespace {

using ClearColorFunction = void (*)(GLfloat, GLfloat, GLfloat, GLfloat);
using ClearFunction = void (*)(GLbitfield);
using ReadPixelsFunction = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

int Fail(const char* what) {
    std::fprintf(stderr, "bare_window: %s [%s]\n", what, SDL_GetError());
    SDL_Quit();
    return 1;
}

}  // namespace

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("SDL_Init");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window =
        SDL_CreateWindow("bare window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600, SDL_WINDOW_OPENGL);
    if (!window) return Fail("SDL_CreateWindow");
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return Fail("SDL_GL_CreateContext");
    const auto clearColor = reinterpret_cast<ClearColorFunction>(SDL_GL_GetProcAddress("glClearColor"));
    const auto clear = reinterpret_cast<ClearFunction>(SDL_GL_GetProcAddress("glClear"));
    const auto readPixels = reinterpret_cast<ReadPixelsFunction>(SDL_GL_GetProcAddress("glReadPixels"));
    if (!clearColor || !clear || !readPixels) return Fail("the GL functions");
    clearColor(0.0f, 1.0f, 0.0f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    readPixels(400, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    SDL_GL_SwapWindow(window);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    if (pixel[1] != 255) {
        std::fprintf(stderr, "bare_window: the frame was not drawn\n");
        return 1;
    }
    return 0;
}
