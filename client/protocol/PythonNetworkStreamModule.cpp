// The script module "net": handlers, phase windows, connecting, the account, the connection's
// state, the chat switches and the process-wide values the scripts keep here (server info,
// preserved server commands).
#include "client/protocol/PythonNetworkStreamModule.h"

#include <Python.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "client/protocol/AccountConnector.h"
#include "client/protocol/GuildMarkDownloader.h"
#include "client/protocol/GuildMarkUploader.h"
#include "client/protocol/PythonNetworkStream.h"
#include "client/protocol/PythonNetworkStreamModuleGame.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

// Script buffer sizes beyond this are refused: a script's typo must not take the memory.
constexpr int kMaxStreamBufferSize = 64 * 1024 * 1024;

// Process-wide text that scripts store and read back. It is shared by every caller, and nothing on
// the native side reads it.
std::string g_serverInfo;
// First-in, first-out queue: PreserveServerCommand appends to the back and
// GetPreservedServerCommand takes from the front.
std::deque<std::string> g_preservedServerCommands;

// Either singleton may be missing, so every wrapper below checks the pointer before use.
CPythonNetworkStream* Stream() { return CPythonNetworkStream::InstancePtr(); }
CAccountConnector* Connector() { return CAccountConnector::InstancePtr(); }

// --- Handlers, windows and connection ---

PyObject* netSetHandler(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    // Every wrapper follows the same pattern. Bad arguments return SilentBadArgument, and a
    // missing stream still returns None, so the script cannot tell whether the call reached the
    // stream.
    if (!TupleGetObject(args, 0, handler)) return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SetHandler(handler);
    Py_RETURN_NONE;
}

PyObject* netSetPhaseWindow(PyObject*, PyObject* args) {
    int index = 0;
    PyObject* window = nullptr;
    // Both the phase index and the window object must be given; the index is not range-checked
    // here.
    if (!TupleGetInt(args, 0, index) || !TupleGetObject(args, 1, window)) return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SetPhaseWindow(index, window);
    Py_RETURN_NONE;
}

PyObject* netClearPhaseWindow(PyObject*, PyObject* args) {
    int index = 0;
    PyObject* window = nullptr;
    // Clearing takes the window too, and the stream is given both the index and the window.
    if (!TupleGetInt(args, 0, index) || !TupleGetObject(args, 1, window)) return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->ClearPhaseWindow(index, window);
    Py_RETURN_NONE;
}

PyObject* netSetServerCommandParserWindow(PyObject*, PyObject* args) {
    PyObject* window = nullptr;
    if (!TupleGetObject(args, 0, window)) return SilentBadArgument();
    // ServerCommand falls back to this window only while no game phase window is set.
    if (CPythonNetworkStream* stream = Stream()) stream->SetServerCommandParserWindow(window);
    Py_RETURN_NONE;
}

PyObject* netSetAccountConnectorHandler(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    if (!TupleGetObject(args, 0, handler)) return SilentBadArgument();
    if (CAccountConnector* connector = Connector()) connector->SetHandler(handler);
    Py_RETURN_NONE;
}

PyObject* netConnectTCP(PyObject*, PyObject* args) {
    const char* host = nullptr;
    int port = 0;
    if (!TupleGetString(args, 0, host) || !TupleGetInt(args, 1, port)) return SilentBadArgument();
    // The host and port go to the game-server connect. The result is not returned to the script.
    if (CPythonNetworkStream* stream = Stream()) stream->ConnectGameServer(host, port);
    Py_RETURN_NONE;
}

// The client keeps no UDP connection: the arguments are read, nothing more.
PyObject* netConnectUDP(PyObject*, PyObject* args) {
    const char* host = nullptr;
    int port = 0;
    // Both arguments must still have the right types, or the usual bad-argument result is
    // returned.
    if (!TupleGetString(args, 0, host) || !TupleGetInt(args, 1, port)) return SilentBadArgument();
    Py_RETURN_NONE;
}

PyObject* netConnectToAccountServer(PyObject*, PyObject* args) {
    const char* gameHost = nullptr;
    const char* authHost = nullptr;
    int gamePort = 0, authPort = 0;
    // Argument order is game host, game port, auth host, auth port.
    if (!TupleGetString(args, 0, gameHost) || !TupleGetInt(args, 1, gamePort) || !TupleGetString(args, 2, authHost) ||
        !TupleGetInt(args, 3, authPort))
        return SilentBadArgument();
    if (CAccountConnector* connector = Connector()) connector->Connect(gameHost, gamePort, authHost, authPort);
    Py_RETURN_NONE;
}

