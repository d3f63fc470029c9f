/*
 * Resets a particle property to its defaults and builds its list of texture frames from resource
 * names.
 */
#include "engine/effect/ParticleProperty.h"

#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"

void CParticleProperty::Clear() {
    textureAnimationType = TEXTURE_ANIMATION_TYPE_NONE;
    textureAnimationFrameDelay = 0.05f;
    randomStartFrame = false;
    srcBlendType = 5;
    destBlendType = 2;
    colorOperationType = 4;
    billboardType = 0;
    rotationType = ROTATION_TYPE_NONE;
    rotationSpeed = 0.0f;
    rotationRandomStartingBegin = 0;
    rotationRandomStartingEnd = 0;
    attachEnable = false;
    stretchEnable = false;
    gravityTable.clear();
    airResistanceTable.clear();
    scaleXTable.clear();
    scaleYTable.clear();
    colorTable.clear();
    rotationTable.clear();
    // Clear leaves rotationAxis untouched. The textures are only removed from the list.
    textures.clear();
}

void CParticleProperty::AppendTexture(const char* fileName) {
    CResourceManager* manager = CResourceManager::InstancePtr();
    CResource* resource = manager ? manager->GetResourcePointer(fileName) : nullptr;
    // A resource of another type is logged and kept as null. A missing manager, or a name the
    // manager returns nothing for, gives null without a log.
    if (resource && !resource->IsType(CGraphicImage::Type())) {
        TraceError("CParticleProperty::AppendTexture: not an image [%s]", fileName);
        resource = nullptr;
    }
    textures.push_back(static_cast<CGraphicImage*>(resource));
}
