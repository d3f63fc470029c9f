# The long headless session: the game played in a loop for a given time, to see whether the
# client holds its memory, descriptors, pooled objects and frame time. In the game the main
# character walks legs with the arrow keys and by clicks on the ground, says chat lines and
# uses the quick slots by their keys while the wanderer comes and goes and the mini map follows;
# every so often the session leaves the game, disconnects and logs in afresh.
#
# Once a minute one line goes to the error log:
#   sample: soak minute <n>: rss <kB> kB, fds <n>, <characters>; <effects>; <items>; <tails>;
#           frame median <ms> ms of <n> frames
# and after each disconnect, once the login window has stood a moment, the same figures as
#   sample: soak login window <n>: ...
# (window 0 before the first login). Resident memory and descriptors are the process's own
# (/proc/self); the live counts are the application's statistics (app.GetInfo); the frame time
# is the time between drawn frames.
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
# The legs walked by keys: an arrow held for so many seconds; the four close a loop.
KEY_LEGS = ((app.DIK_UP, 0.8), (app.DIK_RIGHT, 0.8), (app.DIK_DOWN, 0.8), (app.DIK_LEFT, 0.8))
# Seconds a click's walk is given before the camera turns and the next click walks back.
CLICK_WALK_TIME = 2.5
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


def Figures(frameTimes):
    counts = '; '.join(app.GetInfo(index) for index in range(4))
    return 'rss %d kB, fds %d, %s; frame median %.2f ms of %d frames' % (
        ResidentKilobytes(), OpenDescriptors(), counts, Median(frameTimes) * 1000.0, len(frameTimes))


class GamePlay(object):
    # One stay in the game: the steps below, round and round, one step a frame's call.
    def __init__(self, log, window):
        self.Log = log
        self.window = window
        self.wanderer = autoplay.Wanderer(log)
        self.steps = []
        self.wait = 0.0
        self.rounds = 0
        self.clicked = False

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
        steps = []
        for key, seconds in KEY_LEGS:
            steps.append(lambda key=key, seconds=seconds: self.Press(key, seconds))
            steps.append(lambda key=key: self.Release(key))
        # A click where the cursor stands walks there; with the camera turned round the same
        # click walks back.
        steps += [self.Click, self.TurnCamera, self.Click, self.TurnCamera, self.Say, self.UseQuickSlots]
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
        return CLICK_WALK_TIME

    def TurnCamera(self):
        distance, pitch, rotation, height = app.GetCamera()
        app.SetCamera(distance, pitch, (rotation + 180.0) % 360.0, height)
        return 0.0

    def Say(self):
        net.SendChatPacket('Soak round %d' % self.rounds)
        return PAUSE_TIME

    def UseQuickSlots(self):
        for key in QUICK_SLOT_KEYS:
            self.window.OnKeyDown(key)
        return PAUSE_TIME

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
        if self.lastFrame is not None:
            self.frameTimes.append(now - self.lastFrame)
        self.lastFrame = now

    def Update(self):
        now = time.time()
        if now >= self.nextSample:
            self.minute += 1
            self.nextSample += SAMPLE_PERIOD
            self.Log('soak minute %d: %s' % (self.minute, Figures(self.frameTimes)))
            self.frameTimes = []
        if now >= self.end:
            self.Log('the soak is over after %d minutes' % self.minute)
            self.play = self.loginWindowAt = None
            app.Exit()
            return
        if self.loginWindowAt is not None:
            if now - self.loginWindowAt >= LOGIN_WINDOW_WAIT:
                self.Log('soak login window %d: %s' % (self.logins, Figures([])))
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
