/*
 * Tests the script module "pack" over a real pack built in a temporary folder and an allow-list of
 * loose files. Exist reports whether a name is in a pack or is an allowed loose file. Get returns
 * contents only for certain extensions, and both answer None for wrong arguments or when no pack
 * manager exists. The members are declared in the order they are needed: the folder, the
 * current-folder change and the installation file list come before the pack manager and the script
 * host.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/app/PackModule.h"
#include "engine/base/FolderInstallationFiles.h"
#include "engine/base/LZObject.h"
#include "engine/base/VaskPackManager.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "tests/support/ScriptHost.h"
#include "tests/support/TempFolder.h"
#include "tools/pack/PackBuilder.h"

using testsupport::ScopedCurrentFolder;
using testsupport::ScriptHost;
using testsupport::TempFolder;

namespace {

// A pack of scripts and data, an allowed loose text file and one that is not allowed.
class PackModuleTest : public ::testing::Test {
protected:
    // Get returns the .py, .pyc and .txt entries, NUL bytes included. The .bak, .tga,
    // extensionless and dotted-folder entries are there to be refused.
    void SetUp() override {
        packtool::CPackBuilder builder;
        const auto add = [&](const std::string& name, const std::string& bytes) {
            ASSERT_TRUE(builder.Add(name, std::vector<uint8_t>(bytes.begin(), bytes.end()), PACK_STORAGE_LZO));
        };
        add("ui/loader.py", "loaded = 7\n");
        add("ui/loader.pyc", "\x03\xf3\r\n");
        add("ui/data.txt", std::string("a\0b\0", 4));
        add("ui/script.py.bak", "old\n");
        add("ui/image.tga", "pixels");
        add("ui/readme", "no extension");
        add("ui.d/notes", "dot in the folder");
        std::filesystem::create_directories(folder / "pack");
        ASSERT_TRUE(builder.Write(folder / "pack/ui.velmarix"));
        files.Allow("pack/ui.velmarix");
        // loose.txt is allowed but hidden.txt is not, so only the first may be found.
        ASSERT_TRUE(folder.Write("loose.txt", "loose text"));
        files.Allow("loose.txt");
        ASSERT_TRUE(folder.Write("hidden.txt", "not listed"));
        packs = std::make_unique<CVaskPackManager>();
        ASSERT_TRUE(packs->RegisterPack("pack/ui", "*", nullptr));
        ASSERT_TRUE(host.Run("import pack\n"));
    }

    // Returns "<raised>" when the expression raises, which keeps a Python exception apart from a
    // None answer.
    std::string Eval(const std::string& expression) { return host.Eval(expression).value_or("<raised>"); }

    TempFolder folder;
    ScopedCurrentFolder current{folder.Path()};
    CAllowListInstallationFiles files{folder.Path()};
    testsupport::ScopedInstallationFiles registered{files};
    CLZO lzo;
    std::unique_ptr<CVaskPackManager> packs;
    ScriptHost host{initpack};
};

TEST_F(PackModuleTest, ExistAnswersForPacksAndAllowedLooseFiles) {
    // After both levels of escaping, Python receives UI\Image.TGA, so backslashes and any letter
    // case still find the entry.
    EXPECT_EQ(Eval("(pack.Exist('ui/loader.py'), pack.Exist('UI\\\\Image.TGA'), pack.Exist('loose.txt'))"),
              "(1, 1, 1)");
    EXPECT_EQ(Eval("(pack.Exist('ui/missing.py'), pack.Exist('hidden.txt'), pack.Exist(''))"), "(0, 0, 0)");
    // Missing or non-string arguments answer None rather than raising.
    EXPECT_EQ(Eval("(pack.Exist(), pack.Exist(5))"), "(None, None)");
}

TEST_F(PackModuleTest, GetGivesScriptsAndTextsWhole) {
    EXPECT_EQ(Eval("pack.Get('ui/loader.py')"), "loaded = 7\n");
    // The extension is compared without case; the name is found in any case.
    EXPECT_EQ(Eval("pack.Get('UI/LOADER.PY')"), "loaded = 7\n");
    // The .pyc bytes come back unchanged, and its extension matches without regard to case.
    EXPECT_EQ(Eval("repr(pack.Get('ui/loader.PyC'))"), "'\\x03\\xf3\\r\\n'");
    EXPECT_EQ(Eval("repr(pack.Get('ui/data.txt'))"), "'a\\x00b\\x00'");
    EXPECT_EQ(Eval("pack.Get('loose.txt')"), "loose text");
}

TEST_F(PackModuleTest, GetRefusesOtherNamesAndUnreadableFiles) {
    const char* const refused[] = {
        "'ui/script.py.bak'",
        "'ui/image.tga'",
        "'ui/readme'",
        "'ui.d/notes'",
        "'ui/missing.py'",
        "'hidden.txt'",
        "'ui/loader.'",
        "''",
        "5",
        "",
    };
    for (const char* argument : refused) {
        EXPECT_EQ(Eval(std::string("pack.Get(") + argument + ")"), "None") << argument;
    }
    // Shows that the refusals leave no Python error pending that would make the next evaluation
    // fail.
    EXPECT_EQ(Eval("'no error pending'"), "no error pending");
}

TEST_F(PackModuleTest, WithoutAPackManagerEverythingAnswersNone) {
    // With the pack manager gone, even names that exist answer None.
    packs.reset();
    EXPECT_EQ(Eval("(pack.Exist('ui/loader.py'), pack.Get('ui/loader.py'))"), "(None, None)");
}

}  // namespace
