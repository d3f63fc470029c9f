#pragma once
// The container of the slot panels the scripts build (inventory, skills, quick bar): a list of
// slots, each a rectangle inside the window that may hold an item image with a count, a
// cool-time pie, cover and slot buttons, a requirement sign and animated effects. The window
// draws all of that itself and turns pointer events into script calls that name a slot. While
// the pointer carries an icon (the window manager's), the slot under it is highlighted and a
// release over a slot window drops the icon there.
#include <cstdint>
#include <deque>
#include <list>
#include <vector>

#include "engine/ui/Window.h"

class CGraphicImage;
class CGraphicImageInstance;

namespace UI {

class CAniImageBox;
class CImageBox;
class CNumberLine;

class CSlotWindow : public CWindow {
public:
    // Windows the slot window makes for its slots (SlotWindowParts.h).
    class CSlotButton;
    class CCoverButton;
    class CCoolTimeFinishEffect;

    enum ESlotState : DWORD {
        SLOT_STATE_LOCK = 1,
        SLOT_STATE_DISABLE = 4,
        SLOT_STATE_ALWAYS_RENDER_COVER = 8,
        SLOT_STATE_CANT_MOUSE_EVENT = 16,
        SLOT_STATE_UNUSABLE = 32,
    };
    enum ESlotStyle { SLOT_STYLE_NONE = 0, SLOT_STYLE_PICK_UP = 1, SLOT_STYLE_SELECT = 2 };
    // Items are measured in cells of this many pixels.
    static constexpr int kCellSize = 32;
    // Activation effects exist for items one, two and three cells high.
    static constexpr int kActiveEffectCount = 3;

    struct TSlot {
        DWORD state = 0;
        int slotNumber = 0;
        // The slot holding the item that covers this one (grids keep it), -1 when cleared.
        int originSlotNumber = -1;
        int itemIndex = 0;
        bool hasItem = false;
        float coolTimeDuration = 0.0f;
        float coolTimeStart = 0.0f;
        bool activated = false;
        // Relative to the window's global left and top.
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        BYTE itemWidth = 1;
        BYTE itemHeight = 1;
        CGraphicImageInstance* image = nullptr;  // owned, from the instance pool
        CNumberLine* countLine = nullptr;        // owned; placed relative to the window
        CNumberLine* plusLine = nullptr;         // owned
        int plusOffsetX = 0;
        int plusOffsetY = 0;
        bool baseImageShown = true;
        // Children of the window, destroyed through the window manager.
        CCoverButton* coverButton = nullptr;
        CSlotButton* slotButton = nullptr;
        CImageBox* requirementSign = nullptr;
        // Owned.
        CCoolTimeFinishEffect* finishEffect = nullptr;
        CAniImageBox* activeEffects[kActiveEffectCount] = {};
    };

    // CRC-32 of "CSlotWindow".
    static DWORD Type();

    explicit CSlotWindow(ScriptHandler handler);
    ~CSlotWindow() override;

    // Every slot operation names a slot by number and does nothing when no slot has it.
    void AppendSlot(int slotNumber, int x, int y, int width, int height);
    void SetSlot(int slotNumber, int itemIndex, int width, int height, CGraphicImage* image, float r = 1.0f,
                 float g = 1.0f, float b = 1.0f, float a = 1.0f);
    void SetSlotScale(int slotNumber, int itemIndex, int width, int height, CGraphicImage* image, float r, float g,
                      float b, float a, float scaleX, float scaleY);
    // The image is fetched by file name.
    void SetCardSlot(int slotNumber, int itemIndex, int width, int height, const char* imageFileName, float r, float g,
                     float b, float a);
    void ClearSlot(int slotNumber);
    // Every slot and what it made goes; the window's settings return to their first values.
    virtual void ClearAllSlot();
    bool HasSlot(int slotNumber) const { return FindSlot(slotNumber) != nullptr; }
    int GetSlotCount() const { return static_cast<int>(m_slots.size()); }

