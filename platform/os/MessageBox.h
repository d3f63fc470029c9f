#pragma once
// Modal message boxes, in place of the system's message box with an OK button.
// Keeps: a blocking box with a caption, owned by a window when one is given.
// Does not keep: button choices (the programs only ever show OK); of the icons, only the
// information and the error icon.
// Never blocks headless: with TORVA2_NO_MESSAGEBOX=1, without a display, or when the box
// cannot be shown, nothing is shown and the call answers false so the caller logs instead.
#include <functional>

namespace os {

enum class MessageBoxIcon { Information, Error };

// ownerWindow is the platform window handle given out by the window layer, or null.
// Answers true when a box was shown and closed by the user.
bool ShowMessageBox(const char* text, const char* caption, void* ownerWindow,
                    MessageBoxIcon icon = MessageBoxIcon::Information);

// Tests replace the box; the hook's answer is ShowMessageBox's answer. Empty restores it.
using MessageBoxHook = std::function<bool(const char* text, const char* caption, void* ownerWindow)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace os
