#pragma once
// One 16 x 12 cell of a guild-mark sheet: the sheet is an image resource whose cells run left
// to right, then top to bottom; the index picks the cell. Pooled like the image instances.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/DynamicPool.h"
#include "engine/base/ReferenceObject.h"
#include "engine/graphics/GraphicImage.h"

class CGraphicMarkInstance {
public:
    using TType = uint32_t;

    static constexpr int32_t MARK_WIDTH = 16;
    static constexpr int32_t MARK_HEIGHT = 12;

    static TType Type();
    static CGraphicMarkInstance* New();
    // Releases the image and restores colour, position, index and scale (the file name stays),
    // then back to the pool (null is ignored).
    static void Delete(CGraphicMarkInstance* instance);
    static void DestroySystem();
    // The instances taken from the pool and not given back.
    static size_t GetTakenCount();

    CGraphicMarkInstance() = default;
    virtual ~CGraphicMarkInstance();
    CGraphicMarkInstance(const CGraphicMarkInstance&) = delete;
    CGraphicMarkInstance& operator=(const CGraphicMarkInstance&) = delete;

    void SetImageFileName(const char* fileName);
    const std::string& GetImageFileName() const { return m_fileName; }
    // Attaches the sheet named by the file name, when the resource manager has it as an image.
    void Load();
    void SetImagePointer(CGraphicImage* image);
    bool IsEmpty() const;

    void Render();

    void SetIndex(uint32_t index);
    uint32_t GetIndex() const { return m_index; }
    void SetScale(float scale);
    void SetDiffuseColor(float r, float g, float b, float a);
    void SetPosition(float x, float y);

    // 16 and 12; 0 when empty.
    int32_t GetWidth() const;
    int32_t GetHeight() const;

    bool IsType(TType type) const { return OnIsType(type); }

protected:
    virtual void OnRender();
    virtual void OnSetImagePointer() {}
    virtual bool OnIsType(TType type) const;

private:
    void Destroy();

    D3DXCOLOR m_diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    D3DXVECTOR2 m_position{0.0f, 0.0f};
    uint32_t m_index = 0;
    float m_scale = 1.0f;
    CReferencePointer<CGraphicImage> m_image;
    std::string m_fileName;

    static CDynamicPool<CGraphicMarkInstance> ms_pool;
};
