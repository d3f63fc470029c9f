/*
 * Exercises CTextFileLoader, which parses brace-delimited group files into a tree of nodes holding
 * keys, lists and nested groups. Callers read that tree back through a cursor that enters and
 * leaves child nodes. The fixture serves the files in m_files, and tests add loose files through
 * SetLooseFile. It also destroys the static loader cache after every test, so no cached loader or
 * mode carries into the next test. Further tests cover brace and quote faults and their logged
 * text, the cache of loaders, the flat start/end reader LoadMultipleTextData, and indented writing
 * to an os::File.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/base/TextFileLoader.h"
#include "platform/os/File.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/TempFolder.h"

namespace {

// Plain float aggregates handed to ReadKeyPosition and ReadKeyColor; the tests check only some
// fields, so unread ones stay at zero.
struct SVector3 {
    float x = 0, y = 0, z = 0;
};
struct SColor {
    float r = 0, g = 0, b = 0, a = 0;
};

// CRLF line ends and mixed case are deliberate. Name follows and repeats the earlier Name key.
// Textures holds a stray opening brace that yields no token. Big needs more than 32 bits. Mesh
// holds a three-token group line. Trailing is a list with no braces that runs to the end of the
// file.
const char kEffectFile[] =
    "ScriptType EffectData\r\n"
    "Group Particle00\r\n"
    "{\r\n"
    "\tPosition 1 2 3\r\n"
    "\tColor 0.5 0.25 1 0.75\r\n"
    "\tCount -5\r\n"
    "\tBig 4294967297\r\n"
    "\tName \"Fire Ball\"\r\n"
    "\tname Other\r\n"
    "\tList Textures\r\n"
    "\t{\r\n"
    "\t\tFire.DDS smoke.dds\r\n"
    "\t\t{\r\n"
    "\t\tSpark.dds\r\n"
    "\t}\r\n"
    "\tList Nothing\r\n"
    "\t{\r\n"
    "\t}\r\n"
    "\tGroup Element03\r\n"
    "\t{\r\n"
    "\t\tInner 1.5e1\r\n"
    "\t}\r\n"
    "}\r\n"
    "GROUP Mesh\r\n"
    "{\r\n"
    "\tgroup a b\r\n"
    "\tFile mesh.gr2\r\n"
    "}\r\n"
    "list Trailing\r\n"
    "A b\r\n";

class TextFileLoaderTest : public ::testing::Test {
protected:
    // Dropping the cached loaders here makes each test's first GetCachedLoader call read its file
    // afresh.
    ~TextFileLoaderTest() override { CTextFileLoader::DestroySystem(); }

    // flat.txt mixes case and holds a blank line, an upper-case END, a valueless key, the same key
    // twice in different case, a start with no name and a start block that never ends.
    testsupport::PackedFiles m_files{{
        {"data/effect.txt", kEffectFile},
        {"data/flat.txt", "start Names\nA b\n\nC\nEND\nLonely\nKey 1 2\nkey 3\nstart\nstart Open\nx \"y z\"\n"},
    }};
};

TEST_F(TextFileLoaderTest, ReadsKeysListsAndNestedGroups) {
    ASSERT_TRUE(m_files.IsReady());
    CTextFileLoader loader;
    EXPECT_TRUE(loader.IsEmpty());
    ASSERT_TRUE(loader.Load("data/effect.txt"));
    EXPECT_FALSE(loader.IsEmpty());
    EXPECT_EQ(loader.GetFileName(), "data/effect.txt");

    std::string text;
    ASSERT_TRUE(loader.ReadKeyString("scripttype", text));
    EXPECT_EQ(text, "EffectData");
    EXPECT_FALSE(loader.ReadKeyString("ScriptType", text));  // names are hashed as given
    EXPECT_TRUE(loader.GetCurrentNodeName(text));
    EXPECT_EQ(text, "global");
    // The root has two children, particle00 and mesh; Trailing is a key, not a node.
    EXPECT_EQ(loader.GetChildNodeCount(), 2u);

    ASSERT_TRUE(loader.EnterChildNode("particle00"));
    {
        SVector3 position;
        ASSERT_TRUE(loader.ReadKeyPosition("position", position));
        EXPECT_EQ(position.x, 1.0f);
        EXPECT_EQ(position.y, 2.0f);
        EXPECT_EQ(position.z, 3.0f);
        SColor color;
        ASSERT_TRUE(loader.ReadKeyColor("color", color));
        EXPECT_EQ(color.g, 0.25f);
        EXPECT_EQ(color.a, 0.75f);
        SColor untouched{9, 9, 9, 9};
        EXPECT_FALSE(loader.ReadKeyColor("position", untouched));  // three values, four wanted
        EXPECT_EQ(untouched.r, 9.0f);
        float first = 0;
        // ReadKeyFloat takes the first value of a multi-value key and ignores the rest.
        ASSERT_TRUE(loader.ReadKeyFloat("position", first));
        EXPECT_EQ(first, 1.0f);

        // Integers: 64-bit, cut to the output's width.
        int32_t count = 0;
        uint32_t dword = 0;
        uint16_t word = 0;
        uint8_t byte = 0;
        ASSERT_TRUE(loader.ReadKeyInt("count", count));
        ASSERT_TRUE(loader.ReadKeyDWORD("count", dword));
        ASSERT_TRUE(loader.ReadKeyWord("count", word));
        ASSERT_TRUE(loader.ReadKeyByte("count", byte));
        EXPECT_EQ(count, -5);
        // -5 read as a 64-bit value and cut to 32 bits is 0xFFFFFFFB; cutting to 16 and 8 bits
        // keeps 0xFFFB and 0xFB.
        EXPECT_EQ(dword, 0xFFFFFFFBu);
        EXPECT_EQ(word, 0xFFFBu);
        EXPECT_EQ(byte, 0xFBu);
        ASSERT_TRUE(loader.ReadKeyDWORD("big", dword));
        // 4294967297 is 2^32 + 1, so its low 32 bits are 1.
        EXPECT_EQ(dword, 1u);

        ASSERT_TRUE(loader.ReadKeyString("name", text));
        EXPECT_EQ(text, "Fire Ball");  // quoted, and the repeated key is dropped

        const CTokenVector* values = nullptr;
        // List entries span several lines and keep their case, unlike key names.
        ASSERT_TRUE(loader.FindKeyValues("textures", &values));
        EXPECT_EQ(*values, (CTokenVector{"Fire.DDS", "smoke.dds", "Spark.dds"}));
        ASSERT_TRUE(loader.FindKeyValues("nothing", &values));
        EXPECT_TRUE(values->empty());
        EXPECT_FALSE(loader.ReadKeyString("nothing", text));        // an empty list has no first value
        EXPECT_FALSE(loader.FindKeyValues("scripttype", &values));  // keys belong to their node

        CTextFileLoaderNodeGuard guard(loader);
        // Index 3 with the name element reaches the node spelled element03.
        ASSERT_TRUE(loader.EnterIndexedChildNode("element", 3));
        float inner = 0;
        ASSERT_TRUE(loader.ReadKeyFloat("inner", inner));
        EXPECT_EQ(inner, 15.0f);
        EXPECT_EQ(loader.GetChildNodeCount(), 0u);
        // element03 is a leaf, so even index 0 is out of range.
        EXPECT_FALSE(loader.EnterChildNodeByIndex(0));
    }
    ASSERT_TRUE(loader.GetCurrentNodeName(text));  // the guard left element03
    EXPECT_EQ(text, "particle00");
    ASSERT_TRUE(loader.LeaveToParentNode());
    EXPECT_FALSE(loader.LeaveToParentNode());  // at the root

    // A "group" line with three tokens opens nothing.
    ASSERT_TRUE(loader.EnterChildNodeByIndex(1));
    // The "group a b" line neither opens a node nor swallows the lines after it, so Mesh has no
    // children and its file key is still found.
    EXPECT_EQ(loader.GetChildNodeCount(), 0u);
    ASSERT_TRUE(loader.ReadKeyString("file", text));
    EXPECT_EQ(text, "mesh.gr2");

    // Trailing hangs off the root, so the cursor must be back there before it can be looked up.
    loader.ResetToRootNode();
    const CTokenVector* trailing = nullptr;
    ASSERT_TRUE(loader.FindKeyValues("trailing", &trailing));  // a list that runs to the end
    EXPECT_EQ(*trailing, (CTokenVector{"A", "b"}));
    // The root has only indexes 0 and 1.
    EXPECT_FALSE(loader.EnterChildNodeByIndex(2));
}

// The group keyword matches in any case and the node name is stored lower-cased, so every spelling
// yields "mesh" and only the lower-case lookup succeeds.
TEST_F(TextFileLoaderTest, GroupHeadersAndNamesAreLowerCased) {
    for (const char* header : {"GROUP Mesh", "group mesh", "Group MESH"}) {
        // Each pass overwrites the same loose file and reads it with a new loader.
        m_files.SetLooseFile("data/mesh.txt", std::string(header) + "\n{\nk v\n}\n");
        CTextFileLoader loader;
        ASSERT_TRUE(loader.Load("data/mesh.txt")) << header;
        EXPECT_FALSE(loader.EnterChildNode("Mesh")) << header;
        ASSERT_TRUE(loader.EnterChildNode("mesh")) << header;
        std::string name;
        ASSERT_TRUE(loader.GetCurrentNodeName(name));
        EXPECT_EQ(name, "mesh");
    }
}

TEST_F(TextFileLoaderTest, AValuelessKeyFailsAGroupButEndsTheTopLevelQuietly) {
    {
        m_files.SetLooseFile("data/inner.txt", "group g\n{\nlonely\n}\nafter 1\n");
        testsupport::ErrorStreamCapture errors;
        CTextFileLoader loader;
        EXPECT_FALSE(loader.Load("data/inner.txt"));
        EXPECT_NE(errors.Text().find("CTextFileLoader::LoadGroup : must have a value (filename: data/inner.txt "
                                     "line: 2 key: lonely)"),
                  std::string::npos)
            << errors.Text();
    }
    // Lonely stops the top-level parse with success, so neither the after key nor group g reaches
    // the tree.
    m_files.SetLooseFile("data/top.txt", "first 1\nLonely\nafter 1\ngroup g\n{\n}\n");
    CTextFileLoader loader;
    EXPECT_TRUE(loader.Load("data/top.txt"));
    std::string value;
    EXPECT_TRUE(loader.ReadKeyString("first", value));
    EXPECT_FALSE(loader.ReadKeyString("after", value));  // the rest of the file is dropped
    EXPECT_EQ(loader.GetChildNodeCount(), 0u);
}

TEST_F(TextFileLoaderTest, BraceAndQuoteFaults) {
    std::string deep;
    // 1000 nested open groups, far past the limit of 256 named in the expected message.
    for (int i = 0; i < 1000; ++i) deep += "group g\n{\n";
    const struct {
        const char* name;
        std::string text;
        bool loads;
        const char* logged;
    } cases[] = {
        {"stray closing brace", "a 1\n}\nb 2\n", false, nullptr},
        {"group never closed", "group g\n{\na 1\n", false, nullptr},
        {"extra opening brace", "group g\n{\n{\na 1\n}\n", false, nullptr},
        {"brace words", "group g\n{x\n}y z\n", true, nullptr},
        {"open quote skipped", "a \"1\nb 2\n", true, "cannot find \" in data/fault.txt:0"},
        {"empty file", "", false, nullptr},  // an empty loose file cannot be read
        {"groups nested too deep", deep, false, "groups nested deeper than 256"},
    };
    // Every case rewrites the same loose file. A null logged value means the load must print
    // nothing, even when it fails. Stray or unmatched braces fail silently, braces with words
    // after them still count, and an unclosed quote is reported while the load still succeeds.
    for (const auto& c : cases) {
        m_files.SetLooseFile("data/fault.txt", c.text);
        testsupport::ErrorStreamCapture errors;
        CTextFileLoader loader;
        EXPECT_EQ(loader.Load("data/fault.txt"), c.loads) << c.name;
        if (c.logged)
            EXPECT_NE(errors.Text().find(c.logged), std::string::npos) << c.name << ": " << errors.Text();
        else
            EXPECT_EQ(errors.Text(), "") << c.name;
    }
}

// A failed load leaves the loader empty and still usable. Later loads merge into the same tree: a
// key that is already present keeps its first value, while new keys are added.
TEST_F(TextFileLoaderTest, AMissingFileFailsAndASecondFileAddsToTheTree) {
    CTextFileLoader loader;
    EXPECT_FALSE(loader.Load("data/missing.txt"));
    EXPECT_TRUE(loader.IsEmpty());
    m_files.SetLooseFile("data/more.txt", "scripttype Other\nextra 1\n");
    ASSERT_TRUE(loader.Load("data/effect.txt"));
    ASSERT_TRUE(loader.Load("data/more.txt"));
    std::string value;
    ASSERT_TRUE(loader.ReadKeyString("scripttype", value));
    EXPECT_EQ(value, "EffectData");  // the first file's key stays
    EXPECT_TRUE(loader.ReadKeyString("extra", value));
    // more.txt adds only root keys, so the two groups from effect.txt remain the only children.
    EXPECT_EQ(loader.GetChildNodeCount(), 2u);
}

// While cache mode is off, GetCachedLoader rereads the file on every call. Once the mode is on, it
// hands back the loader already stored for that name, even an empty one for a missing file, until
// DestroySystem empties the cache.
TEST_F(TextFileLoaderTest, CachedLoadersReloadUntilTheCacheIsOn) {
    m_files.SetLooseFile("data/cached.txt", "value 1\ngroup g\n{\n}\n");
    CTextFileLoader* first = CTextFileLoader::GetCachedLoader("data/cached.txt");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->EnterChildNode("g"));

    m_files.SetLooseFile("data/cached.txt", "value 2\n");
    CTextFileLoader* second = CTextFileLoader::GetCachedLoader("data/cached.txt");
    std::string value;
    ASSERT_TRUE(second->ReadKeyString("value", value));
    EXPECT_EQ(value, "2");  // read again into a new loader while the cache is off

    CTextFileLoader::SetPackMode();  // the same switch as SetCacheMode
    EXPECT_TRUE(CTextFileLoader::IsCacheMode());
    m_files.SetLooseFile("data/cached.txt", "value 3\ngroup g\n{\n}\n");
    CTextFileLoader* third = CTextFileLoader::GetCachedLoader("data/cached.txt");
    ASSERT_TRUE(third->ReadKeyString("value", value));
    // The loader stored by the second call comes back without a reread, so the file's new value 3
    // is not seen.
    EXPECT_EQ(value, "2");
    EXPECT_EQ(third, second);

    CTextFileLoader* missing = CTextFileLoader::GetCachedLoader("data/none.txt");
    ASSERT_NE(missing, nullptr);  // kept, empty
    EXPECT_TRUE(missing->IsEmpty());
    EXPECT_EQ(CTextFileLoader::GetCachedLoader("data/none.txt"), missing);

    CTextFileLoader::DestroySystem();
    // With the cache emptied, the file is read again and the value 3 written earlier appears.
    CTextFileLoader* fresh = CTextFileLoader::GetCachedLoader("data/cached.txt");
    ASSERT_TRUE(fresh->ReadKeyString("value", value));
    EXPECT_EQ(value, "3");
}

// A cached loader that is handed out again has its cursor put back at the root, undoing the
// EnterChildNode before it.
TEST_F(TextFileLoaderTest, CachedLoaderCursorIsResetToTheRoot) {
    CTextFileLoader::SetCacheMode();
    CTextFileLoader* loader = CTextFileLoader::GetCachedLoader("data/effect.txt");
    ASSERT_TRUE(loader->EnterChildNode("particle00"));
    ASSERT_EQ(CTextFileLoader::GetCachedLoader("data/effect.txt"), loader);
    std::string name;
    ASSERT_TRUE(loader->GetCurrentNodeName(name));
    EXPECT_EQ(name, "global");
}

// LoadMultipleTextData lowers keys and list values and merges into the given map without replacing
// keys already there. A start/end block becomes one list key, END closes a block in any case,
// blank lines and a nameless start add nothing, and a missing file leaves the map as it was.
TEST_F(TextFileLoaderTest, FlatTextKeysAndStartEndBlocks) {
    CTokenVectorMap data{{"key", {"kept"}}};
    ASSERT_TRUE(LoadMultipleTextData("data/flat.txt", data));
    const CTokenVectorMap expected{
        {"names", {"a", "b", "c"}},
        {"lonely", {}},
        {"key", {"kept"}},       // present before: neither "Key 1 2" nor "key 3" replaces it
        {"open", {"x", "y z"}},  // a block without "end" runs to the end of the file
    };
    EXPECT_EQ(data, expected);

    CTokenVectorMap untouched;
    EXPECT_FALSE(LoadMultipleTextData("data/missing.txt", untouched));
    EXPECT_TRUE(untouched.empty());
}

// Each indent level adds four spaces before the formatted text. The 3000-character text must
// arrive in full, and a call after Close must leave the file's contents unchanged.
TEST(FilePrintIndentedTest, IndentsByFourBlanksAndWritesLongTextWhole) {
    testsupport::TempFolder folder;
    os::File file;
    ASSERT_TRUE(file.Open(folder / "written.txt", os::FileAccess::ReadWrite, os::FileCreation::CreateAlways));
    const std::string longText(3000, 'x');
    FilePrintIndented(file, 2, "Key %d %s\n", 5, "v");
    FilePrintIndented(file, 0, "%s", longText.c_str());
    FilePrintIndented(file, 1, "}\n");
    file.Close();
    FilePrintIndented(file, 1, "not written\n");
    EXPECT_EQ(folder.Read("written.txt"), "        Key 5 v\n" + longText + "    }\n");
}

}  // namespace
