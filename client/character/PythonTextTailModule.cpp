// The script module "textTail". Every method answers unreadable arguments, or the absence of
// the text tails, with None and no error.
#include "client/character/PythonTextTailModule.h"

#include <Python.h>

#include "client/character/InstanceBase.h"
#include "client/character/PythonTextTail.h"
#include "engine/base/Log.h"
#include "engine/graphics/Screen.h"
#include "engine/script/PythonArguments.h"

namespace {

using TTails = CPythonTextTail;

// Runs the step on the text tails.
template <void (TTails::*Step)()>
PyObject* RunStep(PyObject*, PyObject*) {
    // When the text tails do not exist the step is skipped and None is still returned; the
    // argument tuple is never read, so any arguments a script passes are ignored.
    if (TTails* tails = TTails::InstancePtr()) (tails->*Step)();
    return ReturnNone();
}

// Runs the operation with the VID of the first argument.
template <void (TTails::*Operation)(uint32_t)>
PyObject* WithVid(PyObject*, PyObject* args) {
    int vid = 0;
    TTails* tails = TTails::InstancePtr();
    // The VID is read as a signed int and cast to uint32_t, so a negative script value wraps
    // around: -1 becomes 0xFFFFFFFF. Parsing comes before the instance check, but either failure
    // returns the same None.
    if (!TupleGetInt(args, 0, vid) || !tails) return SilentBadArgument();
    (tails->*Operation)(static_cast<uint32_t>(vid));
    return ReturnNone();
}

// Runs the operation with a VID and a text.
template <void (TTails::*Operation)(uint32_t, const char*)>
PyObject* WithVidAndText(PyObject*, PyObject* args) {
    int vid = 0;
    const char* text = nullptr;
    TTails* tails = TTails::InstancePtr();
    // Both the VID and the text must be readable; if either fails, or there are no tails, the
    // operation is never called.
    if (!TupleGetInt(args, 0, vid) || !TupleGetString(args, 1, text) || !tails) return SilentBadArgument();
    (tails->*Operation)(static_cast<uint32_t>(vid), text);
    return ReturnNone();
}

// The label's place; without one the main character's place on screen (depth 0), else zeros.
PyObject* textTailGetPosition(PyObject*, PyObject* args) {
    int vid = 0;
    TTails* tails = TTails::InstancePtr();
    if (!TupleGetInt(args, 0, vid) || !tails) return SilentBadArgument();
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // A false result means the VID has no label, so the script still gets a usable point: the main
    // character's projected place, or (0, 0, 0) when there is no main instance either.
    if (!tails->GetPosition(static_cast<uint32_t>(vid), &x, &y, &z)) {
        if (CInstanceBase* main = CInstanceBase::GetMainInstancePtr()) {
            D3DXVECTOR3 position;
            main->GetGraphicThingInstanceRef().GetPosition(&position);
            // Only x and y come from the projection; the depth is set separately below.
            CScreen::ProjectPosition(position.x, position.y, position.z, &x, &y);
        }
        // Reset whatever the failed lookup left in z, so the fallback always reports depth 0.
        z = 0.0f;
    }
    // The script receives a tuple of three floats: screen x, screen y and depth.
    return Py_BuildValue("(fff)", x, y, z);
}

PyObject* textTailIsChat(PyObject*, PyObject* args) {
    int vid = 0;
    TTails* tails = TTails::InstancePtr();
    if (!TupleGetInt(args, 0, vid) || !tails) return SilentBadArgument();
    // The answer is the int 1 or 0 rather than a Python bool.
    return PyInt_FromLong(tails->IsChat(static_cast<uint32_t>(vid)) ? 1 : 0);
}

// The picked VID, -1 for none.
PyObject* textTailPick(PyObject*, PyObject* args) {
    int x = 0, y = 0;
    TTails* tails = TTails::InstancePtr();
    if (!TupleGetInt(args, 0, x) || !TupleGetInt(args, 1, y) || !tails) return SilentBadArgument();
    // The unsigned pick result is reinterpreted as signed, so kNoPick (0xFFFFFFFF) reaches scripts
    // as -1 while real VIDs below 2^31 stay unchanged.
    return PyInt_FromLong(static_cast<int32_t>(tails->PickItemTextTail(x, y)));
}

PyObject* textTailEnablePKTitle(PyObject*, PyObject* args) {
    bool enable = false;
    TTails* tails = TTails::InstancePtr();
    if (!TupleGetBool(args, 0, enable) || !tails) return SilentBadArgument();
    tails->EnablePKTitle(enable);
    return ReturnNone();
}

// In white, 10 units above the character.
PyObject* textTailRegisterCharacterTextTail(PyObject*, PyObject* args) {
    // Scripts pass the guild id, the guild role and the VID in that order; the colour and the
    // height are not script arguments.
    int guildId = 0, guildRole = 0, vid = 0;
    TTails* tails = TTails::InstancePtr();
    if (!TupleGetInt(args, 0, guildId) || !TupleGetInt(args, 1, guildRole) || !TupleGetInt(args, 2, vid) || !tails)
        return SilentBadArgument();
    // The role is narrowed to uint8_t, so only its low byte survives: a script value of 257
    // arrives as 1.
    tails->RegisterCharacterTextTail(static_cast<uint32_t>(guildId), static_cast<uint8_t>(guildRole),
                                     static_cast<uint32_t>(vid), D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), 10.0f);
    return ReturnNone();
}

