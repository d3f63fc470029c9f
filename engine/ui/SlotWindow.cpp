/*
 * Runs a window of item slots that scripts fill and query by slot number. Each slot has a
 * rectangle in window-local coordinates and may hold one item picture, count and plus number
 * lines, slot and cover buttons, a requirement sign, a cooldown, and animated finish and active
 * effects. Pointer events find the slot under the mouse and call the script's slot handlers by
 * name. OnRender draws the shared base image, the pick or select highlight, the children, every
 * slot and then the lock shading, in that order. OnUpdate deletes the finish effects of the slots
 * queued in m_finishedEffects and advances the shared active effects.
 */
#include "engine/ui/SlotWindow.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/Hash.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/ui/ImageBox.h"
#include "engine/ui/NumberLine.h"
#include "engine/ui/PythonGraphic.h"
#include "engine/ui/SlotWindowParts.h"
#include "engine/ui/WindowManager.h"

namespace UI {

namespace {

float Now() {
    const CTimer* timer = CTimer::InstancePtr();
    // Without a timer this is 0, so cooldowns and their start times then count from zero.
    return timer ? timer->GetCurrentSecond() : 0.0f;
}

// The image resource of the file, or null (not an image, or no resource manager).
CGraphicImage* FindImage(const char* fileName) {
    CResourceManager* resources = CResourceManager::InstancePtr();
    // A null file name or a missing manager gives null without any lookup.
    CResource* resource = resources && fileName ? resources->GetResourcePointer(fileName) : nullptr;
    if (!resource || !resource->IsType(CGraphicImage::Type())) return nullptr;
    return static_cast<CGraphicImage*>(resource);
}

constexpr const char* kPlusNumberPath = "d:/dorn work/ui/public/number2/";
constexpr const char* kFinishEffectFrame = "d:/dorn work/ui/public/slotfinishcooltimeeffect/%02d.sub";
constexpr int kFinishEffectFrames = 11;
constexpr const char* kActiveEffectFrame = "d:/dorn work/ui/public/slotactiveeffect/slot%d/%02d.sub";
constexpr int kActiveEffectFrames = 13;
constexpr int kScreenBlending = 1;

void ShowIf(CWindow* window) {
    if (window) window->Show();
}

void HideIf(CWindow* window) {
    if (window) window->Hide();
}

// Both edges are inclusive. A slot at x 0 with width 32 takes x 0 through 32, so two slots side by
// side share a column, and the one earlier in m_slots takes the hit.
bool Contains(const CSlotWindow::TSlot& slot, int x, int y, int width, int height) {
    return slot.x <= x && x <= slot.x + width && slot.y <= y && y <= slot.y + height;
}

}  // namespace

DWORD CSlotWindow::Type() {
    static const DWORD type = GetStringCRC32("CSlotWindow");
    return type;
}

CSlotWindow::CSlotWindow(ScriptHandler handler) : CWindow(handler) {}

CSlotWindow::~CSlotWindow() { ClearAllSlot(); }

bool CSlotWindow::IsType(DWORD type) const { return type == Type() || CWindow::IsType(type); }

// This is a linear search. If two slots share a number, only the first appended is ever found.
CSlotWindow::TSlot* CSlotWindow::FindSlot(int slotNumber) {
    for (TSlot& slot : m_slots)
        if (slot.slotNumber == slotNumber) return &slot;
    return nullptr;
}

const CSlotWindow::TSlot* CSlotWindow::FindSlot(int slotNumber) const {
    return const_cast<CSlotWindow*>(this)->FindSlot(slotNumber);
}

// Numbers are not checked for duplicates. The origin number starts equal to the slot number, and
// ClearSlot sets it to -1.
void CSlotWindow::AppendSlot(int slotNumber, int x, int y, int width, int height) {
    TSlot slot;
    slot.slotNumber = slotNumber;
    slot.originSlotNumber = slotNumber;
    slot.x = x;
    slot.y = y;
    slot.width = width;
    slot.height = height;
    m_slots.push_back(slot);
}

// The instance comes from the image-instance pool; whoever keeps it must return it with
// CGraphicImageInstance::Delete.
CGraphicImageInstance* CSlotWindow::NewItemImage(CGraphicImage* image, float r, float g, float b, float a) const {
    CGraphicImageInstance* instance = CGraphicImageInstance::New();
    instance->SetDiffuseColor(r, g, b, a);
    instance->SetImagePointer(image);
    return instance;
}

void CSlotWindow::SetSlot(int slotNumber, int itemIndex, int width, int height, CGraphicImage* image, float r, float g,
                          float b, float a) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    // Resetting the state also drops the lock, disable and other flags for the same item.
    if (slot->hasItem && slot->itemIndex == itemIndex) {
        // The same item again: only a new picture; size and colour stay.
        slot->state = 0;
        // Only an existing instance is repointed. A slot whose item was set without an image gets
        // no picture this way.
        if (image && slot->image) slot->image->SetImagePointer(image);
        return;
    }
    // ClearSlot returns the old picture and hides the buttons and effects. The cover is shown
    // again below.
    ClearSlot(*slot);
    slot->state = 0;
    slot->hasItem = true;
    slot->itemIndex = itemIndex;
    if (image) slot->image = NewItemImage(image, r, g, b, a);
    // The sizes are truncated to BYTE, so a width of 300 becomes 44.
    slot->itemWidth = static_cast<BYTE>(width);
    slot->itemHeight = static_cast<BYTE>(height);
    ShowIf(slot->coverButton);
}

