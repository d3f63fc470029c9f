/*
 * Builds the sample world as files in a CMapFiles collection: the map and its properties, water
 * and special textures, two races, items, skills, the monster table, a click effect and a footstep
 * sound. Each race is a box body skinned to a nine-bone rig, a shape script, a banded texture, and
 * one model, motion script and, for walking and running, a footstep sound script per motion, all
 * sampled from per-bone pose functions at 30 keys a second. Body boxes sit in model space;
 * BoneBoxes carries them into each bone's space with the rig's inverse rest matrices.
 * AddSampleWorld calls every adder in turn, and RunSampleWorldCommand writes that collection to a
 * folder, then the property pack to a file of its own.
 */
#include "tools/world/SampleWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "tools/map/MapText.h"
#include "tools/map/SampleMap.h"
#include "tools/model/ModelWriter.h"
#include "tools/pack/PackBuilder.h"
#include "tools/world/SampleParts.h"

namespace worldtool {

namespace {

constexpr float kPi = 3.14159265f;
// Keys a second of motion; every motion has at least two.
constexpr float kKeysPerSecond = 30.0f;

// The rig: the root at the feet, the pelvis above it, the spine, the head, the arms from the
// shoulders, the right hand's weapon bone, the legs from the hips. The body faces -y, so its
// right side is -x.
enum EBone { kRoot, kPelvis, kSpine, kHead, kArmLeft, kArmRight, kHand, kLegLeft, kLegRight, kBoneCount };
// A bone's name, its parent's index in kRig (or gr::NoParentBone), and its rest offset from that
// parent. Offsets add up along the chain: the head sits 90 + 10 + 58 = 158 above the feet, where
// the head box in kBody begins, and the hand bone 90 + 10 + 56 - 62 = 94, inside the right hand's
// box (86 to 100).
struct SBoneRest {
    const char* name;
    int32_t parent;
    D3DXVECTOR3 offset;
};
// Kept in EBone order: parents are given as EBone values, and Rig and MotionBytes index kRig by
// EBone.
const SBoneRest kRig[kBoneCount] = {
    {"root", gr::NoParentBone, {0.0f, 0.0f, 0.0f}},
    {"pelvis", kRoot, {0.0f, 0.0f, 90.0f}},
    {"spine", kPelvis, {0.0f, 0.0f, 10.0f}},
    {"head", kSpine, {0.0f, 0.0f, 58.0f}},
    {"arm_l", kSpine, {26.0f, 0.0f, 56.0f}},
    {"arm_r", kSpine, {-26.0f, 0.0f, 56.0f}},
    {kSampleWeaponBone, kArmRight, {0.0f, 0.0f, -62.0f}},
    {"leg_l", kPelvis, {11.0f, 0.0f, 0.0f}},
    {"leg_r", kPelvis, {-11.0f, 0.0f, 0.0f}},
};

// The texture's four colour bands, left to right.
enum EBand { kSkinBand, kShirtBand, kTrousersBand, kDarkBand };

// In model space, feet at z 0 and facing -y, each box tagged with the EBone that carries it and
// the EBand that colours it.
const SBox kBody[] = {
    {{-19.0f, -10.0f, 78.0f}, {19.0f, 10.0f, 102.0f}, kPelvis, kTrousersBand},
    {{-20.0f, -11.0f, 100.0f}, {20.0f, 11.0f, 158.0f}, kSpine, kShirtBand},
    {{-11.0f, -11.0f, 158.0f}, {11.0f, 11.0f, 184.0f}, kHead, kSkinBand},
    {{-12.0f, -4.0f, 182.0f}, {12.0f, 12.0f, kSampleBodyHeight}, kHead, kDarkBand},  // hair, at the back
    {{21.0f, -6.0f, 100.0f}, {31.0f, 6.0f, 156.0f}, kArmLeft, kShirtBand},
    {{21.0f, -5.0f, 86.0f}, {31.0f, 5.0f, 100.0f}, kArmLeft, kSkinBand},
    {{-31.0f, -6.0f, 100.0f}, {-21.0f, 6.0f, 156.0f}, kArmRight, kShirtBand},
    {{-31.0f, -5.0f, 86.0f}, {-21.0f, 5.0f, 100.0f}, kArmRight, kSkinBand},
    {{3.0f, -8.0f, 8.0f}, {18.0f, 8.0f, 82.0f}, kLegLeft, kTrousersBand},
    {{3.0f, -14.0f, 0.0f}, {18.0f, 8.0f, 8.0f}, kLegLeft, kDarkBand},
    {{-18.0f, -8.0f, 8.0f}, {-3.0f, 8.0f, 82.0f}, kLegRight, kTrousersBand},
    {{-18.0f, -14.0f, 0.0f}, {-3.0f, 8.0f, 8.0f}, kLegRight, kDarkBand},
};

// Bones are pushed in kRig order, so a bone's index in the skeleton equals its EBone value.
// ComputeInverseWorldRest runs only after every bone and parent is in place; BoneBoxes then reads
// each bone's inverseWorld4x4.
gr::Skeleton Rig() {
    gr::Skeleton skeleton;
    skeleton.name = "person";
    for (const SBoneRest& rest : kRig) {
        gr::Bone bone;
        bone.name = rest.name;
        bone.parentIndex = rest.parent;
        bone.localTransform.position = rest.offset;
        skeleton.bones.push_back(bone);
    }
    modeltool::ComputeInverseWorldRest(skeleton);
    return skeleton;
}

// Each bone's box round the boxes it carries, in the bone's own space (the runtime places it by
// the bone's posed matrix); a bone that carries none has an empty box at its origin.
std::vector<gr::BoneBinding> BoneBoxes(const gr::Skeleton& skeleton) {
    std::vector<gr::BoneBinding> bindings;
    for (size_t bone = 0; bone < skeleton.bones.size(); ++bone) {
        // Starts as an empty box at the bone's origin; a bone that carries no box in kBody keeps
        // it.
        gr::BoneBinding binding{skeleton.bones[bone].name, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        bool first = true;
        for (const SBox& box : kBody) {
            if (box.bone != static_cast<int>(bone)) continue;
            // Only the two corners low and high are transformed, so the result spans those two
            // points as they lie in the bone's space.
            for (const D3DXVECTOR3* corner : {&box.low, &box.high}) {
                D3DXVECTOR3 inBone;
                D3DXVec3TransformCoord(&inBone, corner, &skeleton.bones[bone].inverseWorld4x4);
                // The first corner seeds both bounds so the zero start never widens the box; later
                // corners only widen it.
                if (first) binding.OBBMin = binding.OBBMax = inBone;
                D3DXVec3Minimize(&binding.OBBMin, &binding.OBBMin, &inBone);
                D3DXVec3Maximize(&binding.OBBMax, &binding.OBBMax, &inBone);
                first = false;
            }
        }
        bindings.push_back(binding);
    }
    return bindings;
}

std::vector<uint8_t> BodyBytes(const std::string& folder) {
    // Passing kBoneCount bindings gives the vertices bone weights, one bone per box.
    modeltool::SMesh mesh = BoxMesh("body", kBody, std::size(kBody), kBoneCount);
    const gr::Skeleton rig = Rig();
    // One binding per rig bone, in the skeleton's order.
    mesh.boneBindings = BoneBoxes(rig);
    modeltool::SModelFile file;
    // AddSampleRace writes body.dds into the same folder.
    file.textures = {folder + "body.dds"};
    file.materials = {{"body", {}, {{gr::DiffuseColorTexture, 0}}, {}}};
    file.skeletons = {rig};
    file.meshes = {mesh};
    file.models = {{"body", 0, {0}}};
    return modeltool::WriteModelFile(file);
}

// A bone's turn at time t (seconds) of a motion: about x swings a limb forwards and back,
// about y sideways.
struct SPose {
    // The default, an angle of 0, leaves a bone at rest; every pose function returns it for bones
    // it does not move.
    D3DXVECTOR3 axis{1.0f, 0.0f, 0.0f};
    float angle = 0.0f;
};
using TPoseFunction = SPose (*)(int bone, float t);
// The root's movement at time t (units along -y, the way the body faces; units up).
using TRootFunction = D3DXVECTOR3 (*)(float t);

SPose Swing(float angle) { return {D3DXVECTOR3(1.0f, 0.0f, 0.0f), angle}; }
// A sine with its period in seconds: Wave(0.25, 1.0) is 1, Wave(0.5, 1.0) is 0.
float Wave(float t, float period) { return std::sin(t * 2.0f * kPi / period); }

// Alternate legs and the arms against them, the body bobbing.
template <int kAmplitudePercent, int kPeriodMs>
SPose Stride(int bone, float t) {
    // Template arguments are integers so each instance is a plain function fit for TPoseFunction.
    // Stride<45, 1000> at t = 0.25: left leg +0.45 rad, right leg -0.45, left arm -0.36, right arm
    // +0.36; the spine leans a steady -0.09.
    const float amplitude = kAmplitudePercent / 100.0f, period = kPeriodMs / 1000.0f;
    const float phase = Wave(t, period);
    switch (bone) {
        case kLegLeft:
            return Swing(amplitude * phase);
        case kLegRight:
            return Swing(-amplitude * phase);
        case kArmLeft:
            return Swing(-0.8f * amplitude * phase);
        case kArmRight:
            return Swing(0.8f * amplitude * phase);
        case kSpine:
            return Swing(-amplitude * 0.2f);
        default:
            return {};
    }
}

// The head turns about z with a 4 s period and the spine sways with 2 s, so over the 4 s wait
// motion both end where they began and the loop closes.
SPose Breathe(int bone, float t) {
    const float phase = Wave(t, 2.0f);
    switch (bone) {
        case kSpine:
            return Swing(0.03f * phase);
        case kHead:
            return {D3DXVECTOR3(0.0f, 0.0f, 1.0f), 0.15f * Wave(t, 4.0f)};
        case kArmLeft:
            return {D3DXVECTOR3(0.0f, 1.0f, 0.0f), -0.06f - 0.04f * phase};
        case kArmRight:
            return {D3DXVECTOR3(0.0f, 1.0f, 0.0f), 0.06f + 0.04f * phase};
        default:
            return {};
    }
}

// The right arm rises forwards over its head and strikes down; the body turns into the blow.
SPose Strike(int bone, float t) {
    // Raise climbs 0 to 1 by 0.35 s, drops to 1 - 1.3 = -0.3 by 0.55 s, and is back at 0 at 0.8 s,
    // the attack's duration, so the arm ends at rest after peaking at -2.4 rad.
    const float raise = t < 0.35f   ? t / 0.35f
                        : t < 0.55f ? 1.0f - (t - 0.35f) / 0.2f * 1.3f
                                    : -0.3f + (t - 0.55f) / 0.25f * 0.3f;
    switch (bone) {
        case kArmRight:
            return Swing(-2.4f * raise);
        case kSpine:
            return {D3DXVECTOR3(0.0f, 0.0f, 1.0f), 0.3f * raise};
        default:
            return {};
    }
}

// Thrown back by a blow, and up again.
SPose Flinch(int bone, float t) {
    // Hit reaches 1 at 0.12 s and falls to 0 at 0.12 + 0.38 = 0.5 s, the damage motion's length;
    // the max keeps it from going negative.
    const float hit = t < 0.12f ? t / 0.12f : std::max(0.0f, 1.0f - (t - 0.12f) / 0.38f);
    switch (bone) {
        case kSpine:
            return Swing(0.45f * hit);
        case kHead:
            return Swing(0.3f * hit);
        case kArmLeft:
        case kArmRight:
            return Swing(-0.5f * hit);
        default:
            return {};
    }
}

// Falls on its back and lies still.
SPose Fall(int bone, float t) {
    // Fall reaches 1 at 0.7 s and holds to 1.2 s; squaring it eases the root's turn in, so at 0.35
    // s the body has turned a quarter of the full pi/2.
    const float fall = std::min(1.0f, t / 0.7f);
    switch (bone) {
        case kRoot:
            return Swing(fall * fall * kPi / 2.0f);
        case kArmLeft:
            return {D3DXVECTOR3(0.0f, 1.0f, 0.0f), -0.8f * fall};
        case kArmRight:
            return {D3DXVECTOR3(0.0f, 1.0f, 0.0f), 0.8f * fall};
        default:
            return {};
    }
}

// MotionBytes compares a shape's root against this function's address to decide rootMotion.
D3DXVECTOR3 StayPut(float) { return {0.0f, 0.0f, 0.0f}; }
// Forward<200> at t = 0.125: 25 units along and a bob of 3 units; |Wave(t, 0.5)| repeats every
// 0.25 s.
template <int kUnitsPerSecond>
D3DXVECTOR3 Forward(float t) {
    return {0.0f, static_cast<float>(kUnitsPerSecond) * t, 3.0f * std::fabs(Wave(t, 0.5f))};
}

// Stem is matched by strcmp against kSampleMotions in AddSampleRace; a listed motion with no
// matching shape gets its motlist line but no model or scripts.
struct SMotionShape {
    const char* stem;
    float duration;
    TPoseFunction pose;
    TRootFunction root;
    int stridePeriodMs;  // 0: the feet stay put
};
// By the stems of kSampleMotions. Walking covers 200 units a second, running 420; a stride
// (two steps) takes a second walking, 0.7 running.
constexpr int kWalkStrideMs = 1000, kRunStrideMs = 700;
// Walk and run last exactly one stride (1.0 s and 0.7 s), so Wave at the end is sin(2 pi) = 0 as
// at the start and the loop joins.
const SMotionShape kMotionShapes[] = {
    {"wait", 4.0f, Breathe, StayPut, 0},
    {"walk", 1.0f, Stride<45, kWalkStrideMs>, Forward<200>, kWalkStrideMs},
    {"run", 0.7f, Stride<85, kRunStrideMs>, Forward<420>, kRunStrideMs},
    {"attack", 0.8f, Strike, StayPut, 0},
    {"damage", 0.5f, Flinch, StayPut, 0},
    {"dead", 1.2f, Fall, StayPut, 0},
};

// The motion's sound script: a footstep each time a leg reaches furthest, a quarter and three
// quarters into each stride. Empty for a motion without strides.
std::string FootstepScript(const SMotionShape& shape) {
    // Only walk and run have a stride period, so only they get footsteps.
    if (!shape.stridePeriodMs) return {};
    const float stride = static_cast<float>(shape.stridePeriodMs) / 1000.0f;
    std::vector<float> times;
    // The 0.001 margin keeps float drift from starting a second stride at the very end. Walk:
    // stride 1 s, duration 1 s gives times 0.25 and 0.75; run: 0.175 and 0.525.
    for (float start = 0.0f; start < shape.duration - 0.001f; start += stride) {
        for (float quarter : {0.25f, 0.75f}) {
            // Drops a step that would fall past the motion's end.
            if (start + quarter * stride < shape.duration) times.push_back(start + quarter * stride);
        }
    }
    std::string script = "SoundDataCount " + std::to_string(times.size()) + "\n";
    for (size_t i = 0; i < times.size(); ++i) {
        char line[160];
        // Entries are numbered SoundData00, SoundData01, ..., times written as "0.250".
        std::snprintf(line, sizeof line, "SoundData%02zu %.3f \"%s\"\n", i, times[i], kSampleFootstepSound);
        script += line;
    }
    return script;
}

std::vector<uint8_t> MotionBytes(const SMotionShape& shape) {
    gr::Animation animation;
    animation.name = shape.stem;
    animation.duration = shape.duration;
    // True for walk and run, the shapes whose root moves.
    animation.rootMotion = shape.root != StayPut;
    // Wait gives 4 x 30 + 1 = 121 keys, walk 31; at least two keep a first and a last key.
    const int keys = std::max(2, static_cast<int>(shape.duration * kKeysPerSecond) + 1);
    for (int bone = 0; bone < kBoneCount; ++bone) {
        gr::TransformTrack track;
        track.name = kRig[bone].name;
        for (int key = 0; key < keys; ++key) {
            // Keys spread evenly from 0 to exactly the duration; keys - 1 is never 0 because keys
            // is at least 2.
            const float time = shape.duration * static_cast<float>(key) / static_cast<float>(keys - 1);
            const SPose pose = shape.pose(bone, time);
            D3DXQUATERNION orientation;
            D3DXQuaternionRotationAxis(&orientation, &pose.axis, pose.angle);
            track.orientationKeys.push_back({time, orientation});
            // Every bone keys its rest offset as its position; only the root adds movement.
            D3DXVECTOR3 position = kRig[bone].offset;
            if (bone == kRoot) {
                const D3DXVECTOR3 moved = shape.root(time);
                // Forward movement is along -y, the way the body faces, so y is negated: walking
                // at t = 0.5 puts the root 100 units along -y.
                position += D3DXVECTOR3(0.0f, -moved.y, moved.z);
            }
            track.positionKeys.push_back({time, position});
        }
        animation.transformTracks.push_back(track);
    }
    modeltool::SModelFile file;
    file.animations = {animation};
    return modeltool::WriteModelFile(file);
}

// One attaching block on the pelvis with a single sphere at its origin; the index follows
// "AttachingData0", so it is meant as a single digit.
std::string Sphere(unsigned index, unsigned type, int radius) {
    return "    Group AttachingData0" + std::to_string(index) +
           "\n    {\n        AttachingDataType 1\n        IsAttaching 1\n        AttachingModelIndex 0\n"
           "        AttachingBoneName \"pelvis\"\n        CollisionType " +
           std::to_string(type) + "\n        SphereDataCount 1\n        Group SphereData00\n        {\n" +
           "            Radius " + std::to_string(radius) + "\n            Position 0 0 0\n        }\n    }\n";
}

// The base model path matches where AddSampleRace writes body.gr2.
std::string ShapeText(const std::string& folder) {
    // A defending sphere for picking and a body sphere for pushing.
    return "BaseModelFileName \"" + folder + "body.gr2\"\nGroup AttachingData\n{\n    AttachingDataCount 2\n" +
           Sphere(0, 3, 60) + Sphere(1, 1, 30) + "}\n";
}

}  // namespace

// Names are appended straight to folder, so it must end with a separator. The texture's bands
// follow EBand: skin, shirt, trousers, dark.
void AddSampleRace(maptool::CMapFiles& files, const std::string& folder, uint32_t shirtColour) {
    files.Add(folder + "shape.msm", Bytes(ShapeText(folder)));
    files.Add(folder + "body.gr2", BodyBytes(folder));
    files.Add(folder + "body.dds",
              maptool::EncodeDds32(BandImage({kSampleSkinColour, shirtColour, kSampleTrousers, 0xFF3A2A1E})));
    std::string list;
    for (const SSampleMotion& motion : kSampleMotions) {
        list += std::string("GENERAL ") + motion.listName + " " + motion.stem + ".msa 100\n";
        // The stems in kMotionShapes are distinct, so at most one shape matches.
        for (const SMotionShape& shape : kMotionShapes) {
            if (std::strcmp(shape.stem, motion.stem) != 0) continue;
            const std::string model = folder + motion.stem + ".gr2";
            files.Add(model, MotionBytes(shape));
            char duration[32];
            // Two decimals: the run's 0.7 becomes "0.70".
            std::snprintf(duration, sizeof duration, "%.2f", shape.duration);
            files.Add(folder + motion.stem + ".msa", Bytes("ScriptType MotionData\nMotionFileName \"" + model +
                                                           "\"\nMotionDuration " + duration + "\n"));
            const std::string footsteps = FootstepScript(shape);
            if (!footsteps.empty()) files.Add(SampleSoundScriptName(folder + motion.stem + ".msa"), Bytes(footsteps));
        }
    }
    files.Add(folder + "motlist.txt", Bytes(list));
}

std::string SampleSoundScriptName(const std::string& motionScript) {
    // Assumes the path begins with the 13-character asset root and has its extension dot after it:
    // "d:/dorn work/x/walk.msa" becomes "sound/x/walk.mss".
    constexpr size_t kAssetRootLength = 13;  // "d:/dorn work/"
    const size_t dot = motionScript.rfind('.');
    return "sound/" + motionScript.substr(kAssetRootLength, dot - kAssetRootLength) + ".mss";
}

void AddSampleEffects(maptool::CMapFiles& files) {
    // A ring of sparks rising from the ground for a second.
    const std::string spark = "d:/dorn work/sample/effect/spark.dds";
    maptool::SImage dot;
    dot.width = dot.height = 16;
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // Distance from the centre scaled so 1 is the 7.5-pixel radius; corners come out near
            // 1.41.
            const float d = std::hypot(static_cast<float>(x) - 7.5f, static_cast<float>(y) - 7.5f) / 7.5f;
            // Alpha falls from about 230 at the centre pixels to 0 at the radius and stays 0
            // beyond it.
            const uint32_t alpha = static_cast<uint32_t>(std::max(0.0f, 1.0f - d) * 255.0f);
            dot.pixels.push_back(alpha << 24 | 0xFFF0A0);
        }
    }
    files.Add(spark, maptool::EncodeDds32(dot));
    const std::string effect =
        "BoundingSphereRadius 60\n"
        "Group Particle\n{\n\tStartTime 0\n"
        "\tGroup EmitterProperty\n\t{\n"
        "\t\tMaxEmissionCount 24\n\t\tCycleLength 1.0\n\t\tCycleLoopEnable 0\n\t\tLoopCount 1\n"
        "\t\tEmitterShape 2\n\t\tEmitterAdvancedType 0\n\t\tEmittingSize 0 0 0\n\t\tEmittingRadius 40\n"
        "\t\tEmitterEmitFromEdgeFlag 1\n\t\tEmittingDirection 0 0 1\n"
        "\t\tTimeEventEmittingSize 0 0\n\t\tTimeEventEmittingAngularVelocity 0 0\n"
        "\t\tTimeEventEmittingDirectionX 0 0\n\t\tTimeEventEmittingDirectionY 0 0\n"
        "\t\tTimeEventEmittingDirectionZ 0 1\n\t\tTimeEventEmittingVelocity 0 60\n"
        "\t\tTimeEventEmissionCountPerSecond 0 48 0.5 0\n\t\tTimeEventLifeTime 0 0.6\n"
        "\t\tTimeEventSizeX 0 12\n\t\tTimeEventSizeY 0 12\n\t}\n"
        "\tGroup ParticleProperty\n\t{\n"
        "\t\tSrcBlendType 5\n\t\tDestBlendType 2\n\t\tColorOperationType 4\n\t\tBillboardType 0\n"
        "\t\tRotationType 0\n\t\tRotationSpeed 0\n\t\tRotationRandomStartingBegin 0\n"
        "\t\tRotationRandomStartingEnd 0\n\t\tStretchEnable 0\n\t\tTexAniType 0\n\t\tTexAniDelay 0\n"
        "\t\tTexAniRandomStartFrameEnable 0\n\t\tTimeEventScaleX 0 1\n\t\tTimeEventScaleY 0 1\n"
        "\t\tTimeEventColorRed 0 1\n\t\tTimeEventColorGreen 0 0.8\n\t\tTimeEventColorBlue 0 0.4\n"
        "\t\tTimeEventAlpha 0 1 0.6 0\n\t\tTimeEventRotation 0 0\n"
        "\t\tList TextureFiles\n\t\t{\n\t\t\t\"" +
        spark + "\"\n\t\t}\n\t}\n}\n";
    files.Add(kSampleClickEffect, Bytes(effect));
    // The footstep scripts name this same sound path.
    files.Add(kSampleFootstepSound, MakeFootstepWave());
}

