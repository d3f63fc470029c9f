/*
 * Reads the converter's command line, runs ConvertGltfFile on the input and writes the model file,
 * plus one motion file per animation when --motions is given. Options are read in a single pass,
 * and any argument not starting with "--" counts as a file; exactly two files are needed, the
 * input and then the output. Every note the converter collected goes to the error stream, whether
 * or not the conversion succeeded. The exit code is 0 on success, 1 when reading, converting or
 * writing fails, and 2 for bad arguments.
 */
#include "tools/model/Gltf2ModelCommand.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "tools/model/GltfConverter.h"

namespace modeltool {
namespace {

// Written to out for --help, and to the error stream after a bad option or a wrong number of
// files.
constexpr const char* kUsage =
    "usage: gltf2model [options] <input.gltf | input.glb> <output.gr2>\n"
    "\n"
    "Converts a glTF 2.0 scene into a model file of Torva2's own format (docs/model-format.md,\n"
    "\"Converting glTF\", gives the whole mapping).\n"
    "\n"
    "options:\n"
    "  --scale <factor>        game units per glTF unit (glTF's metre); default 100\n"
    "  --root-motion <name>    the animation of that name carries root motion: its root bone's\n"
    "                          ground-plane movement moves the character (repeatable; an\n"
    "                          animation whose extras hold \"rootMotion\": true does too)\n"
    "  --motions <folder>      write each animation to <folder>/<name in lower case>.gr2 as a\n"
    "                          motion file, and none into the model file\n"
    "  --help                  this text\n"
    "\n"
    "What is converted:\n"
    "  - glTF's +Y up becomes +Z up by a quarter turn about +X (never a mirror), and lengths\n"
    "    are multiplied by the scale;\n"
    "  - every node of the scene becomes a bone, parents first; bone 0, the bone root motion\n"
    "    moves, is the scene's root node, or a bone \"scene\" above several root nodes; a\n"
    "    skin's inverse bind matrices give its joints' inverse world rest matrices;\n"
    "  - a node's mesh becomes one mesh named after the node, each primitive a triangle group:\n"
    "    skinned (up to four weights) when the node has a skin, otherwise rigid on the node's\n"
    "    bone; bone-binding boxes come from the vertices each bone moves;\n"
    "  - base-colour texture -> diffuse texture (the image's file name), doubleSided ->\n"
    "    \"Two-sided\" 1; material extras: \"opacityTexture\": <texture> -> opacity texture,\n"
    "    \"blend\": [<material>, <material>] -> a \"Blend\" material of those two;\n"
    "  - animations: linear or step keys (translation and scale linear, rotation along the\n"
    "    shorter arc).\n"
    "Refused with a message: cubic-spline animation, morph targets, primitives that are not\n"
    "triangle lists, sparse accessors, meshes of more than 65536 vertices.\n";

// A stream that could not be opened also fails the flush, so the single check reports a folder
// that cannot be created into as well as a failed write; trunc replaces any file already there.
bool WriteFile(const std::filesystem::path& path, const SModelFile& file, std::ostream& error) {
    const std::vector<uint8_t> bytes = WriteModelFile(file);
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!stream.flush()) {
        error << "gltf2model: cannot write " << path.string() << "\n";
        return false;
    }
    return true;
}

}  // namespace

// Options may come before, between or after the two file names; each option's value is the
// argument that follows it.
int RunGltf2Model(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& error) {
    SGltfOptions options;
    std::string motions;
    std::vector<std::string> files;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An option with no argument after it falls through to the "--" branch and is reported as
        // unknown or missing its value.
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--help") {
            out << kUsage;
            // --help answers at once, and the arguments after it are not checked.
            return 0;
        } else if (argument == "--scale" && hasValue) {
            const std::string& value = arguments[++i];
            size_t used = 0;
            try {
                // std::stof throws on text that is not a number or is out of range; the catch sets
                // used to 0 so that such text is refused below.
                options.scale = std::stof(value, &used);
            } catch (...) {
                used = 0;
            }
            // used short of the length refuses trailing text such as "2x", and isfinite refuses
            // "inf" and "nan", which stof accepts; "1e3" passes as 1000, while "0" and "-1" are
            // refused.
            if (used != value.size() || !std::isfinite(options.scale) || options.scale <= 0.0f) {
                error << "gltf2model: --scale needs a positive number, not \"" << value << "\"\n";
                return 2;
            }
        } else if (argument == "--root-motion" && hasValue) {
            // Repeatable: each name is added, and ConvertAnimations fails on a name that no
            // animation has.
            options.rootMotionAnimations.push_back(arguments[++i]);
        } else if (argument == "--motions" && hasValue) {
            motions = arguments[++i];
            options.separateMotions = true;
        } else if (argument.rfind("--", 0) == 0) {
            error << "gltf2model: unknown option or missing value: " << argument << "\n" << kUsage;
            return 2;
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() != 2) {
        error << kUsage;
        return 2;
    }

    SGltfConversion conversion;
    std::string reason;
    const bool converted = ConvertGltfFile(files[0], options, conversion, reason);
    // Notes are printed before the result is checked, so the warnings that led to a failure are
    // shown too.
    for (const std::string& note : conversion.notes) error << "gltf2model: " << note << "\n";
    if (!converted) {
        error << "gltf2model: " << files[0] << ": " << reason << "\n";
        return 1;
    }
    if (!WriteFile(files[1], conversion.model, error)) return 1;
    std::error_code ignored;
    // A failure to create the folder is ignored here; the first motion file that cannot be written
    // reports it through WriteFile.
    if (!motions.empty()) std::filesystem::create_directories(motions, ignored);
    // conversion.motions is filled only when separateMotions is set, which happens only together
    // with a non-empty motions folder.
    for (const auto& [name, motion] : conversion.motions)
        if (!WriteFile(std::filesystem::path(motions) / name, motion, error)) return 1;
    // A successful conversion always sets exactly one skeleton, so skeletons[0] exists; one of the
    // two animation counts is zero, depending on whether the motions were split off.
    out << files[1] << ": " << conversion.model.meshes.size() << " meshes, "
        << conversion.model.skeletons[0].bones.size() << " bones, " << conversion.model.materials.size()
        << " materials, " << conversion.model.animations.size() + conversion.motions.size() << " animations\n";
    return 0;
}

}  // namespace modeltool
