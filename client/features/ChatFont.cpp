/*
 * Chat fonts come from a function pointer the application installs; GetChatFont logs on a null
 * result.
 */
#include "client/features/ChatFont.h"

#include "engine/base/Log.h"

namespace {
TChatFontSource g_source = nullptr;
}  // namespace

void SetChatFontSource(TChatFontSource source) { g_source = source; }

CGraphicText* GetChatFont(const char* caller) {
    CGraphicText* font = g_source ? g_source() : nullptr;
    if (!font) TraceError("%s - CANNOT_FIND_DEFAULT_FONT", caller);
    return font;
}
