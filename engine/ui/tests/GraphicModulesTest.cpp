/*
 * The tests run Python snippets through the WidgetFixture's Run and Eval, then compare the results
 * with the engine objects they touch: the device, the state stack, the script handle table and the
 * files in the fixture's folder. Most checks are tables of expression and expected outcome,
 * compared by Expect. Errors gives the logged text, which the tests search for messages such as
 * unknown handles or a failed folder creation. The screenshot test also swaps in environment
 * variables and a fixed local clock, so that file names and folders can be predicted.
 */
#include <Python.h>

// The modules grp, grpImage and grpText from Python scripts: every method's answer to good and
// bad arguments and handles (None with the error cleared, a TypeError, or None with a pending
// RuntimeError, as each module answers), what the calls change, the line splitting, and
// screenshots written into the documents folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/ui/tests/WidgetFixture.h"
#include "platform/d3d8/ImageFile.h"
#include "platform/os/Clock.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScriptHost.h"

namespace uitest {
namespace {

class GraphicModulesTest : public WidgetFixture {
protected:
    // From the expected strings, an outcome is the result's repr alone. It becomes that repr
    // followed by the pending error in angle brackets when an error is still set, or the exception
    // alone in angle brackets when the call raised.
    std::string Outcome(const std::string& expression) { return testsupport::EvalOutcome(expression); }

