// The widgets against the recording device: what the shapes, number lines and image boxes
// draw and where, the text line's placement, the animation's loop, the buttons' visuals and
// script events under the pointer, the drag clamp and the render-target window's service calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "engine/base/Locale.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicExpandedImageInstance.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicMarkInstance.h"
#include "engine/ui/AniImageBox.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageBox.h"
#include "engine/ui/MarkBox.h"
#include "engine/ui/NumberLine.h"
#include "engine/ui/RenderTargetManager.h"
#include "engine/ui/Shapes.h"
#include "engine/ui/TextLine.h"
#include "engine/ui/UiRenderTarget.h"
#include "engine/ui/tests/WidgetFixture.h"
#include "platform/os/Clock.h"

namespace uitest {
namespace {

// Bounding box of vertex positions. The starting values are inverted extremes, so the first vertex
// sets all four. An empty list leaves min above max.
struct SExtent {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};

SExtent Measure(const std::vector<SPDTVertex>& vertices) {
    SExtent e;
    for (const SPDTVertex& v : vertices) {
        e.minX = std::min(e.minX, v.position.x);
        e.maxX = std::max(e.maxX, v.position.x);
        e.minY = std::min(e.minY, v.position.y);
        e.maxY = std::max(e.maxY, v.position.y);
    }
    return e;
}

// Joins the vertices of every draw, so the box covers all that a widget drew across several draw
// calls.
SExtent MeasureAll(const std::vector<std::vector<SPDTVertex>>& draws) {
    std::vector<SPDTVertex> all;
    for (const auto& draw : draws) all.insert(all.end(), draw.begin(), draw.end());
    return Measure(all);
}

// Returns false for an empty list, so a draw with no vertices fails the colour check instead of
// passing it vacuously.
bool AllColored(const std::vector<SPDTVertex>& vertices, DWORD color) {
    return !vertices.empty() &&
           std::all_of(vertices.begin(), vertices.end(), [color](const SPDTVertex& v) { return v.diffuse == color; });
}

class WidgetTest : public WidgetFixture {};

TEST_F(WidgetTest, ShapesDrawTheirRectangleInTheirColour) {
    struct Case {
        const char* kind;
        int height;
        size_t minimumVertices;
    };
    // The Line case with height 0 checks a flat line: its extent must have minY and maxY both at
    // 50.
    for (const Case& c : {Case{"Box", 20, 4}, Case{"Bar", 20, 4}, Case{"Line", 20, 2}, Case{"Line", 0, 2}}) {
        // Each case rebinds the script global "shape" to a new Handler, so Make returns the widget
        // made for this case.
        UI::CWindow* shape = Make<UI::CWindow>("shape", c.kind);
        ASSERT_NE(shape, nullptr) << c.kind;
        shape->SetSize(40, c.height);
        shape->SetPosition(100, 50);
        shape->Show();
        shape->SetColor(0xFF102030);
        // Draws keeps only the vertices of draw calls, so any state calls Render makes are not
        // counted.
        const auto draws = Draws([&] { shape->Render(); });
        ASSERT_FALSE(draws.empty()) << c.kind;
        for (const auto& draw : draws) EXPECT_TRUE(AllColored(draw, 0xFF102030)) << c.kind;
        const SExtent e = MeasureAll(draws);
        EXPECT_NEAR(e.minX, 100, 1) << c.kind;
        EXPECT_NEAR(e.maxX, 140, 1) << c.kind;
        EXPECT_NEAR(e.minY, 50, 1) << c.kind;
        EXPECT_NEAR(e.maxY, 50 + c.height, 1) << c.kind;
        // Calls empties the record, so each case starts with an empty list.
        EXPECT_EQ(Calls(), "[]") << "the drawing replaces the script's OnRender";
    }
    // A shape starts opaque black.
    EXPECT_EQ(Make<UI::CBox>("fresh", "Box")->GetColor(), 0xFF000000u);
}

TEST_F(WidgetTest, ABevelledBarFillsInTheThirdColourAndEdgesInTheFirstTwo) {
    // A new bevelled bar starts with edge colours 0xFF333333 and 0xFFB3B3B3.
    UI::CBar3D* bar = Make<UI::CBar3D>("bar", "Bar3D");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetLeftTopColor(), 0xFF333333u);
    EXPECT_EQ(bar->GetRightBottomColor(), 0xFFB3B3B3u);
    EXPECT_TRUE(bar->IsType(UI::CBar3D::Type()));
    EXPECT_TRUE(bar->IsType(UI::CWindow::Type()));
    bar->SetSize(50, 30);
    bar->SetPosition(10, 20);
    bar->Show();
    bar->SetColor(0xFFAAAAAA);  // the one-colour form changes nothing
    // The three-colour form sets left-top, right-bottom and fill, in that order.
    bar->SetColor(0xFF0000AA, 0xFF0000BB, 0xFF0000CC);
    const auto draws = Draws([&] { bar->Render(); });
    // One fill draw comes first, followed by the four edge draws.
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_TRUE(AllColored(draws[0], 0xFF0000CC));
    // Top, then left, in the left-top colour; bottom, then right, in the right-bottom colour.
    const struct {
        DWORD color;
        float minX, maxX, minY, maxY;
    } edges[] = {{0xFF0000AA, 10, 60, 20, 20},
                 {0xFF0000AA, 10, 10, 20, 50},
                 {0xFF0000BB, 10, 60, 50, 50},
                 {0xFF0000BB, 60, 60, 20, 50}};
    // The bar at (10, 20), 50 x 30, spans x 10..60 and y 20..50. The top edge runs along y 20, the
    // left along x 10, the bottom along y 50 and the right along x 60. Index i + 1 skips the fill
    // draw.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(AllColored(draws[i + 1], edges[i].color)) << i;
        const SExtent e = Measure(draws[i + 1]);
        EXPECT_NEAR(e.minX, edges[i].minX, 1) << i;
        EXPECT_NEAR(e.maxX, edges[i].maxX, 1) << i;
        EXPECT_NEAR(e.minY, edges[i].minY, 1) << i;
        EXPECT_NEAR(e.maxY, edges[i].maxY, 1) << i;
    }
}

