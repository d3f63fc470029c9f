#pragma once
// The text tails over the fixture race's instances, with the real default font ("DejaVu Sans:12"
// through the resource manager) on a recording device. The instance fixture's timer is the
// tails' clock. Screen positions come from a 2D projection with the view at identity, so an
// owner's world x and y are its screen x and y (a character's world y is its pixel y negated).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/base/FrontEndGlobals.h"
#include "client/character/PythonTextTail.h"
#include "client/character/tests/InstanceTestSupport.h"
#include "engine/base/Locale.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicMarkInstance.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/ui/PythonGraphic.h"
#include "tests/support/GraphicDeviceFixture.h"

namespace instancetest {

// The text tails over the default font of that name, finding instances among those given (as
// the character manager finds its instances by VID).
inline std::unique_ptr<CPythonTextTail> MakeTextTails(const char* fontName, std::vector<CInstanceBase*>& instances) {
    SetDefaultCodePage(1252);
    SetDefaultFontName(fontName);
    ForgetDefaultFont();
    auto tails = std::make_unique<CPythonTextTail>();
    tails->Initialize();
    CInstanceBase::SetInstanceFinder([&instances](uint32_t vid) -> CInstanceBase* {
        for (CInstanceBase* instance : instances)
            if (instance->GetVirtualID() == vid) return instance;
        return nullptr;
    });
    return tails;
}

class TextTailTest : public InstanceTest {
protected:
    static constexpr int32_t kWidth = 800, kHeight = 600;

    TextTailTest() {
        m_resources.RegisterResourceFactory("fnt", [](const char* name) { return new CGraphicText(name); });
        m_direct3D.Reset(RecordingDirect3D::Create());
        SetDirect3DFactory([this]() -> IDirect3D8* { return new graphicstest::HookedDirect3D(m_direct3D.Get(), {}); });
        EXPECT_EQ(m_device.Create(nullptr, kWidth, kHeight, true, 32, 0), CGraphicDevice::CREATE_OK);
        m_tails = MakeTextTails("DejaVu Sans:12", m_instances);
        CScreen::SetOrtho2D(static_cast<float>(kWidth), static_cast<float>(kHeight), 1000.0f);
        D3DXMatrixIdentity(&CGraphicBase::ViewMatrix);
        D3DXMatrixIdentity(&CGraphicBase::WorldMatrix);
    }
    ~TextTailTest() override {
        m_tails->Clear();
        for (CInstanceBase* instance : m_instances) CInstanceBase::Delete(instance);
        m_instances.clear();
        m_tails.reset();
        InstanceNameRules::ResetTables();
        ReleaseDefaultFont();
        CGraphicTextInstance::DestroySystem();
        CGraphicMarkInstance::DestroySystem();
        SetDefaultCodePage(0);
        m_device.Destroy();
        SetDirect3DFactory(nullptr);
    }

    // The instance is found by its VID while it is made, as the character manager registers
    // it before creating it.
    CInstanceBase& MakeFound(const SInstanceCreateInfo& info) {
        CInstanceBase* instance = CInstanceBase::New();
        m_instances.push_back(instance);
        EXPECT_TRUE(instance->Create(info)) << info.race;
        return *instance;
    }

    // A player of the fixture race standing at the pixel position, its label registered.
    CInstanceBase& Player(uint32_t vid, float x = 0.0f, float y = 0.0f, bool main = false) {
        SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
        info.vid = vid;
        info.name = "Player" + std::to_string(vid);
        info.x = static_cast<int32_t>(x);
        info.y = static_cast<int32_t>(y);
        CInstanceBase& instance = MakeFound(info);
        if (main) instance.SetMainInstance();
        Frame(instance);  // the actor's drawn position follows its place at the frame
        return instance;
    }

    // The steps a frame of the game runs.
    void Place() {
        m_tails->UpdateAllTextTail();
        m_tails->UpdateShowingTextTail();
        m_tails->ArrangeTextTail();
    }

    static int32_t Width(const CGraphicTextInstance* text) {
        int32_t width = 0, height = 0;
        text->GetTextSize(&width, &height);
        return width;
    }

    std::string TailInfo() const {
        std::string info;
        m_tails->GetInfo(&info);
        return info;
    }

    CCameraManager m_cameras;
    CGraphicDevice m_device;
    D3DPtr<RecordingDirect3D> m_direct3D;
    CPythonGraphic m_graphic;
    std::unique_ptr<CPythonTextTail> m_tails;
};

}  // namespace instancetest
