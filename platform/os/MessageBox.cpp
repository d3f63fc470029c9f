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

bool ShowMessageBox(const char* text, const char* caption, void* ownerWindow, MessageBoxIcon icon) {
    if (Hook()) return Hook()(text, caption, ownerWindow);
    if (BoxesSuppressed()) return false;
    const Uint32 flags = icon == MessageBoxIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "",
                                    static_cast<SDL_Window*>(ownerWindow)) == 0;
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

}  // namespace os
