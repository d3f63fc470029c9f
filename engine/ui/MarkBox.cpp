/*
 * Shows one mark cell through a pooled mark instance. SetImageFileName replaces the instance,
 * loads the named sheet into it, sizes the window to the mark and updates the rectangle. Index,
 * scale and colour reach the instance only while it exists. Position changes move the instance to
 * the rectangle's top-left.
 */
#include "engine/ui/MarkBox.h"

#include "engine/graphics/GraphicMarkInstance.h"

namespace UI {

// The pointer is cleared here, before the base destructor runs.
CMarkBox::~CMarkBox() { CMarkBox::OnDestroyInstance(); }

void CMarkBox::OnCreateInstance() {
    OnDestroyInstance();
    m_markInstance = CGraphicMarkInstance::New();
}

void CMarkBox::OnDestroyInstance() {
    if (!m_markInstance) return;
    CGraphicMarkInstance::Delete(m_markInstance);
    m_markInstance = nullptr;
}

void CMarkBox::SetImageFileName(const char* fileName) {
    OnCreateInstance();
    // The name must be set before Load reads it.
    m_markInstance->SetImageFileName(fileName);
    m_markInstance->Load();
    SetSize(m_markInstance->GetWidth(), m_markInstance->GetHeight());
    UpdateRect();
}

void CMarkBox::SetIndex(unsigned index) {
    if (m_markInstance) m_markInstance->SetIndex(index);
}

void CMarkBox::SetScale(float scale) {
    if (m_markInstance) m_markInstance->SetScale(scale);
}

void CMarkBox::SetDiffuseColor(float r, float g, float b, float a) {
    if (m_markInstance) m_markInstance->SetDiffuseColor(r, g, b, a);
}

void CMarkBox::OnChangePosition() {
    if (m_markInstance)
        m_markInstance->SetPosition(static_cast<float>(GetRect().left), static_cast<float>(GetRect().top));
}

void CMarkBox::OnRender() {
    if (m_markInstance && IsShow()) m_markInstance->Render();
}

}  // namespace UI