TEST_F(WidgetTest, ATextLineStartsGreyLeftAndTopAndSitsAtItsRightEdgeInArabic) {
    UI::CTextLine* line = Make<UI::CTextLine>("line", "TextLine");
    ASSERT_NE(line, nullptr);
    const CGraphicTextInstance& text = line->GetTextInstance();
    // A new text line is grey 0xFFC7C7C7 and aligned left and top.
    EXPECT_EQ(text.GetColor(), 0xFFC7C7C7u);
    EXPECT_EQ(text.GetHorizontalAlign(), CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT);
    EXPECT_EQ(text.GetVerticalAlign(), CGraphicTextInstance::VERTICAL_ALIGN_TOP);
    line->SetSize(120, 16);
    line->SetText("hello");
    EXPECT_EQ(text.GetValue(), "hello");

    // The code page is saved here and restored at the end, so later tests see it unchanged.
    const uint32_t codePage = GetDefaultCodePage();
    line->SetPosition(30, 40);
    EXPECT_EQ(text.GetPosition().x, 30.0f);
    EXPECT_EQ(text.GetPosition().y, 40.0f);
    // Under code page 1256, the same SetPosition places the text at the line's right edge: 30 +
    // width 120 = 150, with y still 40. The position must be set again after the switch for this
    // to take effect.
    ASSERT_TRUE(SetDefaultCodePage(1256));
    line->SetPosition(30, 40);
    EXPECT_EQ(text.GetPosition().x, 150.0f);
    EXPECT_EQ(text.GetPosition().y, 40.0f);
    SetDefaultCodePage(codePage);
}