void CSlotWindow::SetSlotScale(int slotNumber, int itemIndex, int width, int height, CGraphicImage* image, float r,
                               float g, float b, float a, float scaleX, float scaleY) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    // This is taken before SetSlot, which makes the slot hold this item and would make the test
    // always true.
    const bool sameItem = slot->hasItem && slot->itemIndex == itemIndex;
    SetSlot(slotNumber, itemIndex, width, height, image, r, g, b, a);
    // The scale goes only onto a freshly made instance. Setting the same item again keeps the old
    // scale.
    if (!sameItem && slot->image) slot->image->SetScale(scaleX, scaleY);
}

void CSlotWindow::SetCardSlot(int slotNumber, int itemIndex, int width, int height, const char* imageFileName, float r,
                              float g, float b, float a) {
    // A file that is not a loaded image still puts the item in the slot, just without a picture.
    SetSlot(slotNumber, itemIndex, width, height, FindImage(imageFileName), r, g, b, a);
}

void CSlotWindow::ClearSlot(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) ClearSlot(*slot);
}

// The buttons, sign and effects are only hidden here, not destroyed. The count and plus lines are
// neither hidden nor deleted.
void CSlotWindow::ClearSlot(TSlot& slot) {
    slot.state = 0;
    slot.hasItem = false;
    slot.itemIndex = 0;
    slot.originSlotNumber = -1;
    slot.coolTimeDuration = 0.0f;
    slot.coolTimeStart = 0.0f;
    slot.activated = false;
    slot.itemWidth = 1;
    slot.itemHeight = 1;
    slot.baseImageShown = true;
    CGraphicImageInstance::Delete(slot.image);
    slot.image = nullptr;
    HideIf(slot.coverButton);
    HideIf(slot.slotButton);
    HideIf(slot.requirementSign);
    HideIf(slot.finishEffect);
    for (CAniImageBox* effect : slot.activeEffects) HideIf(effect);
}

// Windows parented through the window manager go back through it. Only when no manager exists is
// the window deleted directly.
void CSlotWindow::DestroyOwnedWindow(CWindow* window) {
    if (!window) return;
    if (CWindowManager* manager = CWindowManager::InstancePtr())
        manager->DestroyWindow(window);
    else
        delete window;
}

// Besides destroying every slot's windows, this also resets the window-wide style, hover and use
// settings, and drops the shared base image and active effects.
void CSlotWindow::ClearAllSlot() {
    for (TSlot& slot : m_slots) {
        ClearSlot(slot);
        delete slot.countLine;
        delete slot.plusLine;
        DestroyOwnedWindow(slot.coverButton);
        DestroyOwnedWindow(slot.slotButton);
        DestroyOwnedWindow(slot.requirementSign);
        DestroyOwnedWindow(slot.finishEffect);
        for (CAniImageBox* effect : slot.activeEffects) DestroyOwnedWindow(effect);
    }
    m_slots.clear();
    DeleteActiveEffects(m_sharedActiveEffects);
    CGraphicImageInstance::Delete(m_baseImage);
    m_baseImage = nullptr;
    m_slotStyle = SLOT_STYLE_PICK_UP;
    m_lastOverInSlot = -1;
    m_useMode = false;
    m_usableItem = false;
}

// The start is moved back by the time already elapsed. With a duration of 10, an elapsed time of 3
// and a clock of 100, the start is 97, and at 104 the sweep shows 0.7.
void CSlotWindow::SetSlotCoolTime(int slotNumber, float durationSeconds, float elapsedSeconds) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    slot->coolTimeDuration = durationSeconds;
    slot->coolTimeStart = Now() - elapsedSeconds;
}

// The line is made as a child of this window, aligned right and shown. A null path keeps the
// line's default digit images.
CNumberLine* CSlotWindow::NewNumberLine(const char* path) {
    CNumberLine* line = new CNumberLine(this);
    if (path) line->SetPath(path);
    line->SetHorizontalAlign(HORIZONTAL_ALIGN_RIGHT);
    line->Show();
    return line;
}

void CSlotWindow::SetSlotCount(int slotNumber, int count) { SetSlotCountNew(slotNumber, 0, count); }

