#pragma once
// The code-made characters over a graphics device made on the recording device (the interface
// quads need its vertex buffers), the interface screen, the preview manager with preview 1 of
// 64 x 48, and two pictures, "ui/preview.tga" (32 x 16) and "ui/other.tga" (8 x 8).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/base/AppModuleValues.h"
#include "client/character/InstanceBase.h"
#include "client/character/tests/CharacterWorld.h"
#include "client/features/ModelPreviewManager.h"
#include "engine/graphics/Screen.h"
#include "engine/ui/PythonGraphic.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "world/actor/RaceManager.h"

namespace previewtest {

using namespace charactertest;

constexpr uint32_t kNpcRaceOfActor = 9;  // the first race SelectModelActor makes no player of
const RECT kRect{10, 20, 74, 68};        // 64 x 48, the preview's size

inline std::string Picture(uint32_t width, uint32_t height) {
    const testsupport::ImageBytes bytes =
        testsupport::EncodeTga32(width, height, std::vector<uint32_t>(width * height, 0xFF2060A0));
    return std::string(bytes.begin(), bytes.end());
}

class PreviewFixture : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        m_world = std::make_unique<CCharacterWorld>(SBodySize{}, false);
        ASSERT_TRUE(m_world->IsReady());
        CRaceManager::Instance().RegisterRaceName(kNpcRaceOfActor, (std::string("#") + kFolder).c_str());
        m_world->AddFile("ui/preview.tga", Picture(32, 16));
        m_world->AddFile("ui/other.tga", Picture(8, 8));
        m_graphic = std::make_unique<CPythonGraphic>();
        m_previews = std::make_unique<CModelPreviewManager>();
        ASSERT_TRUE(m_previews->CreateRenderTarget(1, 64, 48));
        m_preview = m_previews->GetPreview(1);
    }
    void TearDown() override {
        GetAppModuleValues().hairColorEnable = 0;
        m_preview.reset();
        m_previews.reset();
        m_graphic.reset();
        m_world.reset();
        GraphicDeviceFixture::TearDown();
    }

    // The target, clear, viewport and draw calls one pass makes on the device, within a scene.
    template <typename Pass>
    std::vector<RecordedCall> Calls(Pass pass) {
        CScreen::Begin();
        Device().ClearCalls();
        pass();
        CScreen::End();
        std::vector<RecordedCall> calls;
        for (D3DCall kind :
             {D3DCall::SetRenderTarget, D3DCall::Clear, D3DCall::SetViewport, D3DCall::DrawIndexedPrimitive})
            for (const RecordedCall* call : Device().CallsOf(kind)) calls.push_back(*call);
        return calls;
    }
    // The draws among them that the device took.
    static std::vector<const RecordedCall*> Draws(const std::vector<RecordedCall>& calls) {
        std::vector<const RecordedCall*> draws;
        for (const RecordedCall& call : calls)
            if (call.call == D3DCall::DrawIndexedPrimitive && SUCCEEDED(call.result)) draws.push_back(&call);
        return draws;
    }
    // The largest x and y of a drawn interface quad.
    static D3DXVECTOR2 FarCorner(const RecordedCall& draw) {
        D3DXVECTOR2 corner(0.0f, 0.0f);
        for (const SPDTVertex& vertex : draw.Vertices<SPDTVertex>()) {
            corner.x = std::max(corner.x, vertex.position.x);
            corner.y = std::max(corner.y, vertex.position.y);
        }
        return corner;
    }
    // The model's armour, weapon, hair and sash.
    static std::vector<uint32_t> Parts(const CInstanceBase& model) {
        return {model.GetPartItemID(CInstanceBase::PART_ARMOR), model.GetPartItemID(CInstanceBase::PART_WEAPON),
                model.GetPartItemID(CInstanceBase::PART_HAIR), model.GetPartItemID(CInstanceBase::PART_SASH)};
    }
    // The preview's window has drawn once: the preview knows its rectangle.
    void PlaceWindow() { m_preview->SetRenderingRect(kRect); }
    // Game frames of 16 ms: the previews' update and deformation.
    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            m_world->Tick(16);
            m_previews->UpdateModels();
            m_previews->DeformModels();
        }
    }

    std::unique_ptr<CCharacterWorld> m_world;
    std::unique_ptr<CPythonGraphic> m_graphic;
    std::unique_ptr<CModelPreviewManager> m_previews;
    std::shared_ptr<CModelPreview> m_preview;
};

}  // namespace previewtest
