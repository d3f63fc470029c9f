#pragma once
// For the other platform layers (the GL device, message boxes): the SDL window behind a
// window handle. Windows are made with SDL_WINDOW_OPENGL, so a GL context can be created on
// them (context attributes are set before SDL_GL_CreateContext). Engine code never sees this.
#include "platform/os/WinTypes.h"

struct SDL_Window;

namespace window {

// Null when the handle is not a live window of the SDL backend (a test backend's, or gone).
SDL_Window* GetSdlWindow(HWND window);

}  // namespace window
