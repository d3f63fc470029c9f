#pragma once
// Registers the script module "background": the map, its view distances, shadows, parts, snow,
// guild land and warps, through the background of the application.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

void initbackground();

// The rendered texture indexes as background.GetRenderedSplatNum gives them: each number
// followed by a blank, within this many characters; a number that does not fit is left out.
constexpr size_t kRenderedSplatListLength = 259;
std::string FormatRenderedSplatList(const std::vector<int32_t>& textures);
