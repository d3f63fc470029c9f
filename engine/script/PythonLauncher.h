#pragma once
// The embedded Python 2.7 interpreter that runs the client's scripts.
//
// Starts with the environment ignored and without the site module; the home is the program
// folder exactly as it is spelled on disk, and the module search path is exactly one entry,
// <home>/python27.zip, so the standard library comes from that archive and nothing else.
// Scripts run in __main__, where True and False are the plain integers 1 and 0.
// Main thread only; the interpreter lock is never taken or released.
#include <cstddef>
#include <string>

#include "engine/base/Singleton.h"
#include "engine/script/ScriptHandler.h"

class CPythonLauncher : public CSingleton<CPythonLauncher> {
public:
    // Starts the interpreter with home as its home folder.
    explicit CPythonLauncher(const std::string& home);
    // Ends the interpreter.
    ~CPythonLauncher() override;

    // Prepares __main__ and its builtins; false when __main__ cannot be had or the first
    // lines fail.
    bool Create(const char* programName);

    // Compiles and runs source text in __main__; a failure shows the error box and answers false.
    bool RunLine(const char* source);

    // Runs source text in __main__ the way a stand-alone program runs it: no box, a failure
    // writes its traceback to the error stream. Needs no Create. False when it raised.
    bool RunSimpleString(const char* source);

    // Runs a script file of the packs; false when it is missing or empty, or fails.
    bool RunFile(const char* fileName);

    // Runs the bytes of a script file. Carriage returns are dropped and backslash escapes are
    // read once, as they always have been for script files; the file name shows in tracebacks.
    bool RunMemoryTextFile(const char* fileName, size_t length, const char* bytes);

    // Sets a string variable of __main__ (the value is never part of source text).
    bool SetMainString(const char* name, const char* value);

private:
    ScriptValue m_mainModule = nullptr;      // borrowed
    ScriptValue m_mainDictionary = nullptr;  // borrowed
};
