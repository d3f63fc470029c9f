# The game window: what the player sees once the game phase begins. It is the net module's
# window for the game phase.
import app
import net

import windows


class GameWindow(windows.Window):
    def __init__(self, stream):
        windows.Window.__init__(self, 'UI')
        self.stream = stream
        self.SetSize(800, 600)
        self.AddFlag('not_pick')
        self.entered = False
        self.status = self.AddText('', 12, 12)

    def Open(self):
        self.Show()
        net.SetPhaseWindow(net.PHASE_WINDOW_GAME, self)

    def Close(self):
        net.ClearPhaseWindow(net.PHASE_WINDOW_GAME, self)
        self.Destroy()

    # Called when the game phase begins and whenever the main character's points change.
    def RefreshStatus(self):
        if not self.entered:
            self.entered = True
            self.status.SetText('In the game')
            self.stream.Log('the game began')
            self.stream.OnGameEntered()

    def OnPressExitKey(self):
        app.Exit()
        return 1
