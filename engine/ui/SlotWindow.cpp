#include "engine/ui/SlotWindow.h"

#include <algorithm>

#include "engine/base/Hash.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/ui/WindowManager.h"

namespace UI {

namespace {

float Now() {
    const CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentSecond() : 0.0f;
}

// The image resource of the file, or null (not an image, or no resource manager).
CGraphicImage* FindImage(const char* fileName) {
    CResourceManager* resources = CResourceManager::InstancePtr();
    CResource* resource = resources && fileName ? resources->GetResourcePointer(fileName) : nullptr;
    if (!resource || !resource->IsType(CGraphicImage::Type())) return nullptr;
    return static_cast<CGraphicImage*>(resource);
}

bool Contains(const CSlotWindow::TSlot& slot, int x, int y, int width, int height) {
    return slot.x <= x && x <= slot.x + width && slot.y <= y && y <= slot.y + height;
}

}  // namespace

DWORD CSlotWindow::Type() {
    static const DWORD type = GetStringCRC32("CSlotWindow");
    return type;
}

CSlotWindow::CSlotWindow(PyObject* handler) : CWindow(handler) {}

CSlotWindow::~CSlotWindow() { ClearAllSlot(); }

bool CSlotWindow::IsType(DWORD type) const { return type == Type() || CWindow::IsType(type); }

CSlotWindow::TSlot* CSlotWindow::FindSlot(int slotNumber) {
    for (TSlot& slot : m_slots)
        if (slot.slotNumber == slotNumber) return &slot;
    return nullptr;
}

const CSlotWindow::TSlot* CSlotWindow::FindSlot(int slotNumber) const {
    return const_cast<CSlotWindow*>(this)->FindSlot(slotNumber);
}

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

CGraphicImageInstance* CSlotWindow::NewItemImage(CGraphicImage* image, float r, float g, float b, float a) const {
    CGraphicImageInstance* instance = CGraphicImageInstance::New();
    instance->SetDiffuseColor(r, g, b, a);
    instance->SetImagePointer(image);
    return instance;
}

void CSlotWindow::SetSlot(int slotNumber, int itemIndex, int width, int height, CGraphicImage* image, float r,
                          float g, float b, float a) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    if (slot->hasItem && slot->itemIndex == itemIndex) {
        // The same item again: only a new picture; size and colour stay.
        slot->state = 0;
        if (image && slot->image) slot->image->SetImagePointer(image);
        return;
    }
    ClearSlot(*slot);
    slot->state = 0;
    slot->hasItem = true;
    slot->itemIndex = itemIndex;
    if (image) slot->image = NewItemImage(image, r, g, b, a);
    slot->itemWidth = static_cast<BYTE>(width);
    slot->itemHeight = static_cast<BYTE>(height);
}

void CSlotWindow::SetSlotScale(int slotNumber, int itemIndex, int width, int height, CGraphicImage* image,
                               float r, float g, float b, float a, float scaleX, float scaleY) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    const bool sameItem = slot->hasItem && slot->itemIndex == itemIndex;
    SetSlot(slotNumber, itemIndex, width, height, image, r, g, b, a);
    if (!sameItem && slot->image) slot->image->SetScale(scaleX, scaleY);
}

void CSlotWindow::SetCardSlot(int slotNumber, int itemIndex, int width, int height, const char* imageFileName,
                              float r, float g, float b, float a) {
    SetSlot(slotNumber, itemIndex, width, height, FindImage(imageFileName), r, g, b, a);
}

void CSlotWindow::ClearSlot(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) ClearSlot(*slot);
}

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
}

void CSlotWindow::ClearAllSlot() {
    for (TSlot& slot : m_slots) ClearSlot(slot);
    m_slots.clear();
    CGraphicImageInstance::Delete(m_baseImage);
    m_baseImage = nullptr;
    m_slotStyle = SLOT_STYLE_PICK_UP;
    m_lastOverInSlot = -1;
    m_useMode = false;
    m_usableItem = false;
}

void CSlotWindow::SetSlotCoolTime(int slotNumber, float durationSeconds, float elapsedSeconds) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    slot->coolTimeDuration = durationSeconds;
    slot->coolTimeStart = Now() - elapsedSeconds;
}

void CSlotWindow::ActivateSlot(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) slot->activated = true;
}

void CSlotWindow::DeactivateSlot(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) slot->activated = false;
}

void CSlotWindow::ChangeState(int slotNumber, DWORD bits, bool set) {
    TSlot* slot = FindSlot(slotNumber);
    if (!slot) return;
    if (set)
        slot->state |= bits;
    else
        slot->state &= ~bits;
}

