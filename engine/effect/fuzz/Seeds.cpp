// Seeds of the effect-script target: "full", a particle group with every key, a mesh and a light
// group, and variants of it (each required key left out in turn, cut and odd values, shortcuts,
// names), with a few small scripts of their own. The input is the whole script.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/effect/tests/EffectMeshWriter.h"
#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::string_view_literals;

// Every script seed except the small standalone ones is derived from this text. The pieces that
// Edit and WithoutKey search for must match it exactly, tabs and line breaks included. A piece
// that does not match leaves the text unchanged, so that variant silently equals "full".
constexpr std::string_view kFull =
    "boundingsphereradius 150\n"
    "boundingsphereposition 0 0 80\n"
    "Group Particle\n"
    "{\n"
    "\tstarttime 0.25\n"
    "\ttimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 0.5 MOVING_TYPE_BEZIER_CURVE 10 0 0 0 0 10 1 MOVING_TYPE_DIRECT 20 "
    "0 0\n"
    "\tGroup EmitterProperty\n"
    "\t{\n"
    "\t\tmaxemissioncount 20\n"
    "\t\tcyclelength 1.5\n"
    "\t\tcycleloopenable 1\n"
    "\t\tloopcount 3\n"
    "\t\temittershape 1\n"
    "\t\temitteradvancedtype 1\n"
    "\t\temittingsize 1 2 3\n"
    "\t\temittingradius 10\n"
    "\t\temitteremitfromedgeflag 1\n"
    "\t\temittingdirection 0 0 1\n"
    "\t\ttimeeventemittingsize 0 0 1 5\n"
    "\t\ttimeeventemittingangularvelocity 0 10\n"
    "\t\ttimeeventemittingdirectionx 0 1\n"
    "\t\ttimeeventemittingdirectiony 0 0\n"
    "\t\ttimeeventemittingdirectionz 0 1 1 0\n"
    "\t\ttimeeventemittingvelocity 0 2\n"
    "\t\ttimeeventemissioncountpersecond 0 10 1 20\n"
    "\t\ttimeeventlifetime 0 1.5\n"
    "\t\ttimeeventsizex 0 8\n"
    "\t\ttimeeventsizey 0 8\n"
    "\t}\n"
    "\tGroup ParticleProperty\n"
    "\t{\n"
    "\t\tsrcblendtype 5\n"
    "\t\tdestblendtype 2\n"
    "\t\tcoloroperationtype 4\n"
    "\t\tbillboardtype 0\n"
    "\t\trotationtype 4\n"
    "\t\trotationspeed 90\n"
    "\t\trotationrandomstartingbegin 0\n"
    "\t\trotationrandomstartingend 360\n"
    "\t\tattachenable 1\n"
    "\t\tstretchenable 0\n"
    "\t\ttexanitype 1\n"
    "\t\ttexanidelay 0.1\n"
    "\t\ttexanirandomstartframeenable 1\n"
    "\t\ttimeeventgravity 0 9.8 1 0\n"
    "\t\ttimeeventairresistance 0 0.1 1 0.5\n"
    "\t\ttimeeventscalex 0 1 1 2\n"
    "\t\ttimeeventscaley 0 1 1 2\n"
    "\t\ttimeeventcolorred 0 1 1 0\n"
    "\t\ttimeeventcolorgreen 0 0.5\n"
    "\t\ttimeeventcolorblue 0.25 0.002\n"
    "\t\ttimeeventalpha 0 1 0.5 0.999 1 0\n"
    "\t\ttimeeventrotation 0 0 1 180\n"
    "\t\tList TextureFiles\n"
    "\t\t{\n"
    "\t\t\tspark1.dds\n"
    "\t\t\tspark2.dds\n"
    "\t\t\t\"d:/dorn work/effect/common/spark3.dds\"\n"
    "\t\t}\n"
    "\t}\n"
    "}\n"
    "Group Mesh\n"
    "{\n"
    "\tstarttime 0\n"
    "\tmeshfilename \"hit.mde\"\n"
    "}\n"
    "Group Light\n"
    "{\n"
    "\tstarttime 0\n"
    "}\n";