std::vector<uint8_t> MakeFootstepWave() {
    // 22050 x 3 / 20 truncates to 3307 samples, 6614 data bytes.
    constexpr uint32_t kRate = 22050, kSamples = kRate * 3 / 20;  // 0.15 s
    std::vector<uint8_t> wave;
    wave.reserve(44 + kSamples * 2);
    const auto put32 = [&wave](uint32_t value) {
        for (int i = 0; i < 4; ++i) wave.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const auto put16 = [&wave](uint16_t value) {
        wave.push_back(static_cast<uint8_t>(value));
        wave.push_back(static_cast<uint8_t>(value >> 8));
    };
    const auto tag = [&wave](const char* name) {
        for (int i = 0; i < 4; ++i) wave.push_back(static_cast<uint8_t>(name[i]));
    };
    tag("RIFF");
    // The RIFF size counts what follows its first 8 bytes: 36 header bytes plus the data, 6650.
    put32(36 + kSamples * 2);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(kRate);
    // Byte rate 44100: two bytes per mono 16-bit sample, then block align 2 and 16 bits.
    put32(kRate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(kSamples * 2);
    // Low-passed noise falling away fast: a soft thud on grass.
    uint32_t state = 12345;
    float smooth = 0.0f;
    for (uint32_t i = 0; i < kSamples; ++i) {
        // A fixed seed with a linear congruential step, so every run writes the same bytes.
        state = state * 1664525u + 1013904223u;
        // The top 16 bits scaled to -1 up to just under 1.
        const float noise = static_cast<float>(state >> 16) / 32768.0f - 1.0f;
        // A one-pole low-pass taking a quarter of the step toward each new sample.
        smooth += 0.25f * (noise - smooth);
        // Decays by e every 661.5 samples (0.03 s); by the last sample the level is about e^-5,
        // under 0.7 percent.
        const float level = std::exp(-static_cast<float>(i) / (kRate * 0.03f));
        // Smooth and level never exceed 1 in size, so the peak of 20000 stays inside int16; the
        // int16 cast gives two's-complement bytes.
        put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(smooth * level * 20000.0f))));
    }
    return wave;
}

