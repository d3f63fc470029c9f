#pragma once
// Path, extension and folder helpers and ASCII case folding. Names from data and scripts
// use "\" or "/" and any case; NormalizePath gives the form pack entries and file keys use.
#include <string>
#include <string_view>

// The full path of the program file ("" when it cannot be read).
void GetExcutableFilePath(std::string& path);

// Appends (does not assign) the text after the last "." of the path, unless a "/" or "\"
// comes after that ".", there is none, or it is the last character.
void GetFileExtension(std::string_view path, std::string& extension);
// A copy of the path without the part from its last "." (the whole path when it has none).
std::string RemoveFileExtension(std::string_view path);
// The path up to and including its last "/" or "\"; empty when it has neither.
void GetFileFolder(std::string_view path, std::string& folder);
// GetFileFolder into one shared string, valid until the next call.
const char* GetFileFolderStatic(std::string_view path);
// The text after the last "/" or "\" that is not the first character; the whole path when
// there is none.
std::string GetFileNameFromPath(std::string_view path);

void ConvertSlashToBackslash(std::string& path);
// "\" becomes "/" and ASCII upper case becomes lower case.
void NormalizePath(std::string& path);
void NormalizePathCopy(std::string_view source, std::string& normalized);
// The name as files on disk are opened here: "\" separators become "/".
std::string GetLocalFilePath(std::string_view name);

// A-Z become a-z; every other byte is kept.
char ToLowerASCII(char c);
void ToLowerString(std::string& text);
// Equal texts when A-Z and a-z count as the same.
bool EqualNoCaseASCII(std::string_view a, std::string_view b);
// The text begins with the prefix when A-Z and a-z count as the same.
bool StartsWithNoCaseASCII(std::string_view text, std::string_view prefix);

// True when something exists at the path.
bool IsFileExist(const char* path);
// True when the name holds a ":" anywhere (a drive or a data root such as "d:/...").
bool IsAbsoluteFileName(std::string_view name);
// Creates, shortest first, every folder named by the path up to one of its separators; the
// part after the last separator is not created. Existing folders are fine; null or "" does
// nothing.
void CreateFolderPath(const char* path);
