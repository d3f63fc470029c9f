/*
 * Loads a sub-image from a small text file. ParseFile reads the key-value pairs, MakeImagePath
 * turns the named sheet into a resource path, and SetImageFileName looks that resource up.
 * SetImagePointer takes a reference on the sheet and shares its device texture through
 * m_imageTexture, while SetRectangle stores the part of the sheet to show. IsInSheetChain guards
 * every attach by walking the chain of parent sheets. OnClear undoes the texture share, the
 * reference and the rectangle, and emptiness follows the sheet.
 */
#include "engine/graphics/GraphicSubImage.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/MemoryTextFileLoader.h"
#include "engine/base/NumberText.h"
#include "engine/base/ResourceManager.h"

namespace {

// Leading digits as atoi reads them, held inside the 32-bit range.
int32_t ReadInteger(const std::string& text) {
    // The value is read in 64 bits first, so 3000000000 clamps to 2147483647 instead of wrapping
    // to a negative number.
    const int64_t value = StringToInt64(text);
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

CGraphicSubImage::CGraphicSubImage(const char* fileName) : CGraphicImage(fileName) {}

CGraphicSubImage::~CGraphicSubImage() = default;

CResource::TType CGraphicSubImage::Type() {
    // Worked out on the first call only; the static makes every later call return the same id.
    static const TType type = StringToType("CGraphicSubImage");
    return type;
}

bool CGraphicSubImage::ParseFile(uint32_t size, const void* data, SFile* file) {
    if (!data || !file) return false;
    CMemoryTextFileLoader loader;
    loader.Bind(size, data);
    std::map<std::string, std::string> values;
    std::vector<std::string> tokens;
    for (size_t line = 0; line < loader.GetLineCount(); ++line) {
        // Lines that SplitLine reports as not split are skipped. Any other line must hold exactly
        // a key and a value, so a value containing a blank fails the whole file.
        if (!loader.SplitLine(line, tokens, " \t")) continue;
        if (tokens.size() != 2) return false;
        // Both tokens are lowered, so the image name also comes back in lower case. A repeated key
        // overwrites the earlier value in the map.
        ToLowerString(tokens[0]);
        ToLowerString(tokens[1]);
        values[tokens[0]] = tokens[1];
    }

    // A missing key gives an empty string instead of failing the parse.
    auto value = [&values](const char* key) -> std::string {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    *file = SFile{};
    file->title = value("title");
    file->version = value("version");
    file->image = value("image");
    file->left = ReadInteger(value("left"));
    file->top = ReadInteger(value("top"));
    file->right = ReadInteger(value("right"));
    file->bottom = ReadInteger(value("bottom"));
    return true;
}

bool CGraphicSubImage::MakeImagePath(const std::string& ownName, const SFile& file, std::string* path) {
    std::string joined;
    // The comparison is made on the lowered value. Any other version, or none, takes the sheet
    // from the fixed old folder.
    if (file.version == "2.0") {
        // Beside the sub-image: its folder up to and including the last separator.
        const size_t separator = ownName.rfind('\\');
        if (separator != std::string::npos) joined.assign(ownName, 0, separator + 1);
        joined += file.image;
    } else {
        joined = std::string(OLD_IMAGE_FOLDER) + file.image;
    }
    // A path whose length equals MAX_IMAGE_PATH also fails: 255 characters are accepted, 256 are
    // not.
    if (joined.size() >= MAX_IMAGE_PATH) return false;
    *path = std::move(joined);
    return true;
}

bool CGraphicSubImage::IsInSheetChain(const CGraphicImage* image) const {
    // Sheets are themselves sub-images at most a few levels deep; a longer chain counts as a loop.
    for (int depth = 0; image && depth < kMaxSheetDepth; ++depth) {
        if (image == this) return true;
        // Only a sub-image has a parent to follow, so any other image ends the chain without
        // meeting this one.
        if (!image->IsType(CGraphicSubImage::Type())) return false;
        image = static_cast<const CGraphicSubImage*>(image)->m_parent.GetPointer();
    }
    // A pointer still set at this point means kMaxSheetDepth links were walked without reaching
    // the end, and that counts as a loop.
    return image != nullptr;
}

bool CGraphicSubImage::SetImageFileName(const char* fileName) {
    CResourceManager* manager = CResourceManager::InstancePtr();
    CResource* resource = manager ? manager->GetResourcePointer(fileName) : nullptr;
    if (!resource || !resource->IsType(CGraphicImage::Type())) return false;
    CGraphicImage* image = static_cast<CGraphicImage*>(resource);
    // The chain is checked here so that the refusal can be logged with both names; SetImagePointer
    // checks again for callers that reach it directly.
    if (IsInSheetChain(image)) {
        TraceError("CGraphicSubImage::SetImageFileName: %s names itself as its sheet through %s", GetFileName(),
                   fileName);
        return false;
    }
    SetImagePointer(image);
    return true;
}

void CGraphicSubImage::SetImagePointer(CGraphicImage* image) {
    // A refused sheet returns before m_parent changes, so the old sheet is kept. A null image
    // passes the check and detaches the sheet.
    if (image && IsInSheetChain(image)) return;
    m_parent.SetPointer(image);
    // The new sheet's texture is shared at once, so the sub-image can be drawn without waiting for
    // a device event.
    OnCreateDeviceObjects();
}

void CGraphicSubImage::SetRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_rect = RECT{left, top, right, bottom};
}

bool CGraphicSubImage::OnCreateDeviceObjects() {
    // Having no sheet means there is nothing to share, and that is not treated as a failure.
    if (m_parent.IsNull()) return true;
    m_imageTexture.CreateFromTexturePointer(m_parent->GetTexturePointer());
    return true;
}

bool CGraphicSubImage::OnLoad(uint32_t size, const void* data) {
    if (!data) return false;
    SFile file;
    if (!ParseFile(size, data, &file)) return false;
    // The title is compared after lowering, so "subimage" in any case is accepted.
    if (file.title != "subimage") return false;

    std::string imagePath;
    if (MakeImagePath(GetFileNameString(), file, &imagePath)) {
        // A sheet that cannot be found leaves the sub-image loaded but empty.
        SetImageFileName(imagePath.c_str());
    } else {
        TraceError("CGraphicSubImage::OnLoad: the sheet path of %s is too long [%.64s...]", GetFileName(),
                   file.image.c_str());
    }
    // The rectangle is set even when the sheet was not found or its path was too long.
    SetRectangle(file.left, file.top, file.right, file.bottom);
    return true;
}

void CGraphicSubImage::OnClear() {
    // The shared device texture goes with the sheet, so an unloaded sheet frees it.
    m_imageTexture.Destroy();
    m_parent.Release();
    m_rect = RECT{0, 0, 0, 0};
}

// Empty while no sheet is attached, and also while the attached sheet is itself empty.
bool CGraphicSubImage::OnIsEmpty() const { return m_parent.IsNull() || m_parent->IsEmpty(); }

bool CGraphicSubImage::OnIsType(TType type) const { return type == Type() || CGraphicImage::OnIsType(type); }
