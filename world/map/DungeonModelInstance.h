#pragma once
// One model of a dungeon block. Its materials carry the diffuse texture in slot 0 and the light
// map in slot 1, and the area's dungeon pass sets the stages that combine them. Every draw binds
// the vertex layout the model's buffers are filled in: 40-byte vertices with both coordinate sets
// for a two-set model, 32-byte ones (stage 1 then reads set 0) for a one-set model.
#include "engine/model/GrannyModelInstance.h"

class CDungeonModelInstance : public CGrannyModelInstance {
public:
    CDungeonModelInstance() = default;
    ~CDungeonModelInstance() override = default;

    // Both mesh lists of both material types, each group with its two material textures.
    void RenderDungeonBlock();
    // Both mesh lists without touching the textures: the stage states the caller set decide the
    // colour (the shadow-receiver pass keeps the character shadow in stage 1).
    void RenderDungeonBlockShadow();

private:
    // Binds the declaration of the model's layout; false for an empty instance.
    bool BindVertexLayout();
};
