#pragma once
// The resource of one model file (".gr2": our own model format under the data's names): one
// model ready to draw for each model the file holds and one motion for each animation. A file
// may hold models only, animations only or both. The file stays open while the resource is
// loaded (skinning reads its skinned vertices every frame); the parts the built models copied
// into their buffers are freed once every model is built. Model instances never own a thing:
// thing instances hold references to it.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Resource.h"
#include "engine/model/GrannyModel.h"
#include "engine/model/GrannyMotion.h"

namespace gr {
struct File;
struct FileInfo;
}  // namespace gr

class CGraphicThing : public CResource {
public:
    explicit CGraphicThing(const char* fileName);
    ~CGraphicThing() override;

    static TType Type();

    // The folder part (up to and with the last "\") of the last model file loaded under a
    // relative name: the prefix of relative texture names in the files' materials.
    static std::string CurrentModelFolder;

    // The file's model count; 0 when not loaded.
    int32_t GetModelCount() const;
    // Model i; null outside the models.
    CGrannyModel* GetModelPointer(int32_t index);
    int32_t GetMotionCount() const;
    // Motion i; null outside the motions.
    CGrannyMotion* GetMotionPointer(int32_t index);
    CGrannyMotion* GetMotion(int32_t index) { return GetMotionPointer(index); }
    bool CheckMotionIndex(int32_t index) const;

    // Around a device reset: every model's buffers made again, or released.
    bool OnCreateDeviceObjects() override;
    void OnDestroyDeviceObjects() override;

protected:
    // Reads the file image (which stays the caller's) and builds models and motions; false,
    // logged, when it is missing or breaks the format. A model that cannot be built leaves it
    // and the later models empty, and the file still loads.
    bool OnLoad(uint32_t size, const void* data) override;
    void OnClear() override;
    bool OnIsEmpty() const override;
    bool OnIsType(TType type) const override;

    bool LoadModels();
    bool LoadMotions();

private:
    std::unique_ptr<gr::File> m_pgrnFile;
    const gr::FileInfo* m_pgrnFileInfo = nullptr;
    std::unique_ptr<CGrannyModel[]> m_models;
    std::unique_ptr<CGrannyMotion[]> m_motions;
};
