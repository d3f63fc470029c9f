# The long headless session: the game played in a loop for a given time, to see whether the
# client holds its memory, descriptors, pooled objects and frame time. In the game the main
# character walks legs with the arrow keys and by clicks on the ground, says chat lines and
# uses the quick slots by their keys while the wanderer comes and goes and the mini map follows;
# every so often the session leaves the game, disconnects and logs in afresh.
#
# Once a minute one line goes to the error log:
#   sample: soak minute <n>: rss <kB> kB, fds <n>, <characters>; <effects>; <items>; <tails>;
#           frame median <ms> ms of <n> frames; strayed <units>
# and after each disconnect, once the login window has stood a moment, the same figures as
#   sample: soak login window <n>: ...
# (window 0 before the first login). Resident memory and descriptors are the process's own
# (/proc/self); the live counts are the application's statistics (app.GetInfo); the frame time
# is the time between frames drawn in the game (the login window's and the loading's frames are
# cheaper and would pull down the minutes with a fresh login); strayed is how far (map units) the
# main character stood at the start of a round of play from where it stood at the first round of
# the stay, the farthest in the minute (0 at the login window). The rounds are meant to bring the
# character back to the same place, so that each minute draws the same scene and the frame time
# compares the client with itself.
#
# Environment variables (the launcher passes its environment on):
#   TORVA2_SAMPLE_SOAK        minutes to play (with TORVA2_SAMPLE_AUTOPLAY=1 and an account)
#   TORVA2_SAMPLE_SOAK_RELOG  seconds in the game between two fresh logins (default 600)
import os
import time

import app
import net
import player
import wndMgr

import autoplay

SAMPLE_PERIOD = 60.0
RELOG_PERIOD = 600.0
# Seconds the login window stands after a disconnect before it is measured and logs in again:
# the closed connections and the left game's objects are gone by then.
LOGIN_WINDOW_WAIT = 3.0
# The legs walked by keys: an arrow held for so many seconds. The keys walk by the camera's
# heading, and a sideways walk turns the camera towards the character's back as it goes, so the
# legs come in pairs that undo each other: forward and back under one heading, then right and
# left, whose turns cancel. (Up, right, down, left left each round about 90 units off its start,
# and a ten-minute stay 4,000 units away, where the world costs more or less to draw.)
KEY_LEGS = ((app.DIK_UP, 0.8), (app.DIK_DOWN, 0.8), (app.DIK_RIGHT, 0.8), (app.DIK_LEFT, 0.8))
# A click's walk is waited for until the character has stood still for STILL_TIME seconds, at
# most CLICK_WALK_LIMIT seconds; the camera then turns round and, a moment later (TURN_TIME, for
# the next pick to see the turned view), the same click walks back to where the first began.
STILL_TIME = 0.3
CLICK_WALK_LIMIT = 8.0
TURN_TIME = 0.2
# A click now and then walks nowhere (it lands on the wanderer passing under the pointer, or the
# last walk has not quite stopped): a click that moved the character less than CLICK_WALK_LEAST
# map units is made again, CLICK_TRIES times at most, so that the way out and the way back stay a
# pair. When the way out could not be walked, the way back is left out.
CLICK_WALK_LEAST = 30.0
CLICK_TRIES = 2
# Drawn offscreen there is no pointer (it reads 0, 0): a click would pick whatever ground lies
# under the window's corner, far off, which the turned view does not find to walk back to. The
# clicks are left out there.
NO_POINTER = (0, 0)
# Seconds in the game before the first round: the camera is placed behind the character.
SETTLE_TIME = 0.5
QUICK_SLOT_KEYS = (app.DIK_1, app.DIK_2, app.DIK_3, app.DIK_4, app.DIK_5, app.DIK_6, app.DIK_7, app.DIK_8)
PAUSE_TIME = 1.0
# Seconds a walk takes to stop once its key is let go.
STOP_TIME = 0.5


def ReadNumber(name, default):
    try:
        return float(os.environ.get(name, '') or default)
    except ValueError:
        return default


def SoakMinutes():
    return ReadNumber('TORVA2_SAMPLE_SOAK', 0)


