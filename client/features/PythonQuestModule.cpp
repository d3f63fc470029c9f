// The script module "quest". A missing or non-integer position raises the bad-argument
// TypeError; a position outside the list the RuntimeError "Failed to find quest by index %d".
#include "client/features/PythonQuestModule.h"

#include <Python.h>

#include "client/features/PythonQuest.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/script/PythonArguments.h"

namespace {

constexpr const char* kQuestIconFolder = "d:/dorn work/ui/game/quest/questicon/";
constexpr const char* kDefaultQuestIcon = "season1/icon/scroll_open.tga";
constexpr int QUEST_MAX_NUM = 5;  // rows of the quest window; the list has no limit

// The answer for the record at the position of the first argument, or the script error.
template <typename Answer>
PyObject* WithRecord(PyObject* args, Answer answer) {
    int position = 0;
    if (!TupleGetInt(args, 0, position)) return ReportBadArgument();
    CPythonQuest::SQuestRecord* record = nullptr;
    CPythonQuest* quests = CPythonQuest::InstancePtr();
    if (!quests || !quests->GetQuest(position, &record))
        return RaiseRuntimeError("Failed to find quest by index %d", position);
    return answer(*record);
}

// The icon image as a handle for the image functions (0 when it is no image). The resource is
// looked up without a reference; the resource manager keeps it until its teardown.
ScriptHandle IconHandle(const CPythonQuest::SQuestRecord& record) {
    const std::string fileName =
        record.iconFileName.empty() ? std::string(kDefaultQuestIcon) : kQuestIconFolder + record.iconFileName;
    CResourceManager* manager = CResourceManager::InstancePtr();
    CResource* resource = manager ? manager->GetResourcePointer(fileName.c_str()) : nullptr;
    if (!resource || !resource->IsType(CGraphicImage::Type())) return 0;
    return CScriptHandleTable::Add(static_cast<CGraphicImage*>(resource));
}

PyObject* questGetQuestCount(PyObject*, PyObject*) {
    const CPythonQuest* quests = CPythonQuest::InstancePtr();
    return PyInt_FromLong(quests ? quests->GetQuestCount() : 0);
}

PyObject* questGetQuestData(PyObject*, PyObject* args) {
    return WithRecord(args, [](const CPythonQuest::SQuestRecord& record) {
        return Py_BuildValue("(sNsi)", record.title.c_str(), BuildHandle(IconHandle(record)),
                             record.counterName.c_str(), record.counterValue);
    });
}

PyObject* questGetQuestIndex(PyObject*, PyObject* args) {
    return WithRecord(args, [](const CPythonQuest::SQuestRecord& record) { return PyInt_FromLong(record.index); });
}

PyObject* questGetQuestLastTime(PyObject*, PyObject* args) {
    return WithRecord(args, [](const CPythonQuest::SQuestRecord& record) {
        return Py_BuildValue("(si)", record.clockName.c_str(), CPythonQuest::GetLastTime(record));
    });
}

PyObject* questClear(PyObject*, PyObject*) {
    if (CPythonQuest* quests = CPythonQuest::InstancePtr()) quests->Clear();
    return ReturnNone();
}

PyMethodDef g_methods[] = {
    {"GetQuestCount", questGetQuestCount, METH_VARARGS, nullptr},
    {"GetQuestData", questGetQuestData, METH_VARARGS, nullptr},
    {"GetQuestIndex", questGetQuestIndex, METH_VARARGS, nullptr},
    {"GetQuestLastTime", questGetQuestLastTime, METH_VARARGS, nullptr},
    {"Clear", questClear, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initquest() {
    PyObject* module = Py_InitModule("quest", g_methods);
    if (!module) {
        TraceError("initquest: the module cannot be created");
        return;
    }
    PyModule_AddIntConstant(module, "QUEST_MAX_NUM", QUEST_MAX_NUM);
}
