// The script module "chat". A missing or unreadable argument, or no chat, answers None (clearing
// any pending script error).
#include "client/features/PythonChatModule.h"

#include <Python.h>

#include "client/features/ChatHyperlink.h"
#include "client/features/PythonChat.h"
#include "client/features/Whisper.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

// Null when no chat exists; each method that uses the chat checks for this.
CPythonChat* Chat() { return CSingleton<CPythonChat>::InstancePtr(); }

// The integer arguments at positions 0..N-1 and the chat, or false.
template <size_t N>
bool ReadInts(PyObject* args, int (&values)[N], CPythonChat*& chat) {
    // Stops at the first argument that is missing or not an int; the chat is looked up only after
    // every argument has been read.
    for (size_t i = 0; i < N; ++i)
        if (!TupleGetInt(args, static_cast<int>(i), values[i])) return false;
    chat = Chat();
    return chat != nullptr;
}

// A method of ints that answers None: the operation gets the chat and the values.
template <size_t N, class Operation>
PyObject* WithInts(PyObject* args, Operation operation) {
    int values[N] = {};
    CPythonChat* chat = nullptr;
    // A short tuple, a wrong type and a missing chat all reach the same answer, so a script cannot
    // tell them apart.
    if (!ReadInts(args, values, chat)) return SilentBadArgument();
    operation(*chat, values);
    return ReturnNone();
}

// A method asking one chat set (its id the only argument) for an int.
template <class Query>
PyObject* AskChatSet(PyObject* args, Query query) {
    int id[1] = {};
    CPythonChat* chat = nullptr;
    if (!ReadInts(args, id, chat)) return SilentBadArgument();
    // The query's int becomes a Python int; CreateChatSet answers with its own id, so the script
    // gets back the id it passed.
    return PyInt_FromLong(query(*chat, id[0]));
}

// The whisper window of the name in the first argument; the operation runs only when it exists.
template <size_t N, class Operation>
PyObject* WithWhisper(PyObject* args, Operation operation) {
    const char* name = nullptr;
    float values[N] = {};
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    // The floats are read from positions 1 to N, after the name.
    for (size_t i = 0; i < N; ++i)
        if (!TupleGetFloat(args, static_cast<int>(i + 1), values[i])) return SilentBadArgument();
    CPythonChat* chat = Chat();
    CWhisper* whisper = nullptr;
    // A name without a window, or no chat, is not an error: it answers None, as on success.
    if (chat && chat->GetWhisper(name, &whisper)) operation(*whisper, values);
    return ReturnNone();
}

PyObject* chatSetChatColor(PyObject*, PyObject* args) {
    // The arguments are the type, then red, green and blue in 0..255; alpha is always 1.
    return WithInts<4>(args, [](CPythonChat& chat, int* v) { chat.SetChatColor(v[0], v[1], v[2], v[3]); });
}

PyObject* chatClear(PyObject*, PyObject*) {
    // Clear runs Destroy: whisper windows, sets, history and colours go, while the ignore list and
    // the waiting lines stay.
    if (CPythonChat* chat = Chat()) chat->Destroy();
    return ReturnNone();
}

PyObject* chatClose(PyObject*, PyObject*) {
    if (CPythonChat* chat = Chat()) chat->Close();
    return ReturnNone();
}

PyObject* chatCreateChatSet(PyObject*, PyObject* args) {
    return AskChatSet(args, [](CPythonChat& chat, int id) { return chat.CreateChatSet(id); });
}

// Due delayed lines are flushed only when the set id exists.
PyObject* chatUpdate(PyObject*, PyObject* args) {
    return WithInts<1>(args, [](CPythonChat& chat, int* v) { chat.Update(v[0]); });
}

PyObject* chatRender(PyObject*, PyObject* args) {
    return WithInts<1>(args, [](CPythonChat& chat, int* v) { chat.Render(v[0]); });
}

