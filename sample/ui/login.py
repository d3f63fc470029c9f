# The way into the game through the net module: the login window, then character select,
# loading and the game. One Stream object is the net module's handler and owns the screen of
# the phase the connection is in; each screen is also the net module's window for its phase.
#
# The account may come from the environment (the demo's headless run):
#   TORVA2_SAMPLE_ACCOUNT, TORVA2_SAMPLE_PASSWORD  log in by themselves and play the first character
# Progress goes to the error log through the log function the stream is given.
import os

import app
import chr
import chrmgr
import net
import player

import game
import windows

BACKGROUND_COLOR = windows.ColorFromBytes(28, 34, 48)
EDIT_COLOR = windows.ColorFromBytes(14, 20, 34)
IMAGES = 'ui/images/'
PANEL_X, PANEL_Y = 190, 150
SAMPLE_ACCOUNT = 'sample'
SAMPLE_PASSWORD = 'sample'
RACE_NAMES = {0: 'Warrior'}
# The sample world's races (the world pack's folders): the person and the wanderer. How tall
# they stand, which the name tails float over, is measured from their models.
RACE_FOLDERS = ((0, 'd:/dorn work/sample/person/'), (101, 'd:/dorn work/sample/wanderer/'))
# The person holds the sword on this bone and moves with it in the one-handed mode, with the
# same motions as in the general mode: (motion, file stem).
PERSON_RACE = 0
WEAPON_BONE = 'equip_right'
PERSON_MOTIONS = ((chr.MOTION_WAIT, 'wait'), (chr.MOTION_WALK, 'walk'), (chr.MOTION_RUN, 'run'),
                  (chr.MOTION_NORMAL_ATTACK, 'attack'), (chr.MOTION_DAMAGE, 'damage'), (chr.MOTION_DEAD, 'dead'))
# The marker a click on the ground leaves where the character walks to.
CLICK_EFFECT = 'd:/dorn work/sample/effect/click.mse'
RECV_BUFFER_SIZE = 128 * 1024
SEND_BUFFER_SIZE = 4096


def RegisterPerson(folder):
    # The race as its folder's shape file makes it, its motions in the general mode and again in
    # the one-handed mode a character holding the sword moves in, the sword on the hand's bone.
    chrmgr.CreateRace(PERSON_RACE)
    chrmgr.SelectRace(PERSON_RACE)
    chrmgr.LoadLocalRaceData(folder + 'shape.msm')
    chrmgr.RegisterAttachingBoneName(chr.PART_WEAPON, WEAPON_BONE)
    for mode in (chr.MOTION_MODE_GENERAL, chr.MOTION_MODE_ONEHAND_SWORD):
        chrmgr.RegisterMotionMode(mode)
        for motion, stem in PERSON_MOTIONS:
            chrmgr.RegisterMotionData(mode, motion, folder + stem + '.msa', 100)
        chrmgr.RegisterNormalAttack(mode, chr.MOTION_NORMAL_ATTACK)


def ReadAutoLogin():
    # (account, password) to log in with by itself, or None for a person typing them.
    account = os.environ.get('TORVA2_SAMPLE_ACCOUNT', '')
    password = os.environ.get('TORVA2_SAMPLE_PASSWORD', '')
    if account and password:
        return account, password
    return None


class Screen(windows.Window):
    # A full-screen window with the sample's panel on a plain background.
    def __init__(self, stream, title):
        windows.Window.__init__(self, 'UI')
        self.stream = stream
        self.SetSize(800, 600)
        self.AddFlag('not_pick')
        background = self.Add(windows.Bar('UI'), 0, 0)
        background.SetSize(800, 600)
        background.SetColor(BACKGROUND_COLOR)
        background.AddFlag('not_pick')
        self.panel = self.Add(windows.ImageBox('UI'), PANEL_X, PANEL_Y)
        self.panel.LoadImage(IMAGES + 'panel.tga')
        self.AddText(title, 24, 18, self.panel, windows.TITLE_FONT).SetFontColor(1.0, 1.0, 1.0)
        self.status = self.AddText('', 24, 230, self.panel)
        self.status.SetFontColor(0.96, 0.84, 0.46)

    def AddButton(self, caption, event, x, y):
        button = self.Add(windows.Button('UI'), x, y, self.panel)
        button.SetVisuals(IMAGES + 'button_up.tga', IMAGES + 'button_over.tga', IMAGES + 'button_down.tga')
        button.SetCaption(caption)
        button.SetEvent(event)
        return button

    def AddEdit(self, label, x, y):
        self.AddText(label, x, y + 4, self.panel).SetFontColor(0.86, 0.88, 0.92)
        bar = self.Add(windows.Bar('UI'), x + 96, y, self.panel)
        bar.SetSize(276, 28)
        bar.SetColor(EDIT_COLOR)
        line = self.Add(windows.EditLine('UI', 16), 8, 6, bar)
        line.SetSize(260, 20)
        line.SetFontColor(1.0, 1.0, 1.0)
        return line

    def OnPressExitKey(self):
        app.Exit()
        return 1


