// What animating and skinning characters costs per frame: 50 instances of a 1,500-vertex model
// with 40 bones and four weights per vertex, each sampling two blended controls into its world
// pose and skinning its mesh into a PNT buffer. The reference, measured in the same run, copies
// the same destination vertices with memcpy. The summary gives the frame against the 3.3 ms
// budget (a fifth of a 60 fps frame), the cost per vertex and the ratio to the reference.
// The sampling and the skinning are also timed alone.
// Run: build/platform/model/model_benchmark
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/model/ModelInstance.h"
#include "tools/model/ModelWriter.h"

namespace {

constexpr int kInstances = 50;
constexpr int kVertices = 1500;
constexpr int kBones = 40;
// Keys fall at key / (kKeys - 1), so 31 keys sit at 0, 1/30, ..., 1 and cover the animation's
// one-second duration with both ends included.
constexpr int kKeys = 31;
constexpr double kBudgetMilliseconds = 3.3;

gr::Animation MakeAnimation(const char* name, float phase) {
    gr::Animation animation;
    animation.name = name;
    animation.duration = 1.0f;
    for (int bone = 0; bone < kBones; ++bone) {
        gr::TransformTrack track;
        // Track names repeat the bone names that MakeCharacter gives, one track per bone.
        track.name = "bone" + std::to_string(bone);
        for (int key = 0; key < kKeys; ++key) {
            const float time = static_cast<float>(key) / (kKeys - 1);
            // Adding the bone's index as radians puts each bone at its own point of the wave.
            const float angle = std::sin((time + phase) * 6.2831853f + static_cast<float>(bone)) * 0.5f;
            D3DXQUATERNION orientation;
            const D3DXVECTOR3 axis(0.3f, 0.4f, 0.866f);
            D3DXQuaternionRotationAxis(&orientation, &axis, angle);
            track.orientationKeys.push_back({time, orientation});
            // Bones other than the root keep the 5-unit x offset of their rest transform and move
            // in y with the angle.
            track.positionKeys.push_back({time, {bone == 0 ? 0.0f : 5.0f, angle, 0.0f}});
        }
        animation.transformTracks.push_back(track);
    }
    return animation;
}

modeltool::SModelFile MakeCharacter() {
    modeltool::SModelFile file;
    gr::Skeleton skeleton;
    skeleton.name = "body";
    for (int bone = 0; bone < kBones; ++bone) {
        gr::Bone entry;
        entry.name = "bone" + std::to_string(bone);
        // Parent (bone - 1) / 2 makes bones 1 and 2 children of 0, bones 3 and 4 children of 1,
        // and so on, so every parent's index is below its children's.
        entry.parentIndex = bone == 0 ? gr::NoParentBone : (bone - 1) / 2;  // a tree, as limbs branch
        entry.localTransform.position = D3DXVECTOR3(bone == 0 ? 0.0f : 5.0f, 0.0f, 0.0f);
        skeleton.bones.push_back(entry);
    }
    modeltool::ComputeInverseWorldRest(skeleton);
    file.skeletons = {skeleton};

    modeltool::SMesh mesh;
    mesh.name = "body";
    mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member | gr::BoneWeightsMember;
    for (int v = 0; v < kVertices; ++v) {
        gr::Vertex vertex;
        // A grid 40 vertices wide: vertex 1499 lands at (19, 37, 1).
        vertex.position = D3DXVECTOR3(static_cast<float>(v % 40), static_cast<float>(v / 40), 1.0f);
        vertex.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        vertex.textureCoordinates0 = D3DXVECTOR2(static_cast<float>(v % 40) / 40.0f, static_cast<float>(v) / kVertices);
        // (v + 7k) % 40 picks four different bones for each vertex, e.g. 0, 7, 14 and 21 for
        // vertex 0; the weights sum to 1.
        for (int k = 0; k < 4; ++k) vertex.boneIndices[k] = static_cast<uint16_t>((v + k * 7) % kBones);
        vertex.boneWeights = {0.4f, 0.3f, 0.2f, 0.1f};
        mesh.vertices.push_back(vertex);
    }
    // The condition v + 2 < kVertices stops at v = 1497, giving 500 triangles of consecutive
    // vertices.
    for (int v = 0; v + 2 < kVertices; v += 3)
        mesh.indices.insert(mesh.indices.end(), {uint16_t(v), uint16_t(v + 1), uint16_t(v + 2)});
    for (int bone = 0; bone < kBones; ++bone) mesh.boneBindings.push_back({"bone" + std::to_string(bone), {}, {}});
    mesh.materials = {0};
    mesh.triangleGroups = {{0, 0, static_cast<uint32_t>(mesh.indices.size() / 3)}};
    file.meshes = {mesh};
    file.materials = {{"skin", {}, {}, {}}};
    file.models = {{"body", 0, {0}}};
    // Scene plays these as info.animations[0] and [1], fading from the first into the second.
    file.animations = {MakeAnimation("walk", 0.0f), MakeAnimation("run", 0.25f)};
    return file;
}

// Fifty characters, each fading from one motion into the other.
struct Scene {
    // Members are destroyed in reverse order, so the file, declared first, outlives the instances
    // and bindings made from its data.
    std::unique_ptr<gr::File> file;
    std::vector<gr::ModelInstancePtr> instances;
    std::vector<std::unique_ptr<gr::MeshBinding>> bindings;
    gr::MeshDeformerPtr deformer;
    // One scratch local pose serves every instance, since each sampling call fills it before
    // writing that instance's own world pose.
    gr::LocalPosePtr localPose;
    std::vector<gr::WorldPosePtr> poses;
    std::vector<uint8_t> vertices;  // every instance's skinned vertices, one after the other
    std::vector<uint8_t> copy;
    // Advanced by 1/60 per iteration and kept across benchmarks, since the scene is shared.
    float clock = 0.0f;