def ResidentKilobytes():
    try:
        with open('/proc/self/status') as status:
            for line in status:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
    except (IOError, ValueError, IndexError):
        pass
    return -1


def OpenDescriptors():
    try:
        # The listing holds one descriptor of its own while it reads.
        return len(os.listdir('/proc/self/fd')) - 1
    except OSError:
        return -1


def Median(values):
    if not values:
        return 0.0
    ordered = sorted(values)
    middle = len(ordered) // 2
    if len(ordered) % 2:
        return ordered[middle]
    return (ordered[middle - 1] + ordered[middle]) / 2.0


def Figures(frameTimes, strayed):
    counts = '; '.join(app.GetInfo(index) for index in range(4))
    return 'rss %d kB, fds %d, %s; frame median %.2f ms of %d frames; strayed %d' % (
        ResidentKilobytes(), OpenDescriptors(), counts, Median(frameTimes) * 1000.0, len(frameTimes), strayed)


# The main character's place on the ground.
def Place():
    return player.GetMainCharacterPosition()[:2]


def Distance(first, second):
    return ((first[0] - second[0]) ** 2 + (first[1] - second[1]) ** 2) ** 0.5


class GamePlay(object):
    # One stay in the game: the steps below, round and round, one step a frame's call.
    def __init__(self, log, window):
        self.Log = log
        self.window = window
        self.wanderer = autoplay.Wanderer(log)
        self.steps = []
        self.wait = time.time() + SETTLE_TIME
        self.rounds = 0
        self.clicked = False
        self.walkEnd = 0.0
        self.place = None
        self.clickFrom = None
        self.clickTo = None
        self.tries = 0
        # Where the character stood and the camera's heading at the first round.
        self.home = None
        self.heading = None
        self.strayed = 0.0

    def Update(self, now):
        self.wanderer.Update()
        if now < self.wait:
            return
        if not self.steps:
            self.steps = self.Round()
        step = self.steps.pop(0)
        self.wait = now + (step() or 0.0)

    def Round(self):
        self.rounds += 1
        x, y = Place()
        if self.home is None:
            self.home = (x, y)
            self.heading = app.GetCamera()[2]
        else:
            self.strayed = max(self.strayed, Distance(self.home, (x, y)))
            # Each round walks by the first round's heading, so that the rounds' small errors
            # (a key held a frame longer) do not turn the walk a little more each time.
            distance, pitch, rotation, height = app.GetCamera()
            app.SetCamera(distance, pitch, self.heading, height)
        steps = []
        for key, seconds in KEY_LEGS:
            steps.append(lambda key=key, seconds=seconds: self.Press(key, seconds))
            steps.append(lambda key=key: self.Release(key))
        # A click where the cursor stands walks there; with the camera turned round the same
        # click walks back.
        steps += [self.ClickOut, self.WaitUntilStill, self.CheckOut, self.TurnCamera, self.ClickBack, self.WaitUntilStill,
                  self.CheckBack, self.TurnCamera, self.Say, self.UseQuickSlots]
        return steps

    def Press(self, key, seconds):
        player.SetSingleDIKKeyState(key, True)
        return seconds

    def Release(self, key):
        player.SetSingleDIKKeyState(key, False)
        return STOP_TIME

    def Click(self):
        self.window.OnMouseLeftButtonDown()
        self.window.OnMouseLeftButtonUp()
        # A click on the ground leaves its marker playing: the first of a stay says whether the
        # pointer stands on the ground.
        if not self.clicked:
            self.clicked = True
            x, y = wndMgr.GetMousePosition()
            self.Log('the first click of this stay, at %d, %d: %s' % (x, y, app.GetInfo(1)))
        self.walkEnd = time.time() + CLICK_WALK_LIMIT
        self.place = None
        return STILL_TIME

    def ClickOut(self):
        self.clickFrom = self.clickTo = Place()
        if tuple(wndMgr.GetMousePosition()) == NO_POINTER:
            self.tries = CLICK_TRIES
            return 0.0
        self.tries = 0
        return self.Click()

    def CheckOut(self):
        self.clickTo = Place()
        if Distance(self.clickTo, self.clickFrom) < CLICK_WALK_LEAST and self.tries < CLICK_TRIES:
            self.tries += 1
            self.steps[0:0] = [self.Click, self.WaitUntilStill, self.CheckOut]
        return 0.0

    def ClickBack(self):
        self.tries = 0
        if Distance(self.clickTo, self.clickFrom) < CLICK_WALK_LEAST:
            return 0.0
        return self.Click()

    def CheckBack(self):
        walked = Distance(Place(), self.clickTo) >= CLICK_WALK_LEAST
        if not walked and Distance(self.clickTo, self.clickFrom) >= CLICK_WALK_LEAST and self.tries < CLICK_TRIES:
            self.tries += 1
            self.steps[0:0] = [self.Click, self.WaitUntilStill, self.CheckBack]
        return 0.0

    # Again and again until the character stood still for a while or the walk's time is up.
    def WaitUntilStill(self):
        place = Place()
        if place != self.place and time.time() < self.walkEnd:
            self.place = place
            self.steps.insert(0, self.WaitUntilStill)
            return STILL_TIME
        return 0.0

    def TurnCamera(self):
        distance, pitch, rotation, height = app.GetCamera()
        app.SetCamera(distance, pitch, (rotation + 180.0) % 360.0, height)
        return TURN_TIME

    def Say(self):
        net.SendChatPacket('Soak round %d' % self.rounds)
        return PAUSE_TIME

    def UseQuickSlots(self):
        for key in QUICK_SLOT_KEYS:
            self.window.OnKeyDown(key)
        return PAUSE_TIME

    # The farthest the character was found from its first place since the last call.
    def TakeStrayed(self):
        strayed, self.strayed = self.strayed, 0.0
        return strayed

    def Stop(self):
        for key, seconds in KEY_LEGS:
            player.SetSingleDIKKeyState(key, False)


