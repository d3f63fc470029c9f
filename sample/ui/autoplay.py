# The headless run's play once the game is entered: the main character walks a short path with
# the arrow keys, as a player walks it (the player module turns the keys into moves, which go to
# the server), says one chat line, watches the wanderer come into view, move and leave, has the
# game's picture saved and quits. Each step writes one line to the error log, with positions in
# the map's units, as the server counts them.
#
# Environment variables (the launcher passes its environment on):
#   TORVA2_SAMPLE_AUTOPLAY  1: play as above once the game is entered
#   TORVA2_SAMPLE_STAY      1: after the play, stay in the game until the server closes the
#                           connection (at most STAY_LIMIT seconds) instead of quitting
import math
import os

import app
import background
import chr
import net
import player

CHAT_LINE = 'Hello from the sample'
# The legs of the walk: an arrow key held for so many seconds, then let go.
WALK = ((app.DIK_UP, 0.8), (app.DIK_RIGHT, 0.8), (app.DIK_DOWN, 0.8))
# The sample server numbers its wandering NPC 1.
WANDERER_VID = 1
# The wanderer counts as moved once it stands this far (map units) from where it appeared.
WANDERER_MOVED_DISTANCE = 100
# Seconds: before the walk (the first frames of the game), before the picture after the chat
# (the server's echo reaches the chat box), at most for the wanderer, at most for staying.
SETTLE_TIME = 0.5
ECHO_TIME = 0.5
WATCH_LIMIT = 15.0
STAY_LIMIT = 30.0


def IsOn(name):
    return os.environ.get(name, '') == '1'


def Enabled():
    return IsOn('TORVA2_SAMPLE_AUTOPLAY')


# A character's place, kept from the loaded map's base, in the server's units (whole, as the
# move packets carry it).
def MapPosition(x, y):
    baseX, baseY = background.GlobalPositionToLocalPosition(0, 0)
    return int(x) - baseX, int(y) - baseY


class Wanderer(object):
    # Watches the wanderer's VID every frame: when it appears, when it has moved from there
    # and when it is removed. Done once it was seen doing all three in one stay in view.
    def __init__(self, log):
        self.Log = log
        self.present = False
        self.start = None
        self.moved = False
        self.done = False

    def IsDone(self):
        return self.done

    def Update(self):
        present = bool(chr.HasInstance(WANDERER_VID))
        if present:
            x, y = MapPosition(*chr.GetPixelPosition(WANDERER_VID)[:2])
        if present and not self.present:
            self.start = (x, y)
            self.moved = False
            self.Log('the wanderer %s (VID %d) appeared at %d, %d' % (chr.GetNameByVID(WANDERER_VID), WANDERER_VID,
                                                                       x, y))
        elif present and not self.moved:
            if math.hypot(x - self.start[0], y - self.start[1]) >= WANDERER_MOVED_DISTANCE:
                self.moved = True
                self.Log('the wanderer moved to %d, %d' % (x, y))
        elif not present and self.present:
            self.done = self.done or self.moved
            self.Log('the wanderer was removed')
        self.present = present


class AutoPlay(object):
    # Steps through the play, one step a call of Update (every frame). saveScreenshot is asked
    # to save the game's picture on the next drawn frame; it calls back OnScreenshotSaved.
    def __init__(self, log, saveScreenshot):
        self.Log = log
        self.SaveScreenshot = saveScreenshot
        self.stay = IsOn('TORVA2_SAMPLE_STAY')
        self.wanderer = Wanderer(log)
        self.began = app.GetTime()
        self.leg = 0
        self.legEnd = None
        self.saidAt = None
        self.stayEnd = None
        self.step = self.Settle

    def Update(self):
        now = app.GetTime()
        self.wanderer.Update()
        if self.step:
            self.step(now)

    def Settle(self, now):
        if now - self.began >= SETTLE_TIME:
            self.step = self.Walk

    def Walk(self, now):
        key, seconds = WALK[self.leg]
        if self.legEnd is None:
            player.SetSingleDIKKeyState(key, True)
            self.legEnd = now + seconds
            return
        if now < self.legEnd:
            return
        # Letting go of the key stops the character, which tells the server where it stopped.
        player.SetSingleDIKKeyState(key, False)
        x, y = MapPosition(*player.GetMainCharacterPosition()[:2])
        self.Log('walked to %d, %d' % (x, y))
        self.leg += 1
        self.legEnd = None
        if self.leg == len(WALK):
            self.step = self.Say

    def Say(self, now):
        net.SendChatPacket(CHAT_LINE)
        self.Log('said "%s"' % CHAT_LINE)
        self.saidAt = now
        self.step = self.Watch

    def Watch(self, now):
        if now - self.saidAt < ECHO_TIME:
            return
        if not self.wanderer.IsDone():
            if now - self.began < WATCH_LIMIT:
                return
            self.Log('the wanderer was not seen to come into view, move and leave it in %d seconds' % WATCH_LIMIT)
        self.step = None
        self.SaveScreenshot(self.OnScreenshotSaved)

    def OnScreenshotSaved(self):
        if not self.stay:
            self.Log('the play is over')
            app.Exit()
            return
        self.Log('staying in the game until the server closes the connection')
        self.stayEnd = app.GetTime() + STAY_LIMIT
        self.step = self.Stay

    def Stay(self, now):
        if now >= self.stayEnd:
            self.Log('the server did not close the connection in %d seconds' % STAY_LIMIT)
            self.step = None
            app.Exit()
