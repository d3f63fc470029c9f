# The sample's small window classes over the window manager module (wndMgr). Each object
# registers one window and is that window's handler: the window manager calls its methods by
# name ("CallEvent", "OnSetFocus", "OnIMEUpdate", ...). The manager holds handlers weakly, so
# every window object is kept by its parent object (or by the screen that made it).
import ime
import wndMgr

# Fonts are named by face and height; the window manager appends ".fnt".
FONT = 'DejaVu Sans:14'
TITLE_FONT = 'DejaVu Sans:22'
SMALL_FONT = 'DejaVu Sans:12'


def ColorFromBytes(red, green, blue, alpha=255):
    return (alpha << 24) | (red << 16) | (green << 8) | blue


class Window(object):
    def __init__(self, layer='UI'):
        self.handle = self.RegisterWindow(layer)
        if not self.handle:
            raise RuntimeError('the window manager refused a %s in the layer %s' % (type(self).__name__, layer))
        self.children = []

    def RegisterWindow(self, layer):
        return wndMgr.Register(self, layer)

    def Destroy(self):
        for child in self.children:
            child.Destroy()
        self.children = []
        if self.handle:
            wndMgr.Destroy(self.handle)
            self.handle = 0

    def SetParent(self, parent):
        wndMgr.SetParent(self.handle, parent.handle)
        parent.children.append(self)

    def SetPosition(self, x, y):
        wndMgr.SetWindowPosition(self.handle, x, y)

    def SetSize(self, width, height):
        wndMgr.SetWindowSize(self.handle, width, height)

    def GetWidth(self):
        return wndMgr.GetWindowWidth(self.handle)

    def GetHeight(self):
        return wndMgr.GetWindowHeight(self.handle)

    def AddFlag(self, name):
        wndMgr.AddFlag(self.handle, name)

    def Show(self):
        wndMgr.Show(self.handle)

    def Hide(self):
        wndMgr.Hide(self.handle)

    def SetFocus(self):
        wndMgr.SetFocus(self.handle)

    def KillFocus(self):
        wndMgr.KillFocus(self.handle)

    # Makes window a shown child of parent (this window when None) at x, y.
    def Add(self, window, x, y, parent=None):
        window.SetParent(parent or self)
        window.SetPosition(x, y)
        window.Show()
        return window

    def AddText(self, text, x, y, parent=None, font=FONT):
        line = self.Add(TextLine('UI', font), x, y, parent)
        line.SetText(text)
        return line


class Bar(Window):
    # A filled rectangle in one colour.
    def RegisterWindow(self, layer):
        return wndMgr.RegisterBar(self, layer)

    def SetColor(self, color):
        wndMgr.SetColor(self.handle, color)


class ImageBox(Window):
    # One image of the packs; the window takes the image's size.
    def RegisterWindow(self, layer):
        return wndMgr.RegisterImageBox(self, layer)

    def LoadImage(self, fileName):
        wndMgr.LoadImage(self.handle, fileName)


class SlotWindow(Window):
    # Slots, each a rectangle that may show an item's image with its count; the window manager
    # calls "OnSelectItemSlot", "OnUseSlot" and the like with the slot's number.
    def RegisterWindow(self, layer):
        return wndMgr.RegisterSlotWindow(self, layer)

    def AppendSlot(self, slot, x, y, width, height):
        wndMgr.AppendSlot(self.handle, slot, x, y, width, height)

    # image: a handle of an image (item.GetIconImage, ...); width and height in 32-pixel cells.
    def SetSlot(self, slot, index, image, width=1, height=1):
        wndMgr.SetSlot(self.handle, slot, index, width, height, image)

    # A count of 0 shows none.
    def SetSlotCount(self, slot, count):
        wndMgr.SetSlotCount(self.handle, slot, count)

    def ClearSlot(self, slot):
        wndMgr.ClearSlot(self.handle, slot)


class TextLine(Window):
    def __init__(self, layer='UI', font=FONT):
        Window.__init__(self, layer)
        wndMgr.SetFontName(self.handle, font)

    def RegisterWindow(self, layer):
        return wndMgr.RegisterTextLine(self, layer)

    def SetText(self, text):
        wndMgr.SetText(self.handle, text)

    def GetText(self):
        return wndMgr.GetText(self.handle)

    def SetFontColor(self, red, green, blue):
        wndMgr.SetFontColor(self.handle, red, green, blue)

    def SetCentered(self):
        wndMgr.SetHorizontalAlign(self.handle, wndMgr.TEXT_HORIZONTAL_ALIGN_CENTER)
        wndMgr.SetVerticalAlign(self.handle, wndMgr.TEXT_VERTICAL_ALIGN_CENTER)


class Button(Window):
    # Drawn with its up, over and down images; a click calls the event given to SetEvent.
    def __init__(self, layer='UI'):
        Window.__init__(self, layer)
        self.event = None
        self.caption = None

    def RegisterWindow(self, layer):
        return wndMgr.RegisterButton(self, layer)

    def SetVisuals(self, up, over, down):
        wndMgr.SetUpVisual(self.handle, up)
        wndMgr.SetOverVisual(self.handle, over)
        wndMgr.SetDownVisual(self.handle, down)

    def SetCaption(self, text):
        if not self.caption:
            self.caption = TextLine()
            self.caption.SetParent(self)
            self.caption.SetCentered()
            self.caption.SetFontColor(1.0, 1.0, 1.0)
            self.caption.AddFlag('not_pick')
            self.caption.Show()
        self.caption.SetPosition(self.GetWidth() / 2, self.GetHeight() / 2)
        self.caption.SetText(text)

    def SetEvent(self, event):
        self.event = event

    # Called by the window manager when the button is clicked.
    def CallEvent(self):
        if self.event:
            self.event()


class EditLine(TextLine):
    # A line of text the user types into: while it has the focus the text editor (ime) takes
    # the keys, and every change it reports is shown here.
    def __init__(self, layer='UI', maximum=32):
        TextLine.__init__(self, layer)
        self.maximum = maximum
        self.returnEvent = None
        wndMgr.SetMax(self.handle, maximum)

    # Called with no arguments when Enter is pressed in the line (the main keyboard's or the
    # keypad's: the text editor reports both as its return).
    def SetReturnEvent(self, event):
        self.returnEvent = event

    # The line shows one star a character in place of what is typed (a password).
    def SetSecret(self):
        wndMgr.SetSecret(self.handle, 1)

    def SetText(self, text):
        TextLine.SetText(self, text)
        if wndMgr.IsFocus(self.handle):
            ime.SetText(text)

    def OnSetFocus(self):
        ime.SetMax(self.maximum)
        ime.SetUserMax(self.maximum)
        ime.SetText(self.GetText())
        ime.MoveEnd()
        ime.EnableCaptureInput()
        wndMgr.ShowCursor(self.handle)

    def OnKillFocus(self):
        ime.DisableCaptureInput()
        wndMgr.HideCursor(self.handle)

    def OnMouseLeftButtonDown(self):
        self.SetFocus()
        return 1

    def OnIMEUpdate(self):
        TextLine.SetText(self, ime.GetText())

    def OnIMEReturn(self):
        if self.returnEvent:
            self.returnEvent()
        return 1
