/*
 * Exposes text-drawing objects to Python 2 as the grpText module. Scripts get an integer handle
 * from Generate, pass it as the first argument to each per-object call, and finish with Destroy.
 * Each wrapper reads its own arguments first, then resolves the handle through WithInstance and
 * forwards the call to CGraphicTextInstance, so a bad argument or handle returns SilentBadArgument
 * without touching the object. The two line-splitting calls take no handle and share SplitLines,
 * which C++ code also reaches through GetSplitingTextLineCount and GetSplitingTextLine.
 * initgrpText registers the g_methods table.
 */
#include <Python.h>

#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/script/PythonArguments.h"
#include "engine/ui/GraphicModules.h"

namespace {

// The lines of the text, "|" bytes dropped.
std::vector<std::string> SplitLines(const char* text, int lineLength) {
    // Splits at each "|" and also cuts a line as soon as it holds lineLength bytes. Empty pieces
    // are never kept, so "a||b" gives two lines. Tracing "ab|cde" with lineLength 2: "ab" is cut
    // at two bytes, the bar then finds an empty line and adds nothing, "cd" is cut, and "e" is
    // flushed at the end, giving three lines. With lineLength 0 or less, each character becomes
    // its own line.
    std::vector<std::string> lines;
    std::string line;
    // A null text counts as empty and gives no lines.
    const size_t length = text ? std::strlen(text) : 0;
    for (size_t i = 0; i < length;) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '|') {
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
            ++i;
            continue;
        }
        // A lead byte takes its second byte with it (none at the very end of the text).
        const size_t take = byte >= 0x80 && i + 1 < length ? 2 : 1;
        line.append(text + i, take);
        i += take;
        // A two-byte character can push a line to lineLength + 1 bytes, because the cut is checked
        // only after the whole character is appended.
        if (static_cast<int64_t>(line.size()) >= lineLength) {
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    // Flushes the last piece, which has no bar after it.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Reads the handle at 0 and runs the body on the instance; None for an unreadable handle.
template <class Body>
PyObject* WithInstance(PyObject* args, Body body) {
    CGraphicTextInstance* instance = nullptr;
    if (!TupleGetHandle(args, 0, instance)) return SilentBadArgument();
    // The body's return value is the call's result.
    return body(*instance);
}

PyObject* grpTextUpdate(PyObject*, PyObject* args) {
    return WithInstance(args, [](CGraphicTextInstance& text) {
        text.Update();
        return ReturnNone();
    });
}

PyObject* grpTextRender(PyObject*, PyObject* args) {
    return WithInstance(args, [](CGraphicTextInstance& text) {
        text.Render();
        return ReturnNone();
    });
}

PyObject* grpTextGenerate(PyObject*, PyObject*) {
    // Takes no arguments; the new instance is registered in the handle table and its handle is
    // returned to the script.
    return BuildHandle(CScriptHandleTable::Add(CGraphicTextInstance::New()));
}

PyObject* grpTextDestroy(PyObject*, PyObject* args) {
    return WithInstance(args, [](CGraphicTextInstance& text) {
        // The handle is removed from the table before the instance is deleted, so the table never
        // holds a pointer to a freed object.
        CScriptHandleTable::RemoveObject(&text);
        CGraphicTextInstance::Delete(&text);
        return ReturnNone();
    });
}

PyObject* grpTextSetFontName(PyObject*, PyObject* args) {
    const char* fontName = nullptr;
    if (!TupleGetString(args, 1, fontName)) return SilentBadArgument();
    return WithInstance(args, [fontName](CGraphicTextInstance& text) {
        CResourceManager* manager = CResourceManager::InstancePtr();
        // A name such as "ui" is looked up as "ui.fnt".
        const std::string name = std::string(fontName) + ".fnt";
        CResource* resource = manager ? manager->GetResourcePointer(name.c_str()) : nullptr;
        // Only a loaded resource of the font type is applied. A missing manager, an unknown name
        // or a resource of another type leaves the current font in place and still returns None.
        if (resource && resource->IsType(CGraphicText::Type()))
            text.SetTextPointer(static_cast<CGraphicText*>(resource));
        return ReturnNone();
    });
}

PyObject* grpTextSetFontColor(PyObject*, PyObject* args) {
    // Dispatches on tuple size: (handle, packed color) or (handle, r, g, b). Any other size
    // returns None and changes nothing.
    const Py_ssize_t count = PyTuple_Size(args);
    if (count == 2) {
        int color;
        if (!TupleGetInt(args, 1, color)) return SilentBadArgument();
        return WithInstance(args, [color](CGraphicTextInstance& text) {
            // The int is reinterpreted as a DWORD, so a Python -1 becomes 0xFFFFFFFF.
            text.SetColor(static_cast<DWORD>(color));
            return ReturnNone();
        });
    }
    if (count == 4) {
        float c[3];
        for (int i = 0; i < 3; ++i)
            if (!TupleGetFloat(args, i + 1, c[i])) return SilentBadArgument();
        return WithInstance(args, [&c](CGraphicTextInstance& text) {
            // In the four-item form, alpha is fixed at 1.0.
            text.SetColorRGBA(c[0], c[1], c[2], 1.0f);
            return ReturnNone();
        });
    }
    return ReturnNone();
}

PyObject* grpTextSetOutLineColor(PyObject*, PyObject* args) {
    // Expects five items: the handle, then four floats passed in order as the outline color's
    // components.
    float c[4];
    for (int i = 0; i < 4; ++i)
        if (!TupleGetFloat(args, i + 1, c[i])) return SilentBadArgument();
    return WithInstance(args, [&c](CGraphicTextInstance& text) {
        text.SetOutLineColor(c[0], c[1], c[2], c[3]);
        return ReturnNone();
    });
}

PyObject* grpTextSetSecret(PyObject*, PyObject* args) {
    bool flag;
    if (!TupleGetBool(args, 1, flag)) return SilentBadArgument();
    return WithInstance(args, [flag](CGraphicTextInstance& text) {
        text.SetSecret(flag);
        return ReturnNone();
    });
}

PyObject* grpTextSetOutline(PyObject*, PyObject* args) {
    bool flag;
    if (!TupleGetBool(args, 1, flag)) return SilentBadArgument();
    return WithInstance(args, [flag](CGraphicTextInstance& text) {
        text.SetOutline(flag);
        return ReturnNone();
    });
}

PyObject* grpTextSetText(PyObject*, PyObject* args) {
    const char* value = nullptr;
    if (!TupleGetString(args, 1, value)) return SilentBadArgument();
    return WithInstance(args, [value](CGraphicTextInstance& text) {
        text.SetValue(value);
        return ReturnNone();
    });
}

PyObject* grpTextGetText(PyObject*, PyObject* args) {
    return WithInstance(args, [](CGraphicTextInstance& text) {
        const std::string& value = text.GetValue();
        // The length is passed explicitly, so bytes after an embedded zero are kept.
        return PyString_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()));
    });
}

