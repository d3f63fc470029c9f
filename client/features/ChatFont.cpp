#include "client/features/ChatFont.h"

namespace {
TChatFontSource g_source = nullptr;
}  // namespace

void SetChatFontSource(TChatFontSource source) { g_source = source; }

CGraphicText* GetChatFont() { return g_source ? g_source() : nullptr; }
