#include "engine/script/PythonLauncher.h"

#include <Python.h>

#include <cstring>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPackManager.h"

namespace {

// The interpreter keeps the pointers it is given for home and program name, so their text
// lives for the whole process.
char* KeptText(std::string*& storage, const char* text) {
    if (!storage) storage = new std::string;
    *storage = text;
    return storage->data();
}
std::string* g_home = nullptr;
std::string* g_programName = nullptr;

std::string TextOf(PyObject* object) {
    std::string text;
    if (PyObject* str = PyObject_Str(object)) {
        if (const char* chars = PyString_AsString(str)) text = chars;
        Py_DECREF(str);
    }
    PyErr_Clear();
    return text;
}

// Shows the pending error in the "Traceback:" box (which goes to the error stream when no box
// can be shown) and writes its traceback to the error stream. Leaves no error pending.
void ReportPythonError() {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    if (!type) return;

    std::string report;
    if (value && PyString_Check(value)) {
        const char* text = PyString_AsString(value);
        report = std::string("Error: ") + text;
        TraceFormat("%s\n", text);
    }
    PyErr_NormalizeException(&type, &value, &traceback);
    if (report.empty()) {
        const char* typeName = PyExceptionClass_Check(type) ? PyExceptionClass_Name(type) : "error";
        if (const char* dot = std::strrchr(typeName, '.')) typeName = dot + 1;
        report = std::string(typeName) + ": " + (value ? TextOf(value) : std::string());
    }
    if (type) PyErr_Display(type, value, traceback);
    PyErr_Clear();
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    LogBoxFormat("Traceback:\n\n%s\n", report.c_str());
}

}  // namespace

CPythonLauncher::CPythonLauncher(const std::string& home) {
    Py_IgnoreEnvironmentFlag = 1;
    Py_NoSiteFlag = 1;
    Py_SetPythonHome(KeptText(g_home, home.c_str()));
    Py_Initialize();

    // Exactly one entry, set as a list so that no character of the folder splits it.
    const std::string archive = home + "/python27.zip";
    PyObject* path = Py_BuildValue("[s]", archive.c_str());
    if (!path || PySys_SetObject(const_cast<char*>("path"), path) != 0) {
        PyErr_Clear();
        TraceError("CPythonLauncher::CPythonLauncher: cannot set the module path [%s]", archive.c_str());
    }
    Py_XDECREF(path);

    // The interpreter looked for its codecs before the path named the archive; importing the
    // package now registers them, as a start that finds its library at once would have.
    if (PyObject* encodings = PyImport_ImportModule("encodings")) {
        Py_DECREF(encodings);
    } else {
        PyErr_Clear();
        TraceError("CPythonLauncher::CPythonLauncher: no codecs in [%s]", archive.c_str());
    }
}

CPythonLauncher::~CPythonLauncher() {
    m_mainModule = nullptr;
    m_mainDictionary = nullptr;
    Py_Finalize();
}

bool CPythonLauncher::Create(const char* programName) {
    Py_SetProgramName(KeptText(g_programName, programName ? programName : ""));

    m_mainModule = PyImport_AddModule("__main__");
    if (!m_mainModule) {
        PyErr_Clear();
        return false;
    }
    m_mainDictionary = PyModule_GetDict(m_mainModule);

    PyObject* builtins = PyImport_ImportModule("__builtin__");
    if (!builtins) {
        PyErr_Clear();
        return false;
    }
    static const char* const kTruthNames[][2] = {{"TRUE", "FALSE"}, {"true", "false"}, {"True", "False"}};
    for (const auto& names : kTruthNames) {
        PyModule_AddIntConstant(builtins, names[0], 1);
        PyModule_AddIntConstant(builtins, names[1], 0);
    }
    PyDict_SetItemString(m_mainDictionary, "__builtins__", builtins);
    Py_DECREF(builtins);

    return RunLine("import __main__") && RunLine("import sys");
}

bool CPythonLauncher::RunLine(const char* source) {
    if (!m_mainDictionary) {
        TraceError("CPythonLauncher::RunLine: the interpreter is not created");
        return false;
    }
    PyObject* result = PyRun_StringFlags(source, Py_file_input, m_mainDictionary, m_mainDictionary, nullptr);
    if (!result) {
        ReportPythonError();
        return false;
    }
    Py_DECREF(result);
    return true;
}

bool CPythonLauncher::RunSimpleString(const char* source) {
    PyObject* main = PyImport_AddModule("__main__");
    if (!main || !source) {
        PyErr_Clear();
        return false;
    }
    PyObject* dictionary = PyModule_GetDict(main);
    PyObject* result = PyRun_StringFlags(source, Py_file_input, dictionary, dictionary, nullptr);
    if (result) {
        Py_DECREF(result);
        return true;
    }
    // Displayed rather than printed: a SystemExit must not end the program here.
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (type) PyErr_Display(type, value, traceback);
    PyErr_Clear();
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return false;
}

bool CPythonLauncher::RunFile(const char* fileName) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    if (!fileName || !packs) return false;
    std::string bytes;
    {
        // The entry is copied and released: the start-up script runs as long as the program.
        CMappedFile file;
        const void* data = nullptr;
        if (!packs->Get(file, fileName, &data)) return false;
        bytes.assign(static_cast<const char*>(data), file.Size());
    }
    if (bytes.empty()) return false;
    return RunMemoryTextFile(fileName, bytes.size(), bytes.data());
}

bool CPythonLauncher::RunMemoryTextFile(const char* fileName, size_t length, const char* bytes) {
    if (!m_mainDictionary) {
        TraceError("CPythonLauncher::RunMemoryTextFile: the interpreter is not created [%s]", fileName);
        return false;
    }
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] != '\r') text.push_back(bytes[i]);
    }

    // Script files have always been read as the body of a ''' literal before being compiled;
    // their escapes are decoded the same way, without building any source around them.
    PyObject* source = PyString_DecodeEscape(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr, 0, nullptr);
    if (!source) {
        ReportPythonError();
        return false;
    }
    const char* chars = PyString_AS_STRING(source);
    if (std::memchr(chars, '\0', static_cast<size_t>(PyString_GET_SIZE(source)))) {
        Py_DECREF(source);
        PyErr_SetString(PyExc_TypeError, "compile() expected string without null bytes");
        ReportPythonError();
        return false;
    }
    PyObject* code = Py_CompileStringFlags(chars, fileName, Py_file_input, nullptr);
    Py_DECREF(source);
    if (!code) {
        ReportPythonError();
        return false;
    }
    PyObject* result = PyEval_EvalCode(reinterpret_cast<PyCodeObject*>(code), m_mainDictionary, m_mainDictionary);
    Py_DECREF(code);
    if (!result) {
        ReportPythonError();
        return false;
    }
    Py_DECREF(result);
    return true;
}

bool CPythonLauncher::SetMainString(const char* name, const char* value) {
    if (!m_mainDictionary) return false;
    PyObject* text = PyString_FromString(value);
    const bool set = text && PyDict_SetItemString(m_mainDictionary, name, text) == 0;
    Py_XDECREF(text);
    if (!set) {
        PyErr_Clear();
        TraceError("CPythonLauncher::SetMainString: cannot set [%s]", name);
    }
    return set;
}
