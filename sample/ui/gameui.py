# The interface over the game (800 x 600, all in the "UI" layer):
#   chat box      bottom left: the newest lines of the chat module, with the input line under it
#   mini map      top right, MINIMAP_SIZE square, the miniMap module's drawing
#   quick slots   bottom right: the player module's eight quick slots of the current page, with
#                 their items' icons; keys 1 to 8 use them
#   system menu   the screen's centre, opened and closed with Esc: Back and Quit
#   disconnect    a band across the centre once the server has closed the connection
# Progress goes to the error log through the log function given, one "sample: ..." line a step.
import chat
import item
import miniMap
import net
import player
import wndMgr

import windows

PANEL_COLOR = windows.ColorFromBytes(10, 14, 24, 160)
FRAME_COLOR = windows.ColorFromBytes(150, 130, 90)
SLOT_COLOR = windows.ColorFromBytes(24, 30, 44, 200)
FILLED_SLOT_COLOR = windows.ColorFromBytes(60, 84, 128, 220)
EDIT_COLOR = windows.ColorFromBytes(14, 20, 34, 230)
IMAGES = 'ui/images/'

CHAT_SET = chat.CHAT_SET_CHAT_WINDOW
CHAT_X, CHAT_Y, CHAT_WIDTH, CHAT_HEIGHT, CHAT_STEP = 10, 446, 380, 96, 15
INPUT_Y = CHAT_Y + CHAT_HEIGHT + 6
INPUT_MAX = 64
MINIMAP_SIZE = 128
MINIMAP_X, MINIMAP_Y = 800 - MINIMAP_SIZE - 12, 12
QUICK_SLOT_COUNT = 8
SLOT_SIZE, SLOT_GAP = 36, 4
ICON_SIZE = 32
QUICK_SLOTS_X, QUICK_SLOTS_Y = 800 - QUICK_SLOT_COUNT * (SLOT_SIZE + SLOT_GAP) - 8, 600 - SLOT_SIZE - 10
DISCONNECT_TEXT = 'The connection to the server was lost. The client closes in a moment.'


def AddFramedBar(parent, x, y, width, height, color):
    # A filled rectangle with a one-pixel frame, as a child of parent.
    frame = parent.Add(windows.Bar('UI'), x, y)
    frame.SetSize(width, height)
    frame.SetColor(FRAME_COLOR)
    frame.AddFlag('not_pick')
    fill = parent.Add(windows.Bar('UI'), 1, 1, frame)
    fill.SetSize(width - 2, height - 2)
    fill.SetColor(color)
    fill.AddFlag('not_pick')
    return fill


class ChatLines(windows.Window):
    # The chat set's lines, drawn over the box's panel (a window draws before its children).
    def OnRender(self):
        chat.Render(CHAT_SET)


class ChatBox(windows.Window):
    # The chat module's chat set drawn over a dark panel: lines come from the server (talk
    # lines, notices) and from the client itself; the set keeps the newest that fit.
    def __init__(self, log):
        windows.Window.__init__(self, 'UI')
        self.log = log
        self.SetSize(CHAT_WIDTH, CHAT_HEIGHT)
        self.AddFlag('not_pick')
        for window in (windows.Bar('UI'), ChatLines('UI')):
            self.Add(window, 0, 0)
            window.SetSize(CHAT_WIDTH, CHAT_HEIGHT)
            window.AddFlag('not_pick')
        self.children[0].SetColor(PANEL_COLOR)
        chat.CreateChatSet(CHAT_SET)
        chat.SetPosition(CHAT_SET, CHAT_X + 6, CHAT_Y + CHAT_HEIGHT - 2)
        chat.SetHeight(CHAT_SET, CHAT_HEIGHT - 6)
        chat.SetStep(CHAT_SET, CHAT_STEP)
        # Log state: the lines keep their colours (they do not fade); arranged again whenever
        # lines arrive, the set holds the newest that fit the box.
        chat.SetBoardState(CHAT_SET, chat.BOARD_STATE_LOG)
        self.lineCount = chat.GetLineCount(CHAT_SET)

    # The chat module keeps the lines' texts to itself; the log says when one arrives.
    def OnUpdate(self):
        count = chat.GetLineCount(CHAT_SET)
        if count != self.lineCount:
            chat.ArrangeShowingChat(CHAT_SET)
            if count > self.lineCount:
                self.log('chat box: %d new line(s), %d shown' % (count - self.lineCount,
                                                                 chat.GetVisibleLineCount(CHAT_SET)))
            self.lineCount = count
        chat.Update(CHAT_SET)


