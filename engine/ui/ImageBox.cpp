/*
 * Implements the image box and the expanded image box. Each box holds one pooled image instance:
 * OnCreateInstance gives back the old instance and takes a new one, and OnDestroyInstance returns
 * it to the pool of its own type. LoadImage binds a fresh instance to an image resource from the
 * resource manager, sizes the window to the image and updates the rectangle. Position changes move
 * the instance to the rectangle's top-left, and rendering draws it plainly or as a cool-time
 * image. The expanded box reaches its instance by a cast and forwards scale, origin, rotation,
 * rendering rectangle and mode to it.
 */
#include "engine/ui/ImageBox.h"

#include "engine/base/Hash.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicExpandedImageInstance.h"
#include "engine/graphics/GraphicImageInstance.h"

namespace UI {

namespace {

// A scaled size as the window's integer size: truncated, NaN and out-of-range products as 0.
int ScaledSize(int size, float scale) {
    const float scaled = static_cast<float>(size) * scale;
    // The negated test is also true for NaN, so NaN becomes 0, as does any product outside the int
    // range. For example, size 100 at scale 1.5 gives 150.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
    return static_cast<int>(scaled);
}

float CurrentSecond() {
    // Without a timer the clock reads 0, so a cool time is measured from second 0.
    const CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentSecond() : 0.0f;
}

}  // namespace

CImageBox::~CImageBox() {
    // The base class's slot is called here: a derived box has already given its instance back.
    CImageBox::OnDestroyInstance();
}

void CImageBox::OnCreateInstance() {
    // The call is virtual, so an expanded box gives back its instance through its own pool before
    // this base class takes a plain instance.
    OnDestroyInstance();
    m_imageInstance = CGraphicImageInstance::New();
}

void CImageBox::OnDestroyInstance() {
    if (!m_imageInstance) return;
    CGraphicImageInstance::Delete(m_imageInstance);
    m_imageInstance = nullptr;
}

bool CImageBox::LoadImage(const char* fileName) {
    if (!fileName || !*fileName) return false;
    // The instance is replaced before any check, so a failed load leaves the box with an empty
    // instance instead of its previous image.
    OnCreateInstance();
    CResourceManager* manager = CResourceManager::InstancePtr();
    CResource* resource = manager ? manager->GetResourcePointer(fileName) : nullptr;
    // The type check is what makes the static_cast below valid.
    if (!resource || !resource->IsType(CGraphicImage::Type())) return false;
    m_imageInstance->SetImagePointer(static_cast<CGraphicImage*>(resource));
    if (m_imageInstance->IsEmpty()) return false;
    SetSize(m_imageInstance->GetWidth(), m_imageInstance->GetHeight());
    UpdateRect();
    return true;
}

int CImageBox::GetImageWidth() const { return m_imageInstance ? m_imageInstance->GetWidth() : 0; }

int CImageBox::GetImageHeight() const { return m_imageInstance ? m_imageInstance->GetHeight() : 0; }

void CImageBox::SetDiffuseColor(float r, float g, float b, float a) {
    if (m_imageInstance) m_imageInstance->SetDiffuseColor(r, g, b, a);
}

void CImageBox::OnChangePosition() {
    if (!m_imageInstance) return;
    m_imageInstance->SetPosition(static_cast<float>(GetRect().left), static_cast<float>(GetRect().top));
}

void CImageBox::OnRender() {
    if (!m_imageInstance || !IsShow()) return;
    // Only an exact zero duration draws normally. Otherwise the argument is the elapsed fraction:
    // a start of 10, a duration of 4 and a current second of 12 give 0.5.
    if (m_coolTimeDuration == 0.0f) {
        m_imageInstance->Render();
        return;
    }
    m_imageInstance->RenderCoolTime((CurrentSecond() - m_coolTimeStart) / m_coolTimeDuration);
}

DWORD CExpandedImageBox::Type() {
    // The hash of the name is computed once, on the first call.
    static const DWORD type = GetStringCRC32("CExpandedImageBox");
    return type;
}

bool CExpandedImageBox::IsType(DWORD type) const { return type == Type(); }

// This clears the pointer, so the base destructor's own call then finds it null and returns.
CExpandedImageBox::~CExpandedImageBox() { CExpandedImageBox::OnDestroyInstance(); }

CGraphicExpandedImageInstance* CExpandedImageBox::GetExpandedInstance() const {
    // Every instance this box makes is an expanded one.
    return static_cast<CGraphicExpandedImageInstance*>(m_imageInstance);
}

void CExpandedImageBox::OnCreateInstance() {
    OnDestroyInstance();
    m_imageInstance = CGraphicExpandedImageInstance::New();
}

void CExpandedImageBox::OnDestroyInstance() {
    if (!m_imageInstance) return;
    // The cast makes the instance go back to the expanded pool it came from.
    CGraphicExpandedImageInstance::Delete(GetExpandedInstance());
    m_imageInstance = nullptr;
}

void CExpandedImageBox::SetScale(float x, float y) {
    CGraphicExpandedImageInstance* instance = GetExpandedInstance();
    if (!instance) return;
    instance->SetScale(x, y);
    // A width of 64 at x 1.5 gives 96. The rectangle is not updated here.
    SetSize(ScaledSize(instance->GetWidth(), x), ScaledSize(instance->GetHeight(), y));
}

void CExpandedImageBox::SetOrigin(float x, float y) {
    if (CGraphicExpandedImageInstance* instance = GetExpandedInstance()) instance->SetOrigin(x, y);
}

void CExpandedImageBox::SetRotation(float degrees) {
    if (CGraphicExpandedImageInstance* instance = GetExpandedInstance()) instance->SetRotation(degrees);
}

void CExpandedImageBox::SetRenderingRect(float left, float top, float right, float bottom) {
    if (CGraphicExpandedImageInstance* instance = GetExpandedInstance())
        instance->SetRenderingRect(left, top, right, bottom);
}

void CExpandedImageBox::SetRenderingMode(int mode) {
    if (CGraphicExpandedImageInstance* instance = GetExpandedInstance())
        instance->SetRenderingMode(static_cast<uint32_t>(mode));
}

}  // namespace UI
