/*
 * Evaluates expressions and runs scripts in the embedded Python 2 interpreter for tests. The host
 * builds a CPythonLauncher with PythonHome(), starts it under the name "vask.python", then calls
 * each module's init in the order given. Scripts go through the launcher's RunMemoryTextFile,
 * either straight from memory or after being read back from the host's TempFolder. EvalOutcome and
 * Eval both evaluate in __main__'s dictionary and leave no error pending.
 */
#include "tests/support/ScriptHost.h"

#include <Python.h>

#include "engine/script/PythonLauncher.h"

namespace testsupport {

std::string EvalOutcome(const std::string& expression) {
    PyObject* dictionary = PyModule_GetDict(PyImport_AddModule("__main__"));
    PyObject* value = PyRun_String(expression.c_str(), Py_eval_input, dictionary, dictionary);
    std::string out;
    if (value) {
        PyObject* text = PyObject_Repr(value);
        // "?" stands in when repr() itself fails.
        out = text ? PyString_AsString(text) : "?";
        Py_XDECREF(text);
        Py_DECREF(value);
    }
    // This is checked even after a value came back, because a module method can return a value and
    // still leave an error set; the result then reads like "None <exceptions.RuntimeError: text>".
    if (PyErr_Occurred()) {
        PyObject *type = nullptr, *error = nullptr, *trace = nullptr;
        PyErr_Fetch(&type, &error, &trace);
        // Normalizing turns the fetched value into an exception instance, so str() below gives its
        // message.
        PyErr_NormalizeException(&type, &error, &trace);
        std::string name = type ? reinterpret_cast<PyTypeObject*>(type)->tp_name : "?";
        if (name == "exceptions.RuntimeError" && error) {
            PyObject* text = PyObject_Str(error);
            name += std::string(": ") + (text ? PyString_AsString(text) : "?");
            Py_XDECREF(text);
        }
        Py_XDECREF(type);
        Py_XDECREF(error);
        Py_XDECREF(trace);
        PyErr_Clear();
        out += (out.empty() ? "<" : " <") + name + ">";
    }
    return out;
}

std::string PythonHome() { return TORVA2_PYTHON_HOME; }

ScriptHost::ScriptHost(std::initializer_list<ModuleInit> modules)
    : m_launcher(std::make_unique<CPythonLauncher>(PythonHome())) {
    m_ready = m_launcher->Create("vask.python");
    // The modules register only after the interpreter has been created, in the order the list
    // gives.
    for (ModuleInit init : modules) init();
}

ScriptHost::~ScriptHost() = default;

bool ScriptHost::Run(const std::string& source, const std::string& name) {
    return m_launcher->RunMemoryTextFile(name.c_str(), source.size(), source.data());
}

bool ScriptHost::AddScript(const std::string& name, const std::string& source) { return m_scripts.Write(name, source); }

bool ScriptHost::RunScript(const std::string& name) {
    if (!m_scripts.Exists(name)) return false;
    const std::string bytes = m_scripts.Read(name);
    // An empty script is refused just as a missing one is.
    if (bytes.empty()) return false;
    return m_launcher->RunMemoryTextFile(name.c_str(), bytes.size(), bytes.data());
}

std::optional<std::string> ScriptHost::Eval(const std::string& expression) {
    PyObject* main = PyImport_AddModule("__main__");
    if (!main) {
        PyErr_Clear();
        return std::nullopt;
    }
    PyObject* dictionary = PyModule_GetDict(main);
    PyObject* value = PyRun_String(expression.c_str(), Py_eval_input, dictionary, dictionary);
    PyObject* text = value ? PyObject_Str(value) : nullptr;
    Py_XDECREF(value);
    std::optional<std::string> result;
    if (text && PyString_Check(text)) result = std::string(PyString_AS_STRING(text), PyString_GET_SIZE(text));
    Py_XDECREF(text);
    // Any error the evaluation or str() raised is cleared here, so a failure comes back as nullopt
    // with nothing pending.
    PyErr_Clear();
    return result;
}

}  // namespace testsupport