    Scene() {
        // Writing the file and reading it back gives the model in the form that the gr calls below
        // take.
        const std::vector<uint8_t> bytes = modeltool::WriteModelFile(MakeCharacter());
        std::string error;
        file = gr::ReadEntireFileFromMemory(bytes.data(), bytes.size(), error);
        if (!file) {
            std::fprintf(stderr, "the benchmark's model does not read: %s\n", error.c_str());
            std::exit(1);
        }
        const gr::FileInfo& info = *gr::GetFileInfo(*file);
        const gr::Model& model = info.models[0];
        const gr::Mesh& mesh = *model.meshBindings[0].mesh;
        deformer = gr::NewMeshDeformer(mesh, gr::VertexLayout::PNT332);
        localPose = gr::NewLocalPose(kBones);
        for (int i = 0; i < kInstances; ++i) {
            gr::ModelInstancePtr instance = gr::InstantiateModel(model);
            // Instance 49 starts at -0.637, so the instances spread over more than half of the
            // one-second motion.
            const float start = -0.013f * static_cast<float>(i);  // not all in step
            const gr::Control from = gr::PlayControlledAnimation(start, info.animations[0], *instance);
            const gr::Control to = gr::PlayControlledAnimation(start, info.animations[1], *instance);
            for (gr::Control control : {from, to}) gr::SetControlLoopCount(control, 0);
            // A long cross-fade, so both controls weigh in every frame measured.
            gr::SetControlEaseOut(from, true);
            // Over [0, 1e6] the ease-out's Bezier values 1, 1, 0, 0 fall from 1 to 0 while the
            // ease-in's 0, 0, 1, 1 rise over [-1, 1e6]; starting at -1 covers every instance's
            // start, down to -0.637, and a run of seconds stays near the start of both curves.
            gr::SetControlEaseOutCurve(from, 0.0f, 1.0e6f, 1.0f, 1.0f, 0.0f, 0.0f);
            gr::SetControlEaseIn(to, true);
            gr::SetControlEaseInCurve(to, -1.0f, 1.0e6f, 0.0f, 0.0f, 1.0f, 1.0f);
            instances.push_back(std::move(instance));
            bindings.push_back(gr::NewMeshBinding(mesh, *model.skeleton, error));
            poses.push_back(gr::NewWorldPose(kBones));
        }
        // Instance i owns the slice at i x kVertices x PNT332VertexSize bytes.
        vertices.resize(size_t{kInstances} * kVertices * gr::PNT332VertexSize);
        copy.resize(vertices.size());
    }
};

// A function-local static: built on the first call, before any timed loop, and shared by all four
// benchmarks, so clock, poses and vertices carry from one run to the next.
Scene& GetScene() {
    static Scene scene;
    return scene;
}

// 50 x 1,500 = 75,000 vertices per frame; reported as items, so the library shows vertices per
// second.
constexpr int64_t kVerticesPerFrame = int64_t{kInstances} * kVertices;

void BM_AnimateAndSkinFrame(benchmark::State& state) {
    Scene& scene = GetScene();
    const size_t bytesPerInstance = size_t{kVertices} * gr::PNT332VertexSize;
    for (auto _ : state) {
        scene.clock += 1.0f / 60.0f;
        for (int i = 0; i < kInstances; ++i) {
            gr::ModelInstance& instance = *scene.instances[i];
            gr::SetModelClock(instance, scene.clock);
            gr::SampleModelAnimationsAccelerated(instance, kBones, nullptr, *scene.localPose, *scene.poses[i]);
            gr::FreeCompletedModelControls(instance);
            // A refused deform marks the run as errored, and CSummaryReporter then leaves it out
            // of the summary.
            if (!gr::DeformVertices(*scene.deformer, *scene.bindings[i], *scene.poses[i],
                                    scene.vertices.data() + i * bytesPerInstance, bytesPerInstance))
                state.SkipWithError("skinning refused");
        }
        // Keeps the compiler from dropping the vertex writes as unread.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVerticesPerFrame);
}

// The reference reads the same skinned bytes and writes them to copy, so it moves exactly the
// frame's output.
void BM_CopyDestinationVertices(benchmark::State& state) {
    Scene& scene = GetScene();
    for (auto _ : state) {
        std::memcpy(scene.copy.data(), scene.vertices.data(), scene.vertices.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVerticesPerFrame);
}

// The two halves of the frame alone, to show where its time goes.
void BM_SampleOnly(benchmark::State& state) {
    Scene& scene = GetScene();
    for (auto _ : state) {
        scene.clock += 1.0f / 60.0f;
        for (int i = 0; i < kInstances; ++i) {
            gr::ModelInstance& instance = *scene.instances[i];
            gr::SetModelClock(instance, scene.clock);
            gr::SampleModelAnimationsAccelerated(instance, kBones, nullptr, *scene.localPose, *scene.poses[i]);
        }
        benchmark::ClobberMemory();
    }
}
// Skins whatever poses earlier runs left; registered after BM_SampleOnly, it runs after it and
// finds them sampled.
void BM_SkinOnly(benchmark::State& state) {
    Scene& scene = GetScene();
    const size_t bytesPerInstance = size_t{kVertices} * gr::PNT332VertexSize;
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i) {
            gr::DeformVertices(*scene.deformer, *scene.bindings[i], *scene.poses[i],
                               scene.vertices.data() + i * bytesPerInstance, bytesPerInstance);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SampleOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimateAndSkinFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyDestinationVertices)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the summary.
class CSummaryReporter : public benchmark::ConsoleReporter {
public:
    // Only plain iteration runs are kept, not the aggregates that repetitions add, and a later run
    // of the same name replaces an earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_milliseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();  // in the unit set: ms
        ConsoleReporter::ReportRuns(runs);
    }
    // Gives 0 for a benchmark that did not run or failed, which main takes as no summary.
    double Milliseconds(const std::string& name) const {
        const auto found = m_milliseconds.find(name);
        return found == m_milliseconds.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> m_milliseconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double frame = reporter.Milliseconds("BM_AnimateAndSkinFrame");
    const double copy = reporter.Milliseconds("BM_CopyDestinationVertices");
    // Both must have run; a filter that skips either leaves only the library's own output.
    if (frame > 0.0 && copy > 0.0) {
        std::printf("\n%d instances x %d vertices, %d bones, 4 weights, two blended controls each:\n", kInstances,
                    kVertices, kBones);
        // For a 1.5 ms frame: 100 x 1.5 / 3.3 = 45% of the budget, and 1.5e6 ns / 75,000 vertices
        // = 20 ns per vertex.
        std::printf("  frame %.3f ms = %.0f%% of the %.1f ms budget; %.1f ns per vertex\n", frame,
                    100.0 * frame / kBudgetMilliseconds, kBudgetMilliseconds, frame * 1.0e6 / kVerticesPerFrame);
        std::printf("  %.1f x a memcpy of the skinned vertices (%.3f ms)\n", frame / copy, copy);
    }
    benchmark::Shutdown();
    return 0;
}