PyObject* chatSetBoardState(PyObject*, PyObject* args) {
    // The state is not checked against the three board states.
    return WithInts<2>(args, [](CPythonChat& chat, int* v) { chat.SetBoardState(v[0], v[1]); });
}

PyObject* chatSetPosition(PyObject*, PyObject* args) {
    return WithInts<3>(args, [](CPythonChat& chat, int* v) { chat.SetPosition(v[0], v[1], v[2]); });
}

PyObject* chatSetHeight(PyObject*, PyObject* args) {
    return WithInts<2>(args, [](CPythonChat& chat, int* v) { chat.SetHeight(v[0], v[1]); });
}

PyObject* chatSetStep(PyObject*, PyObject* args) {
    return WithInts<2>(args, [](CPythonChat& chat, int* v) { chat.SetStep(v[0], v[1]); });
}

PyObject* chatToggleChatMode(PyObject*, PyObject* args) {
    return WithInts<2>(args, [](CPythonChat& chat, int* v) { chat.ToggleChatMode(v[0], v[1]); });
}

PyObject* chatEnableChatMode(PyObject*, PyObject* args) {
    return WithInts<2>(args, [](CPythonChat& chat, int* v) { chat.EnableChatMode(v[0], v[1]); });
}

PyObject* chatDisableChatMode(PyObject*, PyObject* args) {
    return WithInts<2>(args, [](CPythonChat& chat, int* v) { chat.DisableChatMode(v[0], v[1]); });
}

PyObject* chatSetEndPos(PyObject*, PyObject* args) {
    // Unlike WithInts, the chat is looked up before the arguments are read; a bad call answers the
    // same way.
    int id = 0;
    float position = 0.0f;
    CPythonChat* chat = Chat();
    if (!TupleGetInt(args, 0, id) || !TupleGetFloat(args, 1, position) || !chat) return SilentBadArgument();
    chat->SetEndPos(id, position);
    return ReturnNone();
}

PyObject* chatGetLineCount(PyObject*, PyObject* args) {
    return AskChatSet(args, [](CPythonChat& chat, int id) { return chat.GetLineCount(id); });
}

PyObject* chatGetVisibleLineCount(PyObject*, PyObject* args) {
    return AskChatSet(args, [](CPythonChat& chat, int id) { return chat.GetVisibleLineCount(id); });
}

PyObject* chatGetLineStep(PyObject*, PyObject* args) {
    return AskChatSet(args, [](CPythonChat& chat, int id) { return chat.GetLineStep(id); });
}

PyObject* chatAppendChat(PyObject*, PyObject* args) {
    // The type is not checked: an out-of-range type gets the unknown-type colour and shows in view
    // and log sets, but never in an arranged list.
    int type = 0;
    const char* text = nullptr;
    CPythonChat* chat = Chat();
    if (!TupleGetInt(args, 0, type) || !TupleGetString(args, 1, text) || !chat) return SilentBadArgument();
    chat->AppendChat(type, text);
    return ReturnNone();
}

PyObject* chatAppendChatWithDelay(PyObject*, PyObject* args) {
    int type = 0;
    // The delay counts milliseconds on the game timer.
    int delay = 0;
    const char* text = nullptr;
    CPythonChat* chat = Chat();
    if (!TupleGetInt(args, 0, type) || !TupleGetString(args, 1, text) || !TupleGetInt(args, 2, delay) || !chat)
        return SilentBadArgument();
    chat->AppendChatWithDelay(type, text, delay);
    return ReturnNone();
}

PyObject* chatArrangeShowingChat(PyObject*, PyObject* args) {
    return WithInts<1>(args, [](CPythonChat& chat, int* v) { chat.ArrangeShowingChat(v[0]); });
}

// The name-only methods: the operation gets the chat and the name.
template <class Operation>
PyObject* WithName(PyObject* args, Operation operation) {
    const char* name = nullptr;
    CPythonChat* chat = Chat();
    if (!TupleGetString(args, 0, name) || !chat) return SilentBadArgument();
    return operation(*chat, name);
}

