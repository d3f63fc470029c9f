/*
 * Parses brace-structured text files into a tree of named groups holding keys with token values,
 * and lets callers walk the tree and read values as strings or numbers. Group nodes come from one
 * shared pool and are returned by the loader that took them. Loaders can be kept per file name in
 * a cache that is cleared before the pool is destroyed. Key and group lookups hash the text as
 * passed while parsing lower-cases those names, so callers pass lower case. A flat reader of keys
 * and start/end blocks and an indented print helper sit alongside.
 */
#include "engine/base/TextFileLoader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/base/DynamicPool.h"
#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/NumberText.h"
#include "engine/base/VaskPackManager.h"
#include "platform/os/File.h"

namespace {

// Tokens on a line are split at spaces and tabs.
constexpr const char* kSeparators = " \t";
// Real files nest a handful of groups; the limit keeps a hostile file from exhausting the stack.
constexpr uint32_t kMaxGroupNesting = 256;

// A function-local static built on first use; every loader's group nodes come from it and go back
// to it.
CDynamicPool<CTextFileLoader::SGroupNode>& NodePool() {
    static CDynamicPool<CTextFileLoader::SGroupNode> pool;
    return pool;
}

// Made after the node pool, so that it is destroyed (and its loaders give their nodes back)
// before the pool is.
std::map<uint32_t, std::unique_ptr<CTextFileLoader>>& LoaderCache() {
    // Called first so that the pool's construction finishes before the cache's; static destruction
    // in reverse order then destroys the cache first.
    NodePool();
    static std::map<uint32_t, std::unique_ptr<CTextFileLoader>> cache;
    return cache;
}

// Off by default; once SetCacheMode turns it on, nothing turns it off.
bool g_cacheMode = false;

uint32_t CRC(std::string_view text) { return GetCRC32(text.data(), text.size()); }

// The whole file through the pack manager; false when there is none or it cannot serve it.
bool ReadWholeFile(CMappedFile& file, std::string_view fileName, const void** data) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    return packs && packs->Get(file, fileName, data);
}

}  // namespace

void CTextFileLoader::SGroupNode::Clear() {
    nameKey = 0;
    name.clear();
    keys.clear();
    parent = nullptr;
    children.clear();
}

// The root node is a member, not pooled, so the destructor returns only the nodes listed in
// m_takenNodes.
CTextFileLoader::CTextFileLoader() : m_currentNode(&m_rootNode) {
    m_rootNode.name = "global";
    m_rootNode.nameKey = CRC(m_rootNode.name);
    m_takenNodes.reserve(128);
}

CTextFileLoader::~CTextFileLoader() {
    CDynamicPool<SGroupNode>& pool = NodePool();
    for (SGroupNode* node : m_takenNodes) {
        node->Clear();
        pool.Free(node);
    }
}

bool CTextFileLoader::Load(std::string_view fileName) {
    // Cleared first so that a failed read leaves no file name behind.
    m_fileName.clear();
    CMappedFile file;
    const void* data = nullptr;
    if (!ReadWholeFile(file, fileName, &data)) return false;
    return LoadFromMemory(fileName, data, file.Size());
}

bool CTextFileLoader::LoadFromMemory(std::string_view fileName, const void* data, size_t size) {
    m_fileName.clear();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied, so data need only live for this call; m_lines is bound to the copy,
    // which lasts as long as the loader.
    m_fileBytes.assign(bytes, bytes + size);
    m_fileName.assign(fileName);
    m_lineCursor = 0;
    m_lines.Bind(m_fileBytes.size(), m_fileBytes.data());
    // The top level is parsed as a group at depth 0 without braces, so it runs to the last line; a
    // stray "}" there takes depth to -1 and fails the load.
    return LoadGroup(&m_rootNode, 0);
}