class ChatInput(windows.Window):
    # The line a talk line is typed into; Enter in it sends the line through the net module and
    # closes it.
    def __init__(self, log):
        windows.Window.__init__(self, 'UI')
        self.log = log
        self.SetSize(CHAT_WIDTH, 24)
        self.AddFlag('not_pick')
        bar = AddFramedBar(self, 0, 0, CHAT_WIDTH, 24, EDIT_COLOR)
        self.line = self.Add(windows.EditLine('UI', INPUT_MAX), 6, 4, bar)
        self.line.SetSize(CHAT_WIDTH - 14, 18)
        self.line.SetFontColor(1.0, 1.0, 1.0)
        self.line.SetReturnEvent(self.Send)
        self.Hide()

    def IsOpen(self):
        return wndMgr.IsShow(self.handle)

    def Open(self):
        self.line.SetText('')
        self.Show()
        self.line.SetFocus()

    def Close(self):
        self.line.KillFocus()
        self.line.SetText('')
        self.Hide()

    def Send(self):
        text = self.line.GetText().strip()
        if text:
            net.SendChatPacket(text, chat.CHAT_TYPE_TALKING)
            self.log('talk line sent: %s' % text)
        self.Close()


class MiniMapView(windows.Window):
    # The miniMap module draws the map round the main character here, over its frame (a window
    # draws before its children).
    def OnRender(self):
        miniMap.Render(float(MINIMAP_X + 2), float(MINIMAP_Y + 2))


class MiniMapBox(windows.Window):
    def __init__(self):
        windows.Window.__init__(self, 'UI')
        self.SetSize(MINIMAP_SIZE + 4, MINIMAP_SIZE + 4)
        self.AddFlag('not_pick')
        AddFramedBar(self, 0, 0, MINIMAP_SIZE + 4, MINIMAP_SIZE + 4, PANEL_COLOR)
        self.view = self.Add(MiniMapView('UI'), 2, 2)
        self.view.SetSize(MINIMAP_SIZE, MINIMAP_SIZE)
        self.view.AddFlag('not_pick')
        miniMap.Create()
        miniMap.SetMiniMapSize(float(MINIMAP_SIZE), float(MINIMAP_SIZE))
        miniMap.Show()

    def Update(self, position):
        miniMap.Update(position[0], position[1])

    def Close(self):
        miniMap.Destroy()
        self.Destroy()


def QuickSlotItem(local):
    # The item a quick slot of the current page points at: (vnum, count, icon image handle), or
    # None for an empty slot, one that holds no item, or an item the item table lacks.
    slotType, position = player.GetLocalQuickSlot(local)
    if slotType != player.SLOT_TYPE_INVENTORY:
        return None
    vnum = player.GetItemIndex(position)
    if not vnum:
        return None
    item.SelectItem(vnum)
    try:
        image = item.GetIconImage()
    except RuntimeError:
        return None
    return vnum, player.GetItemCount(position), image


class QuickSlotBar(windows.Window):
    # The eight quick slots of the current page, numbered as the keys that use them: a slot
    # window over the slots' frames shows each item's icon, with its count when more than one.
    def __init__(self):
        windows.Window.__init__(self, 'UI')
        self.SetSize(QUICK_SLOT_COUNT * (SLOT_SIZE + SLOT_GAP), SLOT_SIZE)
        self.AddFlag('not_pick')
        self.fills = [AddFramedBar(self, index * (SLOT_SIZE + SLOT_GAP), 0, SLOT_SIZE, SLOT_SIZE, SLOT_COLOR)
                      for index in range(QUICK_SLOT_COUNT)]
        self.slots = self.Add(windows.SlotWindow('UI'), 0, 0)
        self.slots.SetSize(QUICK_SLOT_COUNT * (SLOT_SIZE + SLOT_GAP), SLOT_SIZE)
        self.slots.AddFlag('not_pick')
        inset = (SLOT_SIZE - ICON_SIZE) / 2
        for index in range(QUICK_SLOT_COUNT):
            self.slots.AppendSlot(index, index * (SLOT_SIZE + SLOT_GAP) + inset, inset, ICON_SIZE, ICON_SIZE)
        # The numbers over the icons.
        self.numbers = []
        for index in range(QUICK_SLOT_COUNT):
            number = self.AddText(str(index + 1), index * (SLOT_SIZE + SLOT_GAP) + 3, 1, None, windows.SMALL_FONT)
            number.SetFontColor(0.75, 0.78, 0.84)
            number.AddFlag('not_pick')
            self.numbers.append(number)
        self.Refresh()

    def Refresh(self):
        for index, fill in enumerate(self.fills):
            held = QuickSlotItem(index)
            fill.SetColor(FILLED_SLOT_COLOR if held else SLOT_COLOR)
            if not held:
                self.slots.ClearSlot(index)
                continue
            vnum, count, image = held
            self.slots.SetSlot(index, vnum, image)
            self.slots.SetSlotCount(index, count if count > 1 else 0)

    # The key of a slot (1 to 8) uses what it holds, as the player module does it.
    def Use(self, index):
        player.RequestUseLocalQuickSlot(index)


