#pragma once
// Registers the script module "whisper": the renewal markers sent by whisper, and the names that
// have announced themselves.
void initwhisper();