    void SetSlotCoolTime(int slotNumber, float durationSeconds, float elapsedSeconds = 0.0f);
    // A count of 0 removes the count.
    void SetSlotCount(int slotNumber, int count);
    // Type 1 shows "m<count>", 2 "g<count>", 3 "p"; any other the count alone.
    void SetSlotCountNew(int slotNumber, int type, int count);
    // A "+" at the offsets; offsets (0, 0) remove it.
    void AppendPlusOnSlot(int slotNumber, int x, int y);
    // The window's shared activation effect plays over the slot.
    void ActivateSlot(int slotNumber);
    void DeactivateSlot(int slotNumber);
    // The slot's own activation effects, in a colour.
    void ActivateEffect(int slotNumber, float r, float g, float b, float a);
    void DeactivateEffect(int slotNumber);

    // Slot buttons: one under every slot, hidden until shown.
    void AppendSlotButton(const char* upFile, const char* overFile, const char* downFile);
    void ShowSlotButton(int slotNumber);
    void HideAllSlotButton();
    void AppendRequirementSignImage(const char* fileName);
    void ShowRequirementSign(int slotNumber);
    void HideRequirementSign(int slotNumber);
    void SetCoverButton(int slotNumber, const char* upFile, const char* overFile, const char* downFile,
                        const char* disableFile, bool leftButtonEnabled, bool rightButtonEnabled);
    void EnableCoverButton(int slotNumber);
    void DisableCoverButton(int slotNumber);
    void DeleteCoverButton(int slotNumber);
    // False without slot or cover button.
    bool IsDisableCoverButton(int slotNumber) const;
    // From the slot and cover buttons: type 0 reports "OnPressedSlotButton", type 1 with the
    // flag set is a press on the window.
    void OnPressSlotButton(int type, int slotNumber, bool flag);

    void EnableSlot(int slotNumber) { ChangeState(slotNumber, SLOT_STATE_DISABLE, false); }
    void DisableSlot(int slotNumber) { ChangeState(slotNumber, SLOT_STATE_DISABLE, true); }
    void LockSlot(int slotNumber) { ChangeState(slotNumber, SLOT_STATE_LOCK, true); }
    // Toggles the lock: an unlocked slot becomes locked.
    void UnlockSlot(int slotNumber);
    void SetCanMouseEventSlot(int slotNumber) { ChangeState(slotNumber, SLOT_STATE_CANT_MOUSE_EVENT, false); }
    void SetCantMouseEventSlot(int slotNumber) { ChangeState(slotNumber, SLOT_STATE_CANT_MOUSE_EVENT, true); }
    void SetUsableSlotOnTopWnd(int slotNumber) { ChangeState(slotNumber, SLOT_STATE_UNUSABLE, false); }
    void SetUnusableSlotOnTopWnd(int slotNumber) { ChangeState(slotNumber, SLOT_STATE_UNUSABLE, true); }
    void SetAlwaysRenderCoverButton(int slotNumber, bool on) {
        ChangeState(slotNumber, SLOT_STATE_ALWAYS_RENDER_COVER, on);
    }

    void ShowSlotBaseImage(int slotNumber);
    void HideSlotBaseImage(int slotNumber);
    // Replaces the image drawn under every slot whose base image is shown.
    void SetSlotBaseImage(const char* fileName, float r, float g, float b, float a);
    void SetSlotBaseImageScale(const char* fileName, float r, float g, float b, float a, float scaleX, float scaleY);

    // Selecting a selected slot unselects it; only slots with an item are selected.
    void SelectSlot(int slotNumber);
    void ClearSelected() { m_selectedSlots.clear(); }
    int GetSelectedSlotCount() const { return static_cast<int>(m_selectedSlots.size()); }
    // -1 when i is out of range.
    int GetSelectedSlotNumber(int i) const;
    bool IsSelectedSlot(int slotNumber) const;

