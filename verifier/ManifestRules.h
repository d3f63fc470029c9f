#pragma once
// The rules for paths inside an installation: which paths are valid, which may be listed in
// the manifest, which are code, which belong to the user, and which entries must be listed.
// Paths are relative to the program folder, "/"-separated, in normal form (lower case).
#include <string>
#include <string_view>

// Bytes A-Z lowered, "\" turned into "/", nothing else changed.
std::string NormalizeManifestPath(std::string_view path);

// 1 to 220 bytes, already in normal form, made of non-empty segments of printable ASCII that
// are not "." or "..", do not end in "." or a blank, hold none of :*?"<>|\ and whose stem is
// no reserved device name (con, prn, aux, nul, com1-com9, lpt1-lpt9).
bool IsValidManifestPath(std::string_view path);
// Exactly "python27.zip", or inside "pack", "lib", "miles" or "bgm".
bool IsUnderAllowedRoot(std::string_view path);
// A program or library by its name: the extension of its last segment is one of .exe .dll
// .pyd .py .pyc .pyo .asi .so, or it is a shared library with a version (name.so.1.2), or it
// is one of the programs "torva2", "launcher", "errorlog" and "patchupdater".
bool IsCodeFileName(std::string_view path);
// The four account files of "pack", which belong to the user and are never listed.
bool IsPerUserFile(std::string_view path);
// Valid, under an allowed root or code, and not a per-user file.
bool CanBeListed(std::string_view path);
// At the top of the program folder, the scan looks only at code files and at these names:
// "python27.zip", "pack", "lib", "miles" and "bgm".
bool IsScannedTopLevelName(std::string_view name);

// The entries every manifest must list, in the order they are checked.
inline constexpr const char* kRequiredManifestEntries[] = {"torva2", "python27.zip", "pack/index",
                                                           "pack/root.velmarix"};
inline constexpr size_t kMaxManifestPathLength = 220;
