#include "client/app/SelfTest.h"

#include <cstdarg>
#include <cstdio>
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

// The report, written a line at a time as each step ends, so a crash leaves the steps done.
class CReport {
public:
    bool Open() { return m_file.Open(kReportFileName, os::FileAccess::ReadWrite, os::FileCreation::CreateAlways); }

    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list arguments;
        va_start(arguments, format);
        va_list measure;
        va_copy(measure, arguments);
        const int length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (length > 0) {
            std::string text(static_cast<size_t>(length) + 1, '\0');
            std::vsnprintf(text.data(), text.size(), format, arguments);
            text.back() = '\n';
            m_file.Write(text.data(), text.size());
        }
        va_end(arguments);
    }

private:
    os::File m_file;
};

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
    CReport report;
    if (!report.Open()) return kSelfTestReportNotWritable;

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
            report.Line("FAIL pack %s", packName.c_str());
            failed = true;
            break;
        }
        // Entry by entry in index order, so two entries of one name are both read.
        const std::vector<SPackIndexEntry>& entries = pack.GetIndexEntries();
        for (const SPackIndexEntry& entry : entries) {
            CMappedFile file;
            const void* data = nullptr;
            if (pack.GetByEntry(file, entry.fileName, &entry, &data)) {
                ++readable;
            } else {
                report.Line("REJECT resource %s in %s", entry.fileName, packName.c_str());
                ++rejected;
            }
        }
        ++packCount;
        report.Line("Pack %s: %u resources", packName.c_str(), static_cast<uint32_t>(entries.size()));
    }

    if (!failed) {
        CPythonLauncher launcher(GetVerifiedClientFolder());
        if (launcher.RunSimpleString(kLibraryImports)) {
            report.Line("Python zip imports OK");
        } else {
            report.Line("FAIL Python zip imports");
            failed = true;
        }
    }

    report.Line("%s: %u packages, %u readable resources, %u rejected resources", failed ? "FAIL" : "OK", packCount,
                readable, rejected);
    if (failed) return kSelfTestFailed;
    return rejected > 0 ? kSelfTestRejectedEntries : kSelfTestPassed;
}