void CSlotWindow::SetSlotCountNew(int slotNumber, int type, int count) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    // A count of 0 removes the line instead of showing "0".
    if (count == 0) {
        delete slot->countLine;
        slot->countLine = nullptr;
        return;
    }
    // The 17 bytes hold a one-letter prefix plus any 32-bit int; "g-2147483648" is 12 characters.
    char text[16 + 1];
    switch (type) {
        case 1:
            std::snprintf(text, sizeof text, "m%d", count);
            break;
        case 2:
            std::snprintf(text, sizeof text, "g%d", count);
            break;
        case 3:
            // Type 3 shows a fixed text and ignores the count.
            std::snprintf(text, sizeof text, "p");
            break;
        default:
            std::snprintf(text, sizeof text, "%d", count);
            break;
    }
    // An existing line is reused and only its text changes.
    if (!slot->countLine) slot->countLine = NewNumberLine(nullptr);
    slot->countLine->SetNumber(text);
}

void CSlotWindow::AppendPlusOnSlot(int slotNumber, int x, int y) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    // An offset of (0, 0) means removal, so the plus sign cannot be placed at a zero offset.
    if (x == 0 && y == 0) {
        delete slot->plusLine;
        slot->plusLine = nullptr;
        return;
    }
    // The plus line uses its own digit path, unlike the count line.
    if (!slot->plusLine) slot->plusLine = NewNumberLine(kPlusNumberPath);
    slot->plusOffsetX = x;
    slot->plusOffsetY = y;
    slot->plusLine->SetNumber("+");
}

CAniImageBox* CSlotWindow::NewActiveEffect(int cells, float r, float g, float b, float a) {
    CAniImageBox* effect = new CAniImageBox(nullptr);
    char fileName[96];
    // The frame names are built from the cell count and the frame number. Cells 2 and frame 5 fill
    // "%d" with 2 and "%02d" with 05.
    for (int frame = 0; frame < kActiveEffectFrames; ++frame) {
        std::snprintf(fileName, sizeof fileName, kActiveEffectFrame, cells, frame);
        effect->AppendImage(fileName, r, g, b, a);
    }
    effect->SetRenderingMode(kScreenBlending);
    return effect;
}

// Each entry is deleted and set to null, so calling this twice is harmless and the render checks
// see empty entries.
void CSlotWindow::DeleteActiveEffects(CAniImageBox* (&effects)[kActiveEffectCount]) {
    for (CAniImageBox*& effect : effects) {
        delete effect;
        effect = nullptr;
    }
}

// The white shared effects are built once, one per item height, and every activated slot draws the
// same animation. Later calls only set the flag.
void CSlotWindow::ActivateSlot(int slotNumber) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    slot->activated = true;
    for (int i = 0; i < kActiveEffectCount; ++i)
        if (!m_sharedActiveEffects[i]) m_sharedActiveEffects[i] = NewActiveEffect(i + 1, 1.0f, 1.0f, 1.0f, 1.0f);
}

// Any earlier per-slot set is dropped first, so each call rebuilds all the heights in the new
// colour.
void CSlotWindow::ActivateEffect(int slotNumber, float r, float g, float b, float a) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    DeleteActiveEffects(slot->activeEffects);
    for (int i = 0; i < kActiveEffectCount; ++i) slot->activeEffects[i] = NewActiveEffect(i + 1, r, g, b, a);
}

void CSlotWindow::DeactivateEffect(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) DeleteActiveEffects(slot->activeEffects);
}

// The first pass makes buttons only for slots that have none. Slots appended after this call get
// no button until it is called again.
void CSlotWindow::AppendSlotButton(const char* upFile, const char* overFile, const char* downFile) {
    CWindowManager& manager = CWindowManager::Instance();
    for (TSlot& slot : m_slots) {
        if (slot.slotButton) continue;
        slot.slotButton = new CSlotButton(CSlotButton::TYPE_SLOT, slot.slotNumber, this);
        slot.slotButton->AddFlag(FLAG_FLOAT);
        manager.SetParent(slot.slotButton, this);
    }
    // Every slot now has a button, so the second pass restyles old and new ones alike and leaves
    // them hidden until ShowSlotButton.
    for (TSlot& slot : m_slots) {
        slot.slotButton->SetUpVisual(upFile);
        slot.slotButton->SetOverVisual(overFile);
        slot.slotButton->SetDownVisual(downFile);
        // This is the same local offset that RenderSlot applies again on every frame.
        slot.slotButton->SetPosition(slot.x + 1, slot.y + 19);
        slot.slotButton->Hide();
    }
}

void CSlotWindow::ShowSlotButton(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) ShowIf(slot->slotButton);
}

void CSlotWindow::HideAllSlotButton() {
    for (TSlot& slot : m_slots) HideIf(slot.slotButton);
}