void CSlotWindow::UnlockSlot(int slotNumber) {
    if (TSlot* slot = FindSlot(slotNumber)) slot->state ^= SLOT_STATE_LOCK;
}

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

void CSlotWindow::SetBaseImage(const char* fileName, float r, float g, float b, float a, bool scaled,
                               float scaleX, float scaleY) {
    CGraphicImageInstance::Delete(m_baseImage);
    m_baseImage = nullptr;
    CGraphicImage* image = FindImage(fileName);
    if (!image) return;
    m_baseImage = NewItemImage(image, r, g, b, a);
    if (scaled) m_baseImage->SetScale(scaleX, scaleY);
}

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
    if (i < 0 || i >= GetSelectedSlotCount()) return -1;
    return m_selectedSlots[static_cast<size_t>(i)];
}

bool CSlotWindow::IsSelectedSlot(int slotNumber) const {
    return std::find(m_selectedSlots.begin(), m_selectedSlots.end(), slotNumber) != m_selectedSlots.end();
}

void CSlotWindow::RefreshSlot() {
    OnRefreshSlot();
    TSlot* slot = nullptr;
    if (!IsRendering() || !GetPickedSlotPointer(&slot)) return;
    const int slotNumber = slot->slotNumber;
    OverOutItem();
    OverInItem(slotNumber);
}

void CSlotWindow::GetLocalMousePosition(int& x, int& y) const {
    CWindowManager::Instance().GetMousePosition(x, y);
    x -= GetRect().left;
    y -= GetRect().top;
}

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

CSlotWindow::TSlot* CSlotWindow::FindSlotUnderPointer() {
    int x = 0;
    int y = 0;
    GetLocalMousePosition(x, y);
    for (TSlot& slot : m_slots)
        if (Contains(slot, x, y, slot.width, slot.height)) return &slot;
    return nullptr;
}

bool CSlotWindow::OverInItem(int slotNumber) {
    const TSlot* slot = FindSlot(slotNumber);
    if (!slot || !slot->hasItem) return false;
    if (slotNumber != m_lastOverInSlot) {
        m_lastOverInSlot = slotNumber;
        CallSlotHandler("OnOverInItem", slotNumber);
    }
    return true;
}

void CSlotWindow::OverOutItem() {
    if (m_lastOverInSlot == -1) return;
    m_lastOverInSlot = -1;
    CallHandler("OnOverOutItem");
}

// Pointer events. A slot record may be gone once a script handler ran (the script can clear
// or rearrange the slots), so only its number is used after a call.

void CSlotWindow::OnMouseOver() {
    TSlot* slot = nullptr;
    if (CWindowManager::Instance().GetOverWindow() == this && GetPickedSlotPointer(&slot) &&
        OverInItem(slot->slotNumber))
        return;
    OverOutItem();
}

bool CSlotWindow::OnMouseLeftButtonDown() {
    TSlot* slot = nullptr;
    if (!GetPickedSlotPointer(&slot)) {
        CWindowManager::Instance().DeattachIcon();
        return true;
    }
    if (slot->state & SLOT_STATE_CANT_MOUSE_EVENT) return true;
    const int slotNumber = slot->slotNumber;
    if (!slot->hasItem || (slot->state & SLOT_STATE_LOCK)) {
        CallSlotHandler("OnSelectEmptySlot", slotNumber);
        return true;
    }
    CallSlotHandler("OnSelectItemSlot", slotNumber);
    if (CWindowManager::Instance().IsAttaching()) OverOutItem();
    return true;
}

bool CSlotWindow::OnMouseLeftButtonUp() {
    CWindowManager& manager = CWindowManager::Instance();
    if (!manager.IsAttaching() || !manager.IsDragging() || !IsIn()) return false;
    CWindow* over = manager.GetOverWindow();
    if (!over || !over->IsType(Type())) return false;
    CSlotWindow* target = static_cast<CSlotWindow*>(over);
    TSlot* slot = nullptr;
    if (!target->GetPickedSlotPointer(&slot)) {
        manager.DeattachIcon();
        return true;
    }
    if (slot->state & SLOT_STATE_CANT_MOUSE_EVENT) return true;
    target->CallSlotHandler(slot->hasItem ? "OnSelectItemSlot" : "OnSelectEmptySlot", slot->slotNumber);
    return true;
}

bool CSlotWindow::OnMouseLeftButtonDoubleClick() {
    TSlot* slot = nullptr;
    if (GetPickedSlotPointer(&slot) && !(slot->state & SLOT_STATE_CANT_MOUSE_EVENT) && slot->hasItem)
        CallSlotHandler("OnUseSlot", slot->slotNumber);
    return true;
}