PyObject* chatIgnoreCharacter(PyObject*, PyObject* args) {
    return WithName(args, [](CPythonChat& chat, const char* name) {
        chat.IgnoreCharacter(name);
        return ReturnNone();
    });
}

PyObject* chatIsIgnoreCharacter(PyObject*, PyObject* args) {
    // The bool becomes the Python int 0 or 1.
    return WithName(args,
                    [](CPythonChat& chat, const char* name) { return PyInt_FromLong(chat.IsIgnoreCharacter(name)); });
}

PyObject* chatCreateWhisper(PyObject*, PyObject* args) {
    return WithName(args, [](CPythonChat& chat, const char* name) {
        // A window is made only for a new name; the window itself is not returned to the script.
        chat.CreateWhisper(name);
        return ReturnNone();
    });
}

PyObject* chatAppendWhisper(PyObject*, PyObject* args) {
    int type = 0;
    const char* name = nullptr;
    const char* text = nullptr;
    CPythonChat* chat = Chat();
    if (!TupleGetInt(args, 0, type) || !TupleGetString(args, 1, name) || !TupleGetString(args, 2, text) || !chat)
        return SilentBadArgument();
    // A window is made first for a new name, so appending never fails on the name.
    chat->AppendWhisper(type, name, text);
    return ReturnNone();
}

PyObject* chatRenderWhisper(PyObject*, PyObject* args) {
    // The two floats after the name go to the window unchanged.
    return WithWhisper<2>(args, [](CWhisper& whisper, float* v) { whisper.Render(v[0], v[1]); });
}

PyObject* chatSetWhisperBoxSize(PyObject*, PyObject* args) {
    return WithWhisper<2>(args, [](CWhisper& whisper, float* v) { whisper.SetBoxSize(v[0], v[1]); });
}

PyObject* chatSetWhisperPosition(PyObject*, PyObject* args) {
    // One float after the name goes to the window.
    return WithWhisper<1>(args, [](CWhisper& whisper, float* v) { whisper.SetPosition(v[0]); });
}

PyObject* chatClearWhisper(PyObject*, PyObject* args) {
    return WithName(args, [](CPythonChat& chat, const char* name) {
        chat.ClearWhisper(name);
        return ReturnNone();
    });
}

PyObject* chatInitWhisper(PyObject*, PyObject* args) {
    // The handler object is passed through without a type check; each MakeWhisperButton call goes
    // to it.
    PyObject* handler = nullptr;
    CPythonChat* chat = Chat();
    if (!TupleGetObject(args, 0, handler) || !chat) return SilentBadArgument();
    chat->InitWhisper(handler);
    return ReturnNone();
}