// The same two passes as AppendSlotButton: create what is missing, then load the image into every
// sign and hide it.
void CSlotWindow::AppendRequirementSignImage(const char* fileName) {
    CWindowManager& manager = CWindowManager::Instance();
    for (TSlot& slot : m_slots) {
        if (slot.requirementSign) continue;
        slot.requirementSign = new CImageBox(nullptr);
        manager.SetParent(slot.requirementSign, this);
    }
    for (TSlot& slot : m_slots) {
        slot.requirementSign->LoadImage(fileName);
        slot.requirementSign->Hide();
    }
}

void CSlotWindow::ShowRequirementSign(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) ShowIf(slot->requirementSign);
}

void CSlotWindow::HideRequirementSign(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) HideIf(slot->requirementSign);
}

void CSlotWindow::SetCoverButton(int slotNumber, const char* upFile, const char* overFile, const char* downFile,
                                 const char* disableFile, bool leftButtonEnabled, bool rightButtonEnabled) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    // The cover is made once per slot and kept. Later calls only restyle it and enable and show it
    // again.
    if (!slot->coverButton) {
        slot->coverButton = new CCoverButton(slotNumber, this);
        CWindowManager::Instance().SetParent(slot->coverButton, this);
    }
    CCoverButton* cover = slot->coverButton;
    // These two flags decide whether CCoverButton handles presses itself or passes them to this
    // window.
    cover->SetButtonsEnabled(leftButtonEnabled, rightButtonEnabled);
    cover->SetUpVisual(upFile);
    cover->SetOverVisual(overFile);
    cover->SetDownVisual(downFile);
    cover->SetDisableVisual(disableFile);
    cover->Enable();
    cover->Show();
    // The slot button stays clickable above the cover.
    if (slot->slotButton) SetTop(slot->slotButton);
}

void CSlotWindow::EnableCoverButton(int slotNumber) {
    TSlot* slot = FindSlot(slotNumber);
    if (slot && slot->coverButton) slot->coverButton->Enable();
}

void CSlotWindow::DisableCoverButton(int slotNumber) {
    TSlot* slot = FindSlot(slotNumber);
    if (slot && slot->coverButton) slot->coverButton->Disable();
}

void CSlotWindow::DeleteCoverButton(int slotNumber) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot || !slot->coverButton) return;
    DestroyOwnedWindow(slot->coverButton);
    slot->coverButton = nullptr;
}

bool CSlotWindow::IsDisableCoverButton(int slotNumber) const {
    const TSlot* slot = FindSlot(slotNumber);
    return slot && slot->coverButton && slot->coverButton->IsEnabled();
}

// A cover press counts as a left click on this window only when the flag is set.
void CSlotWindow::OnPressSlotButton(int type, int slotNumber, bool flag) {
    if (type == CSlotButton::TYPE_SLOT)
        CallSlotHandler("OnPressedSlotButton", slotNumber);
    else if (type == CSlotButton::TYPE_COVER && flag)
        OnMouseLeftButtonDown();
}

void CSlotWindow::DeactivateSlot(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) slot->activated = false;
}

// Bits outside the given mask are kept. For example, setting SLOT_STATE_LOCK leaves
// SLOT_STATE_DISABLE as it was.
void CSlotWindow::ChangeState(int slotNumber, DWORD bits, bool set) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    if (set)
        slot->state |= bits;
    else
        slot->state &= ~bits;
}

// The lock bit is flipped, so on a slot that is not locked this sets the lock.
void CSlotWindow::UnlockSlot(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) slot->state ^= SLOT_STATE_LOCK;
}

// OnRender reads this flag to decide whether the base image is drawn under this slot.
void CSlotWindow::ShowSlotBaseImage(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) slot->baseImageShown = true;
}

void CSlotWindow::HideSlotBaseImage(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) slot->baseImageShown = false;
}

void CSlotWindow::SetSlotBaseImage(const char* fileName, float r, float g, float b, float a) {
    SetBaseImage(fileName, r, g, b, a, false, 1.0f, 1.0f);
}

void CSlotWindow::SetSlotBaseImageScale(const char* fileName, float r, float g, float b, float a, float scaleX,
                                        float scaleY) {
    SetBaseImage(fileName, r, g, b, a, true, scaleX, scaleY);
}

// The old base image is always returned first, so a file that is not an image leaves the window
// with no base image.
void CSlotWindow::SetBaseImage(const char* fileName, float r, float g, float b, float a, bool scaled, float scaleX,
                               float scaleY) {
    CGraphicImageInstance::Delete(m_baseImage);
    m_baseImage = nullptr;
    CGraphicImage* image = FindImage(fileName);
    if (!image) return;
    m_baseImage = NewItemImage(image, r, g, b, a);
    if (scaled) m_baseImage->SetScale(scaleX, scaleY);
}