    void SetSlotStyle(int style) { m_slotStyle = style; }
    int GetSlotStyle() const { return m_slotStyle; }
    void SetSlotType(int type) { m_slotType = type; }
    void SetUseMode(bool on) { m_useMode = on; }
    bool IsUseMode() const { return m_useMode; }
    void SetUsableItem(bool on) { m_usableItem = on; }
    bool IsUsableItem() const { return m_usableItem; }

    // Lets the grid recompute its cells, then makes the script read the hovered slot again.
    void RefreshSlot();

    // The slot record, or null.
    const TSlot* GetSlot(int slotNumber) const { return FindSlot(slotNumber); }
    // The window's activation effect for items that many cells high, or null.
    const CAniImageBox* GetSharedActiveEffect(int cells) const {
        return cells >= 1 && cells <= kActiveEffectCount ? m_sharedActiveEffects[cells - 1] : nullptr;
    }
    // The slot under the pointer: for a slot with an item at least its cell area counts.
    virtual bool GetPickedSlotPointer(TSlot** slot);

    // Script calls for the hovered slot.
    bool OverInItem(int slotNumber);
    void OverOutItem();

    void OnRender() override;
    void OnUpdate() override;
    void OnMouseOverOut() override { OverOutItem(); }
    void OnMouseOver() override;
    bool OnMouseLeftButtonDown() override;
    bool OnMouseLeftButtonUp() override;
    bool OnMouseLeftButtonDoubleClick() override;
    bool OnMouseRightButtonDown() override;
    bool IsType(DWORD type) const override;

protected:
    virtual void OnRenderPickingSlot();
    virtual void OnRenderSelectedSlot();
    virtual void OnRefreshSlot() {}

    TSlot* FindSlot(int slotNumber);
    const TSlot* FindSlot(int slotNumber) const;
    // The slot whose plain rectangle holds the pointer, or null.
    TSlot* FindSlotUnderPointer();
    std::list<TSlot>& Slots() { return m_slots; }
    // Mouse position relative to the window's global left and top.
    void GetLocalMousePosition(int& x, int& y) const;
    // A filled bar in the colour, in global coordinates.
    static void RenderBar(float r, float g, float b, float a, int left, int top, int right, int bottom);

private:
    void ChangeState(int slotNumber, DWORD bits, bool set);
    void ClearSlot(TSlot& slot);
    CGraphicImageInstance* NewItemImage(CGraphicImage* image, float r, float g, float b, float a) const;
    void SetBaseImage(const char* fileName, float r, float g, float b, float a, bool scaled, float scaleX,
                      float scaleY);
    void RenderSlot(TSlot& slot);
    void RenderCoolTime(TSlot& slot);
    void StartCoolTimeFinishEffect(TSlot& slot);
    void RenderSlotWindows(TSlot& slot);
    // A number line of this window, right aligned and shown.
    CNumberLine* NewNumberLine(const char* path);
    // An activation effect for items that many cells high.
    static CAniImageBox* NewActiveEffect(int cells, float r, float g, float b, float a);
    static void DeleteActiveEffects(CAniImageBox* (&effects)[kActiveEffectCount]);
    // A child window made by this window goes the way of the scripts' windows.
    static void DestroyOwnedWindow(CWindow* window);
    // Runs the script handler method with the slot number (or none) as its argument.
    void CallSlotHandler(const char* method, int slotNumber) { CallHandler(method, slotNumber); }

    int m_slotType = 0;
    int m_slotStyle = SLOT_STYLE_PICK_UP;
    std::vector<int> m_selectedSlots;
    std::list<TSlot> m_slots;  // append order; records never move (grids point at them)
    int m_lastOverInSlot = -1;
    bool m_useMode = false;
    bool m_usableItem = false;
    CGraphicImageInstance* m_baseImage = nullptr;
    CAniImageBox* m_sharedActiveEffects[kActiveEffectCount] = {};
    std::deque<int> m_finishedEffects;
};

}  // namespace UI
