# The sample's first screen: a panel of images on a plain background, with a title, a line
# to type a name into, three buttons and a status line that the buttons change.
#
# Where things are (800 x 600; the e2e test probes these colours in the screenshot):
#   background   the whole screen, BACKGROUND_COLOR
#   panel        PANEL_X, PANEL_Y, 420 x 300: a header band at the top, the body below
#   emblem       a disc in the header's left part
#   name line    a dark bar across the panel, the typed text on it
#   buttons      Greet, Clear and Quit in a row under the name line
import app

import windows

BACKGROUND_COLOR = windows.ColorFromBytes(28, 34, 48)
EDIT_COLOR = windows.ColorFromBytes(14, 20, 34)
PANEL_X, PANEL_Y = 190, 150
IMAGES = 'ui/images/'
GREETING = 'Type your name and press Greet.'


class FirstScreen(windows.Window):
    def __init__(self):
        windows.Window.__init__(self, 'UI')
        self.SetSize(800, 600)
        self.AddFlag('not_pick')

        self.background = self.Add(windows.Bar('UI'), 0, 0)
        self.background.SetSize(800, 600)
        self.background.SetColor(BACKGROUND_COLOR)
        self.background.AddFlag('not_pick')

        self.panel = self.Add(windows.ImageBox('UI'), PANEL_X, PANEL_Y)
        self.panel.LoadImage(IMAGES + 'panel.tga')
        panel = self.panel

        self.emblem = self.Add(windows.ImageBox('UI'), 16, 8, panel)
        self.emblem.LoadImage(IMAGES + 'emblem.tga')
        self.emblem.AddFlag('not_pick')

        self.title = self.AddText('Torva2', 80, 10, panel, windows.TITLE_FONT)
        self.title.SetFontColor(1.0, 1.0, 1.0)
        self.subtitle = self.AddText('A first screen drawn by the window system', 80, 40, panel,
                                     windows.SMALL_FONT)
        self.subtitle.SetFontColor(0.78, 0.84, 0.96)

        self.label = self.AddText('Your name', 24, 80, panel)
        self.label.SetFontColor(0.86, 0.88, 0.92)
        self.nameBar = self.Add(windows.Bar('UI'), 24, 102, panel)
        self.nameBar.SetSize(372, 28)
        self.nameBar.SetColor(EDIT_COLOR)
        self.nameLine = self.Add(windows.EditLine('UI', 24), 8, 6, self.nameBar)
        self.nameLine.SetSize(356, 20)
        self.nameLine.SetFontColor(1.0, 1.0, 1.0)
        self.nameLine.SetReturnEvent(self.Greet)

        self.buttons = []
        for index, (caption, event) in enumerate((('Greet', self.Greet), ('Clear', self.Clear),
                                                  ('Quit', self.Quit))):
            button = self.Add(windows.Button('UI'), 24 + index * 134, 150, panel)
            button.SetVisuals(IMAGES + 'button_up.tga', IMAGES + 'button_over.tga', IMAGES + 'button_down.tga')
            button.SetCaption(caption)
            button.SetEvent(event)
            self.buttons.append(button)

        self.status = self.AddText(GREETING, 24, 204, panel)
        self.status.SetFontColor(0.96, 0.84, 0.46)
        self.hint = self.AddText('Esc, Quit or the close button ends the sample.', 24, 268, panel, windows.SMALL_FONT)
        self.hint.SetFontColor(0.6, 0.64, 0.72)

    def Open(self):
        self.Show()
        self.nameLine.SetFocus()

    def Greet(self):
        name = self.nameLine.GetText().strip()
        self.status.SetText('Hello, %s!' % name if name else 'Hello, whoever you are!')

    def Clear(self):
        self.nameLine.SetText('')
        self.status.SetText(GREETING)
        self.nameLine.SetFocus()

    def Quit(self):
        app.Exit()

    # The window's close button.
    def OnPressExitKey(self):
        app.Exit()
        return 1
