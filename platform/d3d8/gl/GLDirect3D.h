#pragma once
// The Direct3D 8 object and device over OpenGL 3.3 (core profile) in an SDL window.
// Keeps: one adapter with a HAL and a REF device type, the window-layer display modes, D16,
//   D24X8 and D24S8 depth, textures in A8R8G8B8, X8R8G8B8, R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5,
//   A4R4G4B4 and (when the driver has S3TC) DXT1/3/5, drawn-into textures in the 32-bit formats,
//   anisotropic filtering when the driver has it; Direct3D's pixel addressing (pixel centres on
//   whole numbers, rows from the top in every target and texture, clip depth 0..w), its
//   culling, blending, depth, stencil, fog, lighting, texture-coordinate generation and
//   texture-stage cascade, emulated by GLSL programs generated from the states and cached;
//   COPY presentation.
// Does not keep: lost devices (a test hook makes one), gamma ramps, vertex blending, bump
//   mapping, point sprites, cylindrical wrapping, DXT2/DXT4 and palette textures, 16-bit
//   targets, full-screen mode changes.
#include <vector>

#include "platform/d3d8/D3D8.h"

// Makes Direct3DCreate8 answer the OpenGL object. Call once at start-up, before the device
// is created (it probes the driver the first time Direct3DCreate8 runs).
void RegisterGLDirect3D();

// For tests.
// Makes TestCooperativeLevel answer `state` (D3D_OK, D3DERR_DEVICELOST or
// D3DERR_DEVICENOTRESET); while it is not D3D_OK, Present answers D3DERR_DEVICELOST, and Reset
// answers D3DERR_DEVICELOST until the state is D3DERR_DEVICENOTRESET. A successful Reset makes
// it D3D_OK again. False when the device is not an OpenGL device.
bool SetGLDeviceLostState(IDirect3DDevice8* device, HRESULT state);
// What the last Present left in the device's window, ARGB with the top row first.
bool ReadGLPresentedImage(IDirect3DDevice8* device, UINT* width, UINT* height, std::vector<DWORD>* pixels);