PyObject* netDirectEnter(PyObject*, PyObject* args) {
    int slot = 0;
    if (!TupleGetInt(args, 0, slot)) return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->DirectEnter(slot);
    Py_RETURN_NONE;
}

PyObject* netDisconnect(PyObject*, PyObject*) {
    if (CPythonNetworkStream* stream = Stream()) {
        // The phase is switched to offline before the socket is closed.
        stream->SetOffLinePhase();
        stream->Disconnect();
    }
    Py_RETURN_NONE;
}

PyObject* netIsConnect(PyObject*, PyObject*) {
    const CPythonNetworkStream* stream = Stream();
    // Gives 0 when no stream exists, and 1 only when the stream reports itself online.
    return PyInt_FromLong(stream && stream->IsOnline() ? 1 : 0);
}

PyObject* netSetOfflinePhase(PyObject*, PyObject*) {
    if (CPythonNetworkStream* stream = Stream()) stream->SetOffLinePhase();
    Py_RETURN_NONE;
}

PyObject* netStartGame(PyObject*, PyObject*) {
    if (CPythonNetworkStream* stream = Stream()) stream->StartGame();
    Py_RETURN_NONE;
}

// One wrapper serves every argument-free leave call. Each table entry instantiates it with its own
// member pointer: ExitApplication, ExitGame and LogOutGame.
template <void (CPythonNetworkStream::*Leave)()>
PyObject* netLeave(PyObject*, PyObject*) {
    if (CPythonNetworkStream* stream = Stream()) (stream->*Leave)();
    Py_RETURN_NONE;
}

// The buffers only grow; a size of 0 or less, or beyond the bound, is refused with a line.
template <void (CNetworkStream::*SetSize)(size_t)>
PyObject* netSetBufferSize(PyObject*, PyObject* args) {
    int size = 0;
    if (!TupleGetInt(args, 0, size)) return SilentBadArgument();
    // Anything from 1 to 67108864 passes. For example, 0, -5 and 67108865 are logged and refused,
    // yet the script still gets None and no exception.
    if (size <= 0 || size > kMaxStreamBufferSize) {
        TraceError("net.SetTCPBufferSize: size %d refused", size);
        Py_RETURN_NONE;
    }
    // The size is positive after the check, so converting it to size_t keeps its value.
    if (CPythonNetworkStream* stream = Stream()) (stream->*SetSize)(static_cast<size_t>(size));
    Py_RETURN_NONE;
}

// The argument is read; nothing keeps it (no error log server).
PyObject* netReadStringOnly(PyObject*, PyObject* args) {
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    Py_RETURN_NONE;
}

PyObject* netSetPacketSequenceMode(PyObject*, PyObject*) {
    // Sequencing is switched on for both the game stream and the account connector. No call here
    // switches it off.
    if (CPythonNetworkStream* stream = Stream()) stream->EnableSequence(true);
    if (CAccountConnector* connector = Connector()) connector->EnableSequence(true);
    Py_RETURN_NONE;
}

// The answer is fixed at 0.
PyObject* netIsTest(PyObject*, PyObject*) { return PyInt_FromLong(0); }

// --- Login and character selection ---

PyObject* netSetLoginInfo(PyObject*, PyObject* args) {
    const char* id = nullptr;
    const char* password = nullptr;
    if (!TupleGetString(args, 0, id) || !TupleGetString(args, 1, password)) return SilentBadArgument();
    // The same id and password are stored on both the game stream and the account connector.
    if (CPythonNetworkStream* stream = Stream()) stream->SetLoginInfo(id, password);
    if (CAccountConnector* connector = Connector()) connector->SetLoginInfo(id, password);
    Py_RETURN_NONE;
}

// The password leaves only enciphered; on a plain session the script's call sends nothing and
// leaves the connection as it is.
PyObject* netSendLoginPacket(PyObject*, PyObject* args) {
    const char* id = nullptr;
    const char* password = nullptr;
    if (!TupleGetString(args, 0, id) || !TupleGetString(args, 1, password)) return SilentBadArgument();
    CPythonNetworkStream* stream = Stream();
    if (!stream) Py_RETURN_NONE;
    // The cipher state is checked first. Without it only a log line is written and the script
    // receives None as on success.
    if (!stream->IsCipherActive()) {
        TraceError("net.SendLoginPacket: the session is not enciphered, nothing sent");
        Py_RETURN_NONE;
    }
    stream->SendLoginPacket(id, password);
    Py_RETURN_NONE;
}

