# The sample's user interface: opens the window, shows the first screen (firstscreen.py) and runs
# the main loop until the sample is closed: Esc, the Quit button or the window's close button.
#
# Two environment variables, read because the launcher passes the client no arguments:
#   TORVA2_SAMPLE_FRAMES      quit by itself after this many drawn frames (0 or unset: never)
#   TORVA2_SAMPLE_SCREENSHOT  with the frames above: before quitting, save the picture as a
#                             JPEG file whose name starts with this path
# Progress goes to the error log (syserr.txt), one line per step, each starting "sample:".
import os
import sys

import app
import grp
import wndMgr

import firstscreen
import windows

TITLE = 'Torva2 sample'
WIDTH, HEIGHT = 800, 600


def Log(text):
    sys.stderr.write('sample: %s\n' % text)
    sys.stderr.flush()


def ReadFrameCount():
    try:
        return max(0, int(os.environ.get('TORVA2_SAMPLE_FRAMES', '0') or '0'))
    except ValueError:
        Log('TORVA2_SAMPLE_FRAMES is not a number; the sample runs until it is closed')
        return 0


def SaveScreenshot(prefix):
    folder = os.path.dirname(prefix)
    if folder and not os.path.isdir(folder):
        os.makedirs(folder)
    saved, path = grp.SaveScreenShotToPath(prefix)
    if saved:
        Log('screenshot saved to %s' % path)
    else:
        Log('the screenshot could not be saved to %s' % path)


def OpenFirstScreen():
    wndMgr.SetScreenSize(WIDTH, HEIGHT)
    screen = firstscreen.FirstScreen()
    screen.Open()
    Log('the first screen is shown')
    return screen


class MouseHandler(object):
    # The application calls Update every frame and Render every drawn frame.

    def __init__(self, frames, screenshot):
        self.frames = frames
        self.screenshot = screenshot
        self.drawn = 0
        self.updates = 0

    def Update(self, x, y):
        self.updates += 1
        if app.IsPressed(app.DIK_ESCAPE):
            Log('Esc pressed')
            app.Exit()
        # Frames that are never drawn (a window kept minimised) must not keep a timed run alive.
        elif self.frames and self.updates >= self.frames * 20:
            Log('%d frames updated but only %d drawn' % (self.updates, self.drawn))
            app.Exit()

    def Render(self):
        self.drawn += 1
        if self.frames and self.drawn == self.frames:
            if self.screenshot:
                SaveScreenshot(self.screenshot)
            Log('%d frames drawn' % self.drawn)
            app.Exit()

    def ChangeCursor(self, cursor):
        pass


# Held here: the application keeps only a weak reference to its mouse handler.
mouseHandler = None


def Run():
    global mouseHandler
    frames = ReadFrameCount()
    mouseHandler = MouseHandler(frames, os.environ.get('TORVA2_SAMPLE_SCREENSHOT', ''))
    app.SetMouseHandler(mouseHandler)
    # Name labels and chat lines over characters are drawn in the default font.
    app.SetDefaultFontName(windows.FONT)
    app.Create(TITLE, WIDTH, HEIGHT, 1)
    app.SetCursor(app.NORMAL)
    Log('the window is open; Esc closes it')
    screen = OpenFirstScreen()
    app.Loop()
    Log('the main loop ended')
    screen.Destroy()