// This toggles the selection. A selected number is removed, and an unknown or empty slot is never
// added.
void CSlotWindow::SelectSlot(int slotNumber) {
    const auto at = std::find(m_selectedSlots.begin(), m_selectedSlots.end(), slotNumber);
    if (at != m_selectedSlots.end()) {
        m_selectedSlots.erase(at);
        return;
    }
    const TSlot* slot = FindSlot(slotNumber);
    if (slot && slot->hasItem) m_selectedSlots.push_back(slotNumber);
}

int CSlotWindow::GetSelectedSlotNumber(int i) const {
    // Any index outside the selection gives -1.
    if (i < 0 || i >= GetSelectedSlotCount()) return -1;
    return m_selectedSlots[static_cast<size_t>(i)];
}

bool CSlotWindow::IsSelectedSlot(int slotNumber) const {
    return std::find(m_selectedSlots.begin(), m_selectedSlots.end(), slotNumber) != m_selectedSlots.end();
}

// OverOutItem resets the hovered number to -1, so the following OverInItem calls OnOverInItem
// again for the same slot and the script can rebuild its tooltip.
void CSlotWindow::RefreshSlot() {
    OnRefreshSlot();
    TSlot* slot = nullptr;
    if (!IsRendering() || !GetPickedSlotPointer(&slot)) return;
    // The number is copied out before the handlers run, because they may change the slots and
    // leave the record invalid.
    const int slotNumber = slot->slotNumber;
    OverOutItem();
    OverInItem(slotNumber);
}

// Subtracting the window's corner gives coordinates in the same frame as slot.x and slot.y.
void CSlotWindow::GetLocalMousePosition(int& x, int& y) const {
    CWindowManager::Instance().GetMousePosition(x, y);
    x -= GetRect().left;
    y -= GetRect().top;
}

// A slot holding an item is hit over the larger of its own rectangle and the item's cell area. A
// 1×3 item in a one-cell slot is hit down to a height of 3 * kCellSize.
bool CSlotWindow::GetPickedSlotPointer(TSlot** result) {
    int x = 0;
    int y = 0;
    GetLocalMousePosition(x, y);
    for (TSlot& slot : m_slots) {
        int width = slot.width;
        int height = slot.height;
        if (slot.hasItem) {
            width = std::max(width, slot.itemWidth * kCellSize);
            height = std::max(height, slot.itemHeight * kCellSize);
        }
        if (Contains(slot, x, y, width, height)) {
            *result = &slot;
            return true;
        }
    }
    return false;
}

// This tests only the slot's own rectangle, for the highlight while dragging.
CSlotWindow::TSlot* CSlotWindow::FindSlotUnderPointer() {
    int x = 0;
    int y = 0;
    GetLocalMousePosition(x, y);
    for (TSlot& slot : m_slots)
        if (Contains(slot, x, y, slot.width, slot.height)) return &slot;
    return nullptr;
}

// Empty slots give false, so the caller can fall back to OverOutItem. The script is told only when
// the hovered slot changes.
bool CSlotWindow::OverInItem(int slotNumber) {
    const TSlot* slot = FindSlot(slotNumber);
    if (!slot || !slot->hasItem) return false;
    if (slotNumber != m_lastOverInSlot) {
        m_lastOverInSlot = slotNumber;
        CallSlotHandler("OnOverInItem", slotNumber);
    }
    return true;
}

// The handler fires only if a slot was hovered, and at most once per hover.
void CSlotWindow::OverOutItem() {
    if (m_lastOverInSlot == -1) return;
    m_lastOverInSlot = -1;
    CallHandler("OnOverOutItem");
}

// Pointer events. A slot record may be gone once a script handler ran (the script can clear
// or rearrange the slots), so only its number is used after a call.

void CSlotWindow::OnMouseOver() {
    // Hover counts only while this window itself is the over-window, not one of its children.
    TSlot* slot = nullptr;
    if (CWindowManager::Instance().GetOverWindow() == this && GetPickedSlotPointer(&slot) &&
        OverInItem(slot->slotNumber))
        return;
    OverOutItem();
}

bool CSlotWindow::OnMouseLeftButtonDown() {
    TSlot* slot = nullptr;
    // A click outside every slot drops the icon being carried.
    if (!GetPickedSlotPointer(&slot)) {
        CWindowManager::Instance().DeattachIcon();
        return true;
    }
    // Blocked slots swallow the click without calling any handler.
    if (slot->state & SLOT_STATE_CANT_MOUSE_EVENT) return true;
    const int slotNumber = slot->slotNumber;
    // A locked slot is reported as empty even if it holds an item.
    if (!slot->hasItem || (slot->state & SLOT_STATE_LOCK)) {
        CallSlotHandler("OnSelectEmptySlot", slotNumber);
        return true;
    }
    CallSlotHandler("OnSelectItemSlot", slotNumber);
    // If the script picked the item up, the tooltip hover is ended.
    if (CWindowManager::Instance().IsAttaching()) OverOutItem();
    return true;
}

