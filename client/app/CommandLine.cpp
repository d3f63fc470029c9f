/*
 * Turns an argument list into one command line and reads tokens back from such lines:
 * JoinCommandLine builds the line, SplitAtBlanks splits at blanks with double-quoted runs kept
 * whole, and MakeScriptCommandLine and GetFirstCommandLineToken work on those tokens.
 */
#include "client/app/CommandLine.h"

#include "engine/base/Locale.h"
#include "engine/base/Log.h"
#include "engine/base/TextSplit.h"

namespace {

// An empty argument is quoted too, so that it still reads back as a token of its own.
bool NeedsQuotes(std::string_view argument) {
    return argument.empty() || argument.find_first_of(" \t\r\n") != std::string_view::npos;
}

std::vector<std::string> SplitAtBlanks(std::string_view commandLine) {
    std::vector<std::string> tokens;
    // A quote left open drops its token, as the scan always has; the joined line closes them.
    SplitQuotedTokens(commandLine, " ", tokens);
    return tokens;
}

}  // namespace

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // A copy, so that removing quotes leaves the caller's vector unchanged.
        std::string argument = arguments[i];
        if (argument.find('"') != std::string::npos) {
            // The logged index counts from 1.
            TraceError(
                "JoinCommandLine: argument %zu holds a double quote, which the command line cannot carry; "
                "it is left out",
                i + 1);
            std::erase(argument, '"');
        }
        if (i > 0) line += ' ';
        if (NeedsQuotes(argument)) {
            line += '"';
            line += argument;
            line += '"';
        } else {
            line += argument;
        }
    }
    return line;
}

void JoinTokens(std::string_view separator, const std::vector<std::string>& tokens, std::string& text) {
    text.clear();
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) text += separator;
        text += tokens[i];
    }
}

std::string MakeScriptCommandLine(std::string_view commandLine) {
    std::vector<std::string> tokens = SplitAtBlanks(commandLine);
    // For example "-ncs a b" has three tokens and becomes "-cs a b"; any other count or first
    // token returns the line exactly as given, quotes included.
    if (tokens.size() == 3 && tokens[0] == "-cs") {
        tokens[2] = DecodeCommandLineToken(tokens[2]);
    } else if (tokens.size() >= 3 && tokens[0] == "-ncs") {
        tokens[0] = "-cs";
    } else {
        return std::string(commandLine);
    }
    std::string line;
    // Joined without quotes, so a token that held a blank splits into several tokens if the result
    // is split again.
    JoinTokens(" ", tokens, line);
    return line;
}

std::string GetFirstCommandLineToken(std::string_view commandLine) {
    const std::vector<std::string> tokens = SplitAtBlanks(commandLine);
    return tokens.empty() ? std::string() : tokens.front();
}
