#pragma once
// The windows a slot window makes for its slots and drives itself: the slot button under a
// slot, the cover button over it, and the effect played when a cool time ends.
#include "engine/ui/AniImageBox.h"
#include "engine/ui/Button.h"
#include "engine/ui/SlotWindow.h"

namespace UI {

// Reports presses to its slot window instead of a script.
class CSlotWindow::CSlotButton : public CButton {
public:
    enum EType { TYPE_SLOT = 0, TYPE_COVER = 1 };

    CSlotButton(EType type, int slotNumber, CSlotWindow* owner)
        : CButton(nullptr), m_type(type), m_slotNumber(slotNumber), m_owner(owner) {}

    void OnMouseOverIn() override;
    void OnMouseOverOut() override;
    bool OnMouseLeftButtonDown() override;
    bool OnMouseLeftButtonUp() override;

protected:
    EType m_type;
    int m_slotNumber;
    CSlotWindow* m_owner;
};

// Lies over its slot; the slot window draws it. Buttons that are not enabled for the left or
// the right button pass those presses to the slot window.
class CSlotWindow::CCoverButton : public CSlotButton {
public:
    CCoverButton(int slotNumber, CSlotWindow* owner) : CSlotButton(TYPE_COVER, slotNumber, owner) {}

    void SetButtonsEnabled(bool left, bool right) {
        m_leftButtonEnabled = left;
        m_rightButtonEnabled = right;
    }
    // The plain button drawing, for the slot window.
    void RenderButton() { CButton::OnRender(); }

    void OnRender() override {}
    void OnUpdate() override {}
    bool OnMouseLeftButtonDown() override;
    bool OnMouseLeftButtonUp() override;
    bool OnMouseRightButtonDown() override;
    bool OnMouseRightButtonUp() override;

private:
    bool m_leftButtonEnabled = true;
    bool m_rightButtonEnabled = true;
};

// Plays once over a slot whose cool time ended; the slot window deletes it after the loop.
class CSlotWindow::CCoolTimeFinishEffect : public CAniImageBox {
public:
    CCoolTimeFinishEffect(CSlotWindow* owner, int slotNumber)
        : CAniImageBox(nullptr), m_owner(owner), m_slotNumber(slotNumber) {
        SetOwner(owner);
    }

protected:
    void OnEndFrame() override { m_owner->m_finishedEffects.push_back(m_slotNumber); }

private:
    CSlotWindow* m_owner;
    int m_slotNumber;
};

}  // namespace UI
