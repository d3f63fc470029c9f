#pragma once
// The font chat and whisper lines are drawn with: the front end's default font, reached through
// the source the application sets. Without a source, or when it has no font, every line is
// refused with the log line of the caller ("... - CANNOT_FIND_DEFAULT_FONT").
class CGraphicText;

using TChatFontSource = CGraphicText* (*)();
void SetChatFontSource(TChatFontSource source);
// Null, with the log line "<caller> - CANNOT_FIND_DEFAULT_FONT", when there is none.
CGraphicText* GetChatFont(const char* caller);
