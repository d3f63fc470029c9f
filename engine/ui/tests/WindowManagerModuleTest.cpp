/*
 * Runs one embedded script that calls each wndMgr method family with good and bad arguments and
 * records every answer that differs from the expected one in `failures`. Afterwards it reads back
 * from C++ the state the script cannot see. Before each test the fixture puts a graphic image into
 * the script handle table and binds its handle to the script name `image`, which the script passes
 * to SetSlot. After each test it destroys every window the script listed in `made`, removes that
 * handle and clears the process-wide outline flag. Named turns a script variable into a typed
 * window pointer.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/GraphicImage.h"
#include "engine/ui/AniImageBox.h"
#include "engine/ui/Button.h"
#include "engine/ui/NumberLine.h"
#include "engine/ui/Shapes.h"
#include "engine/ui/SlotWindow.h"
#include "engine/ui/TextLine.h"
#include "engine/ui/WindowManagerModule.h"
#include "engine/ui/tests/ScriptedWindows.h"
#include "tests/support/ErrorStreamCapture.h"

using testsupport::ErrorStreamCapture;
using UI::CWindow;

namespace {

// One call of each method family with good and bad arguments. `check` collects every answer
// that differs from the expected one; bad arguments answer None and change nothing.
const char* const kCallTable = R"PY(
import wndMgr
failures = []
def check(label, got, want):
    if got != want:
        failures.append('%s: got %r, want %r' % (label, got, want))

class Handler(object):
    pass
handler = Handler()
made = []
def make(register, layer='UI'):
    handle = register(handler, layer)
    if handle: made.append(handle)
    return handle

# Manager and screen
check('SetScreenSize', wndMgr.SetScreenSize(1024, 768), None)
check('GetScreenWidth', (wndMgr.GetScreenWidth(), wndMgr.GetScreenHeight()), (1024, 768))
check('SetScreenSize bad', wndMgr.SetScreenSize('wide', 768), None)
check('unchanged', wndMgr.GetScreenWidth(), 1024)
check('GetAspect', round(wndMgr.GetAspect(), 3), 1.333)
check('AttachIcon short', wndMgr.AttachIcon(1, 2), None)
check('AttachIcon', wndMgr.AttachIcon(17, 4, 20, 2, 3), None)
check('GetMousePosition', wndMgr.GetMousePosition(), (0, 0))
check('GetHyperlink', wndMgr.GetHyperlink(), '')
check('IsDragging', wndMgr.IsDragging(), 0)
check('SetOutlineFlag bad', wndMgr.SetOutlineFlag(), None)
wndMgr.SetOutlineFlag(1)

# Creating and destroying windows
w = make(wndMgr.Register)
check('Register', isinstance(w, (int, long)), True)
check('Register no layer', wndMgr.Register(handler, 'NOWHERE'), None)
check('Register short', wndMgr.Register(handler), None)
kinds = {}
for name in ('SlotWindow', 'GridSlotWindow', 'TextLine', 'MarkBox', 'ImageBox', 'ExpandedImageBox',
             'AniImageBox', 'Button', 'RadioButton', 'ToggleButton', 'DragButton', 'Box', 'Bar', 'Line',
             'Bar3D', 'NumberLine', 'RenderTarget'):
    kinds[name] = make(getattr(wndMgr, 'Register' + name))
    check('Register' + name, isinstance(kinds[name], (int, long)), True)
gone = wndMgr.Register(handler, 'UI')
check('Destroy', wndMgr.Destroy(gone), None)
check('destroyed handle', wndMgr.Show(gone), None)
check('destroyed handle answers', wndMgr.IsShow(gone), None)

# Any window
child = make(wndMgr.Register)
check('AddFlag', wndMgr.AddFlag(w, 'MOVABLE'), None)
wndMgr.AddFlag(w, 'rtl')
check('IsRTL', wndMgr.IsRTL(w), 1)
wndMgr.AddFlag(w, 'LTR')
check('ltr', wndMgr.IsRTL(w), 0)
check('AddFlag unknown', wndMgr.AddFlag(w, 'sticky'), None)
check('AddFlag empty', wndMgr.AddFlag(w, ''), None)
wndMgr.SetName(w, 'panel')
check('GetName', wndMgr.GetName(w), 'panel')
check('SetName bad', wndMgr.SetName(w, 5), None)
check('IsShow', wndMgr.IsShow(w), 0)
wndMgr.Show(w)
check('Show', wndMgr.IsShow(w), 1)
wndMgr.SetWindowPosition(w, 10, 20)
wndMgr.SetWindowSize(w, 200, 100)
check('SetWindowSize bad', wndMgr.SetWindowSize(w, 'x', 1), None)
check('size', (wndMgr.GetWindowWidth(w), wndMgr.GetWindowHeight(w)), (200, 100))
check('GetWindowRect', wndMgr.GetWindowRect(w), (10, 20, 200, 100))
wndMgr.SetParent(child, w)
check('SetParent bad', wndMgr.SetParent(child, 'w'), None)
wndMgr.SetWindowPosition(child, 5, 6)
check('GetChildCount', wndMgr.GetChildCount(w), 1)
check('GetWindowLocalPosition', wndMgr.GetWindowLocalPosition(child), (5, 6))
check('GetWindowGlobalPosition', wndMgr.GetWindowGlobalPosition(child), (15, 26))
wndMgr.SetWindowHorizontalAlign(child, wndMgr.HORIZONTAL_ALIGN_RIGHT)
check('SetWindowHorizontalAlign', wndMgr.GetWindowGlobalPosition(child), (205, 26))
check('GetMouseLocalPosition', wndMgr.GetMouseLocalPosition(w), (-10, -20))
check('IsPickedWindow', (wndMgr.IsPickedWindow(w), wndMgr.IsIn(w)), (0, 0))
wndMgr.SetLimitBias(w, 1, 2, 3, 4)
check('SetLimitBias short', wndMgr.SetLimitBias(child, 1, 2, 3), None)
wndMgr.SetFocus(w)
check('IsFocus', wndMgr.IsFocus(w), 1)
wndMgr.KillFocus(child)
check('KillFocus of another', wndMgr.IsFocus(w), 1)
wndMgr.KillFocus()
check('KillFocus', wndMgr.IsFocus(w), 0)
check('SetColor', wndMgr.SetColor(kinds['Bar'], 0xFF112233), None)
check('SetColor Bar3D short', wndMgr.SetColor(kinds['Bar3D'], 1), None)
wndMgr.SetColor(kinds['Bar3D'], 0xFF010101, 0xFF020202, 0xFF030303)
check('SetRenderTarget on a plain window', wndMgr.SetRenderTarget(w, 3), None)

# Slot windows
s = kinds['SlotWindow']
wndMgr.AppendSlot(s, 0, 0, 0, 32, 32)
wndMgr.AppendSlot(s, 1, 32, 0, 32, 32)
check('AppendSlot short', wndMgr.AppendSlot(s, 2, 0, 0), None)
check('GetSlotCount', wndMgr.GetSlotCount(s), 2)
check('HasSlot', (wndMgr.HasSlot(s, 1), wndMgr.HasSlot(s, 2)), (1, 0))
check('slot method on a plain window', wndMgr.HasSlot(w, 0), None)
check('SetSlot three colours', wndMgr.SetSlot(s, 0, 5, 1, 1, image, (1.0, 1.0, 1.0)), None)
wndMgr.SelectSlot(s, 0)
check('nothing set', wndMgr.GetSelectedSlotCount(s), 0)
check('SetSlot window as image', wndMgr.SetSlot(s, 0, 5, 1, 1, w), None)
wndMgr.SelectSlot(s, 0)
check('still nothing set', wndMgr.GetSelectedSlotCount(s), 0)
wndMgr.SetSlot(s, 0, 5, 1, 1, image, (1.0, 0.5, 0.5, 1.0))
wndMgr.SetSlot(s, 1, 6, 1, 1, 0)
wndMgr.SelectSlot(s, 0)
check('GetSelectedSlotNumber', (wndMgr.GetSelectedSlotNumber(s, 0), wndMgr.GetSelectedSlotNumber(s, 1)), (0, -1))
check('IsSelectedSlot', wndMgr.IsSelectedSlot(s, 0), 1)
wndMgr.ClearSelected(s)
check('ClearSelected', wndMgr.GetSelectedSlotCount(s), 0)
check('SetSlotScale short', wndMgr.SetSlotScale(s, 1, 7, 1, 1, image, (1.0, 1.0, 1.0, 1.0), 2.0), None)
check('SetSlotCoolTime', wndMgr.SetSlotCoolTime(s, 0, 3.0), None)
check('SetSlotCount', wndMgr.SetSlotCount(s, 0, 12), None)
check('SetSlotCountNew bad', wndMgr.SetSlotCountNew(s, 1, 'm', 3), None)
check('SetToggleSlot', wndMgr.SetToggleSlot(s, 'anything', 1, 2), None)
check('SetAlwaysRenderCoverButton short', wndMgr.SetAlwaysRenderCoverButton(s, 0), None)
wndMgr.SetCoverButton(s, 1, 'up.sub', 'over.sub', 'down.sub', 'disable.sub', 1, 0)
check('IsDisableCoverButton', (wndMgr.IsDisableCoverButton(s, 1), wndMgr.IsDisableCoverButton(s, 0)), (1, 0))
wndMgr.DisableCoverButton(s, 1)
check('DisableCoverButton', wndMgr.IsDisableCoverButton(s, 1), 0)
wndMgr.AppendSlotButton(s, 'up.sub', 'over.sub', 'down.sub')
check('AppendSlotButton', wndMgr.GetChildCount(s), 3)
check('SetSlotStyle', wndMgr.SetSlotStyle(s, wndMgr.SLOT_STYLE_SELECT), None)
check('ArrangeSlot on a slot window', wndMgr.ArrangeSlot(s, 0, 2, 2, 32, 32, 0, 0), None)
check('SetPickedAreaRender on a slot window', wndMgr.SetPickedAreaRender(s, 0), None)
check('SetSlotBaseImage on a plain window', wndMgr.SetSlotBaseImage(w, 'base.sub', 1.0, 1.0, 1.0, 1.0), None)
g = kinds['GridSlotWindow']
wndMgr.ArrangeSlot(g, 10, 3, 2, 32, 32, 0, 0)
check('ArrangeSlot', (wndMgr.GetSlotCount(g), wndMgr.HasSlot(g, 15), wndMgr.GetWindowWidth(g)), (6, 1, 96))
check('ArrangeSlot short', wndMgr.ArrangeSlot(g, 10, 3), None)
check('ActivateEffect short', wndMgr.ActivateEffect(s, 0, 1.0), None)

# Text lines
t = kinds['TextLine']
wndMgr.SetText(t, 'hello')
check('GetText', wndMgr.GetText(t), 'hello')
check('SetText on a plain window', wndMgr.SetText(w, 'x'), None)
check('GetText on a plain window', wndMgr.GetText(w), None)
check('SetMax bad', wndMgr.SetMax(t, 'ten'), None)
wndMgr.SetFontColor(t, 1.0, 0.5, 0.0)
check('SetFontColor two numbers', wndMgr.SetFontColor(t, 1.0, 0.5), None)
check('GetTextSize', type(wndMgr.GetTextSize(t)), tuple)
check('GetCursorPosition', type(wndMgr.GetCursorPosition(t)), int)

# Number lines, mark boxes
n = kinds['NumberLine']
wndMgr.SetPath(n, 'ui/numbers/')
wndMgr.SetNumber(n, '12+')
check('SetNumber short', wndMgr.SetNumber(n), None)
wndMgr.SetNumberHorizontalAlignRight(n)
m = kinds['MarkBox']
check('MarkBox_Load', wndMgr.MarkBox_Load(m, 'anything', 3), None)
check('MarkBox_SetIndex bad', wndMgr.MarkBox_SetIndex(m, 'x'), None)

# Image boxes
i = kinds['ImageBox']
caught = ''
try:
    wndMgr.LoadImage(i, 'missing.tga')
    for k in range(2): pass
except RuntimeError, e:
    caught = str(e)
check('LoadImage', caught, 'Failed to load image (filename: missing.tga)')
check('GetWidth', (wndMgr.GetWidth(i), wndMgr.GetHeight(i)), (0, 0))
check('SetScale on a plain image box', wndMgr.SetScale(i, 2.0, 2.0), None)
check('SetRenderingRect on a plain image box', wndMgr.SetRenderingRect(i, 0.0, 0.0, 0.5, 0.5), None)
check('SetScale', wndMgr.SetScale(kinds['ExpandedImageBox'], 2.0, 0.5), None)
a = kinds['AniImageBox']
wndMgr.SetDelay(a, 2.7)
check('AppendImage missing', wndMgr.AppendImage(a, 'missing.sub'), None)
check('SetCoolTimeImageBox bad', wndMgr.SetCoolTimeImageBox(i), None)

# Buttons
b = kinds['Button']
check('SetUpVisual missing', wndMgr.SetUpVisual(b, 'missing.sub'), None)
check('GetUpVisualFileName', wndMgr.GetUpVisualFileName(b), '')
wndMgr.Down(b)
check('Down', wndMgr.IsDown(b), 1)
wndMgr.SetUp(b)
check('SetUp', wndMgr.IsDown(b), 0)
check('IsDown on a plain window', wndMgr.IsDown(w), None)
wndMgr.SetRestrictMovementArea(kinds['DragButton'], 10, 0, 100, 20)
check('SetRestrictMovementArea on a plain button', wndMgr.SetRestrictMovementArea(b, 0, 0, 1, 1), None)

# Constants
check('constants', (wndMgr.SLOT_STYLE_PICK_UP, wndMgr.TEXT_HORIZONTAL_ALIGN_RIGHT, wndMgr.TEXT_VERTICAL_ALIGN_BOTTOM,
                    wndMgr.VERTICAL_ALIGN_BOTTOM, wndMgr.RENDERING_MODE_MODULATE), (1, 3, 48, 2, 3))
)PY";

// Adds image setup, cleanup and typed window lookup to the scripted-window fixture, whose Run,
// Eval and manager members the test uses.
class WindowManagerModuleTest : public uitest::ScriptedWindowsTest {
protected:
    // The base SetUp runs first because Run needs the scripted environment it prepares. `image`
    // must be bound before kCallTable runs, or the SetSlot lines would raise a NameError.
    void SetUp() override {
        ScriptedWindowsTest::SetUp();
        // The handle is the integer the script sees as `image`; TearDown removes it again so no
        // handle outlives the member it points at.
        imageHandle = CScriptHandleTable::Add(&image);
        ASSERT_TRUE(Run("image = " + std::to_string(imageHandle) + "\n"));
    }
    // Destroys the scripted windows before the base TearDown. The outline flag is reset because
    // the script's SetOutlineFlag(1) sets a static that would otherwise carry into later tests.
    void TearDown() override {
        Run("for handle in made: wndMgr.Destroy(handle)\n");
        CScriptHandleTable::Remove(imageHandle);
        CWindow::SetOutlineFlag(false);
        ScriptedWindowsTest::TearDown();
    }
    // Eval prints the variable's value, and stoll reads that printed handle back. dynamic_cast
    // gives null when the window is not a T, so a wrong kind shows up as a null pointer rather
    // than a bad cast.
    template <class T>
    T* Named(const char* variable) {
        const std::optional<std::string> handle = Eval(variable);
        CWindow* window = handle ? CScriptHandleTable::Get<CWindow>(std::stoll(*handle)) : nullptr;
        return dynamic_cast<T*>(window);
    }

    // The image the script's `image` handle names; as a member it lives for the whole test, past
    // the handle's removal in TearDown.
    CGraphicImage image{"icon.tga"};
    // Zero until SetUp registers the image.
    ScriptHandle imageHandle = 0;
};

TEST_F(WindowManagerModuleTest, EachMethodFamilyTakesGoodAndRefusesBadArguments) {
    // Captures everything logged during the script so the expected error lines can be searched for
    // at the end.
    ErrorStreamCapture errors;
    ASSERT_TRUE(Run(kCallTable));
    // An empty join means every `check` in the script matched.
    EXPECT_EQ(Eval("'\\n'.join(failures)"), "");
    // Method names are the public attributes that are not all upper case, and constants are those
    // that are. Adding or removing any module entry changes one of these counts.
    EXPECT_EQ(Eval("len([name for name in dir(wndMgr) if not name.startswith('_') and name.upper() != name])"), "174");
    EXPECT_EQ(Eval("len([name for name in dir(wndMgr) if name.upper() == name and not name.startswith('_')])"), "16");

    // What the scripts cannot read back.
    CWindow* panel = Named<CWindow>("w");
    ASSERT_TRUE(panel);
    // The script added 'MOVABLE' in upper case and 'rtl' in lower case, and both took effect.
    EXPECT_TRUE(panel->IsFlag(CWindow::FLAG_MOVABLE)) << "flag names ignore case";
    // 'LTR', added after 'rtl', clears the RTL flag.
    EXPECT_FALSE(panel->IsFlag(CWindow::FLAG_RTL));
    const RECT& bias = panel->GetLimitBias();
    // The script called SetLimitBias(w, 1, 2, 3, 4) and the stored rectangle is left 1, top 3,
    // right 2, bottom 4. The arguments therefore come in the order left, right, top, bottom.
    EXPECT_EQ((std::vector<LONG>{bias.left, bias.top, bias.right, bias.bottom}), (std::vector<LONG>{1, 3, 2, 4}));
    // 0xFF112233 passed from Python arrives unchanged as the bar's colour.
    EXPECT_EQ(Named<UI::CBar>("kinds['Bar']")->GetColor(), 0xFF112233u);
    const UI::CBar3D* bar3d = Named<UI::CBar3D>("kinds['Bar3D']");
    // The three colours given to Bar3D land as left-top, right-bottom and fill, in argument order.
    // The earlier one-colour call was refused and set none of them.
    EXPECT_EQ(bar3d->GetLeftTopColor(), 0xFF010101u);
    EXPECT_EQ(bar3d->GetRightBottomColor(), 0xFF020202u);
    EXPECT_EQ(bar3d->GetFillColor(), 0xFF030303u);
    // SetFontColor(1.0, 0.5, 0.0) packs to 0xFFFF7F00: red 1.0 becomes 0xFF, green 0.5 * 255 =
    // 127.5 becomes 0x7F, blue 0 becomes 0x00, and alpha is full.
    EXPECT_EQ(Named<UI::CTextLine>("t")->GetTextInstance().GetColor(), 0xFFFF7F00u);
    EXPECT_EQ(Named<UI::CNumberLine>("n")->GetNumber(), "12+");
    EXPECT_EQ(Named<UI::CNumberLine>("n")->GetPath(), "ui/numbers/");
    // SetDelay(2.7) is stored as 2, so the fraction is dropped.
    EXPECT_EQ(Named<UI::CAniImageBox>("a")->GetDelay(), 2);
    const RECT& area = Named<UI::CDragButton>("kinds['DragButton']")->GetRestrictMovementArea();
    // SetRestrictMovementArea(10, 0, 100, 20) takes a position and a size. Right is 10 + 100 = 110
    // and bottom is 0 + 20 = 20.
    EXPECT_EQ((std::vector<LONG>{area.left, area.top, area.right, area.bottom}), (std::vector<LONG>{10, 0, 110, 20}));
    // Set by the script's SetOutlineFlag(1); the earlier call with no argument changed nothing.
    EXPECT_TRUE(CWindow::IsOutlineFlag());
    EXPECT_TRUE(manager->IsAttaching());
    BYTE width = 0, height = 0;
    manager->GetAttachingIconSize(width, height);
    // Packs three values into one number for a single comparison. AttachIcon(17, 4, 20, 2, 3)
    // gives type 17, width 2 and height 3, so 17 * 100 + 2 * 10 + 3 = 1723. The short
    // AttachIcon(1, 2) call did not attach anything.
    EXPECT_EQ(manager->GetAttachingType() * 100 + width * 10 + height, 1723);

    const UI::CSlotWindow* slots = Named<UI::CSlotWindow>("s");
    ASSERT_TRUE(slots);
    // Item 5 comes from the four-colour SetSlot call. The calls with three colours or with a
    // window handle in place of an image were refused before it.
    EXPECT_EQ(slots->GetSlot(0)->itemIndex, 5);
    EXPECT_NE(slots->GetSlot(0)->image, nullptr) << "the image handle reached the slot";
    // Passing 0 as the image handle leaves slot 1 with no image.
    EXPECT_EQ(slots->GetSlot(1)->image, nullptr) << "image 0 is no image";
    // The SetSlotStyle call on the slot window stored the select style.
    EXPECT_EQ(slots->GetSlotStyle(), UI::CSlotWindow::SLOT_STYLE_SELECT);

    const std::string log = errors.Text();
    // Each line must appear somewhere in the captured log. "sticky" comes from the unknown-flag
    // AddFlag call, and the grid messages come from ArrangeSlot and SetPickedAreaRender called on
    // a plain slot window.
    for (const char* line :
         {"Unknown window flag sticky", "wndMgr.ArrangeSlot : not a grid window",
          "wndMgr.SetPickedAreaRender : not a grid window", "wndMgr.ArrangeSlot : not a slot window"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // AddFlag with an empty name returns None like an unknown flag does, but logs no line.
    EXPECT_EQ(log.find("Unknown window flag \n"), std::string::npos) << "an empty name is not logged";
}

}  // namespace
