#pragma once
// What the image instances, the mark instances and the render-target textures share: the
// colour packing of their vertices and the draw of one textured quad in the 2D pass.
#include "engine/graphics/GraphicBase.h"

// Each channel is 255 at 1 or more, 0 at 0 or less (and for NaN), else value x 255 rounded.
DWORD PackDiffuseColor(const D3DXCOLOR& color);

// Draws four vertices (top-left, top-right, bottom-left, bottom-right) as two indexed
// triangles with the texture on stage 0 and none on stage 1. Nothing is drawn when the
// dynamic vertex buffer cannot be filled.
void DrawImageQuad(IDirect3DBaseTexture8* texture, const SPDTVertex vertices[4]);