// One node from the line cursor on:
// - "{" raises the brace depth; "}" lowers it and ends the node (true when it is back at 0);
// - "group <name>" opens a child parsed from the next line; its failure fails this node;
// - "list <name>" collects every token of the following lines up to "}" ("{" lines skipped);
// - any other line is a key and its values; a key without a value ends the node (true at
//   depth 0, so only at the top level); a repeated key keeps its first values.
// The first token is lower-cased; lines without tokens and lines with an open quote are skipped.
bool CTextFileLoader::LoadGroup(SGroupNode* groupNode, uint32_t nesting) {
    if (nesting > kMaxGroupNesting) {
        TraceError("CTextFileLoader::LoadGroup : groups nested deeper than %u (filename: %s line: %zu)",
                   kMaxGroupNesting, m_fileName.c_str(), m_lineCursor);
        return false;
    }
    // Counts only the braces seen in this node; a child's braces are counted by its own call.
    int64_t depth = 0;
    CTokenVector tokens;
    const size_t lineCount = m_lines.GetLineCount();
    for (; m_lineCursor < lineCount; ++m_lineCursor) {
        const int code = m_lines.SplitLineWithCode(m_lineCursor, tokens, kSeparators);
        if (code == -1) continue;
        if (code != 0) {
            TraceError("cannot find \" in %s:%zu", m_fileName.c_str(), m_lineCursor);
            continue;
        }
        std::string& first = tokens[0];
        ToLowerString(first);

        if (!first.empty() && first[0] == '{') {
            ++depth;
            continue;
        }
        if (!first.empty() && first[0] == '}') {
            --depth;
            return depth == 0;
        }
        if (first == "group") {
            if (tokens.size() != 2) continue;
            SGroupNode* child = NodePool().Alloc();
            m_takenNodes.push_back(child);
            child->parent = groupNode;
            child->name = tokens[1];
            ToLowerString(child->name);
            child->nameKey = CRC(child->name);
            groupNode->children.push_back(child);
            // The child starts on the next line, normally its "{", and returns with the cursor on
            // its closing "}", which the loop's increment then steps past. Example: "group a",
            // "{", "x 1", "}" gives child a the key x, and the parent resumes after the "}".
            ++m_lineCursor;
            // A failure anywhere below ends the whole parse, for example a key without a value
            // inside braces, where depth is 1.
            if (!LoadGroup(child, nesting + 1)) return false;
            continue;
        }
        if (first == "list") {
            if (tokens.size() != 2) continue;
            std::string listName = tokens[1];
            ToLowerString(listName);
            CTokenVector values;
            CTokenVector lineTokens;
            // Like a child group, the list stops with the cursor on its "}", which the outer
            // increment skips; without a "}" the list takes every remaining line.
            for (++m_lineCursor; m_lineCursor < lineCount; ++m_lineCursor) {
                if (!m_lines.SplitLine(m_lineCursor, lineTokens, kSeparators)) continue;
                if (!lineTokens[0].empty() && lineTokens[0][0] == '{') continue;
                if (!lineTokens[0].empty() && lineTokens[0][0] == '}') break;
                // List values keep their case; only the list name is lower-cased.
                values.insert(values.end(), lineTokens.begin(), lineTokens.end());
            }
            // emplace leaves an earlier key or list of the same name in place, and these values
            // are dropped.
            groupNode->keys.emplace(CRC(listName), std::move(values));
            continue;
        }
        if (tokens.size() == 1) {
            TraceError("CTextFileLoader::LoadGroup : must have a value (filename: %s line: %zu key: %s)",
                       m_fileName.c_str(), m_lineCursor, first.c_str());
            return depth == 0;
        }
        // Values keep their case; the key is stored under the CRC of its lower-cased text.
        const uint32_t keyCRC = CRC(first);
        if (groupNode->keys.count(keyCRC) == 0) {
            groupNode->keys.emplace(keyCRC, CTokenVector(tokens.begin() + 1, tokens.end()));
        }
    }
    return depth == 0;
}

