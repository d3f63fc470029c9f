#pragma once
// Runs real Python 2.7 scripts in the embedded interpreter for the tests of script modules:
// the interpreter starts as the client starts it (home = the folder of the python27.zip the
// build made, that archive the only path entry), the given modules are registered in order,
// and scripts run from memory or from the host's folder of scripts, the way the client runs
// a script file.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/TempFolder.h"

class CPythonLauncher;

namespace testsupport {

// The folder holding the build's python27.zip.
std::string PythonHome();

// repr() of the expression's value in __main__, then "<Type: text>" of an error it raised or
// left pending (text only for RuntimeErrors), the way a module method's answer and its pending
// error look to the next script line; the error is cleared.
std::string EvalOutcome(const std::string& expression);

class ScriptHost {
public:
    using ModuleInit = void (*)();

    explicit ScriptHost(std::initializer_list<ModuleInit> modules = {});
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // The interpreter started and its main module is ready.
    bool IsReady() const { return m_ready; }
    CPythonLauncher& Launcher() { return *m_launcher; }

    // Runs source as the script file "name"; true when it ran without an error.
    bool Run(const std::string& source, const std::string& name = "test.py");

    // Writes a script into the folder of scripts; runs one of that folder by name.
    bool AddScript(const std::string& name, const std::string& source);
    bool RunScript(const std::string& name);
    const TempFolder& Scripts() const { return m_scripts; }

    // str() of an expression evaluated in __main__; nothing when it raises (the error is
    // cleared).
    std::optional<std::string> Eval(const std::string& expression);

private:
    TempFolder m_scripts;
    std::unique_ptr<CPythonLauncher> m_launcher;
    bool m_ready = false;
};

}  // namespace testsupport
