/*
 * Animates a window through a list of owned image instances. Each append loads an image resource,
 * applies its colour or scale, and keeps the instance only if the image is not empty. OnUpdate
 * moves the current index on once every m_delay updates and wraps to the first frame with a call
 * to OnEndFrame. OnRender draws only the current frame, and OnChangePosition moves every existing
 * frame to the window's top-left corner, so a frame appended later keeps its own position until
 * the next move.
 */
#include "engine/ui/AniImageBox.h"

#include <cstdlib>

#include "engine/base/Hash.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicExpandedImageInstance.h"

namespace UI {

DWORD CAniImageBox::Type() {
    // Computed once from the class name and cached for every later call.
    static const DWORD type = GetStringCRC32("CAniImageBox");
    return type;
}

bool CAniImageBox::IsType(DWORD type) const { return type == Type(); }

CAniImageBox::~CAniImageBox() {
    for (CGraphicExpandedImageInstance* frame : m_frames) CGraphicExpandedImageInstance::Delete(frame);
}

template <class Setup>
void CAniImageBox::AppendFrame(const char* fileName, Setup setup) {
    CResourceManager* manager = CResourceManager::InstancePtr();
    CResource* resource = manager && fileName ? manager->GetResourcePointer(fileName) : nullptr;
    if (!resource || !resource->IsType(CGraphicImage::Type())) return;
    CGraphicExpandedImageInstance* frame = CGraphicExpandedImageInstance::New();
    frame->SetImagePointer(static_cast<CGraphicImage*>(resource));
    // Settings are applied before the emptiness check, and an instance whose image holds no data
    // is deleted rather than kept.
    setup(*frame);
    if (frame->IsEmpty()) {
        CGraphicExpandedImageInstance::Delete(frame);
        return;
    }
    // The index is 8-bit: frames past 255 are never shown, but the box still owns them.
    m_frames.push_back(frame);
    m_currentFrame = static_cast<uint8_t>(std::rand() % static_cast<int>(m_frames.size()));
}

void CAniImageBox::AppendImage(const char* fileName, float r, float g, float b, float a) {
    AppendFrame(fileName, [=](CGraphicExpandedImageInstance& frame) { frame.SetDiffuseColor(r, g, b, a); });
}

void CAniImageBox::AppendImageScale(const char* fileName, float scaleX, float scaleY) {
    AppendFrame(fileName, [=](CGraphicExpandedImageInstance& frame) { frame.SetScale(scaleX, scaleY); });
}

void CAniImageBox::SetRenderingRect(float left, float top, float right, float bottom) {
    for (CGraphicExpandedImageInstance* frame : m_frames) frame->SetRenderingRect(left, top, right, bottom);
}

void CAniImageBox::SetRenderingMode(int mode) {
    for (CGraphicExpandedImageInstance* frame : m_frames) frame->SetRenderingMode(static_cast<uint32_t>(mode));
}

void CAniImageBox::OnUpdate() {
    ++m_frameCounter;
    // With the default delay of 4, the counter reaches 4 on the fourth update, so each frame stays
    // for four updates; a delay of 0 moves on at every update.
    if (m_frameCounter < m_delay) return;
    m_frameCounter = 0;
    ++m_currentFrame;
    // With no frames, index 1 is already past the end, so the reset and OnEndFrame happen on every
    // advance.
    if (m_currentFrame >= m_frames.size()) {
        m_currentFrame = 0;
        OnEndFrame();
    }
}

void CAniImageBox::OnRender() {
    if (m_currentFrame < m_frames.size()) m_frames[m_currentFrame]->Render();
}

void CAniImageBox::OnChangePosition() {
    const float left = static_cast<float>(GetRect().left);
    const float top = static_cast<float>(GetRect().top);
    for (CGraphicExpandedImageInstance* frame : m_frames) frame->SetPosition(left, top);
}

void CAniImageBox::OnEndFrame() { CallHandler("OnEndFrame"); }

}  // namespace UI
