# The game window: what the player sees once the game phase begins. It is the net module's
# window for the game phase, lies in the window manager's bottom layer ("GAME") under the
# interface, and drives the world each frame: app.UpdateGame in OnUpdate, app.RenderGame in
# OnRender, then the name tails over the characters. Keys and clicks on the world go to the
# player module, which walks the main character and tells the server.
#
# The interface over it (gameui.py): the chat box with its input line (Enter opens it, Enter
# sends, Esc closes), the mini map, the quick-slot bar (keys 1 to 8 use its slots), the system
# menu (Esc) and the message shown when the server closes the connection, after which the client
# quits by itself.
import app
import background
import chr
import grp
import net
import player
import textTail

import gameui
import windows

# The camera behind and above the main character: distance and pitch in degrees, and the
# height it looks at over the character's feet. Its rotation follows the way the character faces.
CAMERA_DISTANCE = 1200.0
CAMERA_PITCH = 12.0
CAMERA_TARGET_HEIGHT = 100.0
# How long the disconnect message stays before the client quits (updates, about 60 a second).
QUIT_AFTER_LOSS_UPDATES = 180


# The camera rotation that looks the way an actor faces, from its rotation as chr.GetRotation
# answers it (360 minus the actor's own degrees; the camera's would be 540 minus those).
def CameraRotationBehind(rotation):
    return (180.0 + rotation) % 360.0


# The keys 1 to 8, each with the quick slot of the current page it uses.
def QuickSlotKeys():
    keys = (app.DIK_1, app.DIK_2, app.DIK_3, app.DIK_4, app.DIK_5, app.DIK_6, app.DIK_7, app.DIK_8)
    return dict((key, index) for index, key in enumerate(keys))


# The keys that walk: the arrows and W A S D, each as the arrow the player module knows.
def WalkKeys():
    return {app.DIK_UP: app.DIK_UP, app.DIK_DOWN: app.DIK_DOWN, app.DIK_LEFT: app.DIK_LEFT,
            app.DIK_RIGHT: app.DIK_RIGHT, app.DIK_W: app.DIK_UP, app.DIK_S: app.DIK_DOWN,
            app.DIK_A: app.DIK_LEFT, app.DIK_D: app.DIK_RIGHT}


class GameWindow(windows.Window):
    def __init__(self, stream):
        windows.Window.__init__(self, 'GAME')
        self.stream = stream
        self.SetSize(800, 600)
        self.entered = False
        self.drawn = False
        self.cameraSet = False
        self.walkKeys = WalkKeys()
        self.quickSlotKeys = QuickSlotKeys()
        self.lossUpdates = -1
        self.interface = gameui.Interface(stream.Log, self.Quit)

    def Open(self):
        self.Show()
        self.interface.Open()
        net.SetPhaseWindow(net.PHASE_WINDOW_GAME, self)
        background.SetShadowLevel(background.SHADOW_ALL)
        player.SetMouseFunc(player.MBT_LEFT, player.MBF_SMART)
        player.SetMouseFunc(player.MBT_RIGHT, player.MBF_CAMERA)

    def Close(self):
        net.ClearPhaseWindow(net.PHASE_WINDOW_GAME, self)
        self.interface.Close()
        self.Destroy()

    def Quit(self):
        self.stream.Log('quitting from the game')
        app.Exit()

    # Called when the game phase begins and whenever the main character's points change.
    def RefreshStatus(self):
        if not self.entered:
            self.entered = True
            self.stream.Log('the game began')
            self.stream.OnGameEntered()

    # The quick slots changed (or the items they point at).
    def RefreshInventory(self):
        self.interface.quickSlots.Refresh()

    # The server closed the connection: say so, and quit a little later.
    def OnConnectionLost(self):
        if self.lossUpdates >= 0:
            return
        self.lossUpdates = 0
        for key in set(self.walkKeys.values()):
            player.SetSingleDIKKeyState(key, False)
        self.interface.ShowDisconnect()

    def OnUpdate(self):
        app.UpdateGame()
        self.PlaceCamera()
        self.UpdateNameTails()
        self.interface.Update(player.GetMainCharacterPosition())
        if self.lossUpdates >= 0:
            self.lossUpdates += 1
            if self.lossUpdates == QUIT_AFTER_LOSS_UPDATES:
                self.Quit()

    # Once, behind the main character: the camera turns round its target, which the update
    # has put on the character.
    def PlaceCamera(self):
        vid = player.GetMainCharacterIndex()
        if self.cameraSet or not chr.HasInstance(vid):
            return
        self.cameraSet = True
        chr.SelectInstance(vid)
        app.SetCamera(CAMERA_DISTANCE, CAMERA_PITCH, CameraRotationBehind(chr.GetRotation()), CAMERA_TARGET_HEIGHT)

    # Each frame the tails shown are chosen again, and placed with the game's view: the main
    # character's name.
    def UpdateNameTails(self):
        textTail.HideAllTextTail()
        textTail.UpdateAllTextTail()
        textTail.ShowCharacterTextTail(player.GetMainCharacterIndex())
        textTail.UpdateShowingTextTail()
        textTail.ArrangeTextTail()

    def OnRender(self):
        app.RenderGame()
        grp.PopState()
        grp.SetInterfaceRenderState()
        textTail.Render()
        if not self.drawn:
            self.drawn = True
            self.stream.Log('the world is drawn')

    # Enter as the text editor reports it (the main keyboard's or the keypad's) comes here while
    # no input line has the focus, and opens the chat's input line; in the open line Enter sends
    # (gameui.ChatInput). The key's own press, which the keyboard reports besides, is not used, so
    # that one press never both sends and opens.
    def OnIMEReturn(self):
        if self.lossUpdates < 0 and not self.interface.chatInput.IsOpen():
            self.interface.chatInput.Open()
        return 1

    # Keys the focused input line does not take come here.
    def OnKeyDown(self, key):
        if self.interface.chatInput.IsOpen() or self.lossUpdates >= 0:
            return 0
        if key in self.walkKeys:
            player.SetSingleDIKKeyState(self.walkKeys[key], True)
            return 1
        if key in self.quickSlotKeys:
            self.interface.quickSlots.Use(self.quickSlotKeys[key])
            return 1
        return 0

    def OnKeyUp(self, key):
        if key in self.walkKeys:
            player.SetSingleDIKKeyState(self.walkKeys[key], False)
            return 1
        return 0

    def OnPressEscapeKey(self):
        self.interface.OnEscape()
        return 1

    # The buttons on the world go to the player module: the left one walks where it points (the
    # module picks the ground), the right one drags the camera round the character.
    def OnMouseLeftButtonDown(self):
        return self.OnMouseButton(player.MBT_LEFT, player.MBS_PRESS)

    def OnMouseLeftButtonUp(self):
        return self.OnMouseButton(player.MBT_LEFT, player.MBS_CLICK)

    def OnMouseRightButtonDown(self):
        return self.OnMouseButton(player.MBT_RIGHT, player.MBS_PRESS)

    def OnMouseRightButtonUp(self):
        return self.OnMouseButton(player.MBT_RIGHT, player.MBS_CLICK)

    def OnMouseButton(self, button, state):
        player.SetMouseState(button, state)
        return 1

    # The window's close button.
    def OnPressExitKey(self):
        self.Quit()
        return 1
