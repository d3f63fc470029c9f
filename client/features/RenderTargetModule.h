#pragma once
// Registers the script module "renderTarget": the model previews' model, parts, visibility and
// background picture, by preview index.
void initrenderTarget();
