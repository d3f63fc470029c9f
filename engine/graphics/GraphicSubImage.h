#pragma once
// A rectangle of a sheet image, named by a ".sub" text file, that behaves everywhere like an
// image of its own: it holds a reference on the sheet (so the sheet loads and stays loaded
// with it), shares the sheet's device texture and keeps its own rectangle.
//
// The file: one "key value" pair per line (blanks or tabs between), keys and values compared
// in lower case, a later key replacing an earlier one; "title" must be "subimage", "image"
// names the sheet (beside the ".sub" file when "version" is "2.0"), "left", "top", "right" and
// "bottom" give the rectangle in sheet pixels.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/graphics/GraphicImage.h"

class CGraphicSubImage : public CGraphicImage {
public:
    // The folder older files name their sheets in.
    static constexpr const char* OLD_IMAGE_FOLDER = "D:/Dorn Work/UI/";
    // Sheet paths must be shorter than this.
    static constexpr size_t MAX_IMAGE_PATH = 256;

    // What a ".sub" file says.
    struct SFile {
        std::string title;
        std::string version;
        std::string image;
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
    };
    // Reads the pairs; false for a line of other than two tokens. The title is not checked here.
    static bool ParseFile(uint32_t size, const void* data, SFile* file);
    // The sheet's resource name for a sub-image of that (normal) name; false when it would
    // not be shorter than MAX_IMAGE_PATH.
    static bool MakeImagePath(const std::string& ownName, const SFile& file, std::string* path);

    explicit CGraphicSubImage(const char* fileName);
    ~CGraphicSubImage() override;

    static TType Type();

    // Attaches the named resource when it is an image (and no loop); false (the sheet
    // unchanged) otherwise.
    bool SetImageFileName(const char* fileName);
    // Takes a reference on the new sheet, releases the old one and shares the new one's texture.
    // A sheet that is this sub-image, or a sub-image whose sheets lead back here, is refused.
    void SetImagePointer(CGraphicImage* image);
    void SetRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);

    bool OnCreateDeviceObjects() override;

protected:
    bool OnLoad(uint32_t size, const void* data) override;
    void OnClear() override;
    bool OnIsEmpty() const override;
    bool OnIsType(TType type) const override;

private:
    static constexpr int kMaxSheetDepth = 16;
    // True when the image is this sub-image or reaches it through its sheets: taking it would
    // load this sub-image again from inside its own load and never end.
    bool IsInSheetChain(const CGraphicImage* image) const;

    CReferencePointer<CGraphicImage> m_parent;
};
