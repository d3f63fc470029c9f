// Particle elements: their keys and defaults, the required keys, the colour table built from
// four channels, texture names and texture replacement.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/ParticleSystemData.h"
#include "engine/effect/tests/EffectScripts.h"
#include "engine/graphics/GraphicImage.h"
#include "tests/support/PackedFiles.h"

namespace {

using effecttest::ParticleGroup;

class ParticleSystemDataTest : public ::testing::Test {
protected:
    // Only the dds extension gets a factory, so a name with another extension produces no image.
    // The texture test relies on this.
    void SetUp() override {
        // Images are only named here, never loaded, so no device is needed.
        manager.RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
    }
    // The data is deleted first; then the effect, resource and loader systems are torn down.
    void TearDown() override {
        CEffectData::Delete(data);
        CEffectData::DestroySystem();
        manager.__DestroyDeletingResourceMap();
        CTextFileLoader::DestroySystem();
    }

    // The first particle element of a script holding the group; null when there is none.
    CParticleSystemData* Load(const std::string& group, const std::string& script = "d:/dorn work/effect/a/fire.mse") {
        // The script is packed only for the length of this call, so everything must be read here.
        // The default path puts the script in a folder, and relative texture names are joined to
        // that folder.
        testsupport::PackedFiles packs({{script, group}});
        CEffectData::Delete(data);
        data = CEffectData::New();
        // A script that fails to load gives null; otherwise the result is the first particle
        // element.
        if (!data->LoadScript(script)) return nullptr;
        return data->ParticleAt(0);
    }
    // The image's resource name, with "/" separators.
    static std::string TextureName(const CGraphicImage* image) {
        // Backslashes become forward slashes, so names compare the same whatever separator the
        // image stores. A null image reads as (none).
        std::string name = image ? image->GetFileName() : "(none)";
        for (char& c : name)
            if (c == '\\') c = '/';
        return name;
    }

