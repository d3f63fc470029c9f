// Effect mesh files (".mde") and image lists (".ifl") as a mesh element loads and runs them, on
// a recording device. The input is the mesh file, optionally followed by the separator line
// "#ifl" and an image list: the list is served as "fx/list.ifl", which a mesh of the file may
// name as its texture. What loads is checked (one drawing vertex per index, textures per mesh)
// and then played and drawn by a mesh element of two element records over a few seconds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectMesh.h"
#include "engine/effect/EffectMeshInstance.h"
#include "engine/effect/EffectMeshScript.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/StateManager.h"
#include "platform/d3d8/RecordingDevice.h"
#include "tests/support/PackedFiles.h"

namespace {

constexpr std::string_view kSeparator = "\n#ifl\n";

// Two element records of every billboard kind the running element knows.
const char kScript[] =
    "group mesh\n{\n"
    "timeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 1 MOVING_TYPE_DIRECT 0 50 0\n"
    "meshfilename fuzz.mde\nmeshanimationloopenable 1\nmeshanimationloopcount 2\n"
    "meshanimationframedelay 0.05\nmeshelementcount 2\n"
    "group a\n{\nbillboardtype 1\nblendingenable 1\nblendingsrctype 5\nblendingdesttype 2\n"
    "textureanimationloopenable 1\ntextureanimationframedelay 0.03\ntimeeventalpha 0 1 1 0\n}\n"
    "group b\n{\nbillboardtype 3\nblendingenable 0\nblendingsrctype 5\nblendingdesttype 2\n"
    "textureanimationloopenable 0\ntextureanimationframedelay 0.02\ntextureanimationstartframe 1\n}\n"
    "}\n";

struct Setup {
    Setup() {
        QuietLog();
        device.Reset(RecordingDevice::Create());
        CGraphicBase::Device = device.Get();
        states = std::make_unique<CStateManager>(device.Get());
        timer.SetRealTimeMode(false);
        timer.Advance();
        // The pools keep what they made until shutdown, which a fuzz run has at exit.
        std::atexit([] {
            CEffectMeshInstance::DestroySystem();
            CGraphicImageInstance::DestroySystem();
            CEffectData::DestroySystem();
            CEffectMesh::SEffectMeshData::DestroySystem();
        });
    }
    D3DPtr<RecordingDevice> device;
    std::unique_ptr<CStateManager> states;
    CTimer timer;
};

void Check(const CEffectMesh& mesh) {
    if (mesh.IsEmpty()) return;
    for (int32_t m = 0; m < mesh.GetMeshCount(); ++m) {
        const CEffectMesh::SEffectMeshData* data = mesh.GetMeshDataPointer(static_cast<uint32_t>(m));
        if (!data || data->frames.size() != static_cast<size_t>(mesh.GetFrameCount())) __builtin_trap();
        for (const CEffectMesh::SEffectMeshFrame& frame : data->frames)
            if (frame.vertices.size() != static_cast<size_t>(frame.indexCount)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find(kSeparator);
    const std::string meshFile(input.substr(0, split));
    const std::string list(split == std::string_view::npos ? std::string_view()
                                                           : input.substr(split + kSeparator.size()));
    {
        testsupport::PackedFiles packs({{"fx/fuzz.mde", meshFile}, {"fx/list.ifl", list}, {"fx/fuzz.mse", kScript}});
        if (!packs.IsReady()) return 0;
        CResourceManager resources;
        resources.RegisterResourceFactory("mde", [](const char* name) { return new CEffectMesh(name); });
        for (const char* extension : {"dds", "tga"})
            resources.RegisterResourceFactory(extension, [](const char* name) { return new CGraphicImage(name); });

        CEffectData* effect = CEffectData::New();
        if (effect->LoadScript("fx/fuzz.mse") && effect->MeshCount() == 1) {
            CEffectMeshInstance* instance = CEffectMeshInstance::New();
            instance->Initialize();
            instance->BindData(effect->MeshAt(0));
            if (const CEffectMesh* mesh = instance->GetEffectMesh()) Check(*mesh);
            for (int frame = 0; frame < 120 && instance->Update(0.016f); ++frame) instance->Render();
            instance->Update(1000.0f);
            instance->Render();
            CEffectMeshInstance::Delete(instance);
        }
        CEffectData::Delete(effect);
        setup.device->ClearCalls();
        resources.__DestroyDeletingResourceMap();
    }
    CTextFileLoader::DestroySystem();
    return 0;
}