bool CSlotWindow::OnMouseLeftButtonUp() {
    CWindowManager& manager = CWindowManager::Instance();
    // This only handles the release of a drag that started with an attached icon while the pointer
    // is inside this window. Anything else is left to the default handling.
    if (!manager.IsAttaching() || !manager.IsDragging() || !IsIn()) return false;
    CWindow* over = manager.GetOverWindow();
    if (!over || !over->IsType(Type())) return false;
    CSlotWindow* target = static_cast<CSlotWindow*>(over);
    TSlot* slot = nullptr;
    // A drop on the target window but outside its slots detaches the icon.
    if (!target->GetPickedSlotPointer(&slot)) {
        manager.DeattachIcon();
        return true;
    }
    if (slot->state & SLOT_STATE_CANT_MOUSE_EVENT) return true;
    // The handler runs on the window under the pointer, which may be another slot window.
    target->CallSlotHandler(slot->hasItem ? "OnSelectItemSlot" : "OnSelectEmptySlot", slot->slotNumber);
    return true;
}

bool CSlotWindow::OnMouseLeftButtonDoubleClick() {
    TSlot* slot = nullptr;
    // Empty or blocked slots ignore double clicks.
    if (GetPickedSlotPointer(&slot) && !(slot->state & SLOT_STATE_CANT_MOUSE_EVENT) && slot->hasItem)
        CallSlotHandler("OnUseSlot", slot->slotNumber);
    return true;
}

bool CSlotWindow::OnMouseRightButtonDown() {
    TSlot* slot = nullptr;
    // Right clicks report removal for empty slots too, but never for blocked ones.
    if (GetPickedSlotPointer(&slot) && !(slot->state & SLOT_STATE_CANT_MOUSE_EVENT))
        CallSlotHandler(slot->hasItem ? "OnUnselectItemSlot" : "OnUnselectEmptySlot", slot->slotNumber);
    return true;
}

// Drawing.

void CSlotWindow::RenderBar(float r, float g, float b, float a, int left, int top, int right, int bottom) {
    // The diffuse colour is set on the screen itself and stays in effect for the drawing that
    // follows. The edges are in screen coordinates.
    CScreen::SetDiffuseColor(r, g, b, a);
    CScreen::RenderBar2d(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                         static_cast<float>(bottom));
}

void CSlotWindow::OnRender() {
    const RECT& rect = GetRect();
    if (m_baseImage) {
        for (const TSlot& slot : m_slots) {
            if (!slot.baseImageShown) continue;
            // One base image instance is moved to each shown slot in turn and drawn there.
            m_baseImage->SetPosition(static_cast<float>(rect.left + slot.x), static_cast<float>(rect.top + slot.y));
            m_baseImage->Render();
        }
    }
    // Any other style draws no highlight.
    if (m_slotStyle == SLOT_STYLE_PICK_UP)
        OnRenderPickingSlot();
    else if (m_slotStyle == SLOT_STYLE_SELECT)
        OnRenderSelectedSlot();

    // Children drawn here (under the items) and again by the tree afterwards.
    const std::vector<CWindow*> children = GetChildren();
    // The children are copied first. Drawing them here puts buttons and signs under the items.
    for (CWindow* child : children) child->OnRender();

    for (TSlot& slot : m_slots) RenderSlot(slot);

    // The lock shading goes last, half-transparent black over the whole slot rectangle, so it
    // covers the item and its numbers.
    for (const TSlot& slot : m_slots) {
        if (!slot.hasItem || !(slot.state & SLOT_STATE_LOCK)) continue;
        RenderBar(0.0f, 0.0f, 0.0f, 0.5f, rect.left + slot.x, rect.top + slot.y, rect.left + slot.x + slot.width,
                  rect.top + slot.y + slot.height);
    }
}