template <bool (CAccountConnector::*Send)(const char*)>
PyObject* netSendConnectorAnswer(PyObject*, PyObject* args) {
    const char* answer = nullptr;
    if (!TupleGetString(args, 0, answer)) return SilentBadArgument();
    // The connector's bool result is ignored, and the script always receives None.
    if (CAccountConnector* connector = Connector()) (connector->*Send)(answer);
    Py_RETURN_NONE;
}

template <bool (CPythonNetworkStream::*Send)(uint32_t)>
PyObject* netSendUInt(PyObject*, PyObject* args) {
    int value = 0;
    if (!TupleGetInt(args, 0, value)) return SilentBadArgument();
    // The int is converted to uint32_t, so a negative argument wraps around, e.g. -1 becomes
    // 4294967295.
    if (CPythonNetworkStream* stream = Stream()) (stream->*Send)(static_cast<uint32_t>(value));
    Py_RETURN_NONE;
}

template <bool (CPythonNetworkStream::*Send)(uint32_t, const char*)>
PyObject* netSendSlotText(PyObject*, PyObject* args) {
    int slot = 0;
    const char* text = nullptr;
    if (!TupleGetInt(args, 0, slot) || !TupleGetString(args, 1, text)) return SilentBadArgument();
    // The slot is converted to uint32_t like netSendUInt's value, and the text is passed along as
    // is.
    if (CPythonNetworkStream* stream = Stream()) (stream->*Send)(static_cast<uint32_t>(slot), text);
    Py_RETURN_NONE;
}

// slot, name, race, then the five values (form, hair and the stat choices) as bytes.
PyObject* netSendCreateCharacterPacket(PyObject*, PyObject* args) {
    int slot = 0, race = 0;
    const char* name = nullptr;
    if (!TupleGetInt(args, 0, slot) || !TupleGetString(args, 1, name) || !TupleGetInt(args, 2, race))
        return SilentBadArgument();
    // The five values start at zero and are read from tuple positions 3 to 7. Any missing one
    // aborts before anything is sent.
    std::array<uint8_t, 5> values{};
    for (size_t i = 0; i < values.size(); ++i) {
        int value = 0;
        if (!TupleGetInt(args, static_cast<int>(3 + i), value)) return SilentBadArgument();
        // Each value is cut to a byte: 300 becomes 44 and -1 becomes 255.
        values[i] = static_cast<uint8_t>(value);
    }
    if (CPythonNetworkStream* stream = Stream())
        stream->SendCreateCharacterPacket(static_cast<uint32_t>(slot), name, static_cast<uint32_t>(race), values);
    Py_RETURN_NONE;
}

PyObject* netSendEnterGamePacket(PyObject*, PyObject*) {
    if (CPythonNetworkStream* stream = Stream()) stream->SendEnterGamePacket();
    Py_RETURN_NONE;
}

PyObject* netGetAccountCharacterSlotDataInteger(PyObject*, PyObject* args) {
    int slot = 0, type = 0;
    if (!TupleGetInt(args, 0, slot) || !TupleGetInt(args, 1, type)) return SilentBadArgument();
    const CPythonNetworkStream* stream = Stream();
    // Without a stream the integer slot data reads as 0.
    if (!stream) return PyInt_FromLong(0);
    return PyInt_FromLong(static_cast<long>(
        stream->GetAccountCharacterSlotDataInteger(static_cast<uint32_t>(slot), static_cast<uint32_t>(type))));
}

PyObject* netGetAccountCharacterSlotDataString(PyObject*, PyObject* args) {
    int slot = 0, type = 0;
    if (!TupleGetInt(args, 0, slot) || !TupleGetInt(args, 1, type)) return SilentBadArgument();
    const CPythonNetworkStream* stream = Stream();
    // Without a stream the string slot data reads as an empty string.
    if (!stream) return PyString_FromString("");
    return PyString_FromString(
        stream->GetAccountCharacterSlotDataString(static_cast<uint32_t>(slot), static_cast<uint32_t>(type)));
}

// --- State ---

