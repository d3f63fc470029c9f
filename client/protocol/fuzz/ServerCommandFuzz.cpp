// The server command line: its tokenizer and numbers, and the commands carried out (without
// scripts, so nothing claims them and the game window is absent). Input: the line's bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/protocol/PythonNetworkStream.h"
#include "client/protocol/ServerCommandTokens.h"
#include "client/protocol/fuzz/DrainMessages.h"
#include "engine/base/fuzz/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    static CPythonNetworkStream* stream = new CPythonNetworkStream;
    const std::string line(reinterpret_cast<const char*>(data), size);
    // Wide enough for any count of numbers at either end of the int range.
    int64_t sum = 0;
    for (const std::string& token : SplitServerCommand(line)) sum += ServerCommandNumber(token);
    (void)sum;
    stream->ServerCommand(line.c_str());  // stops at the first zero byte, as the chat text does
    DrainMessages();
    return 0;
}
