/*
 * Implements the packbuilder command line: it parses the options, gathers sources from a folder
 * walk and then from a list file, adds each file to a CPackBuilder with its storage type and
 * writes the pack. With --verify it then opens the written pack through the client's pack reader
 * and checks that each entry reads back as its source file. Keys from the options are set on the
 * builder before any entry is added, because Add encodes at once. Argument errors return 2, any
 * read, encode, write or verify failure returns 1, and success returns 0.
 */
#include "tools/pack/PackCommand.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>

#include "engine/base/FilePath.h"
#include "engine/base/FolderInstallationFiles.h"
#include "engine/base/MappedFile.h"
#include "platform/os/File.h"
#include "tools/pack/PackBuilder.h"

namespace packtool {

namespace {

// The one supplementary byte the verifier supplies for each type 5 entry and then expects at the
// end of that entry's data.
constexpr uint8_t kVerifySupplementaryByte = 0x5A;

// One entry to pack: its name in the pack, the file it comes from and its storage type.
struct SSource {
    std::string entryName;
    std::string path;
    uint8_t storageType;
};

struct SOptions {
    std::string out;
    std::string folder;
    std::string prefix;
    std::string list;
    // --type applies only to folder sources; list lines give their own type.
    uint8_t folderType = PACK_STORAGE_LZO;
    bool packedIndex = false;
    bool verify = false;
    std::optional<TPackKey> key;
    struct SExtensionKey {
        std::string extension;
        TBlockKey key;
        TBlockKey iv;
    };
    std::vector<SExtensionKey> extensionKeys;
};

// Needs exactly two digits per byte, in either case and without any prefix: "0aFF" with size 2
// gives 0x0A, 0xFF. On a bad digit, bytes before it may already have been written.
bool ParseHex(const std::string& text, uint8_t* out, size_t size) {
    if (text.size() != size * 2) return false;
    for (size_t i = 0; i < size; ++i) {
        unsigned value = 0;
        for (size_t j = 0; j < 2; ++j) {
            const char c = text[2 * i + j];
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            value = value * 16 + digit;
        }
        out[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// Accepts one digit below PACK_STORAGE_TYPE_COUNT, so "10" fails on its length.
bool ParseStorageType(const std::string& text, uint8_t& type) {
    if (text.size() != 1 || text[0] < '0' || text[0] >= '0' + PACK_STORAGE_TYPE_COUNT) return false;
    type = static_cast<uint8_t>(text[0] - '0');
    return true;
}

// False only when the file cannot be opened or a hard read error occurs.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Every regular file below the folder, depth first in the listing's sorted order.
void CollectFolder(const std::string& folder, const std::string& namePrefix, uint8_t type,
                   std::vector<SSource>& sources) {
    // A sub-folder extends both the disk path and the entry-name prefix with "/", so entry names
    // mirror the folder tree below the prefix.
    std::vector<os::FolderEntry> entries;
    os::ListFolder(folder, entries);
    for (const os::FolderEntry& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        if (entry.isFolder) {
            CollectFolder(path, namePrefix + entry.name + "/", type, sources);
        } else {
            sources.push_back({namePrefix + entry.name, path, type});
        }
    }
}

// Each line is type, entry name and source separated by tabs; the source takes the rest of the
// line, tabs included. A trailing CR from CRLF files is dropped, and blank lines and lines
// starting with "#" are skipped. The first bad line stops the read with its line number.
bool ReadList(const std::string& listPath, std::vector<SSource>& sources, std::ostream& error) {
    std::ifstream list(listPath);
    if (!list) {
        error << "cannot read the list " << listPath << "\n";
        return false;
    }
    const std::string base = std::filesystem::path(listPath).parent_path().string();
    std::string line;
    for (int number = 1; std::getline(list, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string type, name, source;
        SSource entry;
        if (!std::getline(fields, type, '\t') || !std::getline(fields, name, '\t') || !std::getline(fields, source) ||
            !ParseStorageType(type, entry.storageType) || name.empty() || source.empty()) {
            error << listPath << ":" << number << ": expected <type> TAB <entry name> TAB <source file>\n";
            return false;
        }
        entry.entryName = name;
        // Relative sources resolve against the list's folder: a list at lists/a.txt naming
        // data/x.bin reads lists/data/x.bin; a list in the working folder has no parent, so its
        // sources stay as given.
        entry.path =
            std::filesystem::path(source).is_absolute() ? source : (base.empty() ? source : base + "/" + source);
        sources.push_back(entry);
    }
    return true;
}

// Each option but the two flags consumes the next argument as its value; valid starts as hasValue,
// so an option at the very end without a value fails. Repeated options overwrite earlier ones,
// except --ext-key, whose records accumulate.
bool ParseArguments(const std::vector<std::string>& arguments, SOptions& options, std::ostream& error) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        const std::string value = hasValue ? arguments[i + 1] : std::string();
        bool takesValue = true;
        bool valid = hasValue;
        if (argument == "--out") {
            options.out = value;
        } else if (argument == "--folder") {
            options.folder = value;
        } else if (argument == "--prefix") {
            options.prefix = value;
        } else if (argument == "--list") {
            options.list = value;
        } else if (argument == "--type") {
            valid = valid && ParseStorageType(value, options.folderType);
        } else if (argument == "--key") {
            TPackKey key{};
            valid = valid && ParseHex(value, key.data(), key.size());
            options.key = key;
        } else if (argument == "--ext-key") {
            SOptions::SExtensionKey record;
            // The value is extension:key:iv in hex; when the first colon is missing, second stays
            // npos and the check fails before any substr runs.
            const size_t first = value.find(':');
            const size_t second = first == std::string::npos ? first : value.find(':', first + 1);
            // first > 0 rejects an empty extension, and each hex part must have exactly the length
            // of its key or IV.
            valid = valid && second != std::string::npos && first > 0 &&
                    ParseHex(value.substr(first + 1, second - first - 1), record.key.data(), record.key.size()) &&
                    ParseHex(value.substr(second + 1), record.iv.data(), record.iv.size());
            if (valid) {
                record.extension = value.substr(0, first);
                options.extensionKeys.push_back(record);
            }
        } else if (argument == "--packed-index") {
            options.packedIndex = true;
            takesValue = false;
            valid = true;
        } else if (argument == "--verify") {
            options.verify = true;
            takesValue = false;
            valid = true;
        } else {
            error << "unknown argument " << argument << "\n";
            return false;
        }
        if (!valid) {
            error << "bad or missing value for " << argument << "\n";
            return false;
        }
        // Skips past the value just consumed.
        if (takesValue) ++i;
    }
    // An output and at least one of --folder or --list are required.
    if (options.out.empty() || (options.folder.empty() && options.list.empty())) {
        error << "usage: packbuilder --out <name>.velmarix (--folder <dir> | --list <file>) [options]\n";
        return false;
    }
    return true;
}

// Opens the written pack as the client would and reads every source back.
bool Verify(const SOptions& options, const std::vector<SSource>& sources, const CPackBuilder& builder,
            std::ostream& out, std::ostream& error) {
    // The pack reader opens packs by their stem relative to the installation folder, so the output
    // must already be in normal form and end in the extension. An allow-list of just this pack is
    // installed for the duration of the check and the previous installation files are put back
    // afterwards. The key is masked with seed 0 and unmasked by DecryptKey(0), matching the route
    // a served key takes.
    const std::filesystem::path outPath = std::filesystem::absolute(options.out);
    const std::string fileName = outPath.filename().string();
    std::string normalName;
    NormalizePathCopy(fileName, normalName);
    const std::string extension = ".velmarix";
    if (fileName != normalName || fileName.size() <= extension.size() ||
        fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0) {
        error << "--verify needs an output named in lower case ending in " << extension << "\n";
        return false;
    }
    CAllowListInstallationFiles files(outPath.parent_path().string());
    files.Allow(fileName);
    const IInstallationFiles* previous = GetInstallationFiles();
    SetInstallationFiles(&files);
    const std::string stem = fileName.substr(0, fileName.size() - extension.size());

    bool verified = true;
    {
        TPackEntryMap entryMap;
        CVaskPack pack;
        std::optional<TPackKey> masked;
        if (options.key) masked = MaskPackKey(*options.key, 0);
        // The reader opens packs by names relative to the installation folder, as the client does.
        const std::filesystem::path current = std::filesystem::current_path();
        // The working folder is changed only around Create and restored straight after it.
        std::filesystem::current_path(outPath.parent_path());
        const bool created = pack.Create(entryMap, stem.c_str(), "", true, masked ? masked->data() : nullptr);
        std::filesystem::current_path(current);
        if (!created) {
            error << "the pack reader refuses " << options.out << "\n";
            verified = false;
        } else {
            pack.DecryptKey(0);
            const std::vector<uint8_t> keyBlock = builder.MakeExtensionKeyBlock();
            // Loads the same extension key block the builder encoded with, as a server would
            // supply it.
            pack.GetKeyStore().SetExtensionKeys(keyBlock.data(), static_cast<uint32_t>(keyBlock.size()));
            for (const SSource& source : sources) {
                std::vector<uint8_t> expected;
                ReadFileBytes(source.path, expected);
                std::string entryName;
                NormalizePathCopy(source.entryName, entryName);
                if (source.storageType == PACK_STORAGE_HYBRID_SUPPLEMENTARY) {
                    // Each type 5 entry gets a supplementary record keyed by its normalised name,
                    // replacing the store's previous one before its read.
                    const uint8_t extra = kVerifySupplementaryByte;
                    const std::vector<uint8_t> record = MakeSupplementaryRecord(entryName, {&extra, 1});
                    pack.GetKeyStore().SetSupplementaryData(record.data(), static_cast<uint32_t>(record.size()));
                    expected.push_back(extra);
                }
                CMappedFile file;
                const void* data = nullptr;
                const bool read = pack.Get(file, source.entryName, &data);
                // memcmp runs only for non-empty data, since an empty entry need not give a data
                // pointer.
                if (!read || file.Size() != expected.size() ||
                    (file.Size() > 0 && std::memcmp(data, expected.data(), expected.size()) != 0)) {
                    error << "entry " << source.entryName << " does not read back\n";
                    verified = false;
                }
            }
        }
    }
    // Restored whether or not verification passed.
    SetInstallationFiles(previous);
    if (verified) out << "verified " << sources.size() << " entries\n";
    return verified;
}

}  // namespace

int RunPackCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& error) {
    SOptions options;
    if (!ParseArguments(arguments, options, error)) return 2;
    std::vector<SSource> sources;
    // Folder sources come first and list sources after, in the order they appear in the list.
    if (!options.folder.empty()) CollectFolder(options.folder, options.prefix, options.folderType, sources);
    if (!options.list.empty() && !ReadList(options.list, sources, error)) return 1;

    CPackBuilder builder;
    builder.SetPackedIndex(options.packedIndex);
    if (options.key) builder.SetPackKey(*options.key);
    for (const auto& record : options.extensionKeys) builder.SetExtensionKey(record.extension, record.key, record.iv);
    for (const SSource& source : sources) {
        std::vector<uint8_t> bytes;
        std::string reason;
        if (!ReadFileBytes(source.path, bytes)) {
            error << "cannot read " << source.path << "\n";
            return 1;
        }
        // The first file that cannot be read or encoded stops the run before anything is written.
        if (!builder.Add(source.entryName, bytes, source.storageType, &reason)) {
            error << source.entryName << ": " << reason << "\n";
            return 1;
        }
    }
    if (!builder.Write(options.out)) {
        error << "cannot write " << options.out << "\n";
        return 1;
    }
    out << "wrote " << sources.size() << " entries to " << options.out << "\n";
    // Verification runs only after the pack is written, since it reads the file back from disk.
    if (options.verify && !Verify(options, sources, builder, out, error)) return 1;
    return 0;
}

}  // namespace packtool