class LoginWindow(Screen):
    def __init__(self, stream):
        Screen.__init__(self, stream, 'Log in')
        self.accountLine = self.AddEdit('Account', 24, 70)
        self.passwordLine = self.AddEdit('Password', 24, 108)
        self.passwordLine.SetSecret()
        self.accountLine.SetReturnEvent(self.passwordLine.SetFocus)
        self.passwordLine.SetReturnEvent(self.Login)
        self.AddButton('Log in', self.Login, 24, 160)
        self.AddButton('Quit', app.Exit, 292, 160)
        self.AddText('Account %s, password %s' % (SAMPLE_ACCOUNT, SAMPLE_PASSWORD), 24, 268, self.panel,
                     windows.SMALL_FONT).SetFontColor(0.6, 0.64, 0.72)
        self.status.SetText('Type the account and the password.')

    def Open(self):
        self.Show()
        self.accountLine.SetFocus()
        net.SetPhaseWindow(net.PHASE_WINDOW_LOGIN, self)
        net.SetAccountConnectorHandler(self)

    def Close(self):
        net.ClearPhaseWindow(net.PHASE_WINDOW_LOGIN, self)
        self.Destroy()

    def Login(self):
        self.LoginAs(self.accountLine.GetText().strip(), self.passwordLine.GetText())

    def LoginAs(self, account, password):
        if not account or not password:
            self.status.SetText('Type the account and the password.')
            return
        server = self.stream.server
        self.stream.Log('logging in as %s at %s:%d' % (account, server['address'], server['auth']))
        self.status.SetText('Connecting...')
        net.SetLoginInfo(account, password)
        net.ConnectToAccountServer(server['address'], server['game'], server['address'], server['auth'])

    # The account connector's and the login phase's calls.
    def OnHandShake(self):
        self.status.SetText('Connected; logging in...')

    def OnLoginStart(self):
        self.stream.Log('the game server took the login')

    def OnConnectFailure(self):
        self.stream.Log('the server could not be reached')
        self.status.SetText('The server could not be reached.')

    def OnLoginFailure(self, status):
        self.stream.Log('the login was refused (%s)' % status)
        self.status.SetText('The login was refused (%s).' % status)

    def OnExit(self):
        app.Exit()


class SelectWindow(Screen):
    # The account's characters (name, level, race), one button each.
    def __init__(self, stream):
        Screen.__init__(self, stream, 'Choose a character')
        self.rows = []
        self.status.SetText('Waiting for the characters...')

    def Open(self):
        self.Show()
        net.SetPhaseWindow(net.PHASE_WINDOW_SELECT, self)
        self.Refresh()

    def Close(self):
        net.ClearPhaseWindow(net.PHASE_WINDOW_SELECT, self)
        self.Destroy()

    def Characters(self):
        found = []
        for slot in range(5):
            name = net.GetAccountCharacterSlotDataString(slot, net.ACCOUNT_CHARACTER_SLOT_NAME)
            if name:
                level = net.GetAccountCharacterSlotDataInteger(slot, net.ACCOUNT_CHARACTER_SLOT_LEVEL)
                race = net.GetAccountCharacterSlotDataInteger(slot, net.ACCOUNT_CHARACTER_SLOT_RACE)
                found.append((slot, name, level, RACE_NAMES.get(race, 'race %d' % race)))
        return found

    def Refresh(self):
        characters = self.Characters()
        if not characters or self.rows:
            return
        for row, (slot, name, level, race) in enumerate(characters[:4]):
            self.rows.append(self.AddButton(name, lambda slot=slot: self.Choose(slot), 24, 64 + row * 36))
            self.AddText('level %d, %s' % (level, race), 140, 70 + row * 36, self.panel)
        self.status.SetText('Click a character to play.')
        self.stream.Log('%d characters listed: %s' % (len(characters), ', '.join(c[1] for c in characters)))
        if self.stream.autoLogin:
            self.stream.Later(lambda: self.Choose(characters[0][0]))

    def Choose(self, slot):
        self.stream.Log('character %d chosen' % slot)
        net.SendSelectCharacterPacket(slot)
        self.stream.SetLoadingPhase()


