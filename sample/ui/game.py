# The game window: what the player sees once the game phase begins. It is the net module's
# window for the game phase, lies in the window manager's bottom layer ("GAME") under the
# interface, and drives the world each frame: app.UpdateGame in OnUpdate, app.RenderGame in
# OnRender, then the name tails over the characters.
import app
import background
import chr
import grp
import net
import player
import textTail

import windows

# The camera behind and above the main character: distance and pitch in degrees, and the
# height it looks at over the character's feet. Its rotation follows the way the character faces.
CAMERA_DISTANCE = 1200.0
CAMERA_PITCH = 12.0
CAMERA_TARGET_HEIGHT = 100.0


# The camera rotation that looks the way an actor facing rotation does (degrees).
def CameraRotationBehind(rotation):
    return (540.0 - rotation) % 360.0


class GameWindow(windows.Window):
    def __init__(self, stream):
        windows.Window.__init__(self, 'GAME')
        self.stream = stream
        self.SetSize(800, 600)
        self.entered = False
        self.drawn = False
        self.cameraSet = False

    def Open(self):
        self.Show()
        net.SetPhaseWindow(net.PHASE_WINDOW_GAME, self)
        background.SetShadowLevel(background.SHADOW_ALL)

    def Close(self):
        net.ClearPhaseWindow(net.PHASE_WINDOW_GAME, self)
        self.Destroy()

    # Called when the game phase begins and whenever the main character's points change.
    def RefreshStatus(self):
        if not self.entered:
            self.entered = True
            self.stream.Log('the game began')
            self.stream.OnGameEntered()

    def OnUpdate(self):
        app.UpdateGame()
        self.PlaceCamera()
        self.UpdateNameTails()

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

    def OnPressExitKey(self):
        app.Exit()
        return 1
