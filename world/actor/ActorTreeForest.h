#pragma once
// The tree forest as the actors of tree races see it. Such an actor stands in the world as one
// tree instance instead of its model; the forest lives in the map library above this one, so
// it implements this interface and registers while it lives. With none registered an actor of
// a tree race has no tree.
#include <cstdint>

#include "platform/d3d8/D3DX8Math.h"

class CGraphicObjectInstance;

class IActorTreeForest {
public:
    // Registers this object (a later one takes the place of an earlier one).
    IActorTreeForest();
    // Clears the registration if it is still this object's.
    virtual ~IActorTreeForest();
    IActorTreeForest(const IActorTreeForest&) = delete;
    IActorTreeForest& operator=(const IActorTreeForest&) = delete;

    // A new instance of the file's tree, keyed by the key, placed at the point with its
    // bounding sphere and collision shapes built there; null when the tree cannot be made.
    virtual CGraphicObjectInstance* CreateActorTree(uint32_t key, const char* treeFileName,
                                                    const D3DXVECTOR3& position) = 0;
    // Moves the instance and refreshes its bounding sphere and collision shapes.
    virtual void MoveActorTree(CGraphicObjectInstance* tree, const D3DXVECTOR3& position) = 0;
    virtual void DeleteActorTree(CGraphicObjectInstance* tree) = 0;

    static IActorTreeForest* GetActorTreeForest();
    // True the first time it is asked since a forest last came or went: an actor that finds no
    // forest says so once, not once per tree.
    static bool TakeMissingForestReport();
};
