// The chat's whisper registry tells a script handler its windows, in name order.
#include <Python.h>
#include <gtest/gtest.h>

#include "client/features/PythonChat.h"
#include "client/features/Whisper.h"
#include "tests/support/ScriptHost.h"

namespace {

TEST(ChatWhisperHandlerTest, MakeWhisperButtonForEveryNameInByteOrder) {
    testsupport::ScriptHost host;
    ASSERT_TRUE(host.IsReady());
    ASSERT_TRUE(
        host.Run("names = []\n"
                 "class Game:\n"
                 "    def MakeWhisperButton(self, name): names.append(name)\n"
                 "game = Game()\n"));
    CPythonChat chat;
    // The names are created out of order. The handler must get them in byte order: uppercase
    // before lowercase, and the high-byte name last.
    for (const char* name : {"bo", "Zed", "Ana", "\xB0\xA1"}) chat.CreateWhisper(name);
    PyObject* main = PyImport_AddModule("__main__");
    // This is a new reference. It is released once InitWhisper has returned.
    PyObject* game = PyObject_GetAttrString(main, "game");
    ASSERT_NE(game, nullptr);
    chat.InitWhisper(game);
    Py_DECREF(game);
    EXPECT_EQ(host.Eval("names"), "['Ana', 'Zed', 'bo', '\\xb0\\xa1']");
    chat.InitWhisper(nullptr);  // no handler: nothing
    // Still four names, so the nullptr call added none.
    EXPECT_EQ(host.Eval("len(names)"), "4");
    chat.Destroy();
}

}  // namespace
