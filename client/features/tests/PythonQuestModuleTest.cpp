// The "quest" module over the quest list: records by position, the clock, icons as image
// handles, and the errors of a bad position.
#include <Python.h>
#include <gtest/gtest.h>

#include <string>

#include "client/features/PythonQuest.h"
#include "client/features/PythonQuestModule.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/script/ScriptHandle.h"
#include "tests/support/ScriptHost.h"

namespace {

class QuestModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.IsReady());
        timer.SetRealTimeMode(false);
        resources.RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
        ASSERT_TRUE(
            host.Run("import quest\n"
                     "def call(f, *args):\n"
                     "    try:\n"
                     "        return f(*args)\n"
                     "    except Exception, e:\n"
                     "        return '%s: %s' % (e.__class__.__name__, e)\n"));
    }
    // Moves the game clock by whole seconds (and one fixed step).
    void Wait(uint32_t seconds) {
        timer.AddTime(seconds * 1000);
        timer.Advance();
    }
    // str() of the value, and the text of a RuntimeError left pending; the error is cleared.
    std::string Eval(const std::string& expression) {
        PyObject* dictionary = PyModule_GetDict(PyImport_AddModule("__main__"));
        PyObject* value = PyRun_String(expression.c_str(), Py_eval_input, dictionary, dictionary);
        PyObject* text = value ? PyObject_Str(value) : nullptr;
        std::string out = text ? PyString_AsString(text) : "<raised>";
        Py_XDECREF(text);
        Py_XDECREF(value);
        if (value && PyErr_ExceptionMatches(PyExc_RuntimeError)) {
            PyObject *type = nullptr, *error = nullptr, *trace = nullptr;
            PyErr_Fetch(&type, &error, &trace);
            PyObject* message = error ? PyObject_Str(error) : nullptr;
            out += std::string(" <") + (message ? PyString_AsString(message) : "?") + ">";
            Py_XDECREF(message);
            Py_XDECREF(type);
            Py_XDECREF(error);
            Py_XDECREF(trace);
        }
        PyErr_Clear();
        return out;
    }

    CTimer timer;
    CResourceManager resources;
    CPythonQuest quests;
    testsupport::ScriptHost host{initquest};
};

TEST_F(QuestModuleTest, RecordsByPositionAsTheScriptsReadThem) {
    CPythonQuest::SQuestRecord record;
    record.index = 40;
    record.title = "Wolves";
    record.counterName = "killed";
    record.counterValue = 3;
    quests.RegisterQuestContent(record);
    quests.MakeQuest(41);
    quests.SetQuestTitle(41, "Letter");
    quests.SetQuestIconFileName(41, "letter.tga");
    quests.MakeQuest(42);
    quests.SetQuestTitle(99, "nobody");  // no such quest: nothing

    struct Case {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        {"quest.GetQuestCount()", "3"},
        {"quest.QUEST_MAX_NUM", "5"},
        {"(quest.GetQuestIndex(0), quest.GetQuestIndex(1), quest.GetQuestIndex(2))", "(40, 41, 42)"},
        {"quest.GetQuestData(0)[0::2] + quest.GetQuestData(0)[3:]", "('Wolves', 'killed', 3)"},
        {"quest.GetQuestLastTime(0)", "('', 0)"},
        // A position outside the list answers None with the RuntimeError left pending.
        {"quest.GetQuestData(5)", "None <Failed to find quest by index 5>"},
        {"quest.GetQuestIndex(-1)", "None <Failed to find quest by index -1>"},
        {"quest.GetQuestLastTime(3)", "None <Failed to find quest by index 3>"},
        {"call(quest.GetQuestIndex, 'x')", "TypeError: bad argument type for built-in operation"},
        {"call(quest.GetQuestData)", "TypeError: bad argument type for built-in operation"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;

    // Icons are image handles: the quest's own file in the icon folder, or the default scroll.
    const auto image = [&](int position) {
        const ScriptHandle handle = std::stoll(Eval("quest.GetQuestData(" + std::to_string(position) + ")[1]"));
        const CGraphicImage* found = CScriptHandleTable::Get<CGraphicImage>(handle);
        return found ? std::string(found->GetFileName()) : std::string("<none>");
    };
    EXPECT_EQ(image(1), "d:\\dorn work\\ui\\game\\quest\\questicon\\letter.tga");
    EXPECT_EQ(image(0), "season1\\icon\\scroll_open.tga");  // the manager's normal form

    // Deleting the first quest moves the others up; MakeQuest of a known index moves it last.
    quests.DeleteQuestInstance(40);
    EXPECT_EQ(Eval("quest.GetQuestIndex(0)"), "41");
    quests.MakeQuest(41);
    EXPECT_EQ(Eval("(quest.GetQuestIndex(0), quest.GetQuestIndex(1), quest.GetQuestData(1)[0])"), "(42, 41, '')");
    EXPECT_EQ(Eval("(quest.Clear(), quest.GetQuestCount())"), "(None, 0)");
}

TEST_F(QuestModuleTest, TheClockCountsDownPastZero) {
    quests.MakeQuest(7);
    quests.SetQuestClockName(7, "left");
    quests.SetQuestClockValue(7, 120);
    EXPECT_EQ(Eval("quest.GetQuestLastTime(0)"), "('left', 120)");
    Wait(60);
    EXPECT_EQ(Eval("quest.GetQuestLastTime(0)"), "('left', 60)");
    Wait(61);
    EXPECT_EQ(Eval("quest.GetQuestLastTime(0)"), "('left', -1)");
    quests.SetQuestClockValue(7, -5);  // no clock
    EXPECT_EQ(Eval("quest.GetQuestLastTime(0)"), "('left', 0)");
    // The stamp plus the largest clock passes the int range before the clock is subtracted.
    quests.SetQuestClockValue(7, 2147483647);
    EXPECT_EQ(Eval("quest.GetQuestLastTime(0)[1]"), "2147483647");
    Wait(1);
    EXPECT_EQ(Eval("quest.GetQuestLastTime(0)[1]"), "2147483646");
}

}  // namespace