CTextFileLoader* CTextFileLoader::GetCachedLoader(std::string_view fileName) {
    // Keyed by the CRC of the name as given, so names that differ in case or separators get
    // separate loaders.
    auto& cache = LoaderCache();
    const uint32_t key = CRC(fileName);
    const auto found = cache.find(key);
    if (found == cache.end()) {
        auto loader = std::make_unique<CTextFileLoader>();
        // The load result is not checked: a file that fails to load is still cached and returned,
        // with no keys or groups.
        loader->Load(fileName);
        return cache.emplace(key, std::move(loader)).first->second.get();
    }
    if (!g_cacheMode) {
        // Outside cache mode every later call replaces the loader and reads the file again, so
        // pointers handed out by earlier calls for the same name are no longer valid.
        found->second = std::make_unique<CTextFileLoader>();
        found->second->Load(fileName);
    }
    // In cache mode the stored tree is reused; only ResetToRootNode runs before it is returned.
    found->second->ResetToRootNode();
    return found->second.get();
}

void CTextFileLoader::SetCacheMode() { g_cacheMode = true; }

bool CTextFileLoader::IsCacheMode() { return g_cacheMode; }

void CTextFileLoader::DestroySystem() {
    // The cache is cleared first so that its loaders give their nodes back before the pool is
    // destroyed.
    LoaderCache().clear();
    NodePool().Destroy();
}

uint32_t CTextFileLoader::GetChildNodeCount() const {
    // Zero when there is no current node.
    return m_currentNode ? static_cast<uint32_t>(m_currentNode->children.size()) : 0;
}

bool CTextFileLoader::EnterChildNode(std::string_view name) {
    if (!m_currentNode) return false;
    // Child names were lower-cased at parse time and this hashes the name as passed, so "Item"
    // does not find a group written "Item" in the file. The first matching child wins.
    const uint32_t key = CRC(name);
    for (SGroupNode* child : m_currentNode->children) {
        if (child->nameKey == key) {
            m_currentNode = child;
            return true;
        }
    }
    return false;
}

bool CTextFileLoader::EnterIndexedChildNode(std::string_view name, uint32_t index) {
    char childName[32 + 1];
    // The index is appended with at least two digits: "item" and 3 give "item03", and 123 gives
    // "item123". snprintf cuts the result at 32 characters.
    std::snprintf(childName, sizeof(childName), "%.*s%02u", static_cast<int>(name.size()), name.data(), index);
    return EnterChildNode(childName);
}

bool CTextFileLoader::EnterChildNodeByIndex(uint32_t index) {
    // Children are indexed in the order their groups appear in the file.
    if (!m_currentNode || index >= m_currentNode->children.size()) return false;
    m_currentNode = m_currentNode->children[index];
    return true;
}

bool CTextFileLoader::LeaveToParentNode() {
    // The root has no parent, so this fails there and the position stays.
    if (!m_currentNode || !m_currentNode->parent) return false;
    m_currentNode = m_currentNode->parent;
    return true;
}

bool CTextFileLoader::GetCurrentNodeName(std::string& name) const {
    // The root answers "global"; false only for a node with an empty name.
    if (!m_currentNode || m_currentNode->name.empty()) return false;
    name = m_currentNode->name;
    return true;
}

const CTokenVector* CTextFileLoader::FindValues(std::string_view key) const {
    if (!m_currentNode) return nullptr;
    // The key is hashed as passed, so it must be lower case to match.
    const auto found = m_currentNode->keys.find(CRC(key));
    return found == m_currentNode->keys.end() ? nullptr : &found->second;
}

bool CTextFileLoader::FindKeyValues(std::string_view key, const CTokenVector** values) const {
    const CTokenVector* found = FindValues(key);
    // On false, *values is left as it was.
    if (!found) return false;
    *values = found;
    return true;
}

bool CTextFileLoader::ReadKeyString(std::string_view key, std::string& value) const {
    const CTokenVector* values = FindValues(key);
    if (!values || values->empty()) return false;
    value = values->front();
    return true;
}

template <typename TInteger>
bool CTextFileLoader::ReadKeyInteger(std::string_view key, TInteger& value) const {
    const CTokenVector* values = FindValues(key);
    if (!values || values->empty()) return false;
    // Only the first value is read, and the 64-bit number is narrowed by static_cast: a value of
    // 300 gives 44 in a uint8_t, and -1 gives 4294967295 in a uint32_t.
    value = static_cast<TInteger>(StringToInt64(values->front()));
    return true;
}

