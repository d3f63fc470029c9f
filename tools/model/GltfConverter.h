#pragma once
// Converts a glTF 2.0 scene (.gltf or .glb) into our model format: the scene's nodes become the
// skeleton, its meshes skinned or rigid meshes, its materials and animations ours. How each part
// maps is in docs/model-format.md ("Converting glTF"); `gltf2model --help` lists the options.
#include <string>
#include <utility>
#include <vector>

#include "tools/model/ModelWriter.h"

namespace modeltool {

struct SGltfOptions {
    // Game units per glTF unit (glTF's metre). The axes turn +Y up into +Z up either way.
    float scale = 100.0f;
    // Animations that carry root motion besides those whose extras say "rootMotion": true.
    std::vector<std::string> rootMotionAnimations;
    // One motion-only file per animation instead of the animations in the model file.
    bool separateMotions = false;
};

struct SGltfConversion {
    SModelFile model;
    std::vector<std::pair<std::string, SModelFile>> motions;  // file name (lower case, ".gr2"), file
    std::vector<std::string> notes;                           // what the operator should know
};

// False, with the reason, when the file cannot be read or holds what the format cannot carry.
bool ConvertGltfFile(const std::string& path, const SGltfOptions& options, SGltfConversion& result, std::string& error);

}  // namespace modeltool
