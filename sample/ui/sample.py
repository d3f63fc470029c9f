# The sample's user interface: opens the window and runs the main loop until the sample is
# closed: Esc, a Quit button or the window's close button. When the environment names the
# sample server (serverinfo.py) it shows the login window and plays through the net module
# (login.py); otherwise the first screen (firstscreen.py).
#
# Environment variables, read because the launcher passes the client no arguments:
#   TORVA2_SAMPLE_FRAMES      quit by itself after this many drawn frames (0 or unset: never);
#                             with the server, this many frames after the game was entered
#                             (unless autoplay.py plays the game)
#   TORVA2_SAMPLE_SCREENSHOT  with the frames above: before quitting, save the picture as a
#                             JPEG file whose name starts with this path; with the server, the
#                             login window as "<path>-login" and the game as "<path>-game"
#   the server's ports (serverinfo.py), the account to log in with by itself (login.py) and
#   the play once in the game (autoplay.py), or the long session (soak.py)
# Progress goes to the error log (syserr.txt), one line per step, each starting "sample:".
import os
import sys

import app
import grp
import wndMgr

import firstscreen
import serverinfo
import windows

# The login flow and the play in the game (login, autoplay, soak and the game's windows) are
# imported only when a server is named: the first screen is shown without compiling them.
autoplay = None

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
    # The application calls Update every frame and Render every drawn frame. With a session
    # (the login flow) the timed run first shows the login window for the given frames, then
    # lets the session log in, and counts the frames again once the game is entered, or hands
    # the game to the autoplay.

    def __init__(self, frames, screenshot, session=None):
        self.frames = frames
        self.screenshot = screenshot
        self.session = session
        self.drawn = 0
        self.updates = 0
        self.inGame = False
        self.autoplay = None
        self.soak = None
        # Called on the next drawn frame, once the game's picture is saved.
        self.onScreenshot = None

    def Update(self, x, y):
        self.updates += 1
        if self.session:
            self.session.Update()
        if self.autoplay:
            self.autoplay.Update()
        if self.soak:
            self.soak.Update()
        # In the game Esc opens the game's system menu instead.
        if app.IsPressed(app.DIK_ESCAPE) and not self.inGame:
            Log('Esc pressed')
            app.Exit()
        # Frames that are never drawn (a window kept minimised) must not keep a timed run alive;
        # the autoplay keeps its own time limits.
        elif self.frames and not self.autoplay and not self.soak and self.updates >= self.frames * 20:
            Log('%d frames updated but only %d drawn' % (self.updates, self.drawn))
            app.Exit()

    def OnGameEntered(self):
        self.inGame = True
        self.drawn = 0
        if self.soak:
            self.soak.OnGameEntered(self.session.screen)
        elif autoplay.Enabled():
            self.autoplay = autoplay.AutoPlay(Log, self.SaveGameScreenshot)

    def SaveGameScreenshot(self, then):
        self.onScreenshot = then

    def Render(self):
        self.drawn += 1
        if self.soak:
            self.soak.OnRender()
        if self.onScreenshot:
            then, self.onScreenshot = self.onScreenshot, None
            if self.screenshot:
                SaveScreenshot(self.screenshot + '-game')
            then()
            return
        if not self.frames or self.drawn != self.frames or self.autoplay or self.soak:
            return
        if not self.session:
            if self.screenshot:
                SaveScreenshot(self.screenshot)
            Log('%d frames drawn' % self.drawn)
            app.Exit()
        elif not self.inGame:
            if self.screenshot:
                SaveScreenshot(self.screenshot + '-login')
            Log('%d frames drawn at the login window' % self.drawn)
            self.session.LogInByItself()
        else:
            if self.screenshot:
                SaveScreenshot(self.screenshot + '-game')
            Log('%d frames drawn in the game' % self.drawn)
            app.Exit()

    def ChangeCursor(self, cursor):
        pass


# Held here: the application keeps only a weak reference to its mouse handler.
mouseHandler = None


def Run():
    global mouseHandler, autoplay
    frames = ReadFrameCount()
    mouseHandler = MouseHandler(frames, os.environ.get('TORVA2_SAMPLE_SCREENSHOT', ''))
    app.SetMouseHandler(mouseHandler)
    # Name labels and chat lines over characters are drawn in the default font.
    app.SetDefaultFontName(windows.FONT)
    app.Create(TITLE, WIDTH, HEIGHT, 1)
    app.SetCursor(app.NORMAL)
    Log('the window is open; Esc closes it')
    server, problems = serverinfo.ReadServer()
    for problem in problems:
        Log(problem)
    if server['named']:
        import autoplay
        import login
        import soak
        Log('the server is %(address)s, auth port %(auth)d, game port %(game)d, mark port %(mark)d' % server)
        wndMgr.SetScreenSize(WIDTH, HEIGHT)
        screen = login.Stream(server, Log, mouseHandler.OnGameEntered)
        mouseHandler.session = screen
        screen.SetLoginPhase()
        minutes = soak.SoakMinutes()
        if minutes > 0 and autoplay.Enabled():
            # The soak logs in by itself once the login window is measured.
            mouseHandler.soak = soak.Soak(Log, screen, minutes)
        elif not frames:
            screen.LogInByItself()
    else:
        screen = OpenFirstScreen()
    app.Loop()
    Log('the main loop ended')
    if server['named']:
        screen.Close()
        Log('disconnected')
    else:
        screen.Destroy()
