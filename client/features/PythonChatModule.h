#pragma once
// Registers the script module "chat": the chat sets, the lines, the ignore list, the whisper
// windows and the hyperlink text of an item link.
void initchat();
