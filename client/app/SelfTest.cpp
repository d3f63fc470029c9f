#include "client/app/SelfTest.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/FilePath.h"
#include "engine/base/InstallationFiles.h"
#include "engine/base/LZObject.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPack.h"
#include "engine/base/VaskPackManager.h"
#include "engine/script/PythonLauncher.h"
#include "platform/os/File.h"

namespace {

constexpr char kReportFileName[] = "lumo-selftest.txt";
constexpr char kPackFolder[] = "pack";

constexpr char kLibraryImports[] =
    "import sys, os, encodings, codecs, json, imp, math, random, struct, traceback\n"
    "assert len(sys.path) == 1 and sys.path[0].endswith('/python27.zip')\n"
    "assert 'python27.zip' in os.__file__\n"
    "assert 'python27.zip' in json.__file__\n";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ReportFile = std::unique_ptr<std::FILE, FileCloser>;

// The pack files of the folder, by name without their extension, in the listing's order.
// The extension is matched without regard to case, as the pack layer names its files.
bool FindPackFiles(std::vector<std::string>& packNames) {
    const std::string extension = packformat::kExtension;
    std::vector<os::FolderEntry> entries;
    if (!os::ListFolder(kPackFolder, entries)) return false;
    for (const os::FolderEntry& entry : entries) {
        if (entry.isFolder || entry.name.size() <= extension.size()) continue;
        const std::string_view name = entry.name;
        const std::string_view stem = name.substr(0, name.size() - extension.size());
        if (!EqualNoCaseASCII(name.substr(stem.size()), extension)) continue;
        packNames.push_back(std::string(kPackFolder) + "/" + std::string(stem));
    }
    return !packNames.empty();
}

}  // namespace

int RunSelfTest() {
    ReportFile report(std::fopen(kReportFileName, "w"));
    if (!report) return kSelfTestReportNotWritable;

    CLZO lzo;
    CVaskPackManager packManager;

    std::vector<std::string> packNames;
    if (!FindPackFiles(packNames)) return kSelfTestNoPack;

    bool failed = false;
    uint32_t packCount = 0;
    uint32_t readable = 0;
    uint32_t rejected = 0;
    for (const std::string& packName : packNames) {
        // A map of its own: the pack and the references into it end with this step.
        TPackEntryMap entryMap;
        CVaskPack pack;
        if (!pack.Create(entryMap, packName.c_str(), "", true, nullptr)) {
            std::fprintf(report.get(), "FAIL pack %s\n", packName.c_str());
            failed = true;
            break;
        }
        // The entries as the client reaches them: by the names the pack lists (the first entry
        // of a name CRC), each read by that name. An entry whose stored CRC or spelling does
        // not lead back to it is rejected, as the client could not read it either.
        std::vector<std::string> names;
        if (!pack.GetNames(names)) {
            failed = true;
            break;
        }
        for (const std::string& name : names) {
            CMappedFile file;
            const void* data = nullptr;
            if (pack.Get(file, name, &data)) {
                ++readable;
            } else {
                std::fprintf(report.get(), "REJECT resource %s in %s\n", name.c_str(), packName.c_str());
                ++rejected;
            }
        }
        ++packCount;
        std::fprintf(report.get(), "Pack %s: %u resources\n", packName.c_str(), static_cast<uint32_t>(names.size()));
        std::fflush(report.get());
    }

    if (!failed) {
        CPythonLauncher launcher(GetVerifiedClientFolder());
        if (launcher.RunSimpleString(kLibraryImports)) {
            std::fputs("Python zip imports OK\n", report.get());
        } else {
            std::fputs("FAIL Python zip imports\n", report.get());
            failed = true;
        }
    }

    std::fprintf(report.get(), "%s: %u packages, %u readable resources, %u rejected resources\n",
                 failed ? "FAIL" : "OK", packCount, readable, rejected);
    if (failed) return kSelfTestFailed;
    return rejected > 0 ? kSelfTestRejectedEntries : kSelfTestPassed;
}
