#pragma once
// Calls of script object methods by name (window events, network phase handlers, ...).
//
// Each consumes the reference to args (a tuple, or null for no arguments) whether or not the
// call happens. A null object, a missing method or an attribute that cannot be called is
// skipped silently (false). A method that raises prints its traceback to the error stream,
// counts as not handled (false) and leaves no error pending.
#include "engine/script/ScriptHandler.h"

// On success the result is a new reference for the caller.
bool CallObjectMethod(ScriptHandler object, const char* methodName, ScriptValue args, ScriptValue& result);
// The same with the name given as a string object (an interned name for per-frame events).
bool CallObjectMethodByNameObject(ScriptHandler object, ScriptValue methodName, ScriptValue args, ScriptValue& result);

bool RunObjectMethod(ScriptHandler object, const char* methodName, ScriptValue args);
bool RunObjectMethodByNameObject(ScriptHandler object, ScriptValue methodName, ScriptValue args);
// True only when the method ran and returned a number; out is that number narrowed to 32 bits.
bool RunObjectMethodInt(ScriptHandler object, const char* methodName, ScriptValue args, int& out);
// True when the method ran; out is false only for a number equal to 0 (None gives true).
bool RunObjectMethodBool(ScriptHandler object, const char* methodName, ScriptValue args, bool& out);
