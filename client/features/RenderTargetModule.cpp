// The script module "renderTarget". Every method takes the preview index first; a missing or
// wrong argument raises the bad-argument TypeError; an index without a preview (the window
// makes its preview when it is set up, a script may call before) does nothing. Every method
// returns None.
#include "client/features/RenderTargetModule.h"

#include <Python.h>

#include "client/features/ModelPreviewManager.h"
#include "engine/base/Log.h"
#include "engine/script/AbstractApplication.h"
#include "engine/script/PythonArguments.h"

namespace {

// These sizes are used only while no application instance exists to report the real window size.
constexpr int32_t kWindowWidthBeforeWindow = 800;
constexpr int32_t kWindowHeightBeforeWindow = 600;

// The value after the index.
bool ReadValue(PyObject* args, int& value) { return TupleGetInt(args, 1, value); }
// The overload is chosen by WithPreview's Value type; for example WithPreview<bool> reads argument
// 1 through TupleGetBool.
bool ReadValue(PyObject* args, bool& value) { return TupleGetBool(args, 1, value); }
bool ReadValue(PyObject* args, const char*& value) { return TupleGetString(args, 1, value); }

// Reads the index and the value, then applies the change to the index's preview.
template <typename Value, typename Change>
PyObject* WithPreview(PyObject* args, Change change) {
    int index = 0;
    // Value-initialised to 0, false or nullptr before the read.
    Value value{};
    if (!TupleGetInt(args, 0, index) || !ReadValue(args, value)) return ReportBadArgument();
    CModelPreviewManager* previews = CModelPreviewManager::InstancePtr();
    // The index is truncated to a byte, so 256 selects preview 0 and -1 selects 255. Holding the
    // shared_ptr keeps the preview alive for the whole change.
    if (const std::shared_ptr<CModelPreview> preview =
            previews ? previews->GetPreview(static_cast<uint8_t>(index)) : nullptr)
        change(*preview, value);
    return ReturnNone();
}

// Wraps negatives, so a race or vnum of -1 reaches the preview as 4294967295.
uint32_t Unsigned(int value) { return static_cast<uint32_t>(value); }

PyObject* renderTargetSelectModel(PyObject*, PyObject* args) {
    return WithPreview<int>(args, [](CModelPreview& preview, int race) { preview.SelectModel(Unsigned(race)); });
}

PyObject* renderTargetSelectModelActor(PyObject*, PyObject* args) {
    return WithPreview<int>(args, [](CModelPreview& preview, int race) { preview.SelectModelActor(Unsigned(race)); });
}

PyObject* renderTargetSetVisibility(PyObject*, PyObject* args) {
    return WithPreview<bool>(args, [](CModelPreview& preview, bool shown) { preview.SetVisibility(shown); });
}

PyObject* renderTargetSetBackground(PyObject*, PyObject* args) {
    return WithPreview<const char*>(args, [](CModelPreview& preview, const char* fileName) {
        // The window size is read at call time, so a background set after a resize uses the
        // current size.
        IAbstractApplication* application = IAbstractApplication::InstancePtr();
        preview.SetBackground(fileName, application ? application->GetWidth() : kWindowWidthBeforeWindow,
                              application ? application->GetHeight() : kWindowHeightBeforeWindow);
    });
}

PyObject* renderTargetChangeArmor(PyObject*, PyObject* args) {
    return WithPreview<int>(args, [](CModelPreview& preview, int vnum) { preview.ChangeArmor(Unsigned(vnum)); });
}

PyObject* renderTargetChangeWeapon(PyObject*, PyObject* args) {
    return WithPreview<int>(args, [](CModelPreview& preview, int vnum) { preview.ChangeWeapon(Unsigned(vnum)); });
}

PyObject* renderTargetChangeHair(PyObject*, PyObject* args) {
    return WithPreview<int>(args, [](CModelPreview& preview, int value) { preview.ChangeHair(Unsigned(value)); });
}

PyObject* renderTargetChangeEstola(PyObject*, PyObject* args) {
    return WithPreview<int>(args, [](CModelPreview& preview, int value) { preview.ChangeEstola(Unsigned(value)); });
}

// Every entry routes through WithPreview; the all-null entry ends the table.
PyMethodDef g_methods[] = {
    {"SelectModel", renderTargetSelectModel, METH_VARARGS, nullptr},
    {"SelectModelActor", renderTargetSelectModelActor, METH_VARARGS, nullptr},
    {"SetVisibility", renderTargetSetVisibility, METH_VARARGS, nullptr},
    {"SetBackground", renderTargetSetBackground, METH_VARARGS, nullptr},
    {"ChangeArmor", renderTargetChangeArmor, METH_VARARGS, nullptr},
    {"ChangeWeapon", renderTargetChangeWeapon, METH_VARARGS, nullptr},
    {"ChangeHair", renderTargetChangeHair, METH_VARARGS, nullptr},
    {"ChangeEstola", renderTargetChangeEstola, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initrenderTarget() {
    // A failed registration is only logged.
    if (!Py_InitModule("renderTarget", g_methods)) TraceError("initrenderTarget: the module cannot be created");
}