class SystemMenu(windows.Window):
    def __init__(self, quit):
        windows.Window.__init__(self, 'UI')
        self.SetSize(240, 140)
        panel = AddFramedBar(self, 0, 0, 240, 140, windows.ColorFromBytes(38, 54, 92, 240))
        self.AddText('System', 16, 10, panel, windows.TITLE_FONT).SetFontColor(1.0, 1.0, 1.0)
        self.buttons = []
        for row, (caption, event) in enumerate((('Back', self.Hide), ('Quit', quit))):
            button = self.Add(windows.Button('UI'), 67, 52 + row * 38, panel)
            button.SetVisuals(IMAGES + 'button_up.tga', IMAGES + 'button_over.tga', IMAGES + 'button_down.tga')
            button.SetCaption(caption)
            button.SetEvent(event)
            self.buttons.append(button)
        self.Hide()

    def IsOpen(self):
        return wndMgr.IsShow(self.handle)


class DisconnectNotice(windows.Window):
    def __init__(self):
        windows.Window.__init__(self, 'UI')
        self.SetSize(800, 60)
        self.AddFlag('not_pick')
        band = self.Add(windows.Bar('UI'), 0, 0)
        band.SetSize(800, 60)
        band.SetColor(windows.ColorFromBytes(90, 20, 20, 220))
        band.AddFlag('not_pick')
        self.text = self.AddText(DISCONNECT_TEXT, 400, 30, band)
        self.text.SetCentered()
        self.text.SetFontColor(1.0, 1.0, 1.0)
        self.Hide()


class Interface(windows.Window):
    def __init__(self, log, quit):
        windows.Window.__init__(self, 'UI')
        self.log = log
        self.SetSize(800, 600)
        self.AddFlag('not_pick')
        self.chatBox = self.Add(ChatBox(log), CHAT_X, CHAT_Y)
        self.chatInput = self.Add(ChatInput(log), CHAT_X, INPUT_Y)
        self.chatInput.Hide()
        self.miniMap = self.Add(MiniMapBox(), MINIMAP_X, MINIMAP_Y)
        self.quickSlots = self.Add(QuickSlotBar(), QUICK_SLOTS_X, QUICK_SLOTS_Y)
        self.systemMenu = self.Add(SystemMenu(quit), 280, 230)
        self.systemMenu.Hide()
        self.disconnect = self.Add(DisconnectNotice(), 0, 270)
        self.disconnect.Hide()

    def Open(self):
        self.Show()

    # Leaving the game: the chat's lines and sets and the mini map go with the windows.
    def Close(self):
        self.children.remove(self.miniMap)
        self.miniMap.Close()
        self.Destroy()
        chat.Clear()

    def Update(self, position):
        self.miniMap.Update(position)

    # Esc closes the input line when it is open, else opens or closes the system menu.
    def OnEscape(self):
        if self.chatInput.IsOpen():
            self.chatInput.Close()
        elif self.systemMenu.IsOpen():
            self.systemMenu.Hide()
        else:
            self.systemMenu.Show()
            self.log('the system menu is opened')

    def ShowDisconnect(self):
        self.chatInput.Close()
        self.systemMenu.Hide()
        self.disconnect.Show()
        self.log('the connection was lost')
