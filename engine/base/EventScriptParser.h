#pragma once
// Turns a quest or event script into a queue of commands: each bracketed command
// "[NAME arg;value|arg;value]" becomes one command with its arguments, and every other
// character becomes a "LETTER" command of its own, so the event text can be shown one
// character at a time. The script is walked by characters of the default code page, so the
// second byte of a double-byte character never closes a command or an argument.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

class CEventScriptParser {
public:
    struct SArgument {
        std::string name;
        std::string value;
        bool operator==(const SArgument&) const = default;
    };
    using TArgumentList = std::vector<SArgument>;
    struct SCommand {
        std::string name;
        TArgumentList argList;
        bool operator==(const SCommand&) const = default;
    };

    // The text between "[" and "]" holds at most this many bytes after its leading white
    // space; argument names and values at most these.
    static constexpr size_t MAX_COMMAND_LENGTH = 1023;
    static constexpr size_t MAX_ARGUMENT_NAME_LENGTH = 32;
    static constexpr size_t MAX_ARGUMENT_VALUE_LENGTH = 64;

    CEventScriptParser() = default;
    virtual ~CEventScriptParser() = default;

    // Empties the queue and parses the script, which ends at its first zero byte. On failure
    // one line is logged and the commands parsed before it stay queued.
    bool Create(const std::string& script);
    // The first command; false when the queue is empty.
    bool GetCommand(SCommand& command) const;
    // The first command, taken off the queue; false when the queue is empty.
    bool PopCommand(SCommand& command);
    size_t GetCommandCount() const { return m_commands.size(); }

    // Arguments "name;value|name;value" within length (or up to a zero byte), appended to
    // arguments. False, with one line logged, for an empty name before "|" or a name or value
    // over its limit.
    static bool ParseArguments(const char* text, size_t length, TArgumentList& arguments);

private:
    std::deque<SCommand> m_commands;
};