bool CSlotWindow::OnMouseRightButtonDown() {
    TSlot* slot = nullptr;
    if (GetPickedSlotPointer(&slot) && !(slot->state & SLOT_STATE_CANT_MOUSE_EVENT))
        CallSlotHandler(slot->hasItem ? "OnUnselectItemSlot" : "OnUnselectEmptySlot", slot->slotNumber);
    return true;
}

// Drawing.

void CSlotWindow::RenderBar(float r, float g, float b, float a, int left, int top, int right, int bottom) {
    CScreen::SetDiffuseColor(r, g, b, a);
    CScreen::RenderBar2d(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                         static_cast<float>(bottom));
}

void CSlotWindow::OnRender() {
    const RECT& rect = GetRect();
    if (m_baseImage) {
        for (const TSlot& slot : m_slots) {
            if (!slot.baseImageShown) continue;
            m_baseImage->SetPosition(static_cast<float>(rect.left + slot.x), static_cast<float>(rect.top + slot.y));
            m_baseImage->Render();
        }
    }
    if (m_slotStyle == SLOT_STYLE_PICK_UP)
        OnRenderPickingSlot();
    else if (m_slotStyle == SLOT_STYLE_SELECT)
        OnRenderSelectedSlot();

    // Children drawn here (under the items) and again by the tree afterwards.
    const std::vector<CWindow*> children = GetChildren();
    for (CWindow* child : children) child->OnRender();

    for (TSlot& slot : m_slots) RenderSlot(slot);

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
    if (slot.image) {
        slot.image->SetPosition(static_cast<float>(left), static_cast<float>(top));
        slot.image->Render();
    }
    if (!slot.hasItem) return;

    const int itemRight = left + slot.itemWidth * kCellSize;
    const int itemBottom = top + slot.itemHeight * kCellSize;
    if (slot.state & SLOT_STATE_DISABLE)
        RenderBar(1.0f, 0.0f, 0.0f, 0.3f, left, top, left + slot.width, top + slot.height);
    if (slot.state & SLOT_STATE_CANT_MOUSE_EVENT) RenderBar(1.0f, 0.0f, 0.0f, 0.3f, left, top, itemRight, itemBottom);
    if (slot.state & SLOT_STATE_UNUSABLE) RenderBar(1.0f, 1.0f, 1.0f, 0.3f, left, top, itemRight, itemBottom);
    if (slot.coolTimeDuration != 0.0f) RenderCoolTime(slot);
    if (slot.state & SLOT_STATE_UNUSABLE) RenderBar(1.0f, 1.0f, 1.0f, 0.3f, left, top, itemRight, itemBottom);
}

void CSlotWindow::RenderCoolTime(TSlot& slot) {
    const float elapsed = Now() - slot.coolTimeStart;
    if (elapsed < slot.coolTimeDuration) {
        // The cool-time pie (radius 16 around the first cell's centre) is drawn by the 2D script
        // graphics with progress elapsed / duration.
        return;
    }
    // Ended: the finish effect plays only when the end was seen within a second.
    if (elapsed - slot.coolTimeDuration < 1.0f) StartCoolTimeFinishEffect(slot);
    slot.coolTimeDuration = 0.0f;
    slot.coolTimeStart = 0.0f;
}

void CSlotWindow::StartCoolTimeFinishEffect(TSlot&) {}

void CSlotWindow::OnRenderPickingSlot() {
    if (!CWindowManager::Instance().IsAttaching()) return;
    const TSlot* slot = FindSlotUnderPointer();
    if (!slot) return;
    const RECT& rect = GetRect();
    RenderBar(1.0f, 1.0f, 1.0f, 0.5f, rect.left + slot->x, rect.top + slot->y, rect.left + slot->x + slot->width,
              rect.top + slot->y + slot->height);
}

void CSlotWindow::OnRenderSelectedSlot() {
    const RECT& rect = GetRect();
    for (int slotNumber : m_selectedSlots) {
        const TSlot* slot = FindSlot(slotNumber);
        if (!slot) continue;
        RenderBar(1.0f, 1.0f, 1.0f, 0.5f, rect.left + slot->x, rect.top + slot->y, rect.left + slot->x + slot->width,
                  rect.top + slot->y + slot->height);
    }
}

void CSlotWindow::OnUpdate() {
    for (int slotNumber : m_finishedEffects) {
        if (!FindSlot(slotNumber)) continue;
    }
    m_finishedEffects.clear();
}

}  // namespace UI
