// The manager's registration of the widget classes: each a window of that class appended to
// the named layer.
#include "engine/ui/AniImageBox.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageBox.h"
#include "engine/ui/MarkBox.h"
#include "engine/ui/NumberLine.h"
#include "engine/ui/Shapes.h"
#include "engine/ui/TextLine.h"
#include "engine/ui/UiRenderTarget.h"
#include "engine/ui/WindowManager.h"

namespace UI {

// Each use defines CWindowManager::Register<Name>, which returns RegisterWindowOf<Class> for the
// handler and layer name; for example (CTextLine, TextLine) gives RegisterTextLine, which returns
// a CTextLine*.
#define TORVA2_REGISTER_WIDGET(Class, Name)                                               \
    Class* CWindowManager::Register##Name(ScriptHandler handler, const char* layerName) { \
        return RegisterWindowOf<Class>(handler, layerName);                               \
    }

// Adding a widget means adding a line here with its class and the suffix of its Register method;
// that method must also be declared in CWindowManager, because the macro only defines it.
TORVA2_REGISTER_WIDGET(CTextLine, TextLine)
TORVA2_REGISTER_WIDGET(CMarkBox, MarkBox)
TORVA2_REGISTER_WIDGET(CImageBox, ImageBox)
TORVA2_REGISTER_WIDGET(CExpandedImageBox, ExpandedImageBox)
TORVA2_REGISTER_WIDGET(CAniImageBox, AniImageBox)
TORVA2_REGISTER_WIDGET(CButton, Button)
TORVA2_REGISTER_WIDGET(CRadioButton, RadioButton)
TORVA2_REGISTER_WIDGET(CToggleButton, ToggleButton)
TORVA2_REGISTER_WIDGET(CDragButton, DragButton)
TORVA2_REGISTER_WIDGET(CBox, Box)
TORVA2_REGISTER_WIDGET(CBar, Bar)
TORVA2_REGISTER_WIDGET(CLine, Line)
TORVA2_REGISTER_WIDGET(CBar3D, Bar3D)
TORVA2_REGISTER_WIDGET(CNumberLine, NumberLine)
TORVA2_REGISTER_WIDGET(CUiRenderTarget, RenderTarget)

#undef TORVA2_REGISTER_WIDGET

}  // namespace UI
