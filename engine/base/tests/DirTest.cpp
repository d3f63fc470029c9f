/*
 * Tests how CDir walks a temporary folder. RecordingDir logs each OnFile and OnFolder callback
 * into one string, and each test compares that log with the entries expected from the filter, path
 * and check flag given to Create. SetUp writes six files at the top and one inside "sub". In the
 * cases shown, README and .hidden.txt never reach OnFile under any filter.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Dir.h"
#include "tests/support/TempFolder.h"

namespace {

// Writes down every call; answers false at the call named stopAt.
class RecordingDir : public CDir {
public:
    // Each callback appends its entry and then a space, so the log of any non-empty walk ends in a
    // space, and the expected strings are built the same way.
    std::string calls;
    // An empty stopAt lets the walk run to its end.
    std::string stopAt;

protected:
    // Folder entries carry the filter in brackets and a trailing "/", so the log shows which
    // filter was handed down to the folder.
    bool OnFolder(const char* filter, const char* path, const char* name) override {
        return Record(std::string("[") + filter + "]" + path + name + "/");
    }
    bool OnFile(const char* path, const char* name) override { return Record(std::string(path) + name); }

private:
    // Returns false when the entry contains stopAt. The empty() test is needed because find("")
    // returns 0, not npos, which would otherwise stop the walk at the first call.
    bool Record(const std::string& call) {
        calls += call + " ";
        return call.find(stopAt) == std::string::npos || stopAt.empty();
    }
};

class DirTest : public ::testing::Test {
protected:
    // Writing "sub/inner.txt" also creates the "sub" folder, so every walk of the top folder has
    // one folder to report.
    void SetUp() override {
        for (const char* name : {"a.txt", "a.TXT", "a.Txt", "b.tar.txt", "README", ".hidden.txt", "sub/inner.txt"})
            ASSERT_TRUE(m_folder.Write(name, "x"));
        // The trailing "/" is there because callbacks get path and name separately, and Record
        // joins them with nothing between.
        m_path = m_folder.Path() + "/";
    }
    testsupport::TempFolder m_folder;
    std::string m_path;
};

TEST_F(DirTest, ExtensionFilterTable) {
    struct Case {
        const char* filter;
        bool check;
        const char* files;  // in the order reported
    };
    const Case cases[] = {
        {"txt;TXT", true, "a.TXT a.txt"},    // two exact extensions
        {"txt", true, "a.TXT a.Txt a.txt"},  // one, any case
        {"TXT", true, "a.TXT a.Txt a.txt"},
        {"tar.txt", true, "b.tar.txt"},  // the extension starts at the first "."
        {";txt", true, ""},              // ";" first: the whole filter is one extension
        {"txt;", true, "a.txt"},
        {"txt", false, "a.TXT a.Txt a.txt b.tar.txt"},
    };
    for (const Case& c : cases) {
        RecordingDir dir;
        EXPECT_TRUE(dir.Create(c.filter, m_folder.Path().c_str(), c.check));
        std::string expected;
        // Turns the space-separated names into full paths, each followed by a space. For "a.TXT
        // a.txt" that gives m_path+"a.TXT " then m_path+"a.txt ". An empty list gives an empty
        // string.
        for (std::string files = c.files; !files.empty();) {
            const size_t space = files.find(' ');
            expected += m_path + files.substr(0, space) + " ";
            files = space == std::string::npos ? "" : files.substr(space + 1);
        }
        // The folder comes last in name order ("sub"), whatever the filter.
        const std::string folder = "[" + std::string(c.filter) + "]" + m_path + "sub/ ";
        EXPECT_EQ(dir.calls, expected + folder) << c.filter;
    }
}

// The path goes in with a backslash before "sub", but the expected entry has "/" both before "sub"
// and after it.
TEST_F(DirTest, BackslashPathsGetATrailingSeparator) {
    RecordingDir dir;
    std::string path = m_folder.Path() + "\\sub";
    EXPECT_TRUE(dir.Create("txt", path.c_str(), true));
    EXPECT_EQ(dir.calls, m_path + "sub/inner.txt ");
}

// The walk stops at the second match. a.txt and the "sub" folder are never reported, and Create
// passes the false back to the caller.
TEST_F(DirTest, HandlerAnsweringFalseEndsTheWalk) {
    RecordingDir dir;
    dir.stopAt = "a.Txt";
    EXPECT_FALSE(dir.Create("txt", m_folder.Path().c_str(), true));
    EXPECT_EQ(dir.calls, m_path + "a.TXT " + m_path + "a.Txt ");
}

// A folder that cannot be opened gives no callbacks, yet Create still reports success.
TEST_F(DirTest, UnreadableFolderIsAnEmptyWalk) {
    RecordingDir dir;
    EXPECT_TRUE(dir.Create("txt", (m_folder / "missing").c_str(), true));
    EXPECT_EQ(dir.calls, "");
}

}  // namespace
