/*
 * Builds a client installation for start-up tests in a temporary folder. TestInstallation supplies
 * the folder, the path and test-key signing. The constructor copies the build's python27.zip and
 * writes placeholder library files, a locale file, a pack list and two packs. WritePack hands
 * every entry to CPackBuilder and writes the archive only when each add has succeeded. SignWith
 * writes a signed manifest over the installation path with a caller-given private key, separately
 * from the constructor.
 */
#include "client/app/tests/ClientInstallation.h"

#include <filesystem>

#include "tests/support/ScriptHost.h"
#include "tools/manifest/ManifestTool.h"
#include "tools/pack/PackBuilder.h"

namespace testsupport {

namespace {

// Each of these is written under lib/ with the text "library" as its content, not compiled code.
constexpr const char* kLibraryFiles[] = {
    "userdict.pyc", "__future__.pyc", "copy_reg.pyc", "linecache.pyc", "ntpath.pyc", "os.pyc",
    "site.pyc",     "stat.pyc",       "string.pyc",   "traceback.pyc", "types.pyc",
};

}  // namespace

ClientInstallation::ClientInstallation(const std::string& systemScript) {
    const TempFolder& folder = Folder();
    // Without overwrite_existing, copy_file fails when the target already exists; with it, the
    // build's archive replaces any earlier copy.
    std::filesystem::copy_file(PythonHome() + "/python27.zip", folder / "python27.zip",
                               std::filesystem::copy_options::overwrite_existing);
    for (const char* name : kLibraryFiles) folder.Write(std::string("lib/") + name, "library");
    folder.Write("locale.cfg", "10 1252 germany\n");
    WritePackList("PACK\n*\nui\n");
    // Every installation has the locale's atlas of map origins; the background reads it at start.
    WritePack("root", {{"system.py", systemScript}, {"locale/germany/atlasinfo.txt", "map_test 0 0 1 1\n"}});
    // The std::string length constructor keeps all three bytes; a plain literal would stop at the
    // zero byte and store only "a".
    WritePack("ui", {{"ui/loader.py", "loaded = 7\n"}, {"ui/data.txt", std::string("a\0b", 3)}});
}

bool ClientInstallation::WritePack(const std::string& name, const TEntries& entries, uint8_t storageType) const {
    packtool::CPackBuilder builder;
    for (const auto& [entry, bytes] : entries) {
        // The first entry the builder refuses ends the call with false, before any file is
        // written.
        if (!builder.Add(entry, std::vector<uint8_t>(bytes.begin(), bytes.end()), storageType)) return false;
    }
    // The archive goes to "pack/<name>.velmarix" under the installation folder, for example
    // "pack/ui.velmarix".
    return builder.Write(Folder() / ("pack/" + name + ".velmarix"));
}

bool ClientInstallation::SignWith(const std::vector<uint8_t>& privateKey) const {
    std::string error;
    // The error text is dropped; callers see only whether the manifest was written.
    return WriteSignedManifest(Path(), privateKey, kMinManifestStamp, error);
}

}  // namespace testsupport
