#include "platform/os/MessageBox.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace os {
namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

bool BoxesSuppressed() {
    const char* no = std::getenv("TORVA2_NO_MESSAGEBOX");
    if (no && *no && std::strcmp(no, "0") != 0) return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(display && *display) && !(wayland && *wayland);
}

// SDL's box function, from the library loaded on the first box: the launcher shows nothing else
// through SDL, and linking it would load SDL's fifty-odd libraries at each of its starts. In the
// client SDL is loaded already and this finds the same library.
decltype(&SDL_ShowSimpleMessageBox) LoadShowBox() {
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    return sdl ? reinterpret_cast<decltype(&SDL_ShowSimpleMessageBox)>(dlsym(sdl, "SDL_ShowSimpleMessageBox"))
               : nullptr;
}

}  // namespace

bool ShowMessageBox(const char* text, const char* caption, void* ownerWindow, MessageBoxIcon icon) {
    if (Hook()) return Hook()(text, caption, ownerWindow);
    if (BoxesSuppressed()) return false;
    static const auto showBox = LoadShowBox();
    if (!showBox) return false;
    const Uint32 flags = icon == MessageBoxIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    return showBox(flags, caption ? caption : "", text ? text : "", static_cast<SDL_Window*>(ownerWindow)) == 0;
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

}  // namespace os
