#pragma once
// The chat as the lower layers see it: the features' chat implements it, and the player and the
// game connection report lines to the user through the singleton without including the
// features.
#include "engine/base/Singleton.h"

class IAbstractChat : public TAbstractSingleton<IAbstractChat> {
public:
    // Appends a line of the chat type (CHAT_TYPE_* of the "chat" module) to the history.
    virtual void AppendChat(int type, const char* text) = 0;
};