void CSlotWindow::RenderSlot(TSlot& slot) {
    const RECT& rect = GetRect();
    const int left = rect.left + slot.x;
    const int top = rect.top + slot.y;
    // Buttons and signs take window-local positions, while the item picture takes screen
    // positions.
    if (slot.slotButton) slot.slotButton->SetPosition(slot.x + 1, slot.y + 19);
    if (slot.requirementSign) slot.requirementSign->SetPosition(slot.x - 7, slot.y + 10);
    if (slot.image) {
        slot.image->SetPosition(static_cast<float>(left), static_cast<float>(top));
        slot.image->Render();
    }
    if (!slot.hasItem) {
        // An empty slot draws its cover only with SLOT_STATE_ALWAYS_RENDER_COVER set; no other
        // overlay, number or effect is drawn for it.
        if ((slot.state & SLOT_STATE_ALWAYS_RENDER_COVER) && slot.coverButton) {
            slot.coverButton->Show();
            slot.coverButton->SetPosition(slot.x, slot.y);
            slot.coverButton->RenderButton();
        }
        return;
    }

    const int itemRight = left + slot.itemWidth * kCellSize;
    const int itemBottom = top + slot.itemHeight * kCellSize;
    // The disable tint covers the slot's rectangle. The two tints below cover only the item's cell
    // area.
    if (slot.state & SLOT_STATE_DISABLE)
        RenderBar(1.0f, 0.0f, 0.0f, 0.3f, left, top, left + slot.width, top + slot.height);
    if (slot.state & SLOT_STATE_CANT_MOUSE_EVENT) RenderBar(1.0f, 0.0f, 0.0f, 0.3f, left, top, itemRight, itemBottom);
    if (slot.state & SLOT_STATE_UNUSABLE) RenderBar(1.0f, 1.0f, 1.0f, 0.3f, left, top, itemRight, itemBottom);
    if (slot.coolTimeDuration != 0.0f) RenderCoolTime(slot);
    RenderSlotWindows(slot);
    // The unusable tint is drawn once under the cover, numbers and finish effect and once more
    // over them.
    if (slot.state & SLOT_STATE_UNUSABLE) RenderBar(1.0f, 1.0f, 1.0f, 0.3f, left, top, itemRight, itemBottom);

    // The effect is chosen by item height: an item two cells tall uses entry 1. Heights outside 1
    // to kActiveEffectCount draw no effect.
    const int cells = slot.itemHeight;
    if (cells < 1 || cells > kActiveEffectCount) return;
    if (CAniImageBox* effect = slot.activeEffects[cells - 1]) {
        effect->Show();
        effect->SetPosition(left, top);
        // Per-slot effects advance as they are drawn. The shared ones below advance in OnUpdate.
        effect->Update();
        effect->Render();
    }
    // The shared effect is drawn only for slots marked by ActivateSlot.
    if (CAniImageBox* effect = m_sharedActiveEffects[cells - 1]; effect && slot.activated) {
        effect->Show();
        effect->SetPosition(left, top);
        effect->Render();
    }
}

// The cover button, the numbers and the finish effect of a slot with an item.
void CSlotWindow::RenderSlotWindows(TSlot& slot) {
    if (slot.coverButton) {
        slot.coverButton->SetPosition(slot.x, slot.y);
        slot.coverButton->RenderButton();
    }
    if (slot.countLine) {
        // The count sits at the bottom right of the item's cell area, pulled back a little inside
        // it.
        slot.countLine->SetPosition(slot.x + slot.itemWidth * kCellSize - 4, slot.y + slot.itemHeight * kCellSize - 10);
        slot.countLine->Update();
        slot.countLine->Render();
    }
    if (slot.plusLine) {
        // The offsets count from the item's size in cells, not in pixels.
        slot.plusLine->SetPosition(slot.x + slot.itemWidth + slot.plusOffsetX,
                                   slot.y + slot.itemHeight + slot.plusOffsetY);
        slot.plusLine->Update();
        slot.plusLine->Render();
    }
    if (slot.finishEffect) {
        slot.finishEffect->SetPosition(slot.x, slot.y);
        slot.finishEffect->Update();
        slot.finishEffect->Render();
    }
}

// A slot with a cooldown has this called on every frame until the cooldown ends.
void CSlotWindow::RenderCoolTime(TSlot& slot) {
    const float elapsed = Now() - slot.coolTimeStart;
    if (elapsed < slot.coolTimeDuration) {
        if (CPythonGraphic* graphic = CPythonGraphic::InstancePtr()) {
            const RECT& rect = GetRect();
            // The sweep is centred 16 pixels into the slot with radius 16, and its fraction runs
            // from 0 up to 1.
            graphic->RenderCoolTime(static_cast<float>(rect.left + slot.x + 16),
                                    static_cast<float>(rect.top + slot.y + 16), 16.0f, elapsed / slot.coolTimeDuration);
        }
        return;
    }
    // Ended: the finish effect plays only when the end was seen within a second.
    if (elapsed - slot.coolTimeDuration < 1.0f) StartCoolTimeFinishEffect(slot);
    // Zeroing the duration stops RenderSlot from calling this again, so the finish effect starts
    // at most once per cooldown.
    slot.coolTimeDuration = 0.0f;
    slot.coolTimeStart = 0.0f;
}