template <uint32_t (CPythonNetworkStream::*Get)() const>
PyObject* netGetUInt(PyObject*, PyObject*) {
    const CPythonNetworkStream* stream = Stream();
    return PyInt_FromLong(stream ? static_cast<long>((stream->*Get)()) : 0);
}

PyObject* netGetFieldMusicFileName(PyObject*, PyObject*) {
    // The field music name and volume are static, so they are read even when no stream instance
    // exists.
    return PyString_FromString(CPythonNetworkStream::GetFieldMusicFileName().c_str());
}

PyObject* netGetFieldMusicVolume(PyObject*, PyObject*) {
    return PyFloat_FromDouble(CPythonNetworkStream::GetFieldMusicVolume());
}

PyObject* netGetBettingGuildWarValue(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    const CPythonNetworkStream* stream = Stream();
    // The name is passed through to the stream, and 0 is returned when no stream exists.
    return PyInt_FromLong(stream ? static_cast<long>(stream->GetBettingGuildWarValue(name)) : 0);
}

PyObject* netSetSkillGroupFake(PyObject*, PyObject* args) {
    int group = 0;
    if (!TupleGetInt(args, 0, group)) return SilentBadArgument();
    // The group is converted to uint32_t before it reaches the stream.
    if (CPythonNetworkStream* stream = Stream()) stream->SetSkillGroupFake(static_cast<uint32_t>(group));
    Py_RETURN_NONE;
}

PyObject* netWarp(PyObject*, PyObject* args) {
    int x = 0, y = 0;
    if (!TupleGetInt(args, 0, x) || !TupleGetInt(args, 1, y)) return SilentBadArgument();
    // The coordinates are passed as ints, unconverted.
    if (CPythonNetworkStream* stream = Stream()) stream->Warp(x, y);
    Py_RETURN_NONE;
}

PyObject* netToggleGameDebugInfo(PyObject*, PyObject*) {
    if (CPythonNetworkStream* stream = Stream()) stream->ToggleGameDebugInfo();
    Py_RETURN_NONE;
}

PyObject* netSetServerInfo(PyObject*, PyObject* args) {
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    // The text is copied into the std::string, so the script's string need not outlive the call.
    g_serverInfo = text;
    Py_RETURN_NONE;
}

PyObject* netGetServerInfo(PyObject*, PyObject*) { return PyString_FromString(g_serverInfo.c_str()); }

PyObject* netPreserveServerCommand(PyObject*, PyObject* args) {
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    // Duplicates are kept, and each call adds one more entry.
    g_preservedServerCommands.emplace_back(text);
    Py_RETURN_NONE;
}

PyObject* netGetPreservedServerCommand(PyObject*, PyObject*) {
    // An empty queue yields an empty string, which scripts cannot tell apart from a preserved
    // empty command.
    if (g_preservedServerCommands.empty()) return PyString_FromString("");
    PyObject* command = PyString_FromString(g_preservedServerCommands.front().c_str());
    // The front entry is removed only after its copy has been made into a script string.
    g_preservedServerCommands.pop_front();
    return command;
}

// --- Word filter and language ---

PyObject* netLoadInsultList(PyObject*, PyObject* args) {
    const char* fileName = nullptr;
    if (!TupleGetString(args, 0, fileName)) return SilentBadArgument();
    CPythonNetworkStream* stream = Stream();
    // Returns 1 only when a stream exists and it reports the list as loaded.
    return PyInt_FromLong(stream && stream->LoadInsultList(fileName) ? 1 : 0);
}

// Shared by both insult checks. It returns false when no stream exists and passes the length
// measured with strlen.
bool IsInsultIn(const char* text) {
    CPythonNetworkStream* stream = Stream();
    return stream && stream->GetInsultChecker().IsInsultIn(text, static_cast<uint32_t>(std::strlen(text)));
}

PyObject* netIsInsultIn(PyObject*, PyObject* args) {
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    return PyInt_FromLong(IsInsultIn(text) ? 1 : 0);
}

PyObject* netEnableChatInsultFilter(PyObject*, PyObject* args) {
    int flag = 0;
    if (!TupleGetInt(args, 0, flag)) return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->EnableChatInsultFilter(flag != 0);
    Py_RETURN_NONE;
}

// With the chat filter on, received chat is starred out already: nothing to warn of.
PyObject* netIsChatInsultIn(PyObject*, PyObject* args) {
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    const CPythonNetworkStream* stream = Stream();
    // With the chat filter on the answer is always 0, whatever the text holds.
    if (stream && stream->IsChatInsultFilter()) return PyInt_FromLong(0);
    // With the filter off, or without a stream, the text goes through the plain insult check.
    return PyInt_FromLong(IsInsultIn(text) ? 1 : 0);
}

