#pragma once
// The one place a data file is read by name: from the registered packs and the root pack
// first, otherwise from a loose file that the installation check allows. It owns the packs,
// keeps the entry map that says which pack serves a name, and takes the pack keys the server
// sends at login (the masked 32-byte keys of server-registered packs, their unmask value, the
// per-extension keys and the per-file supplementary bytes).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Singleton.h"
#include "engine/base/VaskPack.h"

class CMappedFile;

class CVaskPackManager : public CSingleton<CVaskPackManager> {
public:
    CVaskPackManager();
    ~CVaskPackManager() override;

    // The name with ASCII letters lowered and "\" turned into "/"; answers the number of
    // separators ("/" or "\") it holds.
    static uint32_t ConvertFileName(std::string_view name, std::string& normalName);

    // Opens "<pack name>.Velmarix" and adds its entries (see CVaskPack::Create for which entry
    // of a name serves it). The name ends at its first NUL or at the end of the view, so a
    // fixed-size field from the server can be passed whole. A name registered before is not
    // opened again and the key is ignored. A mount path that is neither null nor begins with
    // "*" is recorded with the first pack registered under it. False, without a log line of
    // its own, when the pack cannot be opened.
    bool RegisterPack(std::string_view packName, const char* mountPath, const uint8_t* key);
    // Opens the root pack, whose entries also serve every name without a separator.
    bool RegisterRootPack(const char* packName);

    // GetFromPack, else GetFromFile with the name as given. On success data points at the
    // whole file and file.Size() counts it; both live as long as the file object.
    bool Get(CMappedFile& file, std::string_view name, const void** data);
    // A name with a separator: the first entry registered under its CRC whose name is the
    // normal name; without one: the root pack's entry.
    bool GetFromPack(CMappedFile& file, std::string_view name, const void** data);
    // The whole loose file, when the installation check allows the name.
    bool GetFromFile(CMappedFile& file, std::string_view name, const void** data);
    bool IsExistInPack(std::string_view name) const;
    // In a pack, or an allowed loose file.
    bool IsExist(std::string_view name) const;

    // Unmasks the key of every keyed pack once; packs unmasked before are left alone.
    bool DecryptPackKeys(uint32_t seed);
    // The server's key block: a signed record count N, then per record its length R (the
    // bytes after it), the PackNameHash of the pack's name part and that pack's key block of
    // R - 4 bytes. Reading stops at the end of the block and at the first record that does
    // not fit it, with one log line. Answers the bytes read.
    uint32_t RetrieveHybridCryptPackKeys(const uint8_t* block, uint32_t length);
    // The server's supplementary block: a signed record count N, then per record the pack's
    // hash, a file hash, a length byte and that many bytes. Records of packs not registered
    // are skipped; reading stops at the first record that does not fit the block.
    void RetrieveHybridCryptPackSupplementaryData(const uint8_t* block, uint32_t length);

    // Set once the pack list has been read; lookups are packs first either way.
    bool IsPackMode() const { return m_packMode; }
    void SetPackMode() { m_packMode = true; }
    // Sets the search mode to 1 whatever it is given.
    void SetSearchMode(int mode = 1);
    int GetSearchMode() const { return m_searchMode; }

    // The packs recorded under their mount paths, in registration order.
    const std::vector<const CVaskPack*>& GetMountedPacks() const { return m_mountedPacks; }

private:
    // The registered pack whose name part hashes to the value; the earliest registered wins.
    CVaskPack* FindPackByNameHash(uint32_t packHash) const;
    // The first entry registered under the normal name's CRC with exactly that name.
    const SPackEntryRef* FindEntryRef(const std::string& normalName) const;

    struct SPackNameHasher {
        size_t operator()(const std::string& name) const;
    };

    TPackEntryMap m_entryMap;
    CVaskPack m_rootPack;
    std::unordered_map<std::string, CVaskPack*, SPackNameHasher> m_packsByName;
    // Owns the packs, in registration order.
    std::vector<std::unique_ptr<CVaskPack>> m_packs;
    std::unordered_map<std::string, CVaskPack*, SPackNameHasher> m_packsByMountPath;
    std::vector<const CVaskPack*> m_mountedPacks;
    std::string m_normalName;  // shared by GetFromPack calls, under the lock
    std::mutex m_lock;
    bool m_packMode = false;
    int m_searchMode = 0;
};