PyObject* textTailAttachTitle(PyObject*, PyObject* args) {
    int vid = 0;
    const char* text = nullptr;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    TTails* tails = TTails::InstancePtr();
    if (!TupleGetInt(args, 0, vid) || !TupleGetString(args, 1, text) || !TupleGetFloat(args, 2, r) ||
        !TupleGetFloat(args, 3, g) || !TupleGetFloat(args, 4, b) || !tails)
        return SilentBadArgument();
    // The script supplies only red, green and blue; alpha is always 1, so a title is never
    // translucent.
    tails->AttachTitle(static_cast<uint32_t>(vid), text, D3DXCOLOR(r, g, b, 1.0f));
    return ReturnNone();
}

// Only the entries listed here are callable from the script module. The all-null entry at the end
// marks where Py_InitModule stops reading the table.
PyMethodDef g_methods[] = {
    {"Clear", RunStep<&TTails::Clear>, METH_VARARGS, nullptr},
    {"UpdateAllTextTail", RunStep<&TTails::UpdateAllTextTail>, METH_VARARGS, nullptr},
    {"UpdateShowingTextTail", RunStep<&TTails::UpdateShowingTextTail>, METH_VARARGS, nullptr},
    {"Render", RunStep<&TTails::Render>, METH_VARARGS, nullptr},
    {"ShowCharacterTextTail", WithVid<&TTails::ShowCharacterTextTail>, METH_VARARGS, nullptr},
    {"ShowItemTextTail", WithVid<&TTails::ShowItemTextTail>, METH_VARARGS, nullptr},
    {"GetPosition", textTailGetPosition, METH_VARARGS, nullptr},
    {"IsChat", textTailIsChat, METH_VARARGS, nullptr},
    {"ArrangeTextTail", RunStep<&TTails::ArrangeTextTail>, METH_VARARGS, nullptr},
    {"HideAllTextTail", RunStep<&TTails::HideAllTextTail>, METH_VARARGS, nullptr},
    {"ShowAllTextTail", RunStep<&TTails::ShowAllTextTail>, METH_VARARGS, nullptr},
    {"Pick", textTailPick, METH_VARARGS, nullptr},
    {"SelectItemName", WithVid<&TTails::SelectItemName>, METH_VARARGS, nullptr},
    {"EnablePKTitle", textTailEnablePKTitle, METH_VARARGS, nullptr},
    {"RegisterCharacterTextTail", textTailRegisterCharacterTextTail, METH_VARARGS, nullptr},
    {"RegisterChatTail", WithVidAndText<&TTails::RegisterChatTail>, METH_VARARGS, nullptr},
    {"RegisterInfoTail", WithVidAndText<&TTails::RegisterInfoTail>, METH_VARARGS, nullptr},
    {"AttachTitle", textTailAttachTitle, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void inittextTail() {
    // A failure to create the module is only logged; no exception is raised and the scripts simply
    // find no textTail module.
    if (!Py_InitModule("textTail", g_methods)) TraceError("inittextTail: the module cannot be created");
}