PyObject* netSetEmpireLanguageMode(PyObject*, PyObject* args) {
    int mode = 0;
    if (!TupleGetInt(args, 0, mode)) return SilentBadArgument();
    // The mode is passed through as an int, with no range check here.
    if (CPythonNetworkStream* stream = Stream()) stream->SetEmpireLanguageMode(mode);
    Py_RETURN_NONE;
}

// --- Guild marks and symbols ---

PyObject* netSetMarkServer(PyObject*, PyObject* args) {
    const char* host = nullptr;
    int port = 0;
    if (!TupleGetString(args, 0, host) || !TupleGetInt(args, 1, port)) return SilentBadArgument();
    // Records the mark server on the stream. Nothing connects here.
    if (CPythonNetworkStream* stream = Stream()) stream->SetMarkServer(host, port);
    Py_RETURN_NONE;
}

// The main player's guild mark or symbol file: the result code, 1 without a game stream.
template <uint32_t (CPythonNetworkStream::*Upload)(const char*)>
PyObject* netUpload(PyObject*, PyObject* args) {
    const char* fileName = nullptr;
    if (!TupleGetString(args, 0, fileName)) return SilentBadArgument();
    CPythonNetworkStream* stream = Stream();
    // Returns the stream's result code, or MARK_UPLOAD_FAILED when no stream exists.
    return PyInt_FromLong(stream ? (stream->*Upload)(fileName) : CPythonNetworkStream::MARK_UPLOAD_FAILED);
}

// A script-named mark server; false, logged, for a host that gives no address.
bool ResolveMarkServer(const char* host, int port, CNetworkAddress& address, const char* method) {
    // A host that gives no address is logged with the calling method's name, and the caller then
    // skips the connection.
    if (address.Set(host, port)) return true;
    TraceError("%s: no address for %s:%d", method, host, port);
    return false;
}

// A symbol upload for any guild to the server the script names, logged in with 0 and 0.
PyObject* netSendGuildSymbol(PyObject*, PyObject* args) {
    const char* host = nullptr;
    const char* fileName = nullptr;
    int port = 0, guildID = 0;
    if (!TupleGetString(args, 0, host) || !TupleGetInt(args, 1, port) || !TupleGetString(args, 2, fileName) ||
        !TupleGetInt(args, 3, guildID))
        return SilentBadArgument();
    CNetworkAddress address;
    CGuildMarkUploader* uploader = CGuildMarkUploader::InstancePtr();
    // The upload starts only when an uploader exists and the address resolves. Otherwise the
    // script still receives None.
    if (uploader && ResolveMarkServer(host, port, address, "net.SendGuildSymbol")) {
        // The error code is filled in by the uploader but not read here, and nothing is returned
        // to the script.
        uint32_t error = 0;  // the uploader logs why it did not start
        uploader->ConnectForSymbolUpload(address, 0, 0, static_cast<uint32_t>(guildID), fileName, error);
    }
    Py_RETURN_NONE;
}

PyObject* netDisconnectUploader(PyObject*, PyObject*) {
    // With no uploader this does nothing.
    if (CGuildMarkUploader* uploader = CGuildMarkUploader::InstancePtr()) uploader->ResetConnection();
    Py_RETURN_NONE;
}

// The symbol file of one guild from the server the script names, logged in with 0 and 0.
PyObject* netRecvGuildSymbol(PyObject*, PyObject* args) {
    const char* host = nullptr;
    int port = 0, guildID = 0;
    if (!TupleGetString(args, 0, host) || !TupleGetInt(args, 1, port) || !TupleGetInt(args, 2, guildID))
        return SilentBadArgument();
    CNetworkAddress address;
    CGuildMarkDownloader* downloader = CGuildMarkDownloader::InstancePtr();
    // The download asks for a list with just the one guild ID.
    if (downloader && ResolveMarkServer(host, port, address, "net.RecvGuildSymbol"))
        downloader->ConnectForSymbols(address, 0, 0, {static_cast<uint32_t>(guildID)});
    Py_RETURN_NONE;
}

// --- Emoticons ---