    CResourceManager manager;
    CEffectData* data = nullptr;
};

TEST_F(ParticleSystemDataTest, ReadsEveryKey) {
    const CParticleSystemData* element = Load(ParticleGroup());
    ASSERT_NE(element, nullptr);
    // Constant emitter keys land in fields. Time-event keys become tables, which the Get methods
    // read at the given time.
    const CEmitterProperty& e = *element->GetEmitterData();
    EXPECT_EQ(e.maxEmissionCount, 20);
    EXPECT_FLOAT_EQ(e.cycleLength, 1.5f);
    EXPECT_TRUE(e.cycleLoopEnable);
    EXPECT_EQ(e.loopCount, 3);
    EXPECT_EQ(e.emitterShape, EMITTER_SHAPE_SQUARE);
    EXPECT_EQ(e.emitterAdvancedType, EMITTER_ADVANCED_TYPE_OUTER);
    EXPECT_EQ(e.emittingSize, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(e.emittingRadius, 10.0f);
    EXPECT_TRUE(e.emitFromEdge);
    EXPECT_EQ(e.emittingDirection, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(e.GetEmittingSize(0.5f), 2.5f);
    EXPECT_FLOAT_EQ(e.GetEmittingAngularVelocity(0.0f), 10.0f);
    EXPECT_FLOAT_EQ(e.GetEmittingDirectionX(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(e.GetEmittingDirectionY(0.0f), 2.0f);
    EXPECT_FLOAT_EQ(e.GetEmittingDirectionZ(0.0f), 3.0f);
    EXPECT_FLOAT_EQ(e.GetEmittingVelocity(0.0f), 4.0f);
    EXPECT_FLOAT_EQ(e.GetEmissionCountPerSecond(0.5f), 15.0f);
    EXPECT_FLOAT_EQ(e.GetLifeTime(0.0f), 1.5f);
    EXPECT_FLOAT_EQ(e.GetSizeX(0.0f), 8.0f);
    EXPECT_FLOAT_EQ(e.GetSizeY(0.0f), 6.0f);

    const CParticleProperty& p = *element->GetParticleData();
    EXPECT_EQ(p.srcBlendType, 2);
    EXPECT_EQ(p.destBlendType, 6);
    EXPECT_EQ(p.colorOperationType, 7);
    EXPECT_EQ(p.billboardType, 1);
    EXPECT_EQ(p.rotationType, ROTATION_TYPE_CW);
    EXPECT_FLOAT_EQ(p.rotationSpeed, 90.0f);
    EXPECT_EQ(p.rotationRandomStartingBegin, 10);
    EXPECT_EQ(p.rotationRandomStartingEnd, 350);
    EXPECT_TRUE(p.attachEnable);
    EXPECT_TRUE(p.stretchEnable);
    EXPECT_EQ(p.textureAnimationType, TEXTURE_ANIMATION_TYPE_CW);
    EXPECT_FLOAT_EQ(p.textureAnimationFrameDelay, 0.1f);
    EXPECT_TRUE(p.randomStartFrame);
    EXPECT_EQ(p.gravityTable.size(), 2u);
    EXPECT_EQ(p.airResistanceTable.size(), 2u);
    EXPECT_FLOAT_EQ(p.scaleYTable.back().value, 3.0f);
    EXPECT_FLOAT_EQ(p.rotationTable.back().value, 180.0f);
    ASSERT_EQ(p.colorTable.size(), 2u);
    // Colours pack alpha in the top byte, then red, green and blue, so this table goes from opaque
    // white to fully transparent white.
    EXPECT_EQ(p.colorTable[0].value, 0xFFFFFFFFu);
    EXPECT_EQ(p.colorTable[1].value, 0x00FFFFFFu);
}

TEST_F(ParticleSystemDataTest, KeysWithDefaultsMayBeLeftOut) {
    // A value of - leaves the key out of the group; the required-key cases below use it the same
    // way.
    const CParticleSystemData* element = Load(ParticleGroup({{"cyclelength", "-"},
                                                             {"cycleloopenable", "-"},
                                                             {"loopcount", "-"},
                                                             {"emitteradvancedtype", "-"},
                                                             {"emittingsize", "-"},
                                                             {"emittingradius", "-"},
                                                             {"emitteremitfromedgeflag", "-"},
                                                             {"emittingdirection", "-"},
                                                             {"timeeventemittingsize", "-"},
                                                             {"timeeventemittingangularvelocity", "-"},
                                                             {"timeeventemittingdirectionx", "-"},
                                                             {"timeeventemittingdirectiony", "-"},
                                                             {"timeeventemittingdirectionz", "-"},
                                                             {"timeeventemittingvelocity", "-"},
                                                             {"srcblendtype", "-"},
                                                             {"destblendtype", "-"},
                                                             {"coloroperationtype", "-"},
                                                             {"attachenable", "-"},
                                                             {"timeeventgravity", "-"},
                                                             {"timeeventairresistance", "-"}}));
    ASSERT_NE(element, nullptr);
    const CEmitterProperty& e = *element->GetEmitterData();
    // A left-out cyclelength gives 0.05, while Clear alone leaves 0 (below), so the 0.05 is set
    // while loading.
    EXPECT_FLOAT_EQ(e.cycleLength, 0.05f);
    EXPECT_FALSE(e.cycleLoopEnable);
    EXPECT_EQ(e.loopCount, 0);
    EXPECT_EQ(e.emitterAdvancedType, EMITTER_ADVANCED_TYPE_FREE);
    EXPECT_EQ(e.emittingSize, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(e.emitFromEdge);
    // Each left-out time-event table still holds one key with value 0 at time 0.
    for (const TTimeKeyList* table :
         {&e.emittingSizeTable, &e.emittingAngularVelocityTable, &e.emittingDirectionXTable, &e.emittingDirectionYTable,
          &e.emittingDirectionZTable, &e.emittingVelocityTable}) {
        ASSERT_EQ(table->size(), 1u);
        EXPECT_FLOAT_EQ(table->front().time, 0.0f);
        EXPECT_FLOAT_EQ(table->front().value, 0.0f);
    }
    const CParticleProperty& p = *element->GetParticleData();
    EXPECT_EQ(p.srcBlendType, 5);
    EXPECT_EQ(p.destBlendType, 2);
    EXPECT_EQ(p.colorOperationType, 4);
    EXPECT_FALSE(p.attachEnable);
    // Unlike the emitter tables, the gravity and air resistance tables stay empty when left out.
    EXPECT_TRUE(p.gravityTable.empty());
    EXPECT_TRUE(p.airResistanceTable.empty());

    // Without any script the cycle is 0.
    CParticleSystemData* fresh = CParticleSystemData::New();
    fresh->Clear();
    EXPECT_FLOAT_EQ(fresh->GetEmitterData()->cycleLength, 0.0f);
    // Clear already sets the frame delay to 0.05 and the destination blend to 2, the same values a
    // loaded script falls back to.
    EXPECT_FLOAT_EQ(fresh->GetParticleData()->textureAnimationFrameDelay, 0.05f);
    EXPECT_EQ(fresh->GetParticleData()->destBlendType, 2);
    CParticleSystemData::Delete(fresh);
}

TEST_F(ParticleSystemDataTest, AMissingRequiredKeyEndsTheElementWithTheKeysReadBeforeIt) {
    // Each required key, what the key before it set, and what the key after it would have set.
    struct Case {
        const char* key;
        std::function<bool(const CParticleSystemData&)> readBefore;
        std::function<bool(const CParticleSystemData&)> readAfter;
    } cases[] = {
        {"maxemissioncount", [](auto&) { return true; }, [](auto& d) { return d.GetEmitterData()->cycleLength != 0; }},
        {"emittershape", [](auto& d) { return d.GetEmitterData()->loopCount == 3; },
         [](auto& d) { return d.GetEmitterData()->emitterAdvancedType != 0; }},
        {"timeeventemissioncountpersecond",
         [](auto& d) { return d.GetEmitterData()->emittingVelocityTable.size() == 1; },
         [](auto& d) { return !d.GetEmitterData()->lifeTimeTable.empty(); }},
        {"timeeventlifetime", [](auto& d) { return d.GetEmitterData()->emissionCountPerSecondTable.size() == 2; },
         [](auto& d) { return !d.GetEmitterData()->sizeXTable.empty(); }},
        {"timeeventsizex", [](auto& d) { return !d.GetEmitterData()->lifeTimeTable.empty(); },
         [](auto& d) { return !d.GetEmitterData()->sizeYTable.empty(); }},
        {"timeeventsizey", [](auto& d) { return !d.GetEmitterData()->sizeXTable.empty(); },
         [](auto& d) { return d.GetParticleData()->srcBlendType != 5; }},
        {"billboardtype", [](auto& d) { return d.GetParticleData()->colorOperationType == 7; },
         [](auto& d) { return d.GetParticleData()->rotationType != 0; }},
        {"rotationtype", [](auto& d) { return d.GetParticleData()->billboardType == 1; },
         [](auto& d) { return d.GetParticleData()->rotationSpeed != 0; }},
        {"rotationspeed", [](auto& d) { return d.GetParticleData()->rotationType == 2; },
         [](auto& d) { return d.GetParticleData()->rotationRandomStartingBegin != 0; }},
        {"rotationrandomstartingbegin", [](auto& d) { return d.GetParticleData()->rotationSpeed == 90; },
         [](auto& d) { return d.GetParticleData()->rotationRandomStartingEnd != 0; }},
        {"rotationrandomstartingend", [](auto& d) { return d.GetParticleData()->rotationRandomStartingBegin == 10; },
         [](auto& d) { return d.GetParticleData()->attachEnable; }},
        {"stretchenable", [](auto& d) { return d.GetParticleData()->attachEnable; },
         [](auto& d) { return d.GetParticleData()->textureAnimationType != 0; }},
        {"texanitype", [](auto& d) { return d.GetParticleData()->stretchEnable; },
         [](auto& d) { return d.GetParticleData()->textureAnimationFrameDelay != 0.05f; }},
        {"texanidelay", [](auto& d) { return d.GetParticleData()->textureAnimationType == 1; },
         [](auto& d) { return d.GetParticleData()->randomStartFrame; }},
        {"texanirandomstartframeenable",
         [](auto& d) { return d.GetParticleData()->textureAnimationFrameDelay == 0.1f; },
         [](auto& d) { return !d.GetParticleData()->gravityTable.empty(); }},
        {"timeeventscalex", [](auto& d) { return d.GetParticleData()->airResistanceTable.size() == 2; },
         [](auto& d) { return !d.GetParticleData()->scaleYTable.empty(); }},
        {"timeeventscaley", [](auto& d) { return !d.GetParticleData()->scaleXTable.empty(); },
         [](auto& d) { return !d.GetParticleData()->colorTable.empty(); }},
        {"timeeventcolorred", [](auto& d) { return !d.GetParticleData()->scaleYTable.empty(); },
         [](auto& d) { return !d.GetParticleData()->colorTable.empty(); }},
        {"timeeventcolorgreen", [](auto& d) { return !d.GetParticleData()->scaleYTable.empty(); },
         [](auto& d) { return !d.GetParticleData()->colorTable.empty(); }},
        {"timeeventcolorblue", [](auto& d) { return !d.GetParticleData()->scaleYTable.empty(); },
         [](auto& d) { return !d.GetParticleData()->colorTable.empty(); }},
        {"timeeventalpha", [](auto& d) { return !d.GetParticleData()->scaleYTable.empty(); },
         [](auto& d) { return !d.GetParticleData()->colorTable.empty(); }},
        {"timeeventrotation", [](auto& d) { return !d.GetParticleData()->colorTable.empty(); },
         [](auto& d) { return !d.GetParticleData()->textures.empty(); }},
        {"texturefiles", [](auto& d) { return !d.GetParticleData()->rotationTable.empty(); },
         [](auto&) { return false; }},
    };
    // Each readAfter checks a field against the value it holds when unread. srcBlendType stays 5
    // and textureAnimationFrameDelay stays 0.05, the defaults seen above, and tables stay empty.
    for (const Case& c : cases) {
        const std::string key = c.key;
        // texturefiles is the texture list itself, so its case leaves the list out through
        // ParticleGroup's second argument instead of a key.
        const CParticleSystemData* element =
            key == "texturefiles" ? Load(ParticleGroup({}, "-")) : Load(ParticleGroup({{key, "-"}}));
        ASSERT_NE(element, nullptr) << key;
        // All four colour channels share the same checks: any missing channel leaves the colour
        // table empty, because the table is built only after all four are read.
        EXPECT_TRUE(c.readBefore(*element)) << key;
        // A non-null element means the effect still loaded; the element keeps what it read before
        // the gap.
        EXPECT_FALSE(c.readAfter(*element)) << key;
    }

    // The missing key fails the element's own loading, not the effect's.
    testsupport::PackedFiles packs({{"effect/missing.mse", ParticleGroup({{"rotationtype", "-"}})}});
    CTextFileLoader loader;
    ASSERT_TRUE(loader.Load("effect/missing.mse"));
    // Entering the particle node puts the loader where the effect loader would hand it to the
    // element.
    ASSERT_TRUE(loader.EnterChildNode("particle"));
    CParticleSystemData* element = CParticleSystemData::New();
    element->Clear();
    // Without rotationtype, the element's own LoadScript reports failure.
    EXPECT_FALSE(element->LoadScript(loader));
    // The loader is back in the element's group after the property group ended early.
    std::string name;
    ASSERT_TRUE(loader.GetCurrentNodeName(name));
    EXPECT_EQ(name, "particle");
    CParticleSystemData::Delete(element);
}

TEST_F(ParticleSystemDataTest, AGravityValueStandsForItsTableAndWinsOverIt) {
    // Without these values the group's gravity and air tables hold two keys (see ReadsEveryKey).
    // With them, each table is a single key at time 0 holding the value.
    const CParticleProperty* p =
        Load(ParticleGroup({{"gravity", "9.8"}, {"airresistance", "0.25"}}))->GetParticleData();
    ASSERT_EQ(p->gravityTable.size(), 1u);
    EXPECT_FLOAT_EQ(p->gravityTable[0].time, 0.0f);
    EXPECT_FLOAT_EQ(p->gravityTable[0].value, 9.8f);
    ASSERT_EQ(p->airResistanceTable.size(), 1u);
    EXPECT_FLOAT_EQ(p->airResistanceTable[0].value, 0.25f);
}

TEST_F(ParticleSystemDataTest, TheColourTableHasAKeyAtEveryChannelTime) {
    const CParticleProperty* p = Load(ParticleGroup({{"timeeventcolorred", "0 0 1 1"},
                                                     {"timeeventcolorgreen", "0.5 0.999"},
                                                     {"timeeventcolorblue", "0 0.002"},
                                                     {"timeeventalpha", "0 1 0.5 0.5 1 0"}}))
                                     ->GetParticleData();
    // The channels' keys fall at 0, 0.5 and 1, so the table gets one entry at each time. A channel
    // with a single key keeps that value at every time, as green and blue do.
    ASSERT_EQ(p->colorTable.size(), 3u);
    const float times[] = {0.0f, 0.5f, 1.0f};
    // Red blends to 0.5 at 0.5 (128); green 0.999 is 255; blue 0.002 is 1; alpha 0.5 is 128.
    const DWORDCOLOR colors[] = {0xFF00FF01u, 0x8080FF01u, 0x00FFFF01u};
    // Channels round to nearest: 0.5 × 255 = 127.5 gives 128 (0x80) and 0.002 × 255 = 0.51 gives
    // 1, while 0.0019 × 255 ≈ 0.48 gives 0 below.
    for (int i = 0; i < 3; ++i) {
        // Entries are kept in rising time order.
        EXPECT_FLOAT_EQ(p->colorTable[i].time, times[i]) << i;
        EXPECT_EQ(p->colorTable[i].value, colors[i]) << std::hex << p->colorTable[i].value;
    }

    // Values past 1 and below 0 stop at 255 and 0; equal times from several channels count once.
    p = Load(ParticleGroup({{"timeeventcolorred", "0 2"},
                            {"timeeventcolorgreen", "0 -1"},
                            {"timeeventcolorblue", "0 0.0019"},
                            {"timeeventalpha", "0 1"}}))
            ->GetParticleData();
    ASSERT_EQ(p->colorTable.size(), 1u);
    // Red 2 is held at 255, green -1 at 0, and blue 0.0019 rounds to 0, all at the one shared time
    // 0.
    EXPECT_EQ(p->colorTable[0].value, 0xFFFF0000u);
}

TEST_F(ParticleSystemDataTest, RelativeTextureNamesAreTakenFromTheScriptFolder) {
    const CParticleProperty* p =
        Load(ParticleGroup({}, "spark.dds\n\"d:/dorn work/effect/common/glow.dds\"\nsub/Ring.DDS"))->GetParticleData();
    ASSERT_EQ(p->textures.size(), 3u);
    // A bare name is joined to the script's folder; a quoted full path is kept as it stands.
    EXPECT_EQ(TextureName(p->textures[0]), "d:/dorn work/effect/a/spark.dds");
    EXPECT_EQ(TextureName(p->textures[1]), "d:/dorn work/effect/common/glow.dds");
    // Names come out lowercase, so Ring.DDS becomes ring.dds under the script folder.
    EXPECT_EQ(TextureName(p->textures[2]), "d:/dorn work/effect/a/sub/ring.dds");

    // A name that is no image keeps its frame, empty.
    p = Load(ParticleGroup({}, "a.dds\nnotes.txt\nb.dds"))->GetParticleData();
    ASSERT_EQ(p->textures.size(), 3u);
    // The null stays at its index, so b.dds is still third.
    EXPECT_EQ(p->textures[1], nullptr);
    EXPECT_EQ(TextureName(p->textures[2]), "d:/dorn work/effect/a/b.dds");
}

TEST_F(ParticleSystemDataTest, ReplaceTextureChangesASingleTextureOnly) {
    CParticleSystemData* single = Load(ParticleGroup({}, "one.dds"));
    // With one texture, the full path replaces it and ReplaceTexture succeeds.
    ASSERT_TRUE(single->ReplaceTexture("d:/dorn work/effect/damage/7.dds"));
    ASSERT_EQ(single->GetParticleData()->textures.size(), 1u);
    EXPECT_EQ(TextureName(single->GetParticleData()->textures[0]), "d:/dorn work/effect/damage/7.dds");

    CParticleSystemData* four = Load(ParticleGroup({}, "0.dds\n1.dds\n2.dds\n3.dds"));
    // With several textures, ReplaceTexture refuses and leaves the list as loaded, still named
    // from the script folder.
    EXPECT_FALSE(four->ReplaceTexture("d:/dorn work/effect/damage/7.dds"));
    ASSERT_EQ(four->GetParticleData()->textures.size(), 4u);
    EXPECT_EQ(TextureName(four->GetParticleData()->textures[0]), "d:/dorn work/effect/a/0.dds");

    CParticleSystemData* none = Load(ParticleGroup({}, ""));
    ASSERT_TRUE(none->GetParticleData()->textures.empty());
    // With no texture, replacing adds one.
    EXPECT_TRUE(none->ReplaceTexture("x.dds"));
    EXPECT_EQ(none->GetParticleData()->textures.size(), 1u);
}

}  // namespace