bool CTextFileLoader::ReadKeyDWORD(std::string_view key, uint32_t& value) const { return ReadKeyInteger(key, value); }
bool CTextFileLoader::ReadKeyInt(std::string_view key, int32_t& value) const { return ReadKeyInteger(key, value); }
bool CTextFileLoader::ReadKeyWord(std::string_view key, uint16_t& value) const { return ReadKeyInteger(key, value); }
bool CTextFileLoader::ReadKeyByte(std::string_view key, uint8_t& value) const { return ReadKeyInteger(key, value); }

bool CTextFileLoader::ReadKeyFloat(std::string_view key, float& value) const {
    const CTokenVector* values = FindValues(key);
    if (!values || values->empty()) return false;
    value = static_cast<float>(StringToDouble(values->front()));
    return true;
}

bool CTextFileLoader::ReadKeyFloatsInto(std::string_view key, std::initializer_list<float*> outputs) const {
    const CTokenVector* values = FindValues(key);
    // The count must match exactly: "pos 1 2" with three outputs gives false and writes nothing.
    if (!values || values->size() != outputs.size()) return false;
    size_t i = 0;
    for (float* output : outputs) *output = static_cast<float>(StringToDouble((*values)[i++]));
    return true;
}

bool LoadMultipleTextData(std::string_view fileName, CTokenVectorMap& textData) {
    CMappedFile file;
    const void* data = nullptr;
    if (!ReadWholeFile(file, fileName, &data)) return false;

    CMemoryTextFileLoader lines;
    lines.Bind(file.Size(), data);
    CTokenVector tokens;
    CTokenVector blockTokens;
    const size_t lineCount = lines.GetLineCount();
    for (size_t i = 0; i < lineCount; ++i) {
        // Lines without tokens are skipped.
        if (!lines.SplitLine(i, tokens, kSeparators)) continue;
        ToLowerString(tokens[0]);
        if (tokens[0] != "start") {
            // A line whose first token is not "start" becomes a key holding the rest of its
            // tokens, possibly none.
            textData.emplace(tokens[0], CTokenVector(tokens.begin() + 1, tokens.end()));
            continue;
        }
        // The lines that follow are then read as ordinary key lines.
        if (tokens.size() < 2) continue;  // a block without a name
        std::string blockKey = tokens[1];
        ToLowerString(blockKey);
        CTokenVector values;
        for (++i; i < lineCount; ++i) {
            if (!lines.SplitLine(i, blockTokens, kSeparators)) continue;
            // The first token of every block line is lower-cased, both to spot "end" and in the
            // stored values.
            ToLowerString(blockTokens[0]);
            // The "end" line itself is not stored and the outer increment skips it; without one
            // the block takes the rest of the file and the outer loop ends.
            if (blockTokens[0] == "end") break;
            values.insert(values.end(), blockTokens.begin(), blockTokens.end());
        }
        textData.emplace(std::move(blockKey), std::move(values));
    }
    return true;
}

void FilePrintIndented(os::File& file, int indent, const char* format, ...) {
    if (!file.IsOpen() || !format) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    // The copy is needed because the first vsnprintf consumes args, and a second pass is made for
    // texts that do not fit.
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // Four spaces per indent level, written even when formatting fails; a negative indent writes
    // none.
    for (int i = 0; i < indent; ++i) file.Write("    ", 4);
    if (length < 0) {
        va_end(again);
        return;
    }
    // A length of exactly 1024 does not fit, since vsnprintf also needs room for the terminator.
    if (static_cast<size_t>(length) < sizeof(buffer)) {
        file.Write(buffer, static_cast<size_t>(length));
    } else {
        // Longer texts are written whole rather than cut.
        std::string longer(static_cast<size_t>(length) + 1, '\0');
        // The string holds length plus one for the terminator, which is not written to the file.
        std::vsnprintf(longer.data(), longer.size(), format, again);
        file.Write(longer.data(), static_cast<size_t>(length));
    }
    va_end(again);
}
