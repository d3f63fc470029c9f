#pragma once
// What the ground item tests stand on: the actor scene (recording device, packs, item table,
// effect manager, a clock the test moves) whose sword model is the drop model of every item, a
// sound manager over the recording sound system, and the ground items themselves. The sound
// files are not served, so each sound played leaves its manager's log line naming the file.
#include <gtest/gtest.h>

#include <string>

#include "client/player/PythonItem.h"
#include "engine/base/Random.h"
#include "engine/sound/SoundManager.h"
#include "platform/sound/Sound.h"
#include "world/actor/tests/ActorScene.h"

namespace groundtest {

constexpr uint32_t kSword = 10;  // weapon, sub type 0: the weapon drop sound
constexpr const char* kDropWeaponSound = "sound/drop_weapon.wav";

class GroundItemTest : public actorscene::ActorScene {
protected:
    void SetUp() override {
        ActorScene::SetUp();
        sound::SetSystem(&m_soundSystem);
        ASSERT_TRUE(m_sounds.Create());
        SetRandomSeed(7);
        MakeItem(kSword, CItemData::ITEM_TYPE_WEAPON, 0);
        m_ground.Create();
        m_ground.SetDropSoundFileName(CPythonItem::DROPSOUND_WEAPON, kDropWeaponSound);
    }
    void TearDown() override {
        m_ground.Destroy();
        m_sounds.Destroy();
        sound::SetSystem(nullptr);
        ActorScene::TearDown();
    }

    // The times the manager (2D or 3D) was asked for the file.
    size_t Played(const char* manager, const std::string& file) {
        const std::string line = std::string("CSoundManager") + manager + "::GetInstance (filename: " + file + ")";
        const std::string text = Errors();
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
        return count;
    }

    void Frame(uint32_t milliseconds) {
        AdvanceClock(milliseconds);
        m_ground.Update(POINT{0, 0});
    }

    sound::RecordingSystem m_soundSystem;
    CSoundManager m_sounds;
    CPythonItem m_ground;
};

}  // namespace groundtest