    struct SCase {
        std::string expression;
        std::string outcome;
    };
    // EXPECT_EQ rather than ASSERT_EQ lets every case run, and each mismatch is reported with its
    // expression.
    void Expect(const std::vector<SCase>& cases) {
        for (const SCase& c : cases) EXPECT_EQ(Outcome(c.expression), c.outcome) << c.expression;
    }
};

// This prefix is the one a pending RuntimeError carries in an outcome string.
const char* const kRuntime = "exceptions.RuntimeError: ";

TEST_F(GraphicModulesTest, GrpAnswersBadArgumentsAsItsMethodsDo) {
    ASSERT_TRUE(Run("import grp, grpImage, grpText\n"));
    // The cases show that GenerateColor puts alpha in the top byte and red next: (1, 0, 0, 1)
    // gives 0xFFFF0000 = 4294901760. Translate names the first argument it could not read, so two
    // arguments report Z. RenderGradationBar raises a TypeError with five arguments, where the
    // other methods answer short or bad arguments with None.
    Expect({
        {"grp.__name__", "'grp'"},
        {"hasattr(grp, 'getgrnam')", "False"},  // not the system's group database
        {"len([n for n in dir(grp) if not n.startswith('__')])", "54"},
        {"grp.GenerateColor(1.0, 0.0, 0.0, 1.0)", "4294901760L"},
        {"grp.GenerateColor(0.5, 0.5, 0.5)", "None"},
        {"grp.GenerateColor('x', 0, 0, 1)", "None"},
        {"grp.Translate(1, 2, 3)", "None"},
        {"grp.Translate(1, 2)", std::string("None <") + kRuntime + "grp.Translate:Wrong Z>"},
        {"grp.Translate(1, 'y', 3)", std::string("None <") + kRuntime + "grp.Translate:Wrong Y>"},
        {"grp.Translate()", std::string("None <") + kRuntime + "grp.Translate:Wrong X>"},
        {"grp.RenderGradationBar(0, 0, 10, 10, 1)", "<exceptions.TypeError>"},
        {"grp.RenderGradationBar(0, 0, 10, 10, 1, 2)", "None"},
        {"grp.SetColor('red')", "None"},
        {"grp.SetAlpha()", "None"},
        {"grp.SetColorRenderState(1, 'x')", "None"},
        {"grp.RenderBox(0, 0, 10)", "None"},
        {"grp.SetEyeCamera(1, 2, 3)", "None"},
        {"grp.GetCursorPosition3d()", "(0.0, 0.0, 0.0)"},
        {"grp.GetCameraPosition()", "(0.0, 0.0, 0.0)"},
        {"grp.TextBarGetTextExtent(0, 'abc')", "(0, 0)"},
        {"grp.DestroyTextBar(0)", "None"},
        {"grp.RenderTextBar(987654, 1, 2)", "None"},
        {"grp.CreateTextBar(-1, 10)", "0L"},
        {"grp.CreateBigTextBar(10, 10)", "None"},
        {"grp.SaveScreenShotToPath(5)", "None"},
        {"type(grp.GetAvailableMemory())", "<type 'int'>"},
    });
    // RenderTextBar with an unknown handle returns None but logs the handle it failed to find.
    EXPECT_NE(Errors().find("TupleGetHandle: handle 987654"), std::string::npos);
}

TEST_F(GraphicModulesTest, GrpDrivesTheScreenAndTheScriptGraphics) {
    ASSERT_TRUE(
        Run("import grp\n"
            "grp.SetClearColor(1.0, 0.0, 0.0)\n"
            "grp.SetViewport(0.5, 0.0, 0.5, 1.0)\n"));
    // Three floats give an opaque colour: red 1.0 with alpha filled to 0xFF gives 0xFFFF0000.
    EXPECT_EQ(CGraphicBase::ClearColor, 0xFFFF0000u);
    D3DVIEWPORT8 viewport{};
    CGraphicBase::Device->GetViewport(&viewport);
    // Viewport fractions scale the 800 by 600 screen: X = 0.5 * 800 = 400, width = 0.5 * 800 =
    // 400, height = 1.0 * 600 = 600.
    EXPECT_EQ(viewport.X, 400u);
    EXPECT_EQ(viewport.Y, 0u);
    EXPECT_EQ(viewport.Width, 400u);
    EXPECT_EQ(viewport.Height, 600u);
    ASSERT_TRUE(Run("grp.RestoreViewport()\ngrp.PushState()\ngrp.PushState()\n"));
    EXPECT_EQ(graphic->GetStateCount(), 2u);
    // Three pops on a stack of two end at zero, so the extra pop is tolerated.
    ASSERT_TRUE(Run("grp.PopState()\ngrp.PopState()\ngrp.PopState()\n"));
    EXPECT_EQ(graphic->GetStateCount(), 0u);

    // The drawing methods reach the device, a rectangle from x, y, width and height.
    const auto draws = Draws([&] { Run("grp.SetColor(0xFF00FF00)\ngrp.RenderBar(10, 20, 30, 40)\n"); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].front().diffuse, 0xFF00FF00u);
    float maxX = 0, maxY = 0;
    // The farthest vertex is at x + width = 10 + 30 = 40 and y + height = 20 + 40 = 60, checked to
    // within one pixel.
    for (const SPDTVertex& v : draws[0]) maxX = std::max(maxX, v.position.x), maxY = std::max(maxY, v.position.y);
    EXPECT_NEAR(maxX, 40, 1);
    EXPECT_NEAR(maxY, 60, 1);
    // A round box is drawn as eight separate draws.
    EXPECT_EQ(Draws([&] { Run("grp.RenderRoundBox(0, 0, 20, 10)\n"); }).size(), 8u);
}

TEST_F(GraphicModulesTest, TextBarsLiveFromCreateToDestroy) {
    ASSERT_TRUE(
        Run("import grp\n"
            "bar = grp.CreateTextBar(64, 16)\n"
            "grp.TextBarSetTextColor(bar, 255, 255, 255)\n"
            "grp.TextBarTextOut(bar, 0, 0, 'Hi')\n"
            "extent = grp.TextBarGetTextExtent(bar, 'Hi')\n"
            "grp.SetTextBarClipRect(bar, 0, 0, 32, 16)\n"
            "grp.ClearTextBar(bar)\n"
            "big = grp.CreateBigTextBar(32, 32, 20)\n"));
    EXPECT_NE(Eval("bar"), "0");
    EXPECT_NE(Eval("big"), "0");
    EXPECT_EQ(Eval("len(extent)"), "2");
    // The handle count is read after both bars exist, so destroying them must remove exactly two
    // entries.
    const size_t handles = CScriptHandleTable::Count();
    ASSERT_TRUE(Run("grp.DestroyTextBar(bar)\ngrp.DestroyTextBar(big)\n"));
    EXPECT_EQ(CScriptHandleTable::Count(), handles - 2);
    EXPECT_EQ(Outcome("grp.TextBarTextOut(bar, 0, 0, 'gone')"), "None");
    // Once a handle is destroyed, its use returns None and logs that the object is gone.
    EXPECT_NE(Errors().find("names an object that is gone"), std::string::npos);
}

TEST_F(GraphicModulesTest, GrpImageGeneratesInstancesAndRaisesOnBadArguments) {
    ASSERT_TRUE(
        Run("import grpImage\n"
            "plain = grpImage.Generate('ui/square.tga')\n"
            "expanded = grpImage.GenerateExpanded('ui/square.tga')\n"
            "empty = grpImage.GenerateFromHandle(0)\n"));
    // An empty file name gives 0L with no error. A non-image resource and a load failure give
    // different messages, and a missing file and a broken file share one. Methods meant for
    // expanded images raise a TypeError on a plain one. An empty image raises "Image is empty"
    // until SetFileName loads a file, and a deleted handle then raises a TypeError.
    Expect({
        {"grpImage.Generate('')", "0L"},
        {"grpImage.Generate('ui/notes.txt')",
         std::string("None <") + kRuntime + "Resource is not an image (filename: ui/notes.txt)>"},
        {"grpImage.Generate('ui/missing.tga')",
         std::string("None <") + kRuntime + "Cannot load image (filename: ui/missing.tga)>"},
        {"grpImage.Generate('ui/broken.tga')",
         std::string("None <") + kRuntime + "Cannot load image (filename: ui/broken.tga)>"},
        {"grpImage.Generate(5)", "<exceptions.TypeError>"},
        {"grpImage.GetWidth(plain), grpImage.GetHeight(expanded)", "(30, 30)"},
        {"grpImage.GetWidth(empty)", std::string("None <") + kRuntime + "Image is empty>"},
        {"grpImage.GetHeight(empty)", std::string("None <") + kRuntime + "Image is empty>"},
        {"grpImage.SetRotation(plain, 10.0)", "<exceptions.TypeError>"},
        {"grpImage.SetRotation(expanded, 10.0)", "None"},
        {"grpImage.SetScale(expanded, 2.0, 2.0)", "None"},
        {"grpImage.SetOrigin(expanded, 1.0)", "<exceptions.TypeError>"},
        {"grpImage.SetRenderingRect(expanded, 0.0, 0.0, 1.0, 1.0)", "None"},
        {"grpImage.DeleteExpanded(plain)", "<exceptions.TypeError>"},
        {"grpImage.SetPosition(plain, 'a', 1)", "<exceptions.TypeError>"},
        {"grpImage.SetPosition(plain, 5.0, 6.0)", "None"},
        {"grpImage.SetDiffuseColor(plain, 1.0, 1.0, 1.0, 0.5)", "None"},
        {"grpImage.Render(plain)", "None"},
        {"grpImage.Render(0)", "<exceptions.TypeError>"},
        {"grpImage.GenerateFromHandle(123456)", "<exceptions.TypeError>"},
        {"grpImage.SetFileName(empty, 'ui/notes.txt')",
         std::string("None <") + kRuntime + "Resource is not an image (filename: ui/notes.txt)>"},
        {"grpImage.SetFileName(empty, 'ui/frame.tga')", "None"},
        {"grpImage.GetWidth(empty)", "8"},
        {"grpImage.Delete(plain)", "None"},
        {"grpImage.GetWidth(plain)", "<exceptions.TypeError>"},
        {"grpImage.Delete(expanded)", "None"},
    });
    // An image resource handed to the scripts as a handle.
    CResource* image = resources->GetResourcePointer("ui/frame.tga");
    ASSERT_NE(image, nullptr);
    // The raw resource pointer goes into the handle table, so GenerateFromHandle wraps an existing
    // image. It reports the same width of 8 as loading ui/frame.tga by name. Remove afterwards
    // takes the entry back out of the table.
    const ScriptHandle imageHandle = CScriptHandleTable::Add(static_cast<CGraphicImage*>(image));
    EXPECT_EQ(Outcome("grpImage.GetWidth(grpImage.GenerateFromHandle(" + std::to_string(imageHandle) + "))"), "8");
    CScriptHandleTable::Remove(imageHandle);
}

TEST_F(GraphicModulesTest, GrpTextDrivesTextInstances) {
    ASSERT_TRUE(
        Run("import grpText\n"
            "t = grpText.Generate()\n"
            "grpText.SetText(t, 'abc')\n"
            "grpText.SetPosition(t, 10, 20)\n"
            "grpText.SetFontColor(t, 1.0, 0.0, 0.0)\n"
            "grpText.SetHorizontalAlign(t, 3)\n"
            "grpText.SetMax(t, 70000)\n"));
    // std::stoll stops at the first non-digit, so a trailing L in the repr of a Python long does
    // no harm.
    CGraphicTextInstance* text = CScriptHandleTable::Get<CGraphicTextInstance>(std::stoll(Eval("t").value()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), "abc");
    EXPECT_EQ(text->GetPosition().x, 10.0f);
    EXPECT_EQ(text->GetPosition().y, 20.0f);
    // The floats (1, 0, 0) give opaque red, 0xFFFF0000.
    EXPECT_EQ(text->GetColor(), 0xFFFF0000u);
    EXPECT_EQ(text->GetHorizontalAlign(), 3);
    // Only the low 16 bits are kept: 70000 & 0xFFFF = 4464.
    EXPECT_EQ(text->GetMax(), 70000 & 0xFFFF);
    Expect({
        {"grpText.GetText(t)", "'abc'"},
        {"grpText.SetFontColor(t, 0.0, 1.0)", "None"},  // three arguments: nothing
        {"grpText.SetText(t)", "None"},
        {"grpText.GetText(987654)", "None"},
        {"grpText.GetText('t')", "None"},
        {"grpText.SetFontName(t, 'nofont')", "None"},
        {"grpText.GetSize(t)", "(0, 0)"},  // no font, nothing laid out
        {"grpText.PixelPositionToCharacterPosition(t, 5)", "-1"},
        {"grpText.Update(t), grpText.Render(t), grpText.ShowCursor(t), grpText.HideCursor(t)",
         "(None, None, None, None)"},
    });
    // None of the failed calls in the table changed the colour.
    EXPECT_EQ(text->GetColor(), 0xFFFF0000u);
    // A single integer argument sets the packed colour directly.
    ASSERT_TRUE(Run("grpText.SetFontColor(t, 0xFF00FF00)\n"));
    EXPECT_EQ(text->GetColor(), 0xFF00FF00u);
    ASSERT_TRUE(Run("grpText.Destroy(t)\n"));
    EXPECT_EQ(Outcome("grpText.GetText(t)"), "None");
}

TEST_F(GraphicModulesTest, LinesAreSplitByLengthAndBar) {
    ASSERT_TRUE(Run("import grpText\n"));
    // A bar starts a new line. A line breaks after the given number of bytes, unless that would
    // split a two-byte character; then the whole character stays, so "abc\xb0\xa1" is five bytes.
    // A line index past the end or below zero gives ''. A length of 0 puts one character on each
    // line, and a non-string gives None.
    Expect({
        {"grpText.GetSplitingTextLineCount('ab|cd', 10)", "2"},
        {"grpText.GetSplitingTextLine('ab|cd', 10, 1)", "'cd'"},
        {"grpText.GetSplitingTextLineCount('abcdef', 4)", "2"},
        {"[grpText.GetSplitingTextLine('abcdef', 4, i) for i in range(3)]", "['abcd', 'ef', '']"},
        {"grpText.GetSplitingTextLineCount('||', 4)", "0"},
        {"grpText.GetSplitingTextLineCount('abcd|ef', 4)", "2"},  // no empty line after a full one
        {"grpText.GetSplitingTextLine('abc\\xb0\\xa1de', 4, 0)", "'abc\\xb0\\xa1'"},
        {"grpText.GetSplitingTextLine('abc\\xb0\\xa1de', 4, 1)", "'de'"},
        {"grpText.GetSplitingTextLine('ab\\xb0', 10, 0)", "'ab\\xb0'"},  // a cut lead byte at the end
        {"grpText.GetSplitingTextLine('abc', 10, -1)", "''"},
        {"grpText.GetSplitingTextLineCount('abc', 0)", "3"},
        {"grpText.GetSplitingTextLineCount(5, 4)", "None"},
    });
}

using testsupport::ScopedEnvironment;

TEST_F(GraphicModulesTest, ScreenShotsGoToTheDocumentsFolderWithoutOverwriting) {
    ScopedEnvironment home("HOME", m_folder.Path());
    ScopedEnvironment config("XDG_CONFIG_HOME", m_folder / "config");
    // With this clock, the names are the month and day, an underscore, then hour, minute and
    // second; the year is not used.
    os::SetLocalTimeSource([] { return os::LocalTime{2026, 3, 7, 9, 5, 2}; });
    ASSERT_TRUE(Run("import grp\nfirst = grp.SaveScreenShot()\nsecond = grp.SaveScreenShot()\n"));
    const std::string folder = m_folder.Path() + "/Documents/TORVA2/";
    EXPECT_EQ(Eval("first"), "(1, '" + folder + "0307_090502.jpg')");
    // A second shot in the same second gets a _2 suffix instead of overwriting the first file.
    EXPECT_EQ(Eval("second"), "(1, '" + folder + "0307_090502_2.jpg')");
    for (const char* name : {"Documents/TORVA2/0307_090502.jpg", "Documents/TORVA2/0307_090502_2.jpg"}) {
        const std::string bytes = m_folder.Read(name);
        DecodedImage image;
        std::string why;
        ASSERT_TRUE(DecodeImageFile(bytes.data(), bytes.size(), &image, &why)) << name << ": " << why;
        // Each file decodes as a full 800 by 600 picture.
        EXPECT_EQ(image.width, 800u);
        EXPECT_EQ(image.height, 600u);
    }
    // The given path is used as a prefix in front of the time-based name.
    EXPECT_EQ(Eval("grp.SaveScreenShotToPath('" + m_folder.Path() + "/shot_')"),
              "(1, '" + m_folder.Path() + "/shot_0307_090502.jpg')");
    // A 600-character prefix makes the call fail with (0, '').
    EXPECT_EQ(Eval("grp.SaveScreenShotToPath('" + std::string(600, 'x') + "')"), "(0, '')");

    // A documents folder that cannot be made.
    ASSERT_TRUE(m_folder.Write("blocked", "a file"));
    ScopedEnvironment blocked("HOME", m_folder / "blocked");
    EXPECT_EQ(Eval("grp.SaveScreenShot()"), "(0, '')");
    EXPECT_NE(Errors().find("Failed to create directory [" + m_folder.Path() + "/blocked/Documents/TORVA2]"),
              std::string::npos);
    // The time source is reset so that the fixed clock does not carry over into later tests.
    os::SetLocalTimeSource(nullptr);
}

}  // namespace
}  // namespace uitest
