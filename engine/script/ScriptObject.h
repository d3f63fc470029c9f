#pragma once
// References to script objects for engine code that must not see the interpreter's headers,
// and the small argument tuples the engine hands to script handlers.
//
// Every release is skipped once the interpreter has been finalised: objects that outlive it
// (managers of the application object) then simply forget their references.
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/script/ScriptHandler.h"

// Owns one reference.
class CScriptObject {
public:
    CScriptObject() = default;
    // Takes over a new reference (null allowed).
    explicit CScriptObject(ScriptValue newReference) : m_object(newReference) {}
    ~CScriptObject();
    CScriptObject(CScriptObject&& other) noexcept;
    CScriptObject& operator=(CScriptObject&& other) noexcept;
    CScriptObject(const CScriptObject&) = delete;
    CScriptObject& operator=(const CScriptObject&) = delete;

    // Borrowed; null when empty.
    ScriptValue Get() const { return m_object; }
    // One more reference for the caller, for calls that consume their argument; null when empty.
    ScriptValue NewReference() const;
    void Reset();

private:
    ScriptValue m_object = nullptr;
};

// The script object that handles an engine object's events. It does not keep the object alive:
// when the scripts drop it, Get answers null and the events go nowhere, instead of reaching
// freed memory. Objects that cannot be weakly referenced are held by an owned reference.
// None and null mean "no handler".
class CScriptHandlerObject {
public:
    CScriptHandlerObject() = default;
    explicit CScriptHandlerObject(ScriptHandler object) { Set(object); }
    ~CScriptHandlerObject() { Reset(); }
    CScriptHandlerObject(const CScriptHandlerObject&) = delete;
    CScriptHandlerObject& operator=(const CScriptHandlerObject&) = delete;

    void Set(ScriptHandler object);
    // Borrowed; null without a handler or once the object is gone.
    ScriptHandler Get() const;
    void Reset();

private:
    ScriptValue m_reference = nullptr;  // a weak reference, or the object itself when m_owned
    bool m_owned = false;
};

// New argument tuples, null when the interpreter is not running.
ScriptValue BuildEmptyArgs();
ScriptValue BuildIntArgs(int a);
ScriptValue BuildIntArgs(int a, int b);
ScriptValue BuildFloatArgs(float a);
ScriptValue BuildIntFloatArgs(int a, float b);
// One argument of a call into the scripts: an integer, or a text that crosses as a byte string
// (copied when the tuple is built).
class ScriptArgument {
public:
    ScriptArgument(int value) : m_isText(false), m_int(value) {}
    ScriptArgument(std::string_view text) : m_isText(true), m_text(text) {}
    ScriptArgument(const char* text) : ScriptArgument(std::string_view(text ? text : "")) {}
    ScriptArgument(const std::string& text) : ScriptArgument(std::string_view(text)) {}
    bool IsText() const { return m_isText; }
    int Int() const { return m_int; }
    std::string_view Text() const { return m_text; }

private:
    bool m_isText;
    int m_int = 0;
    std::string_view m_text;
};
ScriptValue BuildArgs(std::initializer_list<ScriptArgument> arguments);
// Shorthands of BuildArgs; byte strings cross as they are (the locale's code page).
ScriptValue BuildStringArgs(const char* text);
ScriptValue BuildIntStringArgs(int a, const char* text);
ScriptValue BuildIntStringIntArgs(int a, const char* text, int b);
// A new reference to the interned string (for names called every frame).
ScriptValue BuildInternedName(const char* name);
