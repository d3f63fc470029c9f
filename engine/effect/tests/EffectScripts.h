#pragma once
// Effect scripts written by the tests: a particle group with every key, in which single keys
// can be changed or left out.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace effecttest {

using TKeys = std::vector<std::pair<std::string, std::string>>;

// Every key of an emitter group, the required ones included, in reading order.
inline const TKeys& EmitterKeys() {
    static const TKeys keys = {
        {"maxemissioncount", "20"},
        {"cyclelength", "1.5"},
        {"cycleloopenable", "1"},
        {"loopcount", "3"},
        {"emittershape", "2"},
        {"emitteradvancedtype", "1"},
        {"emittingsize", "1 2 3"},
        {"emittingradius", "10"},
        {"emitteremitfromedgeflag", "1"},
        {"emittingdirection", "0 0 1"},
        {"timeeventemittingsize", "0 0 1 5"},
        {"timeeventemittingangularvelocity", "0 10"},
        {"timeeventemittingdirectionx", "0 1"},
        {"timeeventemittingdirectiony", "0 2"},
        {"timeeventemittingdirectionz", "0 3"},
        {"timeeventemittingvelocity", "0 4"},
        {"timeeventemissioncountpersecond", "0 10 1 20"},
        {"timeeventlifetime", "0 1.5"},
        {"timeeventsizex", "0 8"},
        {"timeeventsizey", "0 6"},
    };
    return keys;
}

// Every key of a particle-property group, the required ones included, in reading order.
inline const TKeys& ParticleKeys() {
    static const TKeys keys = {
        {"srcblendtype", "2"},
        {"destblendtype", "6"},
        {"coloroperationtype", "7"},
        {"billboardtype", "1"},
        {"rotationtype", "2"},
        {"rotationspeed", "90"},
        {"rotationrandomstartingbegin", "10"},
        {"rotationrandomstartingend", "350"},
        {"attachenable", "1"},
        {"stretchenable", "1"},
        {"texanitype", "1"},
        {"texanidelay", "0.1"},
        {"texanirandomstartframeenable", "1"},
        {"timeeventgravity", "0 1 1 2"},
        {"timeeventairresistance", "0 0.1 1 0.3"},
        {"timeeventscalex", "0 1 1 2"},
        {"timeeventscaley", "0 1 1 3"},
        {"timeeventcolorred", "0 1"},
        {"timeeventcolorgreen", "0 1"},
        {"timeeventcolorblue", "0 1"},
        {"timeeventalpha", "0 1 1 0"},
        {"timeeventrotation", "0 0 1 180"},
    };
    return keys;
}

// Changes: a key's new value, "-" to leave it out; "starttime" and "timeeventposition" go into
// the element's group, any other key not in the lists at the end of the particle-property group. The texture list is
// written after the keys unless textures is
// "-".
inline std::string ParticleGroup(const std::map<std::string, std::string>& changes = {},
                                 const std::string& textures = "spark.dds", const std::string& groupName = "particle") {
    auto writeKeys = [&changes](const TKeys& keys, std::string& text) {
        for (const auto& [key, value] : keys) {
            const auto changed = changes.find(key);
            const std::string& written = changed == changes.end() ? value : changed->second;
            if (written != "-") text += "\t\t" + key + " " + written + "\n";
        }
    };
    std::string text = "group " + groupName + "\n{\n";
    for (const char* key : {"starttime", "timeeventposition"}) {
        const auto changed = changes.find(key);
        if (changed != changes.end()) text += std::string("\t") + key + " " + changed->second + "\n";
    }
    text += "\tgroup emitterproperty\n\t{\n";
    writeKeys(EmitterKeys(), text);
    text += "\t}\n\tgroup particleproperty\n\t{\n";
    writeKeys(ParticleKeys(), text);
    for (const auto& [key, value] : changes) {
        bool listed = key == "starttime" || key == "timeeventposition";
        for (const TKeys* keys : {&EmitterKeys(), &ParticleKeys()})
            for (const auto& known : *keys) listed = listed || known.first == key;
        if (!listed && value != "-") text += "\t\t" + key + " " + value + "\n";
    }
    if (textures != "-") text += "\t\tlist texturefiles\n\t\t{\n\t\t\t" + textures + "\n\t\t}\n";
    return text + "\t}\n}\n";
}

}  // namespace effecttest
