#pragma once
// What running effect elements need around them in a test: a recording graphics device, packs
// served from memory (images, effect meshes, scripts), a resource manager that makes images
// and effect meshes, a fixed camera looking along +y from (0, -500, 0) with z up, a frustum,
// the light manager and a game clock in fixed steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectMesh.h"
#include "engine/effect/EffectMeshInstance.h"
#include "engine/effect/LightInstance.h"
#include "engine/effect/ParticleInstance.h"
#include "engine/effect/ParticleSystemInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/LightManager.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"

namespace effecttest {

inline std::string Image(uint32_t argb) {
    const testsupport::ImageBytes bytes = testsupport::EncodeTga32(4, 4, std::vector<uint32_t>(16, argb));
    return std::string(bytes.begin(), bytes.end());
}

class EffectScene : public graphicstest::GraphicDeviceFixture {
protected:
    // The packs' files besides four images fx/0.tga to fx/3.tga.
    virtual testsupport::PackedFiles::TEntries Files() const { return {}; }

    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        testsupport::PackedFiles::TEntries files = Files();
        for (int i = 0; i < 4; ++i)
            files.push_back({"fx/" + std::to_string(i) + ".tga", Image(0xFF000000u | (0x40u * (i + 1)))});
        m_files = std::make_unique<testsupport::PackedFiles>(files);
        ASSERT_TRUE(m_files->IsReady());
        m_resources = std::make_unique<CResourceManager>();
        m_resources->RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
        m_resources->RegisterResourceFactory("mde", [](const char* name) { return new CEffectMesh(name); });
        m_cameras = std::make_unique<CCameraManager>();
        m_cameras->GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0.0f, -500.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                                     D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        CScreen::SetPerspective(40.0f, 4.0f / 3.0f, 10.0f, 5000.0f);
        CScreen::UpdateViewMatrix();
        CScreen::BuildViewFrustum();
        m_lights = std::make_unique<CLightManager>();
        m_lights->Initialize();
        m_timer.SetRealTimeMode(false);
        m_timer.AddTime(1000);
        CStateManager::Instance().SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
        ASSERT_TRUE(CScreen::Begin());
        Device().ClearCalls();
    }
    void TearDown() override {
        CScreen::End();
        // Shutdown as the resource registry runs it: the instances and what they hold, the
        // data, the resources, then the effect-mesh records.
        CParticleSystemInstance::DestroySystem();
        CParticleInstance::DestroySystem();
        CEffectMeshInstance::DestroySystem();
        CLightInstance::DestroySystem();
        CGraphicImageInstance::DestroySystem();
        CEffectData::DestroySystem();
        // The lights the instances gave back stay in the manager's pool until it is destroyed.
        if (m_lights) m_lights->Destroy();
        m_lights.reset();
        m_cameras.reset();
        m_resources.reset();
        CEffectMesh::SEffectMeshData::DestroySystem();
        CTextFileLoader::DestroySystem();
        m_files.reset();
        GraphicDeviceFixture::TearDown();
    }

    CGraphicImage* ImageResource(const std::string& name) {
        return static_cast<CGraphicImage*>(m_resources->GetResourcePointer(name.c_str()));
    }
    IDirect3DTexture8* TextureOf(const std::string& name) {
        CGraphicImage* image = ImageResource(name);
        return image ? image->GetTexturePointer()->GetD3DTexture() : nullptr;
    }
    std::vector<const RecordedCall*> Draws() { return Device().CallsOf(D3DCall::DrawPrimitiveUP); }

    std::unique_ptr<testsupport::PackedFiles> m_files;
    std::unique_ptr<CResourceManager> m_resources;
    std::unique_ptr<CCameraManager> m_cameras;
    std::unique_ptr<CLightManager> m_lights;
    CTimer m_timer;
};

}  // namespace effecttest
