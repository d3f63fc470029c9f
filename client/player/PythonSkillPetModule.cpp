// The script module "petskill". A missing or wrong argument, a slot outside 0..2 or no pet
// skill table answers the bad-argument TypeError.
#include "client/player/PythonSkillPetModule.h"

#include <Python.h>

#include "client/player/PythonSkillPet.h"
#include "engine/base/Log.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/script/PythonArguments.h"

namespace {

// An image resource as the scripts hold it: a handle, 0 for none.
PyObject* BuildImage(CGraphicImage* image) {
    // A null image gives the script 0, not a handle.
    if (!image) return PyInt_FromLong(0);
    return BuildHandle(CScriptHandleTable::Add(image));
}

// The slot argument, refused outside 0..2 (a negative one included).
bool TupleGetSlot(PyObject* args, int index, size_t& slot) {
    int value = 0;
    // The sign check comes before the cast, so both -1 and 3 are refused.
    if (!TupleGetInt(args, index, value) || value < 0 || static_cast<size_t>(value) >= CPythonSkillPet::SLOT_COUNT)
        return false;
    slot = static_cast<size_t>(value);
    return true;
}

PyObject* petskillSetSkillSlot(PyObject*, PyObject* args) {
    size_t slot = 0;
    int index = 0;
    CPythonSkillPet* pets = CPythonSkillPet::InstancePtr();
    if (!pets || !TupleGetSlot(args, 0, slot) || !TupleGetInt(args, 1, index)) return ReportBadArgument();
    // A negative script index wraps in the cast, so -1 is stored as 4294967295. The result is
    // ignored because the slot was already checked.
    pets->SetSkillSlot(slot, static_cast<uint32_t>(index));
    return PyInt_FromLong(0);
}

PyObject* petskillGetSkillbySlot(PyObject*, PyObject* args) {
    size_t slot = 0;
    uint32_t index = 0;
    CPythonSkillPet* pets = CPythonSkillPet::InstancePtr();
    // After TupleGetSlot this lookup cannot fail, but a false result would still report a bad
    // argument.
    if (!pets || !TupleGetSlot(args, 0, slot) || !pets->GetSkillIndexBySlot(slot, index)) return ReportBadArgument();
    return PyInt_FromLong(static_cast<long>(index));
}

PyObject* petskillGetIconImage(PyObject*, PyObject* args) {
    int index = 0;
    CPythonSkillPet* pets = CPythonSkillPet::InstancePtr();
    if (!pets || !TupleGetInt(args, 0, index)) return ReportBadArgument();
    const CPythonSkillPet::SPetSkillRecord* record = nullptr;
    // An unknown index also answers 0, so a script cannot tell a missing record from a record with
    // no icon.
    if (!pets->GetSkillData(static_cast<uint32_t>(index), &record)) return PyInt_FromLong(0);
    return BuildImage(record->iconImage);
}

PyObject* petskillGetEmptySkill(PyObject*, PyObject*) {
    // This is a fixed image that does not depend on the table or the slots. It answers 0 when Find
    // returns null.
    return BuildImage(CGraphicImage::Find("d:/dorn work/ui/pet/skill_button/skill_enable_button.sub"));
}

// The all-null entry ends the table, and Py_InitModule needs it there. GetEmptySkill is registered
// with METH_VARARGS but ignores its arguments.
PyMethodDef g_methods[] = {
    {"SetSkillSlot", petskillSetSkillSlot, METH_VARARGS, nullptr},
    {"GetIconImage", petskillGetIconImage, METH_VARARGS, nullptr},
    {"GetSkillbySlot", petskillGetSkillbySlot, METH_VARARGS, nullptr},
    {"GetEmptySkill", petskillGetEmptySkill, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initpetskill() {
    // On failure the error is only logged, and the module stays absent.
    if (!Py_InitModule("petskill", g_methods)) TraceError("initpetskill: the module cannot be created");
}