void AddSampleSpecialTextures(maptool::CMapFiles& files) {
    // The water's thirty frames: ripples drifting across a blue square.
    for (uint32_t frame = 1; frame <= 30; ++frame) {
        maptool::SImage water;
        water.width = water.height = 32;
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                // Each frame moves the phase 32/30, so 30 frames span 32 pixels, two 16-pixel
                // wavelengths, and frame 30 leads back into frame 1.
                const float ripple = std::sin((static_cast<float>(x + y) + static_cast<float>(frame) * 32.0f / 30.0f) *
                                              2.0f * kPi / 16.0f);
                // Light runs 0 to 40, so red 40 to 80, green 90 to 130, blue 170 to 210, each
                // within a byte.
                const uint32_t light = static_cast<uint32_t>(20.0f + 20.0f * ripple);
                water.pixels.push_back(0xFF000000u | (40 + light) << 16 | (90 + light) << 8 | (170 + light));
            }
        }
        char name[64];
        // Files 01.dds to 30.dds.
        std::snprintf(name, sizeof name, "d:/dorn work/special/water/%02u.dds", frame);
        files.Add(name, maptool::EncodeDds(water));
    }
    // Every band ~0u: an opaque white square.
    files.Add("d:/dorn work/special/white.dds", maptool::EncodeDds32(BandImage({~0u, ~0u, ~0u, ~0u})));
    files.Add("d:/dorn work/special/pcblockeralpha.dds",
              maptool::EncodeDds32(maptool::MakeCheckerImage(4, 2, 0x80FFFFFF, 0xFFFFFFFF)));
}

