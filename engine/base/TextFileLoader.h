#pragma once
// Group text files: keys with values, named lists and nested named groups, read from the packs
// into a tree that the reader walks with a current-node cursor. Keys, list names and group
// names are matched by the CRC-32 of their lower-case text, so callers pass lower-case names;
// values keep their case. Numbers are read as in the "C" locale whatever the process locale.
//
// Also the flat key/start...end reader of the same files' simpler cousins, and the indented
// writer used for settings and motion text.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/MemoryTextFileLoader.h"

namespace os {
class File;
}

using CTokenVector = std::vector<std::string>;
using CTokenVectorMap = std::map<std::string, CTokenVector>;

class CTextFileLoader {
public:
    struct SGroupNode {
        uint32_t nameKey = 0;  // GetCRC32 of the name
        std::string name;      // lower case
        std::map<uint32_t, CTokenVector> keys;
        SGroupNode* parent = nullptr;
        std::vector<SGroupNode*> children;  // in file order

        void Clear();
    };

    CTextFileLoader();
    virtual ~CTextFileLoader();
    CTextFileLoader(const CTextFileLoader&) = delete;
    CTextFileLoader& operator=(const CTextFileLoader&) = delete;

    // Reads the file through the pack manager and parses it into the tree; a second file adds
    // to the tree of the first. False when the file cannot be read or does not parse (the part
    // parsed before the fault stays).
    bool Load(std::string_view fileName);
    // The same over the file's bytes, the name only naming it.
    bool LoadFromMemory(std::string_view fileName, const void* data, size_t size);
    // True until a file was read.
    bool IsEmpty() const { return m_fileName.empty(); }
    const std::string& GetFileName() const { return m_fileName; }

    // One loader per file name (as passed), owned by the cache; its cursor is at the root. A
    // file that cannot be read gives an empty loader. Until SetCacheMode every fetch reloads
    // the file into a new loader, and the loader fetched before is deleted.
    static CTextFileLoader* GetCachedLoader(std::string_view fileName);
    // Turns the loader cache on (once the pack list has been read). SetPackMode is the same
    // program-wide switch under the name the pack-list reader uses.
    static void SetCacheMode();
    static void SetPackMode() { SetCacheMode(); }
    static bool IsCacheMode();
    // Deletes every cached loader and every tree node ever made. At shutdown, after the last
    // loader of any kind is gone.
    static void DestroySystem();

    // Navigation; each answers false and leaves the cursor where it was when it cannot move.
    uint32_t GetChildNodeCount() const;
    // The first child whose name's CRC is that of the name as given.
    bool EnterChildNode(std::string_view name);
    // The child named "<name><index as two digits at least>", e.g. element03.
    bool EnterIndexedChildNode(std::string_view name, uint32_t index);
    bool EnterChildNodeByIndex(uint32_t index);
    bool LeaveToParentNode();
    void ResetToRootNode() { m_currentNode = &m_rootNode; }
    bool GetCurrentNodeName(std::string& name) const;
    // The distinct keys of the current node.
    uint32_t GetCurrentNodeKeyCount() const { return static_cast<uint32_t>(m_currentNode->keys.size()); }

    // Key readers of the current node, by the CRC of the key as given. Each answers false, with
    // the output untouched, when the key is missing and (all but FindKeyValues) when its value
    // list is empty or, for the vector readers, does not hold exactly as many values.
    bool FindKeyValues(std::string_view key, const CTokenVector** values) const;
    bool ReadKeyString(std::string_view key, std::string& value) const;
    // The first value as a decimal 64-bit integer (sign allowed), cut to the output's width.
    bool ReadKeyDWORD(std::string_view key, uint32_t& value) const;
    bool ReadKeyInt(std::string_view key, int32_t& value) const;
    bool ReadKeyWord(std::string_view key, uint16_t& value) const;
    bool ReadKeyByte(std::string_view key, uint8_t& value) const;
    bool ReadKeyFloat(std::string_view key, float& value) const;
    // Exactly as many values as outputs, each as a float.
    bool ReadKeyFloatsInto(std::string_view key, std::initializer_list<float*> outputs) const;

    // Any type with float members x, y (and z); colours with r, g, b, a.
    template <typename TVector2>
    bool ReadKeyVector2(std::string_view key, TVector2& value) const {
        return ReadKeyFloatsInto(key, {&value.x, &value.y});
    }
    template <typename TVector3>
    bool ReadKeyVector3(std::string_view key, TVector3& value) const {
        return ReadKeyFloatsInto(key, {&value.x, &value.y, &value.z});
    }
    template <typename TVector3>
    bool ReadKeyPosition(std::string_view key, TVector3& value) const {
        return ReadKeyVector3(key, value);
    }
    template <typename TColor>
    bool ReadKeyColor(std::string_view key, TColor& value) const {
        return ReadKeyFloatsInto(key, {&value.r, &value.g, &value.b, &value.a});
    }

private:
    // Parses lines from the cursor into the node; see the .cpp for the syntax.
    bool LoadGroup(SGroupNode* groupNode, uint32_t nesting);
    // The value list of the key in the current node, or null.
    const CTokenVector* FindValues(std::string_view key) const;
    // The first value's integer, cut to the output's width.
    template <typename TInteger>
    bool ReadKeyInteger(std::string_view key, TInteger& value) const;

    std::string m_fileName;
    std::vector<uint8_t> m_fileBytes;  // grows to the largest file read, never shrinks
    size_t m_lineCursor = 0;
    CMemoryTextFileLoader m_lines;
    SGroupNode m_rootNode;
    SGroupNode* m_currentNode;
    std::vector<SGroupNode*> m_takenNodes;  // taken from the node pool for this loader
};

// Leaves the group a reader entered when the reader's scope ends, on every path.
class CTextFileLoaderNodeGuard {
public:
    explicit CTextFileLoaderNodeGuard(CTextFileLoader& loader) : m_loader(loader) {}
    ~CTextFileLoaderNodeGuard() { m_loader.LeaveToParentNode(); }
    CTextFileLoaderNodeGuard(const CTextFileLoaderNodeGuard&) = delete;
    CTextFileLoaderNodeGuard& operator=(const CTextFileLoaderNodeGuard&) = delete;

private:
    CTextFileLoader& m_loader;
};

// Reads a flat text file through the pack manager into the map: each line's lower-cased first
// token is a key and the other tokens its values; "start <key>" collects every token of the
// lines up to an "end" line (each line's first token lower-cased) under that key. A key
// already in the map keeps its values. False only when the file cannot be read.
bool LoadMultipleTextData(std::string_view fileName, CTokenVectorMap& textData);

// Writes four blanks per indent level, then the formatted text.
void FilePrintIndented(os::File& file, int indent, const char* format, ...) __attribute__((format(printf, 3, 4)));
