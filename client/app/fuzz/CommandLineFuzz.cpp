// The command line as whoever starts the client gives it: the script command line made from it
// (a "-cs" token decoded), the token decoder on the whole input, and the joining of arguments
// into one line (the input's parts between zero bytes), which both splitters must read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/CommandLine.h"
#include "engine/base/Locale.h"
#include "engine/base/TextSplit.h"
#include "engine/base/fuzz/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // A decoded token is at most 255 bytes and holds no zero byte.
    const std::string decoded = DecodeCommandLineToken(input);
    if (decoded.size() > COMMAND_LINE_TOKEN_MAX_LENGTH || decoded.find('\0') != std::string::npos) __builtin_trap();

    const std::string line = MakeScriptCommandLine(input);
    (void)GetFirstCommandLineToken(input);

    // Arguments joined into a line split back into the same tokens (quotes cannot be carried and
    // are left out; the parts between zero bytes are the arguments).
    std::vector<std::string> arguments;
    size_t start = 0;
    for (size_t zero = input.find('\0'); start <= input.size(); zero = input.find('\0', start)) {
        const size_t end = zero == std::string_view::npos ? input.size() : zero;
        std::string argument(input.substr(start, end - start));
        std::erase(argument, '"');
        arguments.push_back(argument);
        start = end + 1;
    }
    const std::string joined = JoinCommandLine(arguments);
    std::vector<std::string> tokens;
    SplitQuotedTokens(joined, " ", tokens);
    if (tokens != arguments || SplitCommandLine(joined) != arguments) __builtin_trap();
    (void)line;
    return 0;
}
