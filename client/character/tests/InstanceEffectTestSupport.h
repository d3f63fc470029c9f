#pragma once
// The character instance fixture with the effect manager over a recording graphics device: every
// effect number the tests use is registered from its own element-less effect file
// "d:/dorn work/effect/n<number>.mse", so the effect an index shows tells its number. Refine-glow
// items join the item table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/character/tests/InstanceTestSupport.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "tests/support/GraphicDeviceFixture.h"

namespace instancetest {

// The numbers registered, and one registered with a missing file.
inline const std::vector<int32_t> kRegisteredEffects = {0,   1,   2,   9,   10,  11,  26,  27,  29,  32,  34,
                                                        48,  49,  58,  94,  95,  222, 223, 224, 230, 232, 247,
                                                        256, 257, 260, 290, 292, 293, 295, 296, 313};
constexpr int32_t kUnregisteredEffect = 12;

inline std::string EffectFile(int32_t number) { return "d:/dorn work/effect/n" + std::to_string(number) + ".mse"; }

class InstanceEffectTest : public InstanceTest {
protected:
    InstanceEffectTest() : InstanceTest(GlowItems(), EffectFiles()) {
        Register(kStoneShowingAffects);
        m_direct3D.Reset(RecordingDirect3D::Create());
        SetDirect3DFactory([this]() -> IDirect3D8* { return new graphicstest::HookedDirect3D(m_direct3D.Get(), {}); });
        EXPECT_EQ(m_device.Create(nullptr, 800, 600, true, 32, 0), CGraphicDevice::CREATE_OK);
        m_effects = std::make_unique<CEffectManager>();
        for (int32_t number : kRegisteredEffects)
            EXPECT_TRUE(CInstanceBase::RegisterEffect(number, "", EffectFile(number).c_str(), false)) << number;
    }
    ~InstanceEffectTest() override {
        // The instances go first, while the effects they hold still exist.
        for (CInstanceBase* instance : m_instances) CInstanceBase::Delete(instance);
        m_instances.clear();
        CInstanceBase::ClearEffectTable();
        InstanceNameRules::ResetTables();
        m_effects->Destroy();
        m_effects.reset();
        CEffectInstance::DestroySystem();
        CEffectData::DestroySystem();
        m_device.Destroy();
        SetDirect3DFactory(nullptr);
    }

    static constexpr uint32_t kStoneShowingAffects = 6118;
    // Weapons of sub type 3 refined +9 with effect-level bonus 0 and 1; body armor 12019 (+9,
    // bonus 1) with the special glows of its range.
    static constexpr uint32_t kPlainWeapon = 1009, kBonusWeapon = 1019, kGlowArmor = 12019;

    static std::vector<SItemTable> GlowItems() {
        SItemTable plain = itemtest::MakeRecord(kPlainWeapon, "plain blade");
        plain.bType = CItemData::ITEM_TYPE_WEAPON;
        plain.bSubType = 3;
        SItemTable bonus = plain;
        bonus.dwVnum = kBonusWeapon;
        bonus.bEffectLevelBonus = 1;
        SItemTable armor = itemtest::MakeRecord(kGlowArmor, "armor");
        armor.bType = CItemData::ITEM_TYPE_ARMOR;
        armor.bSubType = 0;
        armor.bEffectLevelBonus = 1;
        armor.alValues[3] = 5;
        return {plain, bonus, armor};
    }
    static testsupport::PackedFiles::TEntries EffectFiles() {
        testsupport::PackedFiles::TEntries files;
        for (int32_t number : kRegisteredEffects)
            files.push_back({EffectFile(number), "boundingsphereradius 0\nboundingsphereposition 0 0 0\n"});
        return files;
    }

    // The effect number an effect index shows; -1 for none.
    int32_t NumberOf(uint32_t index) const {
        const CEffectInstance* instance = m_effects->GetEffectInstance(index);
        if (!instance) return -1;
        for (int32_t number : kRegisteredEffects) {
            CEffectData* data = nullptr;
            if (m_effects->GetEffectData(CInstanceBase::GetEffectID(number), &data) &&
                data == instance->GetEffectData())
                return number;
        }
        return -1;
    }
    // The running effects of the number, oldest first.
    std::vector<CEffectInstance*> Running(int32_t number) const {
        std::vector<CEffectInstance*> found;
        CEffectData* data = nullptr;
        if (!m_effects->GetEffectData(CInstanceBase::GetEffectID(number), &data)) return found;
        for (uint32_t index = 1; index < 1000; ++index)
            if (CEffectInstance* instance = m_effects->GetEffectInstance(index))
                if (instance->GetEffectData() == data) found.push_back(instance);
        return found;
    }
    size_t CountRunning(int32_t number) const { return Running(number).size(); }

    CGraphicDevice m_device;
    D3DPtr<RecordingDirect3D> m_direct3D;
    std::unique_ptr<CEffectManager> m_effects;
};

}  // namespace instancetest
