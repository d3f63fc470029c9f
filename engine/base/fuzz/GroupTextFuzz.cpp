// Feeds arbitrary bytes to the group text-file reader and the flat key/block reader as one
// data file, then walks every group of the tree and reads keys with every typed reader.
#include <cstdint>
#include <string>

#include "engine/base/TextFileLoader.h"
#include "engine/base/VaskPackManager.h"
#include "engine/base/fuzz/QuietLog.h"
#include "tests/support/MemoryInstallationFiles.h"

namespace {

// Keys looked up at every node of the tree, each one through every typed reader below.
const char* const kKeys[] = {"a", "key", "position", "color", "list", "value", "name", "scripttype"};

struct SAny {
    // One zeroed value handed to the vector and color readers alike; what they write is never
    // read.
    float x, y, z, r, g, b, a;
};

// Every reader's result is ignored: only the parsing of the values at the current node is
// exercised.
void ReadKeys(const CTextFileLoader& loader) {
    for (const char* key : kKeys) {
        const CTokenVector* values = nullptr;
        loader.FindKeyValues(key, &values);
        std::string text;
        loader.ReadKeyString(key, text);
        int32_t number = 0;
        loader.ReadKeyInt(key, number);
        uint8_t byte = 0;
        loader.ReadKeyByte(key, byte);
        float value = 0;
        loader.ReadKeyFloat(key, value);
        SAny any{};
        loader.ReadKeyVector2(key, any);
        loader.ReadKeyVector3(key, any);
        loader.ReadKeyColor(key, any);
    }
}

void Walk(CTextFileLoader& loader) {
    ReadKeys(loader);
    std::string name;
    loader.GetCurrentNodeName(name);
    // Leaves only when the enter succeeded, so the walk goes on from the same node.
    if (loader.EnterIndexedChildNode("element", 1)) loader.LeaveToParentNode();
    const uint32_t count = loader.GetChildNodeCount();
    // The child count is taken once; children that cannot be entered are skipped, and the
    // recursion goes as deep as the input nests.
    for (uint32_t i = 0; i < count; ++i) {
        if (!loader.EnterChildNodeByIndex(i)) continue;
        CTextFileLoaderNodeGuard guard(loader);
        Walk(loader);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    // These statics outlive each run, so the files are registered once; each run adds
    // data/fuzz.txt with its own bytes.
    static testsupport::MemoryInstallationFiles files;
    static testsupport::ScopedInstallationFiles registered(files);
    static CVaskPackManager packs;
    files.Add("data/fuzz.txt", {data, size});
    {
        CTextFileLoader loader;
        loader.Load("data/fuzz.txt");
        Walk(loader);
        CTokenVectorMap flat;
        LoadMultipleTextData("data/fuzz.txt", flat);
    }
    // Runs after the block closes, so the loader is already destroyed.
    CTextFileLoader::DestroySystem();
    return 0;
}