TEST_F(WidgetTest, ANumberLineTakesOneImagePerKnownCharacterFromItsPath) {
    UI::CNumberLine* number = Make<UI::CNumberLine>("number", "NumberLine");
    ASSERT_NE(number, nullptr);
    // The default path names the packed folder that holds 1.sub, 2.sub and plus.sub.
    EXPECT_EQ(number->GetPath(), "d:/dorn work/ui/game/taskbar/");
    number->SetNumber("12+");
    // "12+" takes '1' to 1.sub, '2' to 2.sub and '+' to plus.sub, in that order.
    const std::vector<CGraphicImageInstance*> images = number->GetDigitImages();
    ASSERT_EQ(images.size(), 3u);
    const char* names[] = {"1.sub", "2.sub", "plus.sub"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(images[i]->GetGraphicImagePointer(),
                  resources->GetResourcePointer((std::string("d:/dorn work/ui/game/taskbar/") + names[i]).c_str()));
    // The widths come from the sub rectangles: 1.sub spans 0..7 (7), 2.sub spans 7..16 (9) and
    // plus.sub spans 16..26 (10), for 26 in all.
    EXPECT_EQ(number->GetTotalWidth(), 7 + 9 + 10);
    number->SetNumber("12+");
    // Setting the same text again must return the very same image pointers.
    EXPECT_EQ(number->GetDigitImages(), images) << "the same text keeps its images";
    // Characters without an image, and images missing from the folder, are skipped.
    number->SetNumber("x3-1");
    ASSERT_EQ(number->GetDigitImages().size(), 1u);
    EXPECT_EQ(number->GetTotalWidth(), 7);
}

TEST_F(WidgetTest, ANumberLineIsPlacedByItsAlignment) {
    struct Case {
        int align;
        float left, right;
    };
    // In ui/num, 8.sub is 8 wide and 6.sub is 6 wide, so "886" is 8 + 8 + 6 = 22. Align 0 runs
    // 100..122. Align 1 centres on 100: 100 - 11 = 89..111. Align 2 ends at 100: 78..100.
    for (const Case& c : {Case{0, 100, 122}, Case{1, 89, 111}, Case{2, 78, 100}}) {
        // Each case makes a fresh number line under the same script global.
        UI::CNumberLine* number = Make<UI::CNumberLine>("number", "NumberLine");
        number->SetPath("ui/num/");
        number->SetNumber("886");
        ASSERT_EQ(number->GetTotalWidth(), 22);
        // Case 0 sets no alignment, so it checks that the default lays the number out from its
        // left.
        if (c.align) number->SetHorizontalAlign(c.align);
        number->SetPosition(100, 50);
        number->Show();
        const SExtent e = MeasureAll(Draws([&] { number->Render(); }));
        // Drawn vertices sit half a pixel up and left of the pixel grid, hence the -0.5 on every
        // expected edge.
        EXPECT_NEAR(e.minX, c.left - 0.5f, 0.01f) << c.align;
        EXPECT_NEAR(e.maxX, c.right - 0.5f, 0.01f) << c.align;
        EXPECT_NEAR(e.minY, 50 - 0.5f, 0.01f) << c.align;
    }
}

TEST_F(WidgetTest, ImageBoxesLoadImagesAndTakeTheirSize) {
    UI::CImageBox* box = Make<UI::CImageBox>("box", "ImageBox");
    ASSERT_NE(box, nullptr);
    // Before any image is loaded, the image width is 0.
    EXPECT_EQ(box->GetImageWidth(), 0);
    ASSERT_TRUE(box->LoadImage("ui/square.tga"));
    // Loading an image resizes the box to the image's 30 x 30.
    EXPECT_EQ(box->GetWidth(), 30);
    EXPECT_EQ(box->GetHeight(), 30);
    CGraphicImageInstance* instance = box->GetImageInstance();
    // An empty name fails and keeps the current image instance.
    EXPECT_FALSE(box->LoadImage(""));
    EXPECT_EQ(box->GetImageInstance(), instance) << "an empty name leaves the image alone";
    // Non-image data, a non-image file and a missing file must each fail.
    for (const char* bad : {"ui/broken.tga", "ui/notes.txt", "ui/missing.tga"}) {
        EXPECT_FALSE(box->LoadImage(bad)) << bad;
    }
    // Loading once more before drawing keeps the draw check independent of whatever the failed
    // loads left behind.
    ASSERT_TRUE(box->LoadImage("ui/square.tga"));
    box->SetPosition(10, 20);
    box->Show();
    const SExtent e = MeasureAll(Draws([&] { box->Render(); }));
    // With the box at (10, 20) and a 30-wide image, the edges are 10 - 0.5 and 40 - 0.5 across,
    // and 20 - 0.5 at the top.
    EXPECT_NEAR(e.minX, 9.5f, 0.01f);
    EXPECT_NEAR(e.minY, 19.5f, 0.01f);
    EXPECT_NEAR(e.maxX, 39.5f, 0.01f);

    UI::CExpandedImageBox* expanded = Make<UI::CExpandedImageBox>("expanded", "ExpandedImageBox");
    ASSERT_TRUE(expanded->LoadImage("ui/square.tga"));
    EXPECT_TRUE(expanded->GetImageInstance()->IsType(CGraphicExpandedImageInstance::Type()));
    EXPECT_TRUE(expanded->IsType(UI::CExpandedImageBox::Type()));
    // Unlike the bevelled bar above, this box does not report the base window type.
    EXPECT_FALSE(expanded->IsType(UI::CWindow::Type()));
    // A scale of 2 x 0.5 on the 30 x 30 image gives 60 x 15.
    expanded->SetScale(2.0f, 0.5f);
    EXPECT_EQ(expanded->GetWidth(), 60);
    EXPECT_EQ(expanded->GetHeight(), 15);
}

TEST_F(WidgetTest, ACoolTimeImageBoxDrawsTheCoolingPartAsAFan) {
    // The timer runs outside real-time mode and is advanced once. The cool time below starts 1.5 s
    // before its current second.
    CTimer timer;
    timer.SetRealTimeMode(false);
    timer.Advance();
    UI::CImageBox* box = Make<UI::CImageBox>("box", "ImageBox");
    ASSERT_TRUE(box->LoadImage("ui/square.tga"));
    box->Show();
    // Collects the primitive type (first argument) of each indexed and non-indexed draw call; the
    // UP forms are not collected.
    auto drawnType = [&] {
        CScreen::Begin();
        Device().ClearCalls();
        box->Render();
        CScreen::End();
        std::vector<DWORD> types;
        for (const RecordedCall& call : Device().Calls())
            if (call.call == D3DCall::DrawPrimitive || call.call == D3DCall::DrawIndexedPrimitive)
                types.push_back(call.Arg(0));
        return types;
    };
    const std::vector<DWORD> plain = drawnType();
    ASSERT_FALSE(plain.empty());
    // A 3 s cool time started 1.5 s ago is half done. The draw list must change, and its last draw
    // must be a triangle fan.
    box->SetCoolTimeDuration(3.0f);
    box->SetCoolTimeStart(timer.GetCurrentSecond() - 1.5f);
    const std::vector<DWORD> cooling = drawnType();
    EXPECT_NE(cooling, plain);
    ASSERT_FALSE(cooling.empty());
    EXPECT_EQ(cooling.back(), static_cast<DWORD>(D3DPT_TRIANGLEFAN));
    // A zero duration turns cooling off and brings back the plain draw list.
    box->SetCoolTimeDuration(0.0f);
    EXPECT_EQ(drawnType(), plain);
}

TEST_F(WidgetTest, AnAnimationShowsEachFrameForItsDelayAndReportsEveryLoop) {
    UI::CAniImageBox* ani = Make<UI::CAniImageBox>("ani", "AniImageBox");
    ASSERT_NE(ani, nullptr);
    // The default delay is 4.
    EXPECT_EQ(ani->GetDelay(), 4);
    // Non-image data and a non-image file add no frame.
    ani->AppendImage("ui/broken.tga");
    ani->AppendImage("ui/notes.txt");
    EXPECT_TRUE(ani->GetFrames().empty());
    for (int i = 0; i < 3; ++i) ani->AppendImage("ui/frame.tga");
    ASSERT_EQ(ani->GetFrames().size(), 3u);
    EXPECT_LT(ani->GetCurrentFrame(), 3);
    // With delay 2, each frame holds for two updates. The first update after the reset is frame
    // 0's second, so the string opens with a single 0. The wrap from frame 2 to frame 0 happens at
    // updates 6 and 12, which gives the two OnEndFrame calls.
    ani->SetDelay(2);
    ani->ResetFrame();
    ani->Show();
    std::string shown;
    for (int update = 0; update < 12; ++update) {
        ani->Update();
        shown += static_cast<char>('0' + ani->GetCurrentFrame());
    }
    EXPECT_EQ(shown, "011220011220");
    EXPECT_EQ(Calls(), "[('ani', 'OnEndFrame'), ('ani', 'OnEndFrame')]");
}

TEST_F(WidgetTest, AMarkBoxTakesTheMarkSize) {
    UI::CMarkBox* mark = Make<UI::CMarkBox>("mark", "MarkBox");
    ASSERT_NE(mark, nullptr);
    // The box takes 16 x 12 from the mark, not the 30 x 30 of the image file.
    mark->SetImageFileName("ui/square.tga");
    ASSERT_NE(mark->GetMarkInstance(), nullptr);
    EXPECT_EQ(mark->GetWidth(), 16);
    EXPECT_EQ(mark->GetHeight(), 12);
}

// A button with the three visuals at (100, 100), 20 x 10, shown.
class ButtonTest : public WidgetFixture {
protected:
    // Uses EXPECT rather than ASSERT because gtest's ASSERT can only return from a void function.
    // Each visual is 20 x 10, so the button covers x 100..119 and y 100..109.
    template <class T>
    T* MakeButton(const char* name, const char* kind) {
        T* button = Make<T>(name, kind);
        EXPECT_NE(button, nullptr);
        EXPECT_TRUE(button->SetUpVisual("ui/up.tga"));
        EXPECT_TRUE(button->SetOverVisual("ui/over.tga"));
        EXPECT_TRUE(button->SetDownVisual("ui/down.tga"));
        button->SetPosition(100, 100);
        button->Show();
        return button;
    }
    // Pointer events go through the window manager, which picks the window under the pointer.
    void MoveTo(int x, int y) { manager->RunMouseMove(x, y); }
    void Click(int x, int y) {
        manager->RunMouseLeftButtonDown(x, y);
        manager->RunMouseLeftButtonUp(x, y);
    }
};

TEST_F(ButtonTest, AClickShowsOverThenDownAndCallsTheEvent) {
    UI::CButton* button = MakeButton<UI::CButton>("b", "Button");
    // A plain button carries FLAG_NOT_CAPTURE; the drag button below does not.
    EXPECT_TRUE(button->IsFlag(UI::CWindow::FLAG_NOT_CAPTURE));
    EXPECT_EQ(button->GetCurrentVisual(), button->GetUpVisual());
    EXPECT_EQ(button->GetWidth(), 20);
    // The name as the resource manager keeps it.
    EXPECT_EQ(button->GetUpVisualFileName(), resources->GetResourcePointer("ui/up.tga")->GetFileNameString());
    EXPECT_EQ(button->GetOverVisualFileName(), resources->GetResourcePointer("ui/over.tga")->GetFileNameString());
    MoveTo(105, 105);
    EXPECT_EQ(button->GetCurrentVisual(), button->GetOverVisual());
    manager->RunMouseLeftButtonDown(105, 105);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(button->GetCurrentVisual(), button->GetDownVisual());
    manager->RunMouseLeftButtonUp(105, 105);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(button->GetCurrentVisual(), button->GetOverVisual());
    // Entering shows the tooltip, the press sends DownEvent, and the release over the button sends
    // CallEvent.
    EXPECT_EQ(Calls(), "[('b', 'ShowToolTip'), ('b', 'DownEvent'), ('b', 'CallEvent')]");
    MoveTo(300, 300);
    // Leaving restores the up visual and hides the tooltip.
    EXPECT_EQ(button->GetCurrentVisual(), button->GetUpVisual());
    EXPECT_EQ(Calls(), "[('b', 'HideToolTip')]");
}

TEST_F(ButtonTest, LeavingAPressedButtonCancelsTheClick) {
    UI::CButton* button = MakeButton<UI::CButton>("b", "Button");
    MoveTo(105, 105);
    manager->RunMouseLeftButtonDown(105, 105);
    // Once the pointer leaves while the button is pressed, neither the release outside nor the
    // later release back over it sends CallEvent.
    MoveTo(300, 300);
    manager->RunMouseLeftButtonUp(300, 300);
    MoveTo(105, 105);
    manager->RunMouseLeftButtonUp(105, 105);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(Calls(), "[('b', 'ShowToolTip'), ('b', 'DownEvent'), ('b', 'HideToolTip'), ('b', 'ShowToolTip')]");
}

TEST_F(ButtonTest, ToggleAndRadioButtonsChangeOnThePress) {
    // A toggle changes state on the press. The first click sends OnToggleDown and the second sends
    // OnToggleUp; neither sends CallEvent.
    UI::CToggleButton* toggle = MakeButton<UI::CToggleButton>("t", "ToggleButton");
    MoveTo(105, 105);
    Click(105, 105);
    EXPECT_TRUE(toggle->IsPressed());
    EXPECT_EQ(toggle->GetCurrentVisual(), toggle->GetDownVisual());
    MoveTo(300, 300);
    EXPECT_EQ(toggle->GetCurrentVisual(), toggle->GetDownVisual()) << "a pressed toggle keeps its down visual";
    MoveTo(105, 105);
    Click(105, 105);
    EXPECT_FALSE(toggle->IsPressed());
    EXPECT_EQ(toggle->GetCurrentVisual(), toggle->GetOverVisual());
    EXPECT_EQ(Calls(),
              "[('t', 'ShowToolTip'), ('t', 'DownEvent'), ('t', 'OnToggleDown'), ('t', 'HideToolTip'), "
              "('t', 'ShowToolTip'), ('t', 'OnToggleUp')]");
    // A double click counts as a press.
    toggle->OnMouseLeftButtonDoubleClick();
    // The recorded calls from the double click are then discarded.
    EXPECT_TRUE(toggle->IsPressed());
    Calls();

    UI::CRadioButton* radio = MakeButton<UI::CRadioButton>("r", "RadioButton");
    radio->SetPosition(200, 100);
    MoveTo(205, 105);
    // Moving from the toggle onto the radio hides one tooltip and shows the other.
    EXPECT_EQ(Calls(), "[('t', 'HideToolTip'), ('r', 'ShowToolTip')]");
    Click(205, 105);
    Click(205, 105);
    // Of the two clicks, only the first sends DownEvent and CallEvent; a pressed radio button
    // stays pressed.
    EXPECT_TRUE(radio->IsPressed());
    EXPECT_EQ(Calls(), "[('r', 'DownEvent'), ('r', 'CallEvent')]");
    // SetUp releases the radio button and restores its up visual.
    radio->SetUp();
    EXPECT_FALSE(radio->IsPressed());
    EXPECT_EQ(radio->GetCurrentVisual(), radio->GetUpVisual());
}

TEST_F(ButtonTest, ADisabledButtonIgnoresClicksAndShowsItsDisableVisualWhenItHasOne) {
    UI::CButton* button = MakeButton<UI::CButton>("b", "Button");
    button->Disable();
    EXPECT_EQ(button->GetCurrentVisual(), button->GetUpVisual()) << "no disable visual: the current one stays";
    MoveTo(105, 105);
    Click(105, 105);
    // While disabled, nothing at all is recorded, not even a tooltip.
    EXPECT_EQ(Calls(), "[]");
    EXPECT_FALSE(button->IsPressed());
    button->Enable();
    // The pointer is still over the button from before, so no ShowToolTip comes; only the click's
    // two events are recorded.
    Click(105, 105);
    EXPECT_EQ(Calls(), "[('b', 'DownEvent'), ('b', 'CallEvent')]");

    UI::CButton* plain = Make<UI::CButton>("p", "Button");
    // A non-image file and non-image data are refused. A valid disable visual then sets the
    // button's size to its own 24 x 12.
    EXPECT_FALSE(plain->SetDisableVisual("ui/notes.txt"));
    EXPECT_FALSE(plain->SetDisableVisual("ui/broken.tga"));
    ASSERT_TRUE(plain->SetDisableVisual("ui/disable.tga"));
    EXPECT_EQ(plain->GetWidth(), 24);
    EXPECT_EQ(plain->GetHeight(), 12);
    plain->Disable();
    EXPECT_EQ(plain->GetCurrentVisual(), plain->GetDisableVisual());
    // No down visual was set on this button, so its file name is empty.
    EXPECT_EQ(plain->GetDownVisualFileName(), "");
}

TEST_F(ButtonTest, AFlashingButtonBlinksOnlyAwayFromThePointer) {
    UI::CButton* button = MakeButton<UI::CButton>("b", "Button");
    button->Flash();
    // Takes 'OnRender' out of the script's `ignored` set so the handler records it, which lets the
    // call list show whether the button rendered.
    Run("ignored.discard('OnRender')\n");
    struct Case {
        uint32_t now;
        int mouseX;
        bool drawn;
    };
    // Away from the pointer, 1000 ms and 2000 ms draw while 1500 ms and 1999 ms do not. With the
    // pointer on the button at x 105, it draws at 1500 ms as well.
    for (const Case& c : {Case{1000, 300, true}, Case{1500, 300, false}, Case{1999, 300, false}, Case{2000, 300, true},
                          Case{1500, 105, true}}) {
        // The millisecond clock returns the case's time. Passing nullptr at the end hands the
        // clock back.
        os::SetMillisecondSource([&c] { return c.now; });
        MoveTo(c.mouseX, 105);
        Calls();
        const auto draws = Draws([&] { button->Render(); });
        EXPECT_EQ(!draws.empty(), c.drawn) << c.now << " " << c.mouseX;
        EXPECT_EQ(Calls(), c.drawn ? "[('b', 'OnRender')]" : "[]") << c.now << " " << c.mouseX;
    }
    os::SetMillisecondSource(nullptr);
}

TEST_F(ButtonTest, ADragButtonIsClampedIntoItsArea) {
    UI::CDragButton* drag = MakeButton<UI::CDragButton>("d", "DragButton");
    EXPECT_FALSE(drag->IsFlag(UI::CWindow::FLAG_NOT_CAPTURE));
    // The default movement area matches the fixture's 800 x 600 screen.
    EXPECT_EQ(drag->GetRestrictMovementArea().right, 800);
    EXPECT_EQ(drag->GetRestrictMovementArea().bottom, 600);
    // The results fit an area at (10, 0) of size 100 x 20. A 20 x 10 button can then take x 10..90
    // and y 0..10: 200 and 91 clamp to 90, -5 and 9 clamp to 10, and 50 stays.
    drag->SetRestrictMovementArea(10, 0, 100, 20);
    struct Case {
        int x, expected;
    };
    for (const Case& c : {Case{200, 90}, Case{91, 90}, Case{50, 50}, Case{-5, 10}, Case{9, 10}}) {
        drag->SetPosition(c.x, 5);
        EXPECT_EQ(drag->GetPositionX(), c.expected) << c.x;
        EXPECT_EQ(drag->GetRect().left, c.expected) << c.x;
        EXPECT_EQ(drag->GetRect().right, c.expected + 20) << c.x;
        EXPECT_EQ(drag->GetPositionY(), 5) << "y stays inside 0..10";
    }
    // Moving while pressed tells the script.
    MoveTo(15, 8);
    // After the last case the button spans x 10..29 and y 5..14, so (15, 8) presses it.
    manager->RunMouseLeftButtonDown(15, 8);
    Calls();
    drag->SetPosition(60, 5);
    EXPECT_EQ(Calls(), "[('d', 'OnMove')]");
}

// Records each rectangle it is given and counts each texture render.
class FakeRenderTarget : public CRenderTarget {
public:
    void SetRenderingRect(const RECT& rect) override { rects.push_back(rect); }
    void RenderTexture() override { ++rendered; }
    std::vector<RECT> rects;
    int rendered = 0;
};

class FakeRenderTargetManager : public CRenderTargetManager {
public:
    // Returns null for an index with no target.
    std::shared_ptr<CRenderTarget> GetRenderTarget(uint8_t index) override {
        const auto at = targets.find(index);
        return at == targets.end() ? nullptr : at->second;
    }
    // Every request is logged, refused ones included. Index 0 and indices already holding a target
    // are refused.
    bool CreateRenderTarget(uint8_t index, int32_t width, int32_t height) override {
        created.push_back({index, width, height});
        if (index == 0 || targets.count(index)) return false;
        targets[index] = std::make_shared<FakeRenderTarget>();
        return true;
    }
    std::map<uint8_t, std::shared_ptr<FakeRenderTarget>> targets;
    std::vector<std::array<int, 3>> created;
};

TEST_F(WidgetTest, ARenderTargetWindowMakesItsTargetAndDrawsItIntoItsRectangle) {
    FakeRenderTargetManager targets;
    UI::CUiRenderTarget* window = Make<UI::CUiRenderTarget>("preview", "RenderTarget");
    ASSERT_NE(window, nullptr);
    // 255 is the index of a window with no target.
    EXPECT_EQ(window->GetRenderTargetIndex(), 255);
    window->SetSize(40, 30);
    window->SetPosition(5, 6);
    window->Show();

    // The fake refuses index 0, so the window keeps 255 and logs an error with its 40 x 30 size.
    // Render then logs that the target is empty.
    EXPECT_FALSE(window->SetRenderTarget(0));
    EXPECT_EQ(window->GetRenderTargetIndex(), 255);
    EXPECT_NE(Errors().find("CRenderTargetManager could not create the texture. w 40 h 30"), std::string::npos);
    window->Render();
    EXPECT_NE(Errors().find("SetRenderingRect -> target empty!"), std::string::npos);

    ASSERT_TRUE(window->SetRenderTarget(3));
    EXPECT_EQ(window->GetRenderTargetIndex(), 3);
    ASSERT_EQ(targets.created.back(), (std::array<int, 3>{3, 40, 30}));
    // The log still holds only two requests (0 and 3), so the second call uses the existing target
    // without asking for a new one.
    EXPECT_TRUE(window->SetRenderTarget(3)) << "an existing target is used as it is";
    EXPECT_EQ(targets.created.size(), 2u);
    window->Render();
    const FakeRenderTarget& target = *targets.targets[3];
    ASSERT_EQ(target.rects.size(), 1u);
    EXPECT_EQ(target.rects[0].left, 5);
    // The window at (5, 6), 30 high, has its bottom at 36.
    EXPECT_EQ(target.rects[0].bottom, 36);
    EXPECT_EQ(target.rendered, 1);
}

}  // namespace
}  // namespace uitest
