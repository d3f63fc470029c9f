#include "platform/os/MessageBox.h"

#include <SDL.h>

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

}  // namespace

bool ShowMessageBox(const char* text, const char* caption, void* ownerWindow) {
    if (Hook()) return Hook()(text, caption, ownerWindow);
    if (BoxesSuppressed()) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption ? caption : "", text ? text : "",
                                    static_cast<SDL_Window*>(ownerWindow)) == 0;
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

}  // namespace os
