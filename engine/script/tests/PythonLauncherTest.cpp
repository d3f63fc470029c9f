/*
 * Tests of the launcher that starts the interpreter and runs scripts: where the standard library
 * comes from, how script text is read and refused, how errors are reported, and where RunFile
 * finds files. Most tests go through ScriptHost, which creates a launcher on the test Python home.
 * A few build CPythonLauncher directly to try another home folder or to run without Create.
 * Failures are expected on the captured error stream, after which the host runs on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/base/FolderInstallationFiles.h"
#include "engine/base/VaskPackManager.h"
#include "engine/script/PythonLauncher.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "tests/support/ScriptHost.h"
#include "tests/support/TempFolder.h"
#include "tools/pack/PackBuilder.h"

using testsupport::ErrorStreamCapture;
using testsupport::ScriptHost;

namespace {

TEST(PythonLauncherTest, ImportsTheLibraryFromTheArchiveOnly) {
    ScriptHost host;
    ASSERT_TRUE(host.IsReady());
    // sys.path is exactly the library archive under the home folder.
    EXPECT_EQ(host.Eval("sys.path"), "['" + testsupport::PythonHome() + "/python27.zip']");
    // The codecs of the archive are there before any script imports them.
    EXPECT_EQ(host.Eval("'4142'.decode('hex') + u'\\xe9'.encode('cp1252').encode('hex')"), "ABe9");
    // What the client's self-test imports.
    ASSERT_TRUE(
        host.Run("import os, encodings, codecs, json, imp, math, random, struct, traceback\n"
                 "assert len(sys.path) == 1 and sys.path[0].endswith('/python27.zip')\n"
                 "assert 'python27.zip' in os.__file__\n"
                 "assert 'python27.zip' in json.__file__\n"));
    // The list must be empty: no loaded module may have a file outside the archive. A module
    // without __file__ defaults to the archive name and so passes.
    EXPECT_EQ(host.Eval("sorted(n for n, m in sys.modules.items()"
                        " if m is not None and 'python27.zip' not in getattr(m, '__file__', 'python27.zip'))"),
              "[]");
}

TEST(PythonLauncherTest, KeepsTheHomeFolderAsItIsSpelled) {
    testsupport::TempFolder folder;
    // A space and a colon in the name check that the home reaches sys.path unaltered.
    const std::string home = folder / "Game Folder:One";
    std::filesystem::create_directories(home);
    std::filesystem::copy_file(testsupport::PythonHome() + "/python27.zip", home + "/python27.zip");

    CPythonLauncher launcher(home);
    ASSERT_TRUE(launcher.Create("vask.python"));
    const std::string check =
        "import os\n"
        "assert sys.path == ['" +
        home +
        "/python27.zip']\n"
        "assert os.__file__.startswith(sys.path[0])\n";
    EXPECT_TRUE(launcher.RunLine(check.c_str()));
}

TEST(PythonLauncherTest, TrueAndFalseArePlainIntegers) {
    ScriptHost host;
    // True and False, in every spelling given, are expected to be ints 1 and 0 rather than bools.
    EXPECT_EQ(host.Eval("(True, False, TRUE, FALSE, true, false)"), "(1, 0, 1, 0, 1, 0)");
    EXPECT_EQ(host.Eval("type(True).__name__"), "int");
}

TEST(PythonLauncherTest, ScriptFileEscapesAreReadOnceAsTheyAlwaysWere) {
    ScriptHost host;
    // Bytes of the file: a backslash pair becomes one backslash, \x41 becomes A, a backslash
    // at a line end joins the lines, CR LF ends read as LF, and ''' is just text.
    const std::string script =
        "a = len('\\\\n')\r\n"
        "b = '\\x41'\r\n"
        "c = '''tri''' + \"'''\"\n"
        "d = 1 + \\\n"
        "  2\n";
    ASSERT_TRUE(host.Run(script, "escapes.py"));
    EXPECT_EQ(host.Eval("a"), "1");
    EXPECT_EQ(host.Eval("b"), "A");
    EXPECT_EQ(host.Eval("c"), "tri'''");
    EXPECT_EQ(host.Eval("d"), "3");
}

TEST(PythonLauncherTest, ScriptWhoseEscapesMakeANullByteIsRefused) {
    ScriptHost host;
    ErrorStreamCapture errors;
    // A \0 escape that becomes a null byte is refused, as is a raw NUL in the text; neither run
    // defines x.
    EXPECT_FALSE(host.Run("x = '\\0'\n", "null.py"));
    EXPECT_NE(errors.Text().find("null bytes"), std::string::npos) << errors.Text();
    EXPECT_FALSE(host.Run(std::string("x = 1\0\n", 7), "raw.py"));
    EXPECT_EQ(host.Eval("'x' in globals()"), "False");
}

TEST(PythonLauncherTest, SyntaxErrorShowsTheBoxAndTheHostGoesOn) {
    ScriptHost host;
    ErrorStreamCapture errors;
    // The open bracket makes the whole file refused, so even x = 1 never runs.
    EXPECT_FALSE(host.Run("x = 1\ny = (\n", "broken.py"));
    const std::string text = errors.Text();
    // Headless, the box goes to the error stream.
    EXPECT_NE(text.find("[LOG] Traceback:\n\nSyntaxError: "), std::string::npos) << text;
    EXPECT_NE(text.find("broken.py"), std::string::npos) << text;
    EXPECT_EQ(host.Eval("'x' in globals()"), "False");

    EXPECT_TRUE(host.Run("z = 5\n"));
    EXPECT_EQ(host.Eval("z"), "5");
}

TEST(PythonLauncherTest, RaisingScriptReportsItsTracebackAndTheHostGoesOn) {
    ScriptHost host;
    ErrorStreamCapture errors;
    // Statements before the raise keep their effect, and those after it never run.
    EXPECT_FALSE(host.Run("def f():\n    raise ValueError('broken thing')\nbefore = 1\nf()\nafter = 1\n", "raise.py"));
    const std::string text = errors.Text();
    EXPECT_NE(text.find("[LOG] Traceback:\n\nValueError: broken thing"), std::string::npos) << text;
    EXPECT_NE(text.find("File \"raise.py\", line 2, in f"), std::string::npos) << text;
    EXPECT_EQ(host.Eval("(before, 'after' in globals())"), "(1, False)");
    EXPECT_TRUE(host.Run("after = 2\n"));
}

TEST(PythonLauncherTest, ErrorWithATextValueShowsItAfterError) {
    ScriptHost host;
    ErrorStreamCapture errors;
    // The failed import is expected to show as Error: followed by its text.
    EXPECT_FALSE(host.Launcher().RunLine("import nosuchmodule"));
    EXPECT_NE(errors.Text().find("Traceback:\n\nError: No module named nosuchmodule"), std::string::npos)
        << errors.Text();
    EXPECT_TRUE(host.Launcher().RunLine("ok = 1"));
}

TEST(PythonLauncherTest, RunsScriptsOfItsFolderByName) {
    ScriptHost host;
    // AddScript places the file in the host's script folder, and RunScript fails on a name that is
    // not there.
    ASSERT_TRUE(host.AddScript("ui/first.py", "value = 40 + 2\n"));
    EXPECT_TRUE(host.RunScript("ui/first.py"));
    EXPECT_EQ(host.Eval("value"), "42");
    EXPECT_FALSE(host.RunScript("ui/missing.py"));
}

TEST(PythonLauncherTest, RunsScriptFilesFromThePacksAndAllowedLooseFiles) {
    ScriptHost host;
    // RunFile reads through the pack manager, so before one exists every name fails.
    EXPECT_FALSE(host.Launcher().RunFile("system.py"));  // no pack manager yet

    testsupport::TempFolder folder;
    // The current folder and the installation files point at the temp folder for the test's scope.
    testsupport::ScopedCurrentFolder current(folder.Path());
    CAllowListInstallationFiles files(folder.Path());
    testsupport::ScopedInstallationFiles registered(files);
    std::filesystem::create_directories(folder / "pack");
    const auto writePack = [&](const std::string& name, const std::string& entry, const std::string& source) {
        packtool::CPackBuilder builder;
        ASSERT_TRUE(builder.Add(entry, std::vector<uint8_t>(source.begin(), source.end()), PACK_STORAGE_LZO));
        ASSERT_TRUE(builder.Write(folder / ("pack/" + name + ".velmarix")));
        // Each pack must be allowed by name, just as loose files must.
        files.Allow("pack/" + name + ".velmarix");
    };
    writePack("root", "system.py", "started = 'system'\r\n");
    writePack("ui", "ui/loader.py", "def f():\n    raise ValueError('from the pack')\nloaded = 7\n");
    ASSERT_TRUE(folder.Write("loose.py", "loose = 1\n"));
    ASSERT_TRUE(folder.Write("allowed.py", "allowed = 1\n"));
    files.Allow("allowed.py");
    // An allowed but empty file, so RunFile can be seen refusing a script with no text.
    ASSERT_TRUE(folder.Write("empty.py", ""));
    files.Allow("empty.py");

    CVaskPackManager packs;
    // system.py lives only in the root pack, and ui/loader.py only in the ui pack.
    ASSERT_TRUE(packs.RegisterPack("pack/ui", "*", nullptr));
    ASSERT_TRUE(packs.RegisterRootPack("pack/root"));
    EXPECT_TRUE(host.Launcher().RunFile("system.py"));
    EXPECT_EQ(host.Eval("started"), "system");
    // Backslashes and capitals in the asked-for name still find ui/loader.py in the pack.
    EXPECT_TRUE(host.Launcher().RunFile("UI\\Loader.py"));
    EXPECT_EQ(host.Eval("loaded"), "7");
    EXPECT_TRUE(host.Launcher().RunFile("allowed.py"));
    EXPECT_EQ(host.Eval("allowed"), "1");

    ErrorStreamCapture errors;
    // None of these three refusals writes to the error stream.
    EXPECT_FALSE(host.Launcher().RunFile("missing.py"));
    EXPECT_FALSE(host.Launcher().RunFile("loose.py"));  // on disk, but not allowed
    EXPECT_FALSE(host.Launcher().RunFile("empty.py"));
    EXPECT_EQ(errors.Text(), "");
    EXPECT_EQ(host.Eval("'loose' in globals()"), "False");
    // Tracebacks name the file as it was asked for.
    EXPECT_FALSE(host.Launcher().RunLine("f()"));
    EXPECT_NE(errors.Text().find("File \"UI\\Loader.py\", line 2, in f"), std::string::npos) << errors.Text();
}

TEST(PythonLauncherTest, MainStringIsSetAsAValueNotAsSource) {
    ScriptHost host;
    // Quotes, a triple quote, an escape and a newline before an import: stored as a value, they
    // come back as is and nothing runs.
    const char* line = "-cs \"a\" ' ''' \\n\n__import__('os')";
    ASSERT_TRUE(host.Launcher().SetMainString("__COMMAND_LINE__", line));
    EXPECT_EQ(host.Eval("__COMMAND_LINE__"), line);
}

TEST(PythonLauncherTest, SimpleStringsRunWithoutCreateOrBox) {
    // Never created: RunSimpleString still runs, and reports failures only as text, without the
    // [LOG] box.
    CPythonLauncher launcher(testsupport::PythonHome());
    ErrorStreamCapture errors;
    EXPECT_TRUE(launcher.RunSimpleString("import json\nassert 'python27.zip' in json.__file__\n"));
    EXPECT_FALSE(launcher.RunSimpleString("assert 1 == 2, 'differs'\n"));
    // Even an exit request is only a failure here.
    EXPECT_FALSE(launcher.RunSimpleString("raise SystemExit(4)\n"));
    const std::string text = errors.Text();
    EXPECT_NE(text.find("AssertionError: differs"), std::string::npos) << text;
    EXPECT_EQ(text.find("[LOG]"), std::string::npos) << text;
}

TEST(PythonLauncherTest, NothingRunsBeforeCreate) {
    CPythonLauncher launcher(testsupport::PythonHome());
    ErrorStreamCapture errors;
    // Both calls fail before Create and log that the launcher is not created.
    EXPECT_FALSE(launcher.RunLine("x = 1"));
    EXPECT_FALSE(launcher.RunMemoryTextFile("a.py", 5, "x = 1"));
    EXPECT_NE(errors.Text().find("not created"), std::string::npos);
}

}  // namespace
