#include "engine/ui/PythonResource.h"

#include <new>
#include <utility>

#include "engine/base/Log.h"
#include "engine/graphics/AttributeData.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/GraphicExpandedImageInstance.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicMarkInstance.h"
#include "engine/graphics/GraphicSubImage.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"

namespace {

// D3DX_FILTER_LINEAR: how image textures are filtered when they are made.
constexpr DWORD kImageFilter = 3;

// A factory that makes T for the name; null when the allocation fails.
template <typename T, typename... Extra>
CResourceManager::TResourceFactory MakeFactory(Extra... extra) {
    return [=](const char* name) -> CResource* { return new (std::nothrow) T(name, extra...); };
}

}  // namespace

CPythonResource::CPythonResource() {
    RegisterGraphicResources();
    RegisterModelResources();
    // The effects' registration (effect meshes and the effect pools) comes here.
}

CPythonResource::~CPythonResource() = default;

void CPythonResource::RegisterGraphicResources() {
    m_resourceManager.RegisterResourceFactory("sub", MakeFactory<CGraphicSubImage>());
    for (const char* extension : {"dds", "jpg", "tga", "png", "bmp"}) {
        m_resourceManager.RegisterResourceFactory(extension, MakeFactory<CGraphicImage>(kImageFilter));
    }
    m_resourceManager.RegisterResourceFactory("fnt", MakeFactory<CGraphicText>());
    m_resourceManager.RegisterResourceFactory("mdatr", MakeFactory<CAttributeData>());

    AddPoolStep(POOL_STEP_PLACED_OBJECT_SHAPES, &CAttributeInstance::DestroySystem);
    AddPoolStep(POOL_STEP_PLACED_OBJECT_SHAPES, &CBaseCollisionInstance::DestroySystem);
    // A text instance still in use gives its emoticons' image instances back to their pool
    // as it is deleted, so that pool must still be there.
    AddPoolStep(POOL_STEP_TEXT_INSTANCES, &CGraphicTextInstance::DestroySystem);
    AddPoolStep(POOL_STEP_IMAGE_INSTANCES, &CGraphicExpandedImageInstance::DestroySystem);
    AddPoolStep(POOL_STEP_IMAGE_INSTANCES, &CGraphicImageInstance::DestroySystem);
    AddPoolStep(POOL_STEP_IMAGE_INSTANCES, &CGraphicMarkInstance::DestroySystem);
}

void CPythonResource::RegisterModelResources() {
    m_resourceManager.RegisterResourceFactory("gr2", MakeFactory<CGraphicThing>());
    // A thing instance deleted with its pool gives its parts' model instances back to theirs,
    // so the model-instance pool goes second.
    AddPoolStep(POOL_STEP_MODEL_INSTANCES, &CGraphicThingInstance::DestroySystem);
    AddPoolStep(POOL_STEP_MODEL_INSTANCES, &CGrannyModelInstance::DestroySystem);
}

bool CPythonResource::AddPoolStep(EPoolStep slot, TPoolStep step) {
    if (slot >= POOL_STEP_COUNT || !step) {
        TraceError("CPythonResource::AddPoolStep: no such slot or no step [%u]", static_cast<unsigned>(slot));
        return false;
    }
    m_poolSteps[slot].push_back(std::move(step));
    return true;
}

void CPythonResource::Destroy() {
    if (m_destroyed) return;
    m_destroyed = true;

    // Objects first, then the resources they hold: a pooled object gives its references back
    // when its pool deletes it.
    auto run = [this](EPoolStep first, EPoolStep end) {
        for (int slot = first; slot < end; ++slot) {
            for (const TPoolStep& step : m_poolSteps[slot]) step();
        }
    };
    run(POOL_STEP_PROJECTILE_INSTANCES, POOL_STEP_PROJECTILE_DATA);
    m_resourceManager.__DestroyDeletingResourceMap();
    run(POOL_STEP_PROJECTILE_DATA, POOL_STEP_COUNT);
    m_resourceManager.__DestroyResourceMap();
}