class LoadingWindow(Screen):
    def __init__(self, stream):
        Screen.__init__(self, stream, 'Loading')
        self.status.SetText('Loading the world...')

    def Open(self):
        self.Show()
        net.SetPhaseWindow(net.PHASE_WINDOW_LOAD, self)

    def Close(self):
        net.ClearPhaseWindow(net.PHASE_WINDOW_LOAD, self)
        self.Destroy()

    # The main character arrived: where it stands in the world. The game is entered on the next
    # frame, once the points and items sent with it are read, so that the game window's first
    # status refresh is the one of the game phase.
    def LoadData(self, x, y):
        self.stream.Log('loading at %d, %d' % (x, y))
        # The map holding that place, by the atlas of map origins.
        net.Warp(x, y)
        self.stream.Later(self.stream.EnterGame)


class Stream(object):
    # The net module's handler: it owns the screen of the current phase.
    def __init__(self, server, log, onGameEntered):
        self.server = server
        self.Log = log
        self.OnGameEntered = onGameEntered
        self.autoLogin = ReadAutoLogin()
        self.pending = []
        self.screen = None
        for race, folder in RACE_FOLDERS:
            if race == PERSON_RACE:
                RegisterPerson(folder)
            else:
                chrmgr.RegisterRaceName(race, '#' + folder)
        player.RegisterCacheEffect(player.EFFECT_PICK, CLICK_EFFECT)
        # The game connection's buffers are the scripts' to size.
        net.SetTCPRecvBufferSize(RECV_BUFFER_SIZE)
        net.SetTCPSendBufferSize(SEND_BUFFER_SIZE)
        net.SetHandler(self)

    def Show(self, screen, phase):
        if self.screen:
            self.screen.Close()
        self.screen = screen
        screen.Open()
        self.Log('the %s window is shown' % phase)

    # Also the net module's call when the server closes the connection: in the game the game
    # window says so and the client quits.
    def SetLoginPhase(self):
        if isinstance(self.screen, LoginWindow):
            return
        if isinstance(self.screen, game.GameWindow):
            self.screen.OnConnectionLost()
            return
        if self.screen:
            self.Log('the connection was closed')
        self.Show(LoginWindow(self), 'login')

    def LogInByItself(self):
        if self.autoLogin and isinstance(self.screen, LoginWindow):
            self.screen.LoginAs(*self.autoLogin)

    def SetSelectCharacterPhase(self):
        self.Show(SelectWindow(self), 'character select')

    def SetSelectEmpirePhase(self):
        # The sample's account always has its empire.
        self.Log('the server asks for an empire; the sample has none to offer')
        net.Disconnect()

    def SetLoadingPhase(self):
        self.Show(LoadingWindow(self), 'loading')

    # Runs action on the next frame, outside the window or net call that asks for it.
    def Later(self, action):
        self.pending.append(action)

    # Called every frame.
    def Update(self):
        actions, self.pending = self.pending, []
        for action in actions:
            action()

    def EnterGame(self):
        net.SendEnterGamePacket()
        self.SetGamePhase()

    def SetGamePhase(self):
        self.Show(game.GameWindow(self), 'game')

    # Leaves the game for the login window, the connection with it. The login window is shown
    # first, so that the net module's word of the closed connection finds it and not the game.
    def LeaveGame(self):
        self.Show(LoginWindow(self), 'login')
        net.Disconnect()

    def Close(self):
        if self.screen:
            self.screen.Close()
            self.screen = None
        net.Disconnect()
        net.SetHandler(None)