// The text with each piece replaced by its replacement (the first place it is found).
std::string Edit(std::string_view text, const std::vector<std::pair<std::string_view, std::string_view>>& changes) {
    // The view is copied because std::string::replace needs owned, mutable text.
    std::string edited(text);
    // Changes apply in order, each searched in the already edited text, so an earlier replacement
    // can create or remove a match for a later piece.
    for (const auto& [piece, replacement] : changes) {
        // Only the first occurrence is found, which is why each piece used below appears once in
        // its base text, such as "\t\tmaxemissioncount 20\n".
        const size_t at = edited.find(piece);
        // A piece that is not found is skipped without any signal, and the remaining changes still
        // apply.
        if (at != std::string::npos) edited.replace(at, piece.size(), replacement);
    }
    return edited;
}

// The text without the line of the key (a tab, the key and a blank).
std::string WithoutKey(std::string_view text, std::string_view key) {
    std::string edited(text);
    // The leading tab and trailing blank restrict the match to the whole key at the start of an
    // indented line. A key therefore cannot match inside a longer word, or as the prefix of a
    // longer key followed by more letters.
    const size_t at = edited.find("\t" + std::string(key) + " ");
    if (at == std::string::npos) return edited;
    // The search steps back from the matched tab to the line's start, so all indentation goes with
    // the line. If no newline came before, npos + 1 wraps to 0 and the erase starts at the text's
    // first character.
    const size_t begin = edited.rfind('\n', at) + 1;
    // This finds the newline ending the key's line; npos means the key sits on the last,
    // unterminated line.
    const size_t end = edited.find('\n', at);
    // The length end + 1 - begin includes the newline, so no blank line is left behind. Without a
    // newline, everything from begin to the end of the text is erased.
    edited.erase(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
    return edited;
}

// This adds every seed of the "EffectScript" corpus. Names only need to be unique within that
// corpus, which the "missing-" prefix and the fixed names below keep.
void Write(testsupport::SeedCorpora& seeds) {
    // The unedited base seed, which every variant of this corpus is compared against.
    seeds.Add("EffectScript", "full", kFull);
    // Each required key left out in turn.
    for (const char* key : {"billboardtype",
                            "emittershape",
                            "maxemissioncount",
                            "rotationrandomstartingbegin",
                            "rotationrandomstartingend",
                            "rotationspeed",
                            "rotationtype",
                            "stretchenable",
                            "texanidelay",
                            "texanirandomstartframeenable",
                            "texanitype",
                            "timeeventalpha",
                            "timeeventcolorblue",
                            "timeeventcolorgreen",
                            "timeeventcolorred",
                            "timeeventemissioncountpersecond",
                            "timeeventlifetime",
                            "timeeventrotation",
                            "timeeventscalex",
                            "timeeventscaley",
                            "timeeventsizex",
                            "timeeventsizey"})
        seeds.Add("EffectScript", std::string("missing-") + key, WithoutKey(kFull, key));
    // The whole list block is removed, including its braces and all three names. The
    // ParticleProperty group stays otherwise intact and closes right after timeeventrotation.
    seeds.Add("EffectScript", "missing-texturefiles",
              Edit(kFull, {{"\t\tList TextureFiles\n"
                            "\t\t{\n"
                            "\t\t\tspark1.dds\n"
                            "\t\t\tspark2.dds\n"
                            "\t\t\t\"d:/dorn work/effect/common/spark3.dds\"\n"
                            "\t\t}\n",
                            ""}}));
    // Only a bounding sphere.
    seeds.Add("EffectScript", "bounding-only", "boundingsphereradius 150\n"sv);
    // Times that fall, and a value that is not a number.
    seeds.Add("EffectScript", "falling-times",
              Edit(kFull, {{"\ttimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 0.5 MOVING_TYPE_BEZIER_CURVE 10 0 0 0 0 10 "
                            "1 MOVING_TYPE_DIRECT 20 0 0\n",
                            "\ttimeeventposition 1 MOVING_TYPE_DIRECT 0 0 0 0.5 MOVING_TYPE_BEZIER_CURVE 10 0 0 0 0 10 "
                            "1 MOVING_TYPE_DIRECT 20 0 0\n"},
                           {"\t\ttimeeventcolorred 0 1 1 0\n", "\t\ttimeeventcolorred 1 1 0 0 0.5 nan\n"}}));
    // The "gravity" and "airresistance" shortcuts beside their tables.
    seeds.Add("EffectScript", "gravity-shortcut",
              Edit(kFull, {{"\t\ttimeeventgravity 0 9.8 1 0\n"
                            "\t\ttimeeventairresistance 0 0.1 1 0.5\n",
                            "\t\tgravity 9.8\n"
                            "\t\ttimeeventgravity 0 1 1 2\n"
                            "\t\tairresistance 0.2\n"}}));
    // Counts and shapes out of range.
    seeds.Add("EffectScript", "huge-counts",
              Edit(kFull, {{"\t\tmaxemissioncount 20\n", "\t\tmaxemissioncount 4294967295\n"},
                           {"\t\tloopcount 3\n"
                            "\t\temittershape 1\n",
                            "\t\tloopcount -1\n"
                            "\t\temittershape 300\n"}}));
    // Keys with no values, and a texture list of one name.
    seeds.Add("EffectScript", "no-values",
              Edit(kFull, {{"\t\tmaxemissioncount 20\n", "\t\tmaxemissioncount\n"},
                           {"\t\ttimeeventalpha 0 1 0.5 0.999 1 0\n", "\t\ttimeeventalpha\n"},
                           {"\t\t\tspark1.dds\n"
                            "\t\t\tspark2.dds\n",
                            ""}}));
    // Odd value counts.
    seeds.Add("EffectScript", "odd-values",
              Edit(kFull, {{"\t\ttimeeventlifetime 0 1.5\n"
                            "\t\ttimeeventsizex 0 8\n",
                            "\t\ttimeeventlifetime 0 1.5 1\n"
                            "\t\ttimeeventsizex 0\n"},
                           {"\t\ttimeeventalpha 0 1 0.5 0.999 1 0\n", "\t\ttimeeventalpha 0 1 0.5\n"}}));
    // A random texture animation with a frame delay too short to animate.
    seeds.Add("EffectScript", "one-texture-random",
              Edit(kFull, {{"\t\trotationtype 4\n"
                            "\t\trotationspeed 90\n",
                            "\t\trotationtype 1\n"
                            "\t\trotationspeed 0\n"},
                           {"\t\ttexanitype 1\n"
                            "\t\ttexanidelay 0.1\n",
                            "\t\ttexanitype 3\n"
                            "\t\ttexanidelay 0.0000001\n"}}));
    // An unknown moving type.
    seeds.Add("EffectScript", "position-bad-type",
              Edit(kFull, {{"\ttimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 0.5 MOVING_TYPE_BEZIER_CURVE 10 0 0 0 0 10 "
                            "1 MOVING_TYPE_DIRECT 20 0 0\n",
                            "\ttimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 0.5 MOVING_TYPE_BEZIER 10 0 0 0 0 10 1 "
                            "MOVING_TYPE_DIRECT 20 0 0\n"}}));
    // A position list cut short inside a curve entry.
    seeds.Add(
        "EffectScript", "position-cut-bezier",
        Edit(kFull, {{"\ttimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 0.5 MOVING_TYPE_BEZIER_CURVE 10 0 0 0 0 10 1 "
                      "MOVING_TYPE_DIRECT 20 0 0\n",
                      "\ttimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 0.5 MOVING_TYPE_BEZIER_CURVE 10 0 0 0\n"}}));
    // A position list cut short inside a direct entry.
    seeds.Add("EffectScript", "position-cut-direct",
              Edit(kFull, {{"\ttimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 0.5 MOVING_TYPE_BEZIER_CURVE 10 0 0 0 0 10 "
                            "1 MOVING_TYPE_DIRECT 20 0 0\n",
                            "\ttimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 0.5 MOVING_TYPE_BEZIER_CURVE 10 0 0 0 0 10 "
                            "1 MOVING_TYPE_DIRECT 20 0\n"}}));
    // A position entry of a time alone.
    seeds.Add("EffectScript", "position-time-only",
              Edit(kFull, {{"\ttimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 0.5 MOVING_TYPE_BEZIER_CURVE 10 0 0 0 0 10 "
                            "1 MOVING_TYPE_DIRECT 20 0 0\n",
                            "\ttimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 2 0 0 0 0.5 MOVING_TYPE_BEZIER_CURVE 10 0 "
                            "0 0 0 10 1 MOVING_TYPE_DIRECT 20 0 0\n"}}));
    // No property groups.
    seeds.Add("EffectScript", "missing-groups",
              "group particle\n"
              "{\n"
              "\tstarttime 1\n"
              "}\n");
    // Suffixed, upper-case and unknown group names.
    seeds.Add("EffectScript", "group-names",
              "boundingsphereradius 10\n"
              "group particle00\n"
              "{\n"
              "\tstarttime 1\n"
              "}\n"
              "group particles\n"
              "{\n"
              "}\n"
              "group sound\n"
              "{\n"
              "}\n"
              "group PARTICLE\n"
              "{\n"
              "\tstarttime 0.25\n"
              "\ttimeeventposition 0 MOVING_TYPE_DIRECT 0 0 0 0.5 MOVING_TYPE_BEZIER_CURVE 10 0 0 0 0 10 1 "
              "MOVING_TYPE_DIRECT 20 0 0\n"
              "\tGroup EmitterProperty\n"
              "\t{\n"
              "\t\tmaxemissioncount 20\n"
              "\t\tcyclelength 1.5\n"
              "\t\tcycleloopenable 1\n"
              "\t\tloopcount 3\n"
              "\t\temittershape 1\n"
              "\t\temitteradvancedtype 1\n"
              "\t\temittingsize 1 2 3\n"
              "\t\temittingradius 10\n"
              "\t\temitteremitfromedgeflag 1\n"
              "\t\temittingdirection 0 0 1\n"
              "\t\ttimeeventemittingsize 0 0 1 5\n"
              "\t\ttimeeventemittingangularvelocity 0 10\n"
              "\t\ttimeeventemittingdirectionx 0 1\n"
              "\t\ttimeeventemittingdirectiony 0 0\n"
              "\t\ttimeeventemittingdirectionz 0 1 1 0\n"
              "\t\ttimeeventemittingvelocity 0 2\n"
              "\t\ttimeeventemissioncountpersecond 0 10 1 20\n"
              "\t\ttimeeventlifetime 0 1.5\n"
              "\t\ttimeeventsizex 0 8\n"
              "\t\ttimeeventsizey 0 8\n"
              "\t}\n"
              "\tgroup PARTICLEProperty\n"
              "\t{\n"
              "\t\tsrcblendtype 5\n"
              "\t\tdestblendtype 2\n"
              "\t\tcoloroperationtype 4\n"
              "\t\tbillboardtype 0\n"
              "\t\trotationtype 4\n"
              "\t\trotationspeed 90\n"
              "\t\trotationrandomstartingbegin 0\n"
              "\t\trotationrandomstartingend 360\n"
              "\t\tattachenable 1\n"
              "\t\tstretchenable 0\n"
              "\t\ttexanitype 1\n"
              "\t\ttexanidelay 0.1\n"
              "\t\ttexanirandomstartframeenable 1\n"
              "\t\ttimeeventgravity 0 9.8 1 0\n"
              "\t\ttimeeventairresistance 0 0.1 1 0.5\n"
              "\t\ttimeeventscalex 0 1 1 2\n"
              "\t\ttimeeventscaley 0 1 1 2\n"
              "\t\ttimeeventcolorred 0 1 1 0\n"
              "\t\ttimeeventcolorgreen 0 0.5\n"
              "\t\ttimeeventcolorblue 0.25 0.002\n"
              "\t\ttimeeventalpha 0 1 0.5 0.999 1 0\n"
              "\t\ttimeeventrotation 0 0 1 180\n"
              "\t\tList TextureFiles\n"
              "\t\t{\n"
              "\t\t\tspark1.dds\n"
              "\t\t\tspark2.dds\n"
              "\t\t\t\"d:/dorn work/effect/common/spark3.dds\"\n"
              "\t\t}\n"
              "\t}\n"
              "}\n"
              "Group Mesh\n"
              "{\n"
              "\tstarttime 0\n"
              "\tmeshfilename \"hit.mde\"\n"
              "}\n"
              "Group Light\n"
              "{\n"
              "\tstarttime 0\n"
              "}\n");
    // A script that is also a sound script.
    seeds.Add("EffectScript", "with-sounds",
              "sounddatacount 2\n"
              "sounddata00 0.5 hit.wav\n"
              "sounddata01 1.25 \"swing.wav\"\n"
              "boundingsphereradius 5\n"
              "group particle\n"
              "{\n"
              "}\n");
    // Nesting past the loader's limit.
    std::string deep = "group particle\n{\n";
    // With the outer particle group, this opens 41 groups in all, g0 through g39 inside "group
    // particle".
    for (int level = 0; level < 40; ++level) deep += "group g" + std::to_string(level) + "\n{\n";
    // Exactly 41 closing braces match the 41 opened, so the text is balanced and only its depth
    // differs from an ordinary script.
    for (int level = 0; level < 41; ++level) deep += "}\n";
    // The deep text is built at run time, so it is passed as a std::string rather than as a
    // literal.
    seeds.Add("EffectScript", "deep-nesting", deep);
    // The ""sv literal yields a string view of length zero, giving a seed with no bytes at all.
    seeds.Add("EffectScript", "empty", ""sv);
}

// Effect meshes from the tests' mesh writer: the same meshes in both versions, a mesh textured by
// an image list (with empty lines), files cut at several places, indices equal to the vertex and
// coordinate counts, and counts past what the file holds (32,768 meshes, frames and arrays
// beyond the end). An image list rides after the mesh behind "#ifl".
void Mesh(testsupport::SeedCorpora& seeds, const std::string& name, const std::vector<uint8_t>& bytes,
          const std::string& list = "") {
    // The caller's bytes are const, so the list is appended to a copy.
    std::vector<uint8_t> seed = bytes;
    // With an empty list no separator is added, so the mesh target finds no "#ifl" line and serves
    // an empty "fx/list.ifl".
    if (!list.empty()) {
        // The tail begins with the same "\n#ifl\n" the mesh target searches for. Because that
        // target splits at the first match, mesh bytes that happen to contain this sequence would
        // split earlier.
        const std::string tail = "\n#ifl\n" + list;
        seed.insert(seed.end(), tail.begin(), tail.end());
    }
    // The bytes are stored as they are, so binary mesh data with zero bytes survives intact.
    seeds.Add("EffectMesh", name, seed);
}

// Two meshes share one shape; the second is textured by "fx/list.ifl", which the mesh target fills
// from the text behind the separator. Each call builds a fresh file, so variants below can change
// one field without affecting the others.
effecttest::SMeshFile Meshes(int version) {
    effecttest::SMeshFile file;
    file.version = version;
    file.meshes = {effecttest::SquareMesh("fx/0.tga", {0.0f, 1.0f, 2.0f}),
                   effecttest::SquareMesh("fx/list.ifl", {5.0f, 6.0f, 7.0f})};
    return file;
}

// The vector is taken by value, so cutting never touches the caller's file. std::min keeps a
// longer keep from growing it; for example, a 150-byte file asked to keep 200 stays at 150 bytes.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// This adds the "EffectMesh" corpus. Every name carries a "v1_" or "v2_" prefix, except the three
// version-independent seeds at the end.
void WriteEffectMeshes(testsupport::SeedCorpora& seeds) {
    using namespace effecttest;
    // The list mixes CRLF and LF endings, empty lines, a line of blanks only, and a name in a
    // subfolder.
    const std::string list = "0.tga\r\n\r\n1.tga\n\n\n  \nsub/2.dds\n";

    // The same set of seeds is written for both file versions, so a version-specific reader sees
    // each case.
    for (int version : {1, 2}) {
        const std::string v = "v" + std::to_string(version) + "_";
        // This is the intact file every cut and patched variant is measured against.
        const std::vector<uint8_t> good = WriteEffectMesh(Meshes(version));
        Mesh(seeds, (v + "meshes"), good, list);
        Mesh(seeds, (v + "no_list"), good);
        // Each cut keeps the list, so the target still receives an image list while the mesh stops
        // short.
        for (size_t keep : {5, 17, 60, 200, 230})
            Mesh(seeds, (v + "cut_" + std::to_string(keep)), Cut(good, keep), list);
        // This drops only the final byte. Even for an empty file, the wrapped size() - 1 would be
        // clamped by Cut's std::min to zero.
        Mesh(seeds, (v + "cut_last_byte"), Cut(good, good.size() - 1), list);

        // Each variant starts from its own fresh Meshes copy, so exactly one field differs from
        // the good file.
        SMeshFile vertexIndex = Meshes(version);
        vertexIndex.meshes[0].frames[0].vertexIndices[2] = 4;  // V is 4
        // This case is written without a list, so the second mesh's "fx/list.ifl" resolves to an
        // empty list.
        Mesh(seeds, (v + "vertex_index_v"), WriteEffectMesh(vertexIndex));
        SMeshFile coordinateIndex = Meshes(version);
        coordinateIndex.meshes[1].frames[2].coordinateIndices[0] = 4;  // T is 4
        // The patched index belongs to mesh 1, the one textured by the image list, so the list is
        // kept to let that mesh get its texture.
        Mesh(seeds, (v + "coordinate_index_t"), WriteEffectMesh(coordinateIndex), list);

        SMeshFile manyMeshes = Meshes(version);
        // Only the count is overridden, while the meshes vector still holds two, so the written
        // count disagrees with the data that follows.
        manyMeshes.meshCount = 32768;
        Mesh(seeds, (v + "meshes_32768"), WriteEffectMesh(manyMeshes));
        SMeshFile mostMeshes = Meshes(version);
        mostMeshes.meshCount = 32767;
        // This is the neighbouring count, one less than the case above, kept so both sides of that
        // boundary are seeded.
        Mesh(seeds, (v + "meshes_32767"), WriteEffectMesh(mostMeshes));
        SMeshFile manyFrames = Meshes(version);
        // The frame count claims far more frames than the two written meshes carry.
        manyFrames.frameCount = 0x7FFFFFFF;
        Mesh(seeds, (v + "frames_past_end"), WriteEffectMesh(manyFrames));
        SMeshFile noFrames = Meshes(version);
        // With a frame count of zero, the target's check expects every mesh to hold zero frames.
        noFrames.frameCount = 0;
        Mesh(seeds, (v + "no_frames"), WriteEffectMesh(noFrames), list);
    }
    // Counts that promise arrays far past the end of the file.
    std::vector<uint8_t> huge = WriteEffectMesh(Meshes(1));
    // These bytes are patched in the finished v1 file, after the writer has run, so the writer's
    // own consistency does not apply to them. Both indices require the file to be longer than 182
    // bytes.
    huge[19 + 160] = 0xFF;
    huge[19 + 160 + 3] = 0x3F;
    // This case has no list, so the only oddity is the patched bytes.
    Mesh(seeds, "v1_vertex_count_past_end", huge);
    // An explicitly typed empty vector gives a mesh seed of zero bytes.
    Mesh(seeds, "empty", std::vector<uint8_t>{});
    // With an empty mesh part, the seed is just "\n#ifl\n" followed by the list, so the target
    // receives an empty mesh file and a full list.
    Mesh(seeds, "list_only", std::vector<uint8_t>{}, list);
}

}  // namespace

// Both corpora are written into one SeedCorpora: the script seeds first, then the mesh seeds.
void WriteAll(testsupport::SeedCorpora& seeds) {
    Write(seeds);
    WriteEffectMeshes(seeds);
}

// The command-line arguments and WriteAll are handed unchanged to RunSeedGenerator, and its result
// becomes the exit status.
int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, WriteAll); }
