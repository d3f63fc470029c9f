#pragma once
// The user's own folders, in place of the shell's special-folder lookup.
// Keeps: the personal (documents) folder of the user running the client, created on request.
// Does not keep: the other special folders, or per-user redirection through the registry; the
// documents folder is the desktop's XDG documents folder ("XDG_DOCUMENTS_DIR" of the user-dirs
// file under $XDG_CONFIG_HOME, default ~/.config), and ~/Documents when that names none.
#include <string>

namespace os {

// The documents folder without a trailing "/"; empty when the home folder is unknown.
std::string GetDocumentsFolder();

// Makes the folder and its missing parents (mode 0755 less the umask); true when it exists as
// a folder afterwards (a symbolic link to a folder counts, as a user's documents may be one).
bool CreateFolders(const std::string& path);

}  // namespace os
