/*
 * Returns an emitter property to its empty state so it can be filled again.
 */
#include "engine/effect/EmitterProperty.h"

void CEmitterProperty::Clear() {
    maxEmissionCount = 0;
    cycleLength = 0.0f;
    cycleLoopEnable = false;
    loopCount = 0;
    emitterShape = EMITTER_SHAPE_POINT;
    emitterAdvancedType = EMITTER_ADVANCED_TYPE_FREE;
    emitFromEdge = false;
    emittingSize = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    emittingRadius = 0.0f;
    emittingDirection = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // All ten key tables are emptied, which are the same ten that the getters read.
    for (TTimeKeyList* table : {&emittingSizeTable, &emittingAngularVelocityTable, &emittingDirectionXTable,
                                &emittingDirectionYTable, &emittingDirectionZTable, &emittingVelocityTable,
                                &emissionCountPerSecondTable, &lifeTimeTable, &sizeXTable, &sizeYTable})
        table->clear();
}
