/*
 * Create reads the script character by character in the default code page and fills a deque of
 * commands, and ParseArguments splits the text after a command's name into name and value pairs.
 * GetCommand peeks at the front, PopCommand consumes it. Line breaks outside brackets produce
 * nothing, each other character outside brackets becomes its own "LETTER" command, and a bracketed
 * command is queued in place, so the queue keeps script order.
 */
#include "engine/base/EventScriptParser.h"

#include <cstring>
#include <string_view>

#include "engine/base/Locale.h"
#include "engine/base/LocaleString.h"
#include "engine/base/Log.h"
#include "engine/base/Utils.h"
#include "platform/os/CodePage.h"

namespace {

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// Cuts trailing white space of a name or value in place.
void TrimRight(std::string& text) { text.resize(LocaleString_TrimRight(text.data(), text.size())); }

}  // namespace

bool CEventScriptParser::Create(const std::string& script) {
    m_commands.clear();
    // An empty string fails silently; a string whose first byte is zero is logged as having no
    // content.
    if (script.empty()) return false;
    if (script[0] == '\0') {
        TraceError("Source file has no content");
        return false;
    }

    const uint32_t codePage = GetDefaultCodePage();
    const char* const text = script.c_str();
    // strlen ends the view at the first zero byte, so anything after it in the string is ignored.
    const std::string_view view(text, std::strlen(text));
    size_t offset = 0;
    while (offset < view.size()) {
        const size_t step = os::CharLength(codePage, view, offset);
        const char c = view[offset];
        if (step == 1 && IsLineBreak(c)) {
            ++offset;
            continue;
        }
        // A multi-byte character is never taken as "[" and becomes one LETTER holding all its
        // bytes.
        if (step != 1 || c != '[') {
            m_commands.push_back({"LETTER", {{"value", std::string(view.substr(offset, step))}}});
            offset += step;
            continue;
        }

        const char* const open = text + offset + 1;
        // The search is limited to the bytes after "[", so an unclosed command fails the whole
        // parse, logging the rest of the script.
        const char* const close = LocaleString_FindByte(open, view.size() - offset - 1, ']');
        if (!close) {
            TraceError(" !! PARSING ERROR - Syntax Error : %s\n", open);
            return false;
        }
        const char* const start = LocaleString_Skip(codePage, open);
        const size_t length = static_cast<size_t>(close - start);
        if (length > MAX_COMMAND_LENGTH) {
            TraceError(" !! PARSING ERROR - Buffer Overflow : %zu, %s\n", length, text);
            return false;
        }

        std::string body(start, length);
        body.resize(LocaleString_TrimRight(body.data(), body.size()));
        SCommand command;
        // Everything before the first blank is the name; with no blank the whole body is the name
        // and argList stays empty.
        const char* const blank = LocaleString_FindByte(body.c_str(), body.size(), ' ');
        if (!blank) {
            command.name = body;
        } else {
            command.name.assign(body.c_str(), blank);
            const char* const rest = LocaleString_Skip(codePage, blank + 1);
            const size_t restLength = std::strlen(rest);
            // Example: "[WAIT time;5|]" gives body "WAIT time;5|", name "WAIT" and rest "time;5|",
            // which yields one argument "time" with value "5".
            if (!ParseArguments(rest, restLength, command.argList)) {
                TraceError(" !! PARSING ERROR - Unknown Arguments : %zu, %s\n", restLength, rest);
                return false;
            }
        }
        m_commands.push_back(std::move(command));
        // Resumes after "]", so text inside a command never becomes LETTER commands.
        offset = static_cast<size_t>(close - text) + 1;
    }
    return true;
}

bool CEventScriptParser::GetCommand(SCommand& command) const {
    if (m_commands.empty()) return false;
    command = m_commands.front();
    return true;
}

bool CEventScriptParser::PopCommand(SCommand& command) {
    if (m_commands.empty()) return false;
    command = std::move(m_commands.front());
    m_commands.pop_front();
    return true;
}

bool CEventScriptParser::ParseArguments(const char* text, size_t length, TArgumentList& arguments) {
    if (!text) return false;
    const uint32_t codePage = GetDefaultCodePage();
    const std::string_view view(text, strnlen(text, length));
    std::string name;
    std::string value;
    bool valueMode = false;
    for (size_t offset = 0; offset < view.size();) {
        const size_t step = os::CharLength(codePage, view, offset);
        const std::string_view character = view.substr(offset, step);
        offset += step;
        if (step == 1) {
            const char c = character[0];
            if (c == '|') {
                if (name.empty()) {
                    TraceError("no argument name");
                    return false;
                }
                TrimRight(name);
                TrimRight(value);
                arguments.push_back({std::move(name), std::move(value)});
                name.clear();
                value.clear();
                valueMode = false;
                continue;
            }
            if (c == ';') {
                valueMode = true;
                continue;
            }
            if (IsLineBreak(c)) continue;
            // Blanks are skipped only before a name's first character; one after ";" is kept, so
            // "a; b" gives value " b".
            if (!valueMode && name.empty() && IsSpace(c)) continue;
        }
        if (valueMode) {
            // Limits count bytes, so a double-byte character uses two.
            if (value.size() + step > MAX_ARGUMENT_VALUE_LENGTH) {
                TraceError("argument value overflow: must be shorter than 64 letters");
                return false;
            }
            value.append(character);
        } else {
            if (name.size() + step > MAX_ARGUMENT_NAME_LENGTH) {
                TraceError("argument name overflow: must be shorter than 32 letters");
                return false;
            }
            name.append(character);
        }
    }
    // A last pair without "|" is kept only when both parts are non-empty: "a;5" adds one argument,
    // while "a;" or a lone "a" adds none and still returns true.
    if (!name.empty() && !value.empty()) {
        TrimRight(name);
        TrimRight(value);
        arguments.push_back({std::move(name), std::move(value)});
    }
    return true;
}