// Needs no chat, only the string; the answer is built from its length, so embedded null bytes
// survive.
PyObject* chatGetLinkFromHyperlink(PyObject*, PyObject* args) {
    const char* link = nullptr;
    if (!TupleGetString(args, 0, link)) return SilentBadArgument();
    const std::string text = GetLinkFromHyperlink(link);
    return PyString_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// Every method is METH_VARARGS, so its arguments arrive as a tuple, even for methods that take
// none.
PyMethodDef g_methods[] = {
    {"SetChatColor", chatSetChatColor, METH_VARARGS, nullptr},
    {"Clear", chatClear, METH_VARARGS, nullptr},
    {"Close", chatClose, METH_VARARGS, nullptr},
    {"CreateChatSet", chatCreateChatSet, METH_VARARGS, nullptr},
    {"Update", chatUpdate, METH_VARARGS, nullptr},
    {"Render", chatRender, METH_VARARGS, nullptr},
    {"SetBoardState", chatSetBoardState, METH_VARARGS, nullptr},
    {"SetPosition", chatSetPosition, METH_VARARGS, nullptr},
    {"SetHeight", chatSetHeight, METH_VARARGS, nullptr},
    {"SetStep", chatSetStep, METH_VARARGS, nullptr},
    {"ToggleChatMode", chatToggleChatMode, METH_VARARGS, nullptr},
    {"EnableChatMode", chatEnableChatMode, METH_VARARGS, nullptr},
    {"DisableChatMode", chatDisableChatMode, METH_VARARGS, nullptr},
    {"SetEndPos", chatSetEndPos, METH_VARARGS, nullptr},
    {"GetLineCount", chatGetLineCount, METH_VARARGS, nullptr},
    {"GetVisibleLineCount", chatGetVisibleLineCount, METH_VARARGS, nullptr},
    {"GetLineStep", chatGetLineStep, METH_VARARGS, nullptr},
    {"AppendChat", chatAppendChat, METH_VARARGS, nullptr},
    {"AppendChatWithDelay", chatAppendChatWithDelay, METH_VARARGS, nullptr},
    {"ArrangeShowingChat", chatArrangeShowingChat, METH_VARARGS, nullptr},
    {"IgnoreCharacter", chatIgnoreCharacter, METH_VARARGS, nullptr},
    {"IsIgnoreCharacter", chatIsIgnoreCharacter, METH_VARARGS, nullptr},
    {"CreateWhisper", chatCreateWhisper, METH_VARARGS, nullptr},
    {"AppendWhisper", chatAppendWhisper, METH_VARARGS, nullptr},
    {"RenderWhisper", chatRenderWhisper, METH_VARARGS, nullptr},
    {"SetWhisperBoxSize", chatSetWhisperBoxSize, METH_VARARGS, nullptr},
    {"SetWhisperPosition", chatSetWhisperPosition, METH_VARARGS, nullptr},
    {"ClearWhisper", chatClearWhisper, METH_VARARGS, nullptr},
    {"InitWhisper", chatInitWhisper, METH_VARARGS, nullptr},
    {"GetLinkFromHyperlink", chatGetLinkFromHyperlink, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

struct SConstant {
    const char* name;
    long value;
};

// WHISPER_TYPE_* and CHAT_SET_* are literal numbers with no enum behind them in this file; the
// chat-set values 0 and 1 are both among the ids with their own line colours.
constexpr SConstant kConstants[] = {
    {"CHAT_TYPE_TALKING", CPythonChat::CHAT_TYPE_TALKING},
    {"CHAT_TYPE_INFO", CPythonChat::CHAT_TYPE_INFO},
    {"CHAT_TYPE_NOTICE", CPythonChat::CHAT_TYPE_NOTICE},
    {"CHAT_TYPE_PARTY", CPythonChat::CHAT_TYPE_PARTY},
    {"CHAT_TYPE_GUILD", CPythonChat::CHAT_TYPE_GUILD},
    {"CHAT_TYPE_COMMAND", CPythonChat::CHAT_TYPE_COMMAND},
    {"CHAT_TYPE_SHOUT", CPythonChat::CHAT_TYPE_SHOUT},
    {"CHAT_TYPE_WHISPER", CPythonChat::CHAT_TYPE_WHISPER},
    {"WHISPER_TYPE_CHAT", 0},
    {"WHISPER_TYPE_SYSTEM", 255},
    {"WHISPER_TYPE_GM", 5},
    {"BOARD_STATE_VIEW", CPythonChat::BOARD_STATE_VIEW},
    {"BOARD_STATE_EDIT", CPythonChat::BOARD_STATE_EDIT},
    {"BOARD_STATE_LOG", CPythonChat::BOARD_STATE_LOG},
    {"CHAT_SET_CHAT_WINDOW", 0},
    {"CHAT_SET_LOG_WINDOW", 1},
};

}  // namespace

void initchat() {
    // Py_InitModule returns a borrowed reference, so nothing is released here.
    PyObject* module = Py_InitModule("chat", g_methods);
    if (!module) {
        TraceError("initchat: the module cannot be created");
        return;
    }
    // Each constant is added under its name as a Python int.
    for (const SConstant& constant : kConstants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