PyObject* netRegisterEmoticonString(PyObject*, PyObject* args) {
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    // The text is handed to the stream for registration.
    if (CPythonNetworkStream* stream = Stream()) stream->RegisterEmoticonString(text);
    Py_RETURN_NONE;
}

PyObject* netSendEmoticon(PyObject*, PyObject* args) {
    int index = 0;
    if (!TupleGetInt(args, 0, index)) return SilentBadArgument();
    // A negative index is dropped without a log line, so only 0 and above reach SendEmoticon.
    if (CPythonNetworkStream* stream = Stream(); stream && index >= 0)
        stream->SendEmoticon(static_cast<uint32_t>(index));
    Py_RETURN_NONE;
}

// Every entry takes positional arguments and has no doc string. The table has no terminating
// entry, because initnet adds it after the game-request methods.
const PyMethodDef kMethods[] = {
    {"SetHandler", netSetHandler, METH_VARARGS, nullptr},
    {"SetPhaseWindow", netSetPhaseWindow, METH_VARARGS, nullptr},
    {"ClearPhaseWindow", netClearPhaseWindow, METH_VARARGS, nullptr},
    {"SetServerCommandParserWindow", netSetServerCommandParserWindow, METH_VARARGS, nullptr},
    {"SetAccountConnectorHandler", netSetAccountConnectorHandler, METH_VARARGS, nullptr},
    {"ConnectTCP", netConnectTCP, METH_VARARGS, nullptr},
    {"ConnectUDP", netConnectUDP, METH_VARARGS, nullptr},
    {"ConnectToAccountServer", netConnectToAccountServer, METH_VARARGS, nullptr},
    {"DirectEnter", netDirectEnter, METH_VARARGS, nullptr},
    {"Disconnect", netDisconnect, METH_VARARGS, nullptr},
    {"IsConnect", netIsConnect, METH_VARARGS, nullptr},
    {"SetOfflinePhase", netSetOfflinePhase, METH_VARARGS, nullptr},
    {"StartGame", netStartGame, METH_VARARGS, nullptr},
    {"ExitApplication", netLeave<&CPythonNetworkStream::ExitApplication>, METH_VARARGS, nullptr},
    {"ExitGame", netLeave<&CPythonNetworkStream::ExitGame>, METH_VARARGS, nullptr},
    {"LogOutGame", netLeave<&CPythonNetworkStream::LogOutGame>, METH_VARARGS, nullptr},
    {"SetTCPRecvBufferSize", netSetBufferSize<&CNetworkStream::SetRecvBufferSize>, METH_VARARGS, nullptr},
    {"SetTCPSendBufferSize", netSetBufferSize<&CNetworkStream::SetSendBufferSize>, METH_VARARGS, nullptr},
    {"SetUDPRecvBufferSize", netReadIntOnly, METH_VARARGS, nullptr},
    {"SetPacketSequenceMode", netSetPacketSequenceMode, METH_VARARGS, nullptr},
    {"IsTest", netIsTest, METH_VARARGS, nullptr},

    {"SetLoginInfo", netSetLoginInfo, METH_VARARGS, nullptr},
    {"SendLoginPacket", netSendLoginPacket, METH_VARARGS, nullptr},
    {"SendChinaMatrixCardPacket", netSendConnectorAnswer<&CAccountConnector::SendChinaMatrixCardPacket>, METH_VARARGS,
     nullptr},
    {"SendTalikoMatrixCardPacket", netSendConnectorAnswer<&CAccountConnector::SendTalikoMatrixCardPacket>, METH_VARARGS,
     nullptr},
    {"SendNEWMORVATPasspodAnswerPacket", netSendConnectorAnswer<&CAccountConnector::SendNEWMORVATPasspodAnswerPacket>,
     METH_VARARGS, nullptr},
    {"SendSelectEmpirePacket", netSendUInt<&CPythonNetworkStream::SendSelectEmpirePacket>, METH_VARARGS, nullptr},
    {"SendSelectCharacterPacket", netSendUInt<&CPythonNetworkStream::SendSelectCharacterPacket>, METH_VARARGS, nullptr},
    {"SendCreateCharacterPacket", netSendCreateCharacterPacket, METH_VARARGS, nullptr},
    {"SendDestroyCharacterPacket", netSendSlotText<&CPythonNetworkStream::SendDestroyCharacterPacket>, METH_VARARGS,
     nullptr},
    {"SendChangeNamePacket", netSendSlotText<&CPythonNetworkStream::SendChangeNamePacket>, METH_VARARGS, nullptr},
    {"SendEnterGamePacket", netSendEnterGamePacket, METH_VARARGS, nullptr},
    {"GetAccountCharacterSlotDataInteger", netGetAccountCharacterSlotDataInteger, METH_VARARGS, nullptr},
    {"GetAccountCharacterSlotDataString", netGetAccountCharacterSlotDataString, METH_VARARGS, nullptr},

    {"GetMainActorVID", netGetUInt<&CPythonNetworkStream::GetMainActorVID>, METH_VARARGS, nullptr},
    {"GetMainActorRace", netGetUInt<&CPythonNetworkStream::GetMainActorRace>, METH_VARARGS, nullptr},
    {"GetMainActorEmpire", netGetUInt<&CPythonNetworkStream::GetMainActorEmpire>, METH_VARARGS, nullptr},
    {"GetMainActorSkillGroup", netGetUInt<&CPythonNetworkStream::GetMainActorSkillGroup>, METH_VARARGS, nullptr},
    {"GetEmpireID", netGetUInt<&CPythonNetworkStream::GetEmpireID>, METH_VARARGS, nullptr},
    {"GetGuildID", netGetUInt<&CPythonNetworkStream::GetGuildID>, METH_VARARGS, nullptr},
    {"GetFieldMusicFileName", netGetFieldMusicFileName, METH_VARARGS, nullptr},
    {"GetFieldMusicVolume", netGetFieldMusicVolume, METH_VARARGS, nullptr},
    {"GetBettingGuildWarValue", netGetBettingGuildWarValue, METH_VARARGS, nullptr},
    {"SetSkillGroupFake", netSetSkillGroupFake, METH_VARARGS, nullptr},
    {"Warp", netWarp, METH_VARARGS, nullptr},
    {"ToggleGameDebugInfo", netToggleGameDebugInfo, METH_VARARGS, nullptr},
    {"SetServerInfo", netSetServerInfo, METH_VARARGS, nullptr},
    {"GetServerInfo", netGetServerInfo, METH_VARARGS, nullptr},
    {"PreserveServerCommand", netPreserveServerCommand, METH_VARARGS, nullptr},
    {"GetPreservedServerCommand", netGetPreservedServerCommand, METH_VARARGS, nullptr},
    {"RegisterErrorLog", netReadStringOnly, METH_VARARGS, nullptr},

    {"LoadInsultList", netLoadInsultList, METH_VARARGS, nullptr},
    {"IsInsultIn", netIsInsultIn, METH_VARARGS, nullptr},
    {"EnableChatInsultFilter", netEnableChatInsultFilter, METH_VARARGS, nullptr},
    {"IsChatInsultIn", netIsChatInsultIn, METH_VARARGS, nullptr},
    {"SetEmpireLanguageMode", netSetEmpireLanguageMode, METH_VARARGS, nullptr},

    {"SetMarkServer", netSetMarkServer, METH_VARARGS, nullptr},
    {"UploadMark", netUpload<&CPythonNetworkStream::UploadMark>, METH_VARARGS, nullptr},
    {"UploadSymbol", netUpload<&CPythonNetworkStream::UploadSymbol>, METH_VARARGS, nullptr},
    {"SendGuildSymbol", netSendGuildSymbol, METH_VARARGS, nullptr},
    {"DisconnectUploader", netDisconnectUploader, METH_VARARGS, nullptr},
    {"RecvGuildSymbol", netRecvGuildSymbol, METH_VARARGS, nullptr},

    {"RegisterEmoticonString", netRegisterEmoticonString, METH_VARARGS, nullptr},
    {"SendEmoticon", netSendEmoticon, METH_VARARGS, nullptr},
};

