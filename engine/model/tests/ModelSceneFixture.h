#pragma once
// What the tests of model instances, level-of-detail controllers and thing instances stand on: a
// recording graphics device, model files served by name from an in-memory pack through a resource
// manager, the deform-buffer pool made as the application makes it, and the pools emptied in the
// application's order at the end of each test.
//
// Files ("obj/..."): "character.gr2" (the writer's character: its meshes together carry both
// coordinate sets, so its vertices are 40 bytes), "body.gr2" (the same model without the ground:
// 32-byte vertices), "hair.gr2", "still.gr2" (the body without animations), "walk.gr2" (motions
// only), "sword.gr2" (a rigid blade on a one-bone skeleton, 30 units long), "hall.gr2" (a rigid
// floor 1000 units wide) and "crowd.gr2" (600 skinned vertices on the body skeleton).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ReferenceObject.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/model/GraphicThing.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/PackedFiles.h"
#include "tools/model/ModelWriter.h"

namespace modeltest {

// The body skeleton's bones: "root" at the origin and "arm" 10 units along +x.
modeltool::SModelFile BodyFile();
modeltool::SModelFile SwordFile();
// A rigid square floor of the given width on the body skeleton.
modeltool::SModelFile FloorFile(float width);
// `count` skinned vertices on the body skeleton, in a row along +x.
modeltool::SModelFile CrowdFile(uint32_t count);

// (x, y, z) of vertex `index` of 32- or 40-byte vertices.
D3DXVECTOR3 PositionAt(const std::vector<uint8_t>& bytes, size_t stride, size_t index);
// Every byte of the device buffer.
std::vector<uint8_t> BufferBytes(IDirect3DVertexBuffer8* buffer);

::testing::AssertionResult Near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-3f);

class ModelSceneFixture : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The file's resource, referenced (and so loaded) until the test ends.
    CGraphicThing* Thing(const char* name);
    // The application's clock, in real-time mode over a millisecond source the test moves.
    void AdvanceClock(uint32_t milliseconds);

    std::unique_ptr<testsupport::PackedFiles> m_files;
    std::unique_ptr<CResourceManager> m_manager;
    std::vector<CReferencePointer<CResource>> m_held;
    std::unique_ptr<CTimer> m_timer;
    std::unique_ptr<CCameraManager> m_cameras;
    uint32_t m_milliseconds = 1000;
};

}  // namespace modeltest
