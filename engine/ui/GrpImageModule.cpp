/*
 * Exposes image instances to scripts as the grpImage module. Each call reads its arguments by
 * position, acts on one instance and answers None, a number or a handle. Generate and
 * GenerateExpanded look the file up among the resource manager's images and build an instance of
 * the chosen kind. They register it in the script handle table under the plain image instance
 * type, so one handle kind serves both. Delete and DeleteExpanded drop the handle and then return
 * the instance to its own kind's pool, so the handle must not be used afterwards.
 */
#include <Python.h>

#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicExpandedImageInstance.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/script/PythonArguments.h"
#include "engine/ui/GraphicModules.h"

// Image instances the scripts own, plain and expanded alike handed out as handles of image
// instances; the expanded-only methods also test the kind. Unreadable arguments raise the
// bad-argument TypeError.
namespace {

// Null when there is no resource manager, no resource of that name, or a resource that is not an
// image. Callers turn null into a RuntimeError.
CGraphicImage* FindImage(const char* fileName) {
    CResourceManager* manager = CResourceManager::InstancePtr();
    CResource* resource = manager ? manager->GetResourcePointer(fileName) : nullptr;
    return resource && resource->IsType(CGraphicImage::Type()) ? static_cast<CGraphicImage*>(resource) : nullptr;
}

bool IsExpanded(const CGraphicImageInstance* instance) {
    // Plain and expanded instances share one handle type, so a downcast to the expanded kind is
    // valid only after this check.
    return instance->IsType(CGraphicExpandedImageInstance::Type());
}

// Back to the pool the instance came from.
void DeleteInstance(CGraphicImageInstance* instance) {
    // The handle leaves the table before the instance is freed, and the instance's kind decides
    // which pool's Delete is called.
    CScriptHandleTable::RemoveObject(instance);
    if (IsExpanded(instance))
        CGraphicExpandedImageInstance::Delete(static_cast<CGraphicExpandedImageInstance*>(instance));
    else
        CGraphicImageInstance::Delete(instance);
}

bool TupleGetExpandedImageHandle(PyObject* args, int index, CGraphicExpandedImageInstance*& out) {
    CGraphicImageInstance* instance = nullptr;
    // Fails both for a bad handle and for a plain instance, so the expanded-only setters refuse
    // plain images with the bad-argument error.
    if (!TupleGetHandle(args, index, instance) || !IsExpanded(instance)) return false;
    out = static_cast<CGraphicExpandedImageInstance*>(instance);
    return true;
}

template <class Instance>
PyObject* Generate(PyObject* args) {
    const char* fileName = nullptr;
    if (!TupleGetString(args, 0, fileName)) return ReportBadArgument();
    // An empty file name creates nothing and answers handle 0.
    if (!*fileName) return BuildHandle(0);
    CGraphicImage* image = FindImage(fileName);
    if (!image) return RaiseRuntimeError("Resource is not an image (filename: %s)", fileName);
    Instance* instance = Instance::New();
    instance->SetImagePointer(image);
    // An image holding no data is undone at once, so a script never receives a handle to an empty
    // instance.
    if (instance->IsEmpty()) {
        Instance::Delete(instance);
        return RaiseRuntimeError("Cannot load image (filename: %s)", fileName);
    }
    // Registered as the plain type whatever Instance is, matching what TupleGetHandle reads back
    // in the other calls.
    return BuildHandle(CScriptHandleTable::Add<CGraphicImageInstance>(instance));
}

PyObject* grpImageRender(PyObject*, PyObject* args) {
    CGraphicImageInstance* instance = nullptr;
    if (!TupleGetHandle(args, 0, instance)) return ReportBadArgument();
    instance->Render();
    return ReturnNone();
}

PyObject* grpImageSetPosition(PyObject*, PyObject* args) {
    CGraphicImageInstance* instance = nullptr;
    float x, y;
    if (!TupleGetHandle(args, 0, instance) || !TupleGetFloat(args, 1, x) || !TupleGetFloat(args, 2, y))
        return ReportBadArgument();
    instance->SetPosition(x, y);
    return ReturnNone();
}

PyObject* grpImageGenerate(PyObject*, PyObject* args) { return Generate<CGraphicImageInstance>(args); }

PyObject* grpImageGenerateExpanded(PyObject*, PyObject* args) { return Generate<CGraphicExpandedImageInstance>(args); }

PyObject* grpImageGenerateFromHandle(PyObject*, PyObject* args) {
    int raw = -1;
    CGraphicImage* image = nullptr;
    // Accepts either the integer 0, which leaves the image null, or an image handle; anything else
    // is a bad argument.
    if (!(TupleGetInt(args, 0, raw) && raw == 0) && !TupleGetHandle(args, 0, image)) return ReportBadArgument();
    CGraphicImageInstance* instance = CGraphicImageInstance::New();
    instance->SetImagePointer(image);
    // The new instance is always plain and, unlike one from Generate, is not tested for emptiness.
    return BuildHandle(CScriptHandleTable::Add(instance));
}

PyObject* grpImageDelete(PyObject*, PyObject* args) {
    CGraphicImageInstance* instance = nullptr;
    if (!TupleGetHandle(args, 0, instance)) return ReportBadArgument();
    // Accepts both kinds, because DeleteInstance checks the kind itself.
    DeleteInstance(instance);
    return ReturnNone();
}

PyObject* grpImageDeleteExpanded(PyObject*, PyObject* args) {
    CGraphicExpandedImageInstance* instance = nullptr;
    // Refuses plain instances; Delete handles those.
    if (!TupleGetExpandedImageHandle(args, 0, instance)) return ReportBadArgument();
    DeleteInstance(instance);
    return ReturnNone();
}

PyObject* grpImageSetFileName(PyObject*, PyObject* args) {
    CGraphicImageInstance* instance = nullptr;
    const char* fileName = nullptr;
    if (!TupleGetHandle(args, 0, instance) || !TupleGetString(args, 1, fileName)) return ReportBadArgument();
    // Unlike Generate, there is no shortcut for an empty name and no emptiness check. When the
    // lookup fails, the instance keeps its old image.
    CGraphicImage* image = FindImage(fileName);
    if (!image) return RaiseRuntimeError("Resource is not an image (filename: %s)", fileName);
    instance->SetImagePointer(image);
    return ReturnNone();
}

PyObject* grpImageSetOrigin(PyObject*, PyObject* args) {
    CGraphicExpandedImageInstance* instance = nullptr;
    float x, y;
    if (!TupleGetExpandedImageHandle(args, 0, instance) || !TupleGetFloat(args, 1, x) || !TupleGetFloat(args, 2, y))
        return ReportBadArgument();
    instance->SetOrigin(x, y);
    return ReturnNone();
}

PyObject* grpImageSetRotation(PyObject*, PyObject* args) {
    CGraphicExpandedImageInstance* instance = nullptr;
    float degrees;
    if (!TupleGetExpandedImageHandle(args, 0, instance) || !TupleGetFloat(args, 1, degrees)) return ReportBadArgument();
    instance->SetRotation(degrees);
    return ReturnNone();
}

PyObject* grpImageSetScale(PyObject*, PyObject* args) {
    CGraphicExpandedImageInstance* instance = nullptr;
    float x, y;
    if (!TupleGetExpandedImageHandle(args, 0, instance) || !TupleGetFloat(args, 1, x) || !TupleGetFloat(args, 2, y))
        return ReportBadArgument();
    instance->SetScale(x, y);
    return ReturnNone();
}

PyObject* grpImageSetRenderingRect(PyObject*, PyObject* args) {
    CGraphicExpandedImageInstance* instance = nullptr;
    float v[4];
    if (!TupleGetExpandedImageHandle(args, 0, instance)) return ReportBadArgument();
    // The four floats follow the handle at indexes 1 to 4 and are passed on in that order.
    for (int i = 0; i < 4; ++i)
        if (!TupleGetFloat(args, i + 1, v[i])) return ReportBadArgument();
    instance->SetRenderingRect(v[0], v[1], v[2], v[3]);
    return ReturnNone();
}

PyObject* grpImageSetDiffuseColor(PyObject*, PyObject* args) {
    CGraphicImageInstance* instance = nullptr;
    float c[4];
    if (!TupleGetHandle(args, 0, instance)) return ReportBadArgument();
    for (int i = 0; i < 4; ++i)
        if (!TupleGetFloat(args, i + 1, c[i])) return ReportBadArgument();
    instance->SetDiffuseColor(c[0], c[1], c[2], c[3]);
    return ReturnNone();
}

PyObject* grpImageGetWidth(PyObject*, PyObject* args) {
    CGraphicImageInstance* instance = nullptr;
    if (!TupleGetHandle(args, 0, instance)) return ReportBadArgument();
    // An empty instance raises a RuntimeError rather than answering 0.
    if (instance->IsEmpty()) return RaiseRuntimeError("Image is empty");
    return PyInt_FromLong(instance->GetWidth());
}

PyObject* grpImageGetHeight(PyObject*, PyObject* args) {
    CGraphicImageInstance* instance = nullptr;
    if (!TupleGetHandle(args, 0, instance)) return ReportBadArgument();
    if (instance->IsEmpty()) return RaiseRuntimeError("Image is empty");
    return PyInt_FromLong(instance->GetHeight());
}

PyMethodDef g_methods[] = {
    {"Render", grpImageRender, METH_VARARGS, nullptr},
    {"SetPosition", grpImageSetPosition, METH_VARARGS, nullptr},
    {"Generate", grpImageGenerate, METH_VARARGS, nullptr},
    {"GenerateExpanded", grpImageGenerateExpanded, METH_VARARGS, nullptr},
    {"GenerateFromHandle", grpImageGenerateFromHandle, METH_VARARGS, nullptr},
    {"Delete", grpImageDelete, METH_VARARGS, nullptr},
    {"DeleteExpanded", grpImageDeleteExpanded, METH_VARARGS, nullptr},
    {"SetFileName", grpImageSetFileName, METH_VARARGS, nullptr},
    {"SetOrigin", grpImageSetOrigin, METH_VARARGS, nullptr},
    {"SetRotation", grpImageSetRotation, METH_VARARGS, nullptr},
    {"SetScale", grpImageSetScale, METH_VARARGS, nullptr},
    {"SetRenderingRect", grpImageSetRenderingRect, METH_VARARGS, nullptr},
    {"SetDiffuseColor", grpImageSetDiffuseColor, METH_VARARGS, nullptr},
    {"GetWidth", grpImageGetWidth, METH_VARARGS, nullptr},
    {"GetHeight", grpImageGetHeight, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initgrpImage() {
    // Py_InitModule answers null when the module cannot be made; that failure is only logged.
    if (!Py_InitModule("grpImage", g_methods)) TraceError("initgrpImage: the module cannot be created");
}
