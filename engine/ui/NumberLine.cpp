/*
 * Turns a text such as a count into a row of character images and draws it. SetNumber maps each
 * character to an image file under the current folder, loads the ones found as graphic images and
 * adds up their widths. OnChangePosition then lays the images out left to right from the window's
 * position, shifted by the alignment using that total width, and OnRender draws them in order. The
 * images are owned here and deleted whenever the number changes and on destruction.
 */
#include "engine/ui/NumberLine.h"

#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImageInstance.h"

namespace UI {

namespace {

// The image file of a character; empty for characters without one.
std::string CharacterImageName(char character) {
    // Digits share one pattern, so '7' gives "7.sub"; every other character is matched one by one
    // below.
    if (character >= '0' && character <= '9') return std::string(1, character) + ".sub";
    switch (character) {
        case '%':
            return "percent.sub";
        case '+':
            return "plus.sub";
        case '/':
            return "slash.sub";
        case ':':
            return "colon.sub";
        case '?':
            return "questionmark.sub";
        case 'g':
            return "g.sub";
        case 'm':
            return "m.sub";
        case 'p':
            return "p.sub";
        default:
            return {};
    }
}

}  // namespace

CNumberLine::CNumberLine(ScriptHandler handler) : CWindow(handler) {}

CNumberLine::CNumberLine(CWindow* owner) : CWindow(nullptr) { SetOwner(owner); }

CNumberLine::~CNumberLine() { ClearDigitImages(); }

void CNumberLine::ClearDigitImages() {
    for (CGraphicImageInstance* image : m_digitImages) CGraphicImageInstance::Delete(image);
    m_digitImages.clear();
}

void CNumberLine::SetPath(const char* path) { m_path = path ? path : ""; }

void CNumberLine::SetHorizontalAlign(int align) { m_horizontalAlign = align; }

void CNumberLine::SetNumber(const char* number) {
    const std::string text = number ? number : "";
    // The same text keeps the existing images, so a path set by SetPath after them is used only
    // once the text differs.
    if (text == m_number) return;
    ClearDigitImages();
    m_totalWidth = 0;
    m_number = text;

    CResourceManager* manager = CResourceManager::InstancePtr();
    // Without a resource manager the new text is kept with no images and a total width of zero.
    if (!manager) return;
    for (char character : m_number) {
        const std::string imageName = CharacterImageName(character);
        if (imageName.empty()) continue;
        const std::string fileName = m_path + imageName;
        if (!manager->IsFileExist(fileName.c_str())) continue;
        CResource* resource = manager->GetResourcePointer(fileName.c_str());
        // Only image resources can be drawn; anything else under that name is skipped too.
        if (!resource || !resource->IsType(CGraphicImage::Type())) continue;
        CGraphicImageInstance* image = CGraphicImageInstance::New();
        image->SetImagePointer(static_cast<CGraphicImage*>(resource));
        m_digitImages.push_back(image);
        m_totalWidth += image->GetWidth();
    }
}

void CNumberLine::OnChangePosition() {
    int x = GetPositionX();
    int y = GetPositionY();
    if (GetParent()) {
        x = GetRect().left;
        y = GetRect().top;
    }
    // Example: a total width of 25 centred at x 100 starts at 100 - 12 = 88 (integer halving);
    // aligned right it starts at 75.
    if (m_horizontalAlign == HORIZONTAL_ALIGN_CENTER)
        x -= m_totalWidth / 2;
    else if (m_horizontalAlign == HORIZONTAL_ALIGN_RIGHT)
        x -= m_totalWidth;
    // SetNumber places nothing, so new images get their positions only when this runs.
    for (CGraphicImageInstance* image : m_digitImages) {
        image->SetPosition(static_cast<float>(x), static_cast<float>(y));
        x += image->GetWidth();
    }
}

void CNumberLine::OnRender() {
    for (CGraphicImageInstance* image : m_digitImages) image->Render();
}

}  // namespace UI