// One integer the module publishes under a name.
struct SConstant {
    const char* name;
    long value;
};

// Some values come from the stream's enums, so they follow the class. The rest are fixed numbers
// kept here.
const SConstant kConstants[] = {
    {"ERROR_NONE", 0},
    {"ERROR_CONNECT_MARK_SERVER", 2},
    {"ERROR_LOAD_MARK", 3},
    {"ERROR_MARK_WIDTH", 4},
    {"ERROR_MARK_HEIGHT", 5},
    {"ERROR_MARK_UPLOAD_NEED_RECONNECT", 6},
    {"ERROR_MARK_CHECK_NEED_RECONNECT", 7},
    {"PHASE_WINDOW_LOGO", CPythonNetworkStream::PHASE_WINDOW_LOGO},
    {"PHASE_WINDOW_LOGIN", CPythonNetworkStream::PHASE_WINDOW_LOGIN},
    {"PHASE_WINDOW_SELECT", CPythonNetworkStream::PHASE_WINDOW_SELECT},
    {"PHASE_WINDOW_CREATE", CPythonNetworkStream::PHASE_WINDOW_CREATE},
    {"PHASE_WINDOW_LOAD", CPythonNetworkStream::PHASE_WINDOW_LOAD},
    {"PHASE_WINDOW_GAME", CPythonNetworkStream::PHASE_WINDOW_GAME},
    {"PHASE_WINDOW_EMPIRE", CPythonNetworkStream::PHASE_WINDOW_EMPIRE},
    {"SERVER_COMMAND_LOG_OUT", 0},
    {"SERVER_COMMAND_RETURN_TO_SELECT_CHARACTER", 1},
    {"SERVER_COMMAND_QUIT", 2},
    {"EMPIRE_A", 1},
    {"EMPIRE_B", 2},
    {"EMPIRE_C", 3},
    {"ACCOUNT_CHARACTER_SLOT_ID", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_ID},
    {"ACCOUNT_CHARACTER_SLOT_NAME", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_NAME},
    {"ACCOUNT_CHARACTER_SLOT_RACE", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_RACE},
    {"ACCOUNT_CHARACTER_SLOT_LEVEL", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_LEVEL},
    {"ACCOUNT_CHARACTER_SLOT_STR", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_STR},
    {"ACCOUNT_CHARACTER_SLOT_DEX", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_DEX},
    {"ACCOUNT_CHARACTER_SLOT_HTH", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_HTH},
    {"ACCOUNT_CHARACTER_SLOT_INT", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_INT},
    {"ACCOUNT_CHARACTER_SLOT_PLAYTIME", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_PLAYTIME},
    {"ACCOUNT_CHARACTER_SLOT_FORM", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_FORM},
    {"ACCOUNT_CHARACTER_SLOT_ADDR", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_ADDR},
    {"ACCOUNT_CHARACTER_SLOT_PORT", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_PORT},
    {"ACCOUNT_CHARACTER_SLOT_GUILD_ID", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_GUILD_ID},
    {"ACCOUNT_CHARACTER_SLOT_GUILD_NAME", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_GUILD_NAME},
    {"ACCOUNT_CHARACTER_SLOT_CHANGE_NAME_FLAG", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_CHANGE_NAME_FLAG},
    {"ACCOUNT_CHARACTER_SLOT_HAIR", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_HAIR},
    {"ACCOUNT_CHARACTER_SLOT_SASH", CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_SASH},
    {"DS_SUB_HEADER_REFINE_FAIL", 5},
    {"DS_SUB_HEADER_REFINE_FAIL_MAX_REFINE", 6},
    {"DS_SUB_HEADER_REFINE_FAIL_INVALID_MATERIAL", 7},
    {"DS_SUB_HEADER_REFINE_FAIL_NOT_ENOUGH_MONEY", 8},
    {"DS_SUB_HEADER_REFINE_FAIL_NOT_ENOUGH_MATERIAL", 9},
    {"DS_SUB_HEADER_REFINE_FAIL_TOO_MUCH_MATERIAL", 10},
    {"DS_SUB_HEADER_REFINE_SUCCEED", 11},
};

}  // namespace

// Builds the method table and creates the module. The constants are added to the module each time
// this runs.
void initnet() {
    // One table for the interpreter's life: the module keeps pointing into it.
    static std::vector<PyMethodDef> methods;
    // The table is filled only on the first call. Later calls reuse it, so the game-request
    // methods are not appended twice.
    if (methods.empty()) {
        methods.assign(std::begin(kMethods), std::end(kMethods));
        AppendNetGameRequestMethods(methods);
        // The all-null entry must come last, because it marks the end of the table for
        // Py_InitModule.
        methods.push_back({nullptr, nullptr, 0, nullptr});
    }
    // The pointer into the vector must stay valid, so the vector is not changed after the table is
    // built.
    PyObject* module = Py_InitModule("net", methods.data());
    if (!module) {
        TraceError("initnet: the module cannot be created");
        return;
    }
    // Each constant is added in table order, and the result of each addition is not checked.
    for (const SConstant& constant : kConstants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