PyObject* grpTextGetSize(PyObject*, PyObject* args) {
    return WithInstance(args, [](CGraphicTextInstance& text) {
        int32_t width = 0, height = 0;
        text.GetTextSize(&width, &height);
        // Returns a (width, height) tuple of ints.
        return Py_BuildValue("(ii)", width, height);
    });
}

PyObject* grpTextSetPosition(PyObject*, PyObject* args) {
    int x, y;
    if (!TupleGetInt(args, 1, x) || !TupleGetInt(args, 2, y)) return SilentBadArgument();
    return WithInstance(args, [x, y](CGraphicTextInstance& text) {
        // The integer coordinates become floats, and depth is always 0.
        text.SetPosition(static_cast<float>(x), static_cast<float>(y), 0.0f);
        return ReturnNone();
    });
}

PyObject* grpTextShowCursor(PyObject*, PyObject* args) {
    return WithInstance(args, [](CGraphicTextInstance& text) {
        text.ShowCursor();
        return ReturnNone();
    });
}

PyObject* grpTextHideCursor(PyObject*, PyObject* args) {
    return WithInstance(args, [](CGraphicTextInstance& text) {
        text.HideCursor();
        return ReturnNone();
    });
}

PyObject* grpTextSetHorizontalAlign(PyObject*, PyObject* args) {
    int value;
    if (!TupleGetInt(args, 1, value)) return SilentBadArgument();
    return WithInstance(args, [value](CGraphicTextInstance& text) {
        // Only the low byte survives the cast, so 257 becomes 1; the same holds for the vertical
        // alignment below.
        text.SetHorizontalAlign(static_cast<uint8_t>(value));
        return ReturnNone();
    });
}

PyObject* grpTextSetVerticalAlign(PyObject*, PyObject* args) {
    int value;
    if (!TupleGetInt(args, 1, value)) return SilentBadArgument();
    return WithInstance(args, [value](CGraphicTextInstance& text) {
        text.SetVerticalAlign(static_cast<uint8_t>(value));
        return ReturnNone();
    });
}

