#pragma once
// The client's command line. The program is given its arguments one by one; the switch scan
// and the scripts read them as one line, so they are joined by this rule:
//
//   The arguments after the program's name, in order, with one blank between them. An
//   argument that is empty or holds a blank, a tab, a carriage return or a line feed is
//   written between double quotes. A double quote inside an argument cannot be carried (the
//   line has no escape character) and is left out, with one log line.
//
// SplitCommandLine reads the same arguments back from such a line, and SplitQuotedTokens at
// blanks reads them back as the same tokens.
#include <string>
#include <string_view>
#include <vector>

std::string JoinCommandLine(const std::vector<std::string>& arguments);

// The tokens in order with the separator between them.
void JoinTokens(std::string_view separator, const std::vector<std::string>& tokens, std::string& text);

// The line the scripts get as __COMMAND_LINE__. Split at blanks (a double-quoted run is one
// token): exactly three tokens beginning "-cs" give the tokens joined by blanks with the third
// decoded; three or more beginning "-ncs" give them joined with the first changed to "-cs";
// any other line is given unchanged.
std::string MakeScriptCommandLine(std::string_view commandLine);

// The first token of the line split at blanks ("" when there is none).
std::string GetFirstCommandLineToken(std::string_view commandLine);