void AddSampleWorld(maptool::CMapFiles& files) {
    maptool::AddSampleMap(files);
    // The property pack only names the properties: the client reads each by that name through
    // the pack list, so they are served here as well.
    maptool::AddSampleProperties(files);
    AddSampleSpecialTextures(files);
    // Both races share one builder and differ only in folder and shirt colour.
    AddSampleRace(files, kSamplePlayerFolder, kSamplePersonShirt);
    AddSampleRace(files, kSampleWandererFolder, kSampleWandererShirt);
    AddSampleItems(files);
    AddSampleSkills(files);
    AddSampleTables(files);
    AddSampleEffects(files);
}

int RunSampleWorldCommand(const std::vector<std::string>& arguments, std::string& error) {
    // Returns 2 on wrong usage, 1 when writing fails, 0 on success.
    if (arguments.size() != 2) {
        error = "usage: sampleworld <folder> <property pack file>";
        return 2;
    }
    maptool::CMapFiles files;
    AddSampleWorld(files);
    // A failed folder write stops before the pack, leaving the message WriteToFolder set.
    if (!files.WriteToFolder(arguments[0], &error)) return 1;
    std::error_code failure;
    const std::filesystem::path packPath(arguments[1]);
    // With an error_code this does not throw; a folder that already exists is not an error.
    if (packPath.has_parent_path()) std::filesystem::create_directories(packPath.parent_path(), failure);
    // The pack is written apart from the folder, from MakeSamplePropertyPack's bytes.
    if (failure || !packtool::WriteFileBytes(packPath.string(), maptool::MakeSamplePropertyPack())) {
        error = "cannot write " + packPath.string();
        return 1;
    }
    return 0;
}

}  // namespace worldtool
