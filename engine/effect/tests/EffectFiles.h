#pragma once
// Whole effect scripts written by the tests: particle, mesh and light groups with the few
// settings the effect and manager tests turn, every required key filled in.
#include <string>

namespace effecttest {

struct SParticleGroup {
    float startTime = 0.0f;
    int billboardType = 0;
    float ratePerSecond = 10.0f;
    float lifeSeconds = 1.0f;
    float cycleSeconds = 1.0f;
    bool cycleLoop = false;
    float size = 5.0f;
    // Where the element stands in the effect; empty for the origin.
    std::string position;
    // Names in the script's folder; none gives an element without textures.
    std::string textures = "0.tga";
};

inline std::string ParticleGroup(const SParticleGroup& p) {
    const auto f = [](float value) { return std::to_string(value); };
    std::string text = "group particle\n{\n\tstarttime " + f(p.startTime) + "\n";
    if (!p.position.empty()) text += "\ttimeeventposition 0 MOVING_TYPE_DIRECT " + p.position + "\n";
    text += "\tgroup emitterproperty\n\t{\n";
    text += "\t\tmaxemissioncount 1000\n\t\tcyclelength " + f(p.cycleSeconds) + "\n";
    text += "\t\tcycleloopenable " + std::string(p.cycleLoop ? "1" : "0") + "\n\t\tloopcount 0\n";
    text += "\t\temittershape 0\n\t\temittingdirection 0 0 0\n";
    text += "\t\ttimeeventemissioncountpersecond 0 " + f(p.ratePerSecond) + "\n";
    text += "\t\ttimeeventlifetime 0 " + f(p.lifeSeconds) + "\n";
    text += "\t\ttimeeventsizex 0 " + f(p.size) + "\n\t\ttimeeventsizey 0 " + f(p.size) + "\n\t}\n";
    text += "\tgroup particleproperty\n\t{\n";
    text += "\t\tsrcblendtype 5\n\t\tdestblendtype 6\n\t\tcoloroperationtype 4\n";
    text += "\t\tbillboardtype " + std::to_string(p.billboardType) + "\n";
    text += "\t\trotationtype 0\n\t\trotationspeed 0\n\t\trotationrandomstartingbegin 0\n";
    text += "\t\trotationrandomstartingend 0\n\t\tstretchenable 0\n\t\ttexanitype 0\n\t\ttexanidelay 0\n";
    text += "\t\ttexanirandomstartframeenable 0\n\t\ttimeeventscalex 0 1\n\t\ttimeeventscaley 0 1\n";
    text += "\t\ttimeeventcolorred 0 1\n\t\ttimeeventcolorgreen 0 1\n\t\ttimeeventcolorblue 0 1\n";
    text += "\t\ttimeeventalpha 0 1\n\t\ttimeeventrotation 0 0\n";
    text += "\t\tlist texturefiles\n\t\t{\n\t\t\t" + p.textures + "\n\t\t}\n\t}\n}\n";
    return text;
}

// A mesh element of one mesh, its vertex animation played once at the frame delay, or without
// end (its texture animation loops, so the vertex animation alone ends it).
inline std::string MeshGroup(const std::string& meshFile, float frameDelay = 0.1f, bool loop = false) {
    std::string text = "group mesh\n{\n\tmeshfilename " + meshFile + "\n";
    text += "\tmeshanimationloopenable " + std::string(loop ? "1" : "0") + "\n";
    text += "\tmeshanimationframedelay " + std::to_string(frameDelay) + "\n";
    text += "\tmeshelementcount 1\n\tgroup meshelement00\n\t{\n";
    text += "\t\tbillboardtype 0\n";
    text += "\t\tblendingenable 1\n\t\tblendingsrctype 5\n\t\tblendingdesttype 6\n";
    text += "\t\ttextureanimationloopenable 1\n\t\ttextureanimationframedelay 0.1\n\t}\n}\n";
    return text;
}

// A point light of the duration, played once, at the position ("x y z") in the effect.
inline std::string LightGroup(float durationSeconds = 1.0f, const std::string& position = "0 0 0") {
    return "group light\n{\n\ttimeeventposition 0 MOVING_TYPE_DIRECT " + position + "\n\tduration " +
           std::to_string(durationSeconds) +
           "\n\tambientcolor 0.1 0.1 0.1 1\n\tdiffusecolor 1 0.5 0.25 1\n\tmaxrange 200\n"
           "\tattenuation0 0\n\tattenuation1 0.01\n\tattenuation2 0\n}\n";
}

// The script: its bounding sphere, then the groups.
inline std::string EffectScript(const std::string& groups, float radius = 0.0f, const std::string& centre = "0 0 0") {
    return "boundingsphereradius " + std::to_string(radius) + "\nboundingsphereposition " + centre + "\n" + groups;
}

}  // namespace effecttest