class Soak(object):
    # The whole run: the minute's samples, the fresh logins and the end. stream is the login
    # flow (login.Stream), whose screen is the game window while in the game.
    def __init__(self, log, stream, minutes):
        self.Log = log
        self.stream = stream
        self.relogPeriod = ReadNumber('TORVA2_SAMPLE_SOAK_RELOG', RELOG_PERIOD)
        self.began = time.time()
        self.end = self.began + minutes * 60.0
        self.minute = 0
        self.nextSample = self.began + SAMPLE_PERIOD
        self.frameTimes = []
        self.lastFrame = None
        self.play = None
        self.relogAt = None
        self.logins = 0
        self.loginWindowAt = self.began
        self.Log('soaking for %g minutes, a fresh login every %g seconds' % (minutes, self.relogPeriod))

    def OnGameEntered(self, window):
        self.play = GamePlay(self.Log, window)
        self.relogAt = time.time() + self.relogPeriod

    def OnRender(self):
        now = time.time()
        if self.lastFrame is not None and self.play:
            self.frameTimes.append(now - self.lastFrame)
        self.lastFrame = now

    def Update(self):
        now = time.time()
        if now >= self.nextSample:
            self.minute += 1
            self.nextSample += SAMPLE_PERIOD
            strayed = self.play.TakeStrayed() if self.play else 0
            self.Log('soak minute %d: %s' % (self.minute, Figures(self.frameTimes, strayed)))
            self.frameTimes = []
        if now >= self.end:
            self.Log('the soak is over after %d minutes' % self.minute)
            self.play = self.loginWindowAt = None
            app.Exit()
            return
        if self.loginWindowAt is not None:
            if now - self.loginWindowAt >= LOGIN_WINDOW_WAIT:
                self.Log('soak login window %d: %s' % (self.logins, Figures([], 0)))
                self.logins += 1
                self.loginWindowAt = None
                self.stream.LogInByItself()
            return
        if self.play:
            if now >= self.relogAt:
                self.Relog(now)
            else:
                self.play.Update(now)

    def Relog(self, now):
        self.Log('leaving the game for a fresh login')
        self.play.Stop()
        self.play = None
        self.stream.LeaveGame()
        self.loginWindowAt = now
