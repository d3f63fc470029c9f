// Event scripts from the server and the packs. The first byte picks the code page the text is
// walked in; the rest is the script, also fed to the argument parser and the string helpers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/EventScriptParser.h"
#include "engine/base/Locale.h"
#include "engine/base/LocaleString.h"
#include "engine/base/fuzz/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size == 0) return 0;

    static const uint32_t kCodePages[] = {0, 949, 932, 936, 950, 1252, 65001};
    SetDefaultCodePage(kCodePages[data[0] % (sizeof(kCodePages) / sizeof(kCodePages[0]))]);
    std::string script(reinterpret_cast<const char*>(data + 1), size - 1);

    CEventScriptParser parser;
    parser.Create(script);
    CEventScriptParser::SCommand command;
    parser.GetCommand(command);
    while (parser.PopCommand(command)) {
    }

    CEventScriptParser::TArgumentList arguments;
    CEventScriptParser::ParseArguments(script.c_str(), script.size(), arguments);
    LocaleString_FindByte(script.c_str(), script.size(), ']');
    LocaleString_Skip(GetDefaultCodePage(), script.c_str());
    LocaleString_TrimRight(script.data(), script.size());
    return 0;
}
