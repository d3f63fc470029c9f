// Model files as the model-file resource loads them, on a recording device: the input is the
// file. What loads is then used as the renderers and instances use it: every mesh list and
// triangle group walked against the index buffer, every material set up and restored (plain and
// specular) and changed through a palette copy by its own texture names, every skinned mesh
// deformed with a rest pose into the model's layout, the device buffers released and made again,
// every motion read. The input's size picks a buffer failure now and then, so the build's
// failure paths run too.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/GraphicThing.h"
#include "platform/d3d8/RecordingDevice.h"
#include "platform/model/Model.h"
#include "platform/model/ModelInstance.h"

namespace {

class FuzzedThing final : public CGraphicThing {
public:
    FuzzedThing() : CGraphicThing("fuzz\\model.gr2") {}
    using CGraphicThing::OnClear;
    using CGraphicThing::OnLoad;
};

struct Setup {
    Setup() {
        QuietLog();
        device.Reset(RecordingDevice::Create());
        CGraphicBase::Device = device.Get();
        states = std::make_unique<CStateManager>(device.Get());
    }
    D3DPtr<RecordingDevice> device;
    std::unique_ptr<CStateManager> states;
};

volatile int64_t g_sink = 0;

void UseMaterials(CGrannyModel& model) {
    CGrannyMaterialPalette palette;
    palette.Copy(model.GetMaterialPalette());
    for (size_t i = 0; i < model.GetMaterialPalette().GetMaterialCount(); ++i) {
        CGrannyMaterial& material = model.GetMaterialPalette().GetMaterialRef(i);
        for (bool specular : {false, true}) {
            material.SetSpecularInfo(specular, 0.5f, static_cast<uint8_t>(i % 12));
            material.ApplyRenderState();
            material.RestoreRenderState();
        }
    }
    // Each material's own texture names find it in the copy, which clones it.
    for (const gr::ModelMeshBinding& binding : model.GetGrannyModelPointer()->meshBindings)
        for (const gr::MaterialBinding& material : binding.mesh->materialBindings)
            for (const gr::MaterialTexture& texture : material.material->textures) {
                palette.SetMaterialImagePointer(texture.texture->fromFileName.c_str(), nullptr);
                SMaterialOverride data;
                data.specularEnable = true;
                palette.SetMaterialData(texture.texture->fromFileName.c_str(), data);
            }
    palette.SetSpecularInfo(nullptr, true, 1.0f);
}

void WalkLists(const CGrannyModel& model) {
    int64_t sum = 0;
    for (int32_t deforming = 0; deforming < 2; ++deforming)
        for (int32_t type = 0; type < 2; ++type)
            for (auto* node = model.GetMeshNodeList(deforming, type); node; node = node->pNextMeshNode)
                for (auto* group = node->pMesh->GetTriGroupNodeList(type); group; group = group->pNextTriGroupNode) {
                    // What a draw would ask of the index buffer and the palette.
                    if (group->startIndex + group->triCount * 3 > model.GetIndexCount()) __builtin_trap();
                    sum +=
                        model.GetMaterialPalette().GetMaterialRef(static_cast<size_t>(group->materialIndex)).GetType();
                }
    g_sink = g_sink + sum;
}

void Deform(const CGrannyModel& model) {
    const gr::Model& source = *model.GetGrannyModelPointer();
    const gr::WorldPosePtr pose = gr::NewWorldPose(static_cast<int32_t>(source.skeleton->bones.size()));
    if (!pose) return;
    std::vector<std::unique_ptr<gr::MeshBinding>> bindings;
    for (const gr::ModelMeshBinding& binding : source.meshBindings) {
        std::string error;
        bindings.push_back(gr::NewMeshBinding(*binding.mesh, *source.skeleton, error));
    }
    std::vector<uint8_t> vertices(static_cast<size_t>(model.GetDeformVertexCount()) * model.GetVertexStride());
    model.DeformPNTVertices(vertices.data(), vertices.size(), *pose, bindings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    CResourceManager resources;
    for (const char* extension : {"dds", "tga", "jpg", "png", "bmp"})
        resources.RegisterResourceFactory(extension, [](const char* name) { return new CGraphicImage(name); });
    resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
    setup.device->Script().Clear();
    if (size % 7 == 1) setup.device->Script().FailNext(D3DCall::CreateVertexBuffer, D3DERR_OUTOFVIDEOMEMORY);
    if (size % 7 == 2) setup.device->Script().FailNext(D3DCall::Lock, D3DERR_INVALIDCALL);
    if (size % 7 == 3) setup.device->Script().FailNext(D3DCall::CreateIndexBuffer, D3DERR_OUTOFVIDEOMEMORY);

    FuzzedThing thing;
    if (thing.OnLoad(static_cast<uint32_t>(size), data)) {
        for (int32_t i = 0; i < thing.GetModelCount(); ++i) {
            CGrannyModel* model = thing.GetModelPointer(i);
            if (!model->GetGrannyModelPointer()) continue;
            WalkLists(*model);
            UseMaterials(*model);
            Deform(*model);
        }
        thing.OnDestroyDeviceObjects();
        thing.OnCreateDeviceObjects();
        for (int32_t i = 0; i < thing.GetMotionCount(); ++i)
            // Any finite duration loads; its bits are summed, since a float beyond the 64-bit
            // range has no whole-number value.
            g_sink = g_sink + std::bit_cast<uint32_t>(thing.GetMotionPointer(i)->GetDuration());
    }
    thing.OnClear();
    setup.device->ClearCalls();
    resources.__DestroyDeletingResourceMap();
    return 0;
}