void CSlotWindow::StartCoolTimeFinishEffect(TSlot& slot) {
    // Any finish effect still playing is replaced by a new one from frame zero.
    delete slot.finishEffect;
    CCoolTimeFinishEffect* effect = new CCoolTimeFinishEffect(this, slot.slotNumber);
    char fileName[96];
    for (int frame = 0; frame < kFinishEffectFrames; ++frame) {
        std::snprintf(fileName, sizeof fileName, kFinishEffectFrame, frame);
        effect->AppendImage(fileName);
    }
    effect->SetRenderingMode(kScreenBlending);
    effect->ResetFrame();
    effect->SetDelay(2);
    effect->Show();
    slot.finishEffect = effect;
}

void CSlotWindow::OnRenderPickingSlot() {
    // This highlight is drawn only while an icon is carried on the pointer.
    if (!CWindowManager::Instance().IsAttaching()) return;
    const TSlot* slot = FindSlotUnderPointer();
    if (!slot) return;
    const RECT& rect = GetRect();
    RenderBar(1.0f, 1.0f, 1.0f, 0.5f, rect.left + slot->x, rect.top + slot->y, rect.left + slot->x + slot->width,
              rect.top + slot->y + slot->height);
}

void CSlotWindow::OnRenderSelectedSlot() {
    const RECT& rect = GetRect();
    // Selected numbers whose slot no longer exists are skipped, not removed.
    for (int slotNumber : m_selectedSlots) {
        const TSlot* slot = FindSlot(slotNumber);
        if (!slot) continue;
        RenderBar(1.0f, 1.0f, 1.0f, 0.5f, rect.left + slot->x, rect.top + slot->y, rect.left + slot->x + slot->width,
                  rect.top + slot->y + slot->height);
    }
}

// The finish effects of queued slots are deleted here rather than while they draw. The queue is
// emptied afterwards even for numbers that no longer have a slot.
void CSlotWindow::OnUpdate() {
    for (int slotNumber : m_finishedEffects) {
        TSlot* slot = FindSlot(slotNumber);
        if (!slot) continue;
        delete slot->finishEffect;
        slot->finishEffect = nullptr;
        // The slot's per-slot active effects are dropped together with its finish effect.
        DeleteActiveEffects(slot->activeEffects);
    }
    m_finishedEffects.clear();
    for (CAniImageBox* effect : m_sharedActiveEffects)
        if (effect) effect->Update();
}

// Slot and cover buttons.

void CSlotWindow::CSlotButton::OnMouseOverIn() {
    // Hovering the button counts as hovering its slot, so the owner's tooltip handlers still fire.
    if (m_isEnabled) SetCurrentVisual(&m_overVisual);
    m_owner->OverInItem(m_slotNumber);
}

void CSlotWindow::CSlotButton::OnMouseOverOut() {
    if (m_isEnabled) {
        SetUp();
        SetCurrentVisual(&m_upVisual);
    }
    m_owner->OverOutItem();
}

bool CSlotWindow::CSlotButton::OnMouseLeftButtonDown() {
    // While an icon is carried, a press does not push the button in.
    if (m_isEnabled && !CWindowManager::Instance().IsAttaching()) {
        m_isPressed = true;
        Down();
    }
    return true;
}

bool CSlotWindow::CSlotButton::OnMouseLeftButtonUp() {
    // Pressed stays set: leaving the button clears it.
    if (m_isEnabled && m_isPressed) {
        SetCurrentVisual(IsIn() ? &m_overVisual : &m_upVisual);
        m_owner->OnPressSlotButton(m_type, m_slotNumber, true);
    }
    return true;
}

// Without its own left button, the cover passes left presses straight to the slot window, as if
// the slot were clicked.
bool CSlotWindow::CCoverButton::OnMouseLeftButtonDown() {
    if (!m_isEnabled) return true;
    if (m_leftButtonEnabled)
        CButton::OnMouseLeftButtonDown();
    else
        m_owner->OnMouseLeftButtonDown();
    return true;
}

bool CSlotWindow::CCoverButton::OnMouseLeftButtonUp() {
    if (!m_isEnabled) return true;
    if (m_leftButtonEnabled) {
        CButton::OnMouseLeftButtonUp();
        // With its own left button, the cover presses like a normal button, and the slot's
        // selection then fires on release.
        m_owner->OnMouseLeftButtonDown();
    } else {
        m_owner->OnMouseLeftButtonUp();
    }
    return true;
}

bool CSlotWindow::CCoverButton::OnMouseRightButtonDown() {
    // The right button pushes the cover in with the left-button visuals, and only when enabled for
    // it.
    if (m_isEnabled && m_rightButtonEnabled) CButton::OnMouseLeftButtonDown();
    return true;
}

bool CSlotWindow::CCoverButton::OnMouseRightButtonUp() {
    if (!m_isEnabled) return true;
    // A right release always reaches the slot window as a right press, whether or not the cover's
    // right button is enabled.
    m_owner->OnMouseRightButtonDown();
    if (m_rightButtonEnabled) CButton::OnMouseLeftButtonUp();
    return true;
}

}  // namespace UI