PyObject* grpTextSetMax(PyObject*, PyObject* args) {
    int count;
    if (!TupleGetInt(args, 1, count)) return SilentBadArgument();
    return WithInstance(args, [count](CGraphicTextInstance& text) {
        // The cast keeps the low 16 bits, so 70000 becomes 4464.
        text.SetMax(static_cast<uint16_t>(count));
        return ReturnNone();
    });
}

PyObject* grpTextGetSplitingTextLineCount(PyObject*, PyObject* args) {
    const char* text = nullptr;
    int lineLength;
    // Takes no handle: the text is at index 0 and the line length at index 1.
    if (!TupleGetString(args, 0, text) || !TupleGetInt(args, 1, lineLength)) return SilentBadArgument();
    return PyInt_FromLong(GetSplitingTextLineCount(text, lineLength));
}

PyObject* grpTextGetSplitingTextLine(PyObject*, PyObject* args) {
    const char* text = nullptr;
    int lineLength, lineIndex;
    if (!TupleGetString(args, 0, text) || !TupleGetInt(args, 1, lineLength) || !TupleGetInt(args, 2, lineIndex))
        return SilentBadArgument();
    // Index 2 selects the line; an index outside the split gives an empty string.
    const std::string line = GetSplitingTextLine(text, lineLength, lineIndex);
    return PyString_FromStringAndSize(line.data(), static_cast<Py_ssize_t>(line.size()));
}

PyObject* grpTextPixelPositionToCharacterPosition(PyObject*, PyObject* args) {
    int x;
    // x is read from index 1, after the handle, and the instance's character index comes back as a
    // Python int.
    if (!TupleGetInt(args, 1, x)) return SilentBadArgument();
    return WithInstance(
        args, [x](CGraphicTextInstance& text) { return PyInt_FromLong(text.PixelPositionToCharacterPosition(x)); });
}

// Every entry takes a positional tuple. The all-null entry ends the table and must stay last.
PyMethodDef g_methods[] = {
    {"Update", grpTextUpdate, METH_VARARGS, nullptr},
    {"Render", grpTextRender, METH_VARARGS, nullptr},
    {"Generate", grpTextGenerate, METH_VARARGS, nullptr},
    {"Destroy", grpTextDestroy, METH_VARARGS, nullptr},
    {"SetFontName", grpTextSetFontName, METH_VARARGS, nullptr},
    {"SetFontColor", grpTextSetFontColor, METH_VARARGS, nullptr},
    {"SetOutLineColor", grpTextSetOutLineColor, METH_VARARGS, nullptr},
    {"SetSecret", grpTextSetSecret, METH_VARARGS, nullptr},
    {"SetOutline", grpTextSetOutline, METH_VARARGS, nullptr},
    {"SetText", grpTextSetText, METH_VARARGS, nullptr},
    {"GetText", grpTextGetText, METH_VARARGS, nullptr},
    {"GetSize", grpTextGetSize, METH_VARARGS, nullptr},
    {"SetPosition", grpTextSetPosition, METH_VARARGS, nullptr},
    {"ShowCursor", grpTextShowCursor, METH_VARARGS, nullptr},
    {"HideCursor", grpTextHideCursor, METH_VARARGS, nullptr},
    {"SetHorizontalAlign", grpTextSetHorizontalAlign, METH_VARARGS, nullptr},
    {"SetVerticalAlign", grpTextSetVerticalAlign, METH_VARARGS, nullptr},
    {"SetMax", grpTextSetMax, METH_VARARGS, nullptr},
    {"GetSplitingTextLineCount", grpTextGetSplitingTextLineCount, METH_VARARGS, nullptr},
    {"GetSplitingTextLine", grpTextGetSplitingTextLine, METH_VARARGS, nullptr},
    {"PixelPositionToCharacterPosition", grpTextPixelPositionToCharacterPosition, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

int GetSplitingTextLineCount(const char* text, int lineLength) {
    // Splits the whole text on each call, so the count always matches the lines
    // GetSplitingTextLine can return for the same text and length.
    return static_cast<int>(SplitLines(text, lineLength).size());
}

std::string GetSplitingTextLine(const char* text, int lineLength, int lineIndex) {
    const std::vector<std::string> lines = SplitLines(text, lineLength);
    // A negative or too large index gives an empty string instead of failing.
    if (lineIndex < 0 || static_cast<size_t>(lineIndex) >= lines.size()) return {};
    return lines[static_cast<size_t>(lineIndex)];
}

void initgrpText() {
    // Failure to create the module is only logged.
    if (!Py_InitModule("grpText", g_methods)) TraceError("initgrpText: the module cannot be created");
}
