/*
 * Drives RecordingDevice and RecordingDirect3D through their Direct3D 8 interfaces and checks
 * three things after each call: the HRESULT returned, the recorded call list (Describe, Calls,
 * Count, Last) and the device state the recorder keeps (State). Every test gets a fresh device
 * from the fixture, so default state can be asserted directly. Script() injects results: FailNext
 * affects only the next call of one kind, while SetResult holds until it is replaced. A scripted
 * failure is still recorded, but it changes no state and leaves out-pointers null. D3DPtr counts
 * references, and LiveResourceCount shows which resources the device still holds.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d8/RecordingDevice.h"
#include "platform/d3d8/RecordingDirect3D.h"

namespace {

// Matches the D3DFVF_XYZ | D3DFVF_DIFFUSE layout used by MakeVertices: three floats, then a packed
// colour, 16 bytes in all. The colour field is what the draw tests read back to tell vertices
// apart.
struct Vertex {
    float x, y, z;
    DWORD colour;
};

class RecordingDeviceTest : public ::testing::Test {
protected:
    // Recreated for each test, so no recorded calls or state carry over from one test to the next.
    D3DPtr<RecordingDevice> device{RecordingDevice::Create()};

    // Creates a managed, write-only vertex buffer sized exactly to the vector and fills it through
    // one whole-buffer lock. The offset and size of 0 in Lock mean "from the start, to the end".
    // EXPECT rather than ASSERT is used because a helper returning a value cannot use ASSERT.
    D3DPtr<IDirect3DVertexBuffer8> MakeVertices(const std::vector<Vertex>& vertices) {
        D3DPtr<IDirect3DVertexBuffer8> buffer;
        EXPECT_EQ(device->CreateVertexBuffer(static_cast<UINT>(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY,
                                             D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, buffer.Receive()),
                  D3D_OK);
        BYTE* data = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
        return buffer;
    }
};

// Describe prints state types by name and values as numbers, so D3DCULL_NONE shows as 1 and
// D3DTOP_SELECTARG2 as 3. A matrix argument shows only as "matrix", and its contents are read back
// through Last(...)->matrix.
TEST_F(RecordingDeviceTest, RecordsStateChangesWithTheirArgumentsAndKeepsTheState) {
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 2.0f;
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTransform(D3DTS_WORLD, &world);
    device->LightEnable(3, TRUE);

    EXPECT_EQ(device->Describe(),
              (std::vector<std::string>{"SetRenderState(CULLMODE, 1)", "SetTextureStageState(1, COLOROP, 3)",
                                        "SetTransform(WORLD, matrix)", "LightEnable(3, 1)"}));
    EXPECT_EQ(device->Count(D3DCall::SetRenderState), 1u);
    EXPECT_EQ(device->Last(D3DCall::SetTransform)->matrix._22, 2.0f);
    EXPECT_EQ(device->State().renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(device->State().stageStates[1][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_SELECTARG2));
    EXPECT_EQ(device->State().GetTransform(D3DTS_WORLD)._33, 2.0f);
    EXPECT_EQ(device->State().lights.at(3).enabled, TRUE);
    // A fresh device holds the documented defaults.
    EXPECT_EQ(device->State().renderStates[D3DRS_LIGHTING], static_cast<DWORD>(TRUE));
    EXPECT_EQ(device->State().stageStates[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));

    // ClearCalls empties only the call log. The state checked above is untouched by it.
    device->ClearCalls();
    EXPECT_TRUE(device->Calls().empty());
}

// Each refused call still enters the log, four in all: a render state type past the known range,
// texture stage 8, an unknown transform type with a null matrix, and EndScene without BeginScene.
// A call that returns a failure is described with a trailing " failed".
TEST_F(RecordingDeviceTest, BadArgumentsAreRefusedAndStillRecorded) {
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(500), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(7), nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Describe().back(), "EndScene() failed");
    EXPECT_EQ(device->Calls().size(), 4u);
}

TEST_F(RecordingDeviceTest, ScriptedResultsFailCallsWithoutEffect) {
    device->Script().FailNext(D3DCall::CreateTexture, D3DERR_OUTOFVIDEOMEMORY);
    // Starts the out-pointer at a non-null value, so the check below proves that the failing call
    // writes nullptr to it.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(texture, nullptr);
    // FailNext is used up by the call before, so this identical call succeeds and its created
    // object is recorded.
    EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(device->Last(D3DCall::CreateTexture)->object, texture);
    texture->Release();

    // SetResult is sticky: both calls return DEVICENOTRESET until the result is set back to
    // D3D_OK.
    device->Script().SetResult(D3DCall::TestCooperativeLevel, D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    device->Script().SetResult(D3DCall::TestCooperativeLevel, D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    device->Script().FailNext(D3DCall::SetRenderState, E_FAIL);
    EXPECT_EQ(device->SetRenderState(D3DRS_ZENABLE, 0), E_FAIL);
    // The scripted failure leaves ZENABLE at its default TRUE, because a failed call has no effect
    // on state.
    EXPECT_EQ(device->State().renderStates[D3DRS_ZENABLE], static_cast<DWORD>(TRUE));
}

TEST_F(RecordingDeviceTest, TexturesHoldZeroedLevelsThatLocksWrite) {
    D3DPtr<IDirect3DTexture8> texture;
    // Level count 0 asks for a full chain: 64x32, 32x16, 16x8, 8x4, 4x2, 2x1 and 1x1 make 7
    // levels. Once width reaches 1, each further level keeps the other side at 1 at least.
    ASSERT_EQ(device->CreateTexture(64, 32, 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, texture.Receive()), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 7u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(6, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);

    // Write a 2x2 block at (3, 1) through a sub-rectangle lock.
    const RECT block = {3, 1, 5, 3};
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, &block, 0), D3D_OK);
    // A sub-rectangle lock still reports the full row pitch of the level, 64 texels at 2 bytes
    // (A4R4G4B4) = 128. pBits points at texel (3, 1).
    EXPECT_EQ(locked.Pitch, 128);
    // The level is still locked, so a second lock of it is refused.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    for (int row = 0; row < 2; ++row) {
        auto* pixels = reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + row * locked.Pitch);
        pixels[0] = pixels[1] = 0xF00F;
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

    // A read-only relock of the whole level shows that only the four texels inside the block
    // changed, and that a new texture starts out zeroed.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    int written = 0;
    for (int y = 0; y < 32; ++y) {
        const auto* row = reinterpret_cast<const WORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 3 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(row[x], inside ? 0xF00F : 0) << x << "," << y;
            written += row[x] != 0;
        }
    }
    EXPECT_EQ(written, 4);
    texture->UnlockRect(0);

    // Right edge 65 passes the level width of 64, so the lock is refused.
    const RECT outside = {60, 0, 65, 4};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    D3DPtr<IDirect3DTexture8> refused;
    // Both creations are refused: the first for its 8192 width, the second because an 8x8 texture
    // has only 4 levels (8, 4, 2, 1) and 5 are asked for.
    EXPECT_EQ(device->CreateTexture(8192, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, refused.Receive()),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(8, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, refused.Receive()),
              D3DERR_INVALIDCALL);
}

// DXT1 stores 4x4 texel blocks of 8 bytes. The pitch is therefore bytes per row of blocks: 16 / 4
// = 4 blocks x 8 = 32. The rect {4,4,8,8} is block column 1 of block row 1, so its offset is 1 x
// 32 + 1 x 8 = 40 bytes.
TEST_F(RecordingDeviceTest, CompressedLevelsAreLaidOutInBlocks) {
    D3DPtr<IDirect3DTexture8> texture;
    ASSERT_EQ(device->CreateTexture(16, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, texture.Receive()), D3D_OK);
    D3DLOCKED_RECT whole, block;
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    texture->UnlockRect(0);
    const RECT second = {4, 4, 8, 8};
    ASSERT_EQ(texture->LockRect(0, &block, &second, 0), D3D_OK);
    texture->UnlockRect(0);
    EXPECT_EQ(whole.Pitch, 32);  // four 8-byte blocks
    EXPECT_EQ(static_cast<BYTE*>(block.pBits) - static_cast<BYTE*>(whole.pBits), 32 + 8);
}

TEST_F(RecordingDeviceTest, BufferLocksStayInsideTheBuffer) {
    D3DPtr<IDirect3DIndexBuffer8> buffer;
    ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, buffer.Receive()),
              D3D_OK);
    BYTE* data = nullptr;
    // Size 0 means "to the end", so offset 8 of a 12-byte buffer locks the last 4 bytes.
    EXPECT_EQ(buffer->Lock(8, 0, &data, 0), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    // 8 + 5 = 13 passes the 12-byte end, and offset 13 starts past it. Neither of these failed
    // locks leaves anything locked, so the Unlock that follows is refused too.
    EXPECT_EQ(buffer->Lock(8, 5, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Lock(13, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    device->Script().FailNext(D3DCall::Lock, D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3DERR_INVALIDCALL);
    // A scripted failure still records the arguments as offset, size, flags.
    EXPECT_EQ(device->Last(D3DCall::Lock)->args, (std::vector<DWORD>{0, 0, D3DLOCK_DISCARD}));
    EXPECT_EQ(device->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, buffer.Receive()), D3DERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, DrawsRecordTheVerticesTheyUse) {
    const std::vector<Vertex> vertices = {{0, 0, 0, 0xA}, {1, 0, 0, 0xB}, {0, 1, 0, 0xC}, {1, 1, 0, 0xD}};
    D3DPtr<IDirect3DVertexBuffer8> vertexBuffer = MakeVertices(vertices);
    D3DPtr<IDirect3DIndexBuffer8> indexBuffer;
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, indexBuffer.Receive()), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(indexBuffer->Lock(0, 0, &data, 0), D3D_OK);
    const WORD indices[] = {0, 2, 1, 2, 3, 1};
    std::memcpy(data, indices, sizeof indices);
    indexBuffer->Unlock();

    device->SetStreamSource(0, vertexBuffer.Get(), sizeof(Vertex));
    device->SetIndices(indexBuffer.Get(), 0);
    // Refused because no BeginScene has run. A nested BeginScene is refused the same way.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL) << "outside a scene";
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);

    // Start vertex 1 with one triangle takes vertices 1 to 3, so the recorded copy holds colours
    // 0xB, 0xC and 0xD.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3D_OK);
    const auto drawn = device->Last(D3DCall::DrawPrimitive)->Vertices<Vertex>();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].colour, 0xBu);
    EXPECT_EQ(drawn[2].colour, 0xDu);
    // Start 2 would need vertices 2 to 4, but the buffer holds only 0 to 3.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1), D3DERR_INVALIDCALL) << "past the buffer";

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Start index 3 with one triangle reads indices[3..5] = {2, 3, 1}. The recorded vertices
    // follow that order: colours 0xC, 0xD and 0xB.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 1), D3D_OK);
    const RecordedCall* indexed = device->Last(D3DCall::DrawIndexedPrimitive);
    EXPECT_EQ(indexed->indices, (std::vector<DWORD>{2, 3, 1}));
    const auto corners = indexed->Vertices<Vertex>();
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[0].colour, 0xCu);
    EXPECT_EQ(corners[1].colour, 0xDu);
    EXPECT_EQ(corners[2].colour, 0xBu);
    // The state at the draw travels with it.
    EXPECT_EQ(indexed->state->renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
    // Each draw carries a snapshot of the state at its own call. The earlier DrawPrimitive still
    // shows the default D3DCULL_CCW, even though CULLMODE changed after it.
    EXPECT_EQ(device->Last(D3DCall::DrawPrimitive)->state->renderStates[D3DRS_CULLMODE],
              static_cast<DWORD>(D3DCULL_CCW));

    // Indices beyond the vertex buffer are refused (base vertex 2 pushes index 3 past the end).
    device->SetIndices(indexBuffer.Get(), 2);
    // With base vertex 2, index 3 reads vertex 5, past the 4-vertex buffer.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
}

TEST_F(RecordingDeviceTest, UserMemoryDrawsUnbindStreamZero) {
    const std::vector<Vertex> vertices = {{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 3}};
    D3DPtr<IDirect3DVertexBuffer8> vertexBuffer = MakeVertices(vertices);
    D3DPtr<IDirect3DIndexBuffer8> indexBuffer;
    ASSERT_EQ(device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, indexBuffer.Receive()), D3D_OK);
    device->SetStreamSource(0, vertexBuffer.Get(), sizeof(Vertex));
    device->SetIndices(indexBuffer.Get(), 0);
    device->BeginScene();

    // A user-memory draw clears stream 0, as the check below shows, but leaves the bound index
    // buffer in place. The recorded vertices are copied from the caller's memory.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices.data(), sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(device->State().streams[0].buffer, nullptr);
    EXPECT_EQ(device->State().indices, indexBuffer.Get());
    EXPECT_EQ(device->Last(D3DCall::DrawPrimitiveUP)->Vertices<Vertex>()[2].colour, 3u);

    const WORD indices[] = {2, 1, 2};
    // The indices {2, 1, 2} sit inside the declared range of minimum index 1 and 2 vertices, that
    // is vertices 1 and 2. The first recorded vertex is vertex 2, colour 3. Unlike
    // DrawPrimitiveUP, this call also unbinds the index buffer.
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 2, 1, indices, D3DFMT_INDEX16, vertices.data(),
                                             sizeof(Vertex)),
              D3D_OK);
    EXPECT_EQ(device->Last(D3DCall::DrawIndexedPrimitiveUP)->Vertices<Vertex>()[0].colour, 3u);
    EXPECT_EQ(device->State().indices, nullptr);
    // Index 0 falls below the minimum vertex index of 1, so this draw is refused.
    const WORD belowRange[] = {0, 1, 2};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 2, 1, belowRange, D3DFMT_INDEX16, vertices.data(),
                                             sizeof(Vertex)),
              D3DERR_INVALIDCALL);
    device->EndScene();
}

// SetTexture takes its own reference. Release returns the remaining count, 1, and the texture
// stays live until it is unbound.
TEST_F(RecordingDeviceTest, BoundResourcesLiveUntilUnbound) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    device->SetTexture(0, texture);
    EXPECT_EQ(texture->Release(), 1u) << "the device still holds it";
    EXPECT_EQ(device->LiveResourceCount(), 1u);
    device->SetTexture(0, nullptr);
    EXPECT_EQ(device->LiveResourceCount(), 0u);

    // A level surface keeps its texture alive.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    // GetSurfaceLevel gives a surface that holds a reference to its texture. The texture stays
    // alive after its own Release, and goes only when the level surface is released.
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    texture->Release();
    EXPECT_EQ(device->LiveResourceCount(), 1u);
    D3DSURFACE_DESC desc;
    EXPECT_EQ(level->GetDesc(&desc), D3D_OK);
    level->Release();
    EXPECT_EQ(device->LiveResourceCount(), 0u);
}

TEST_F(RecordingDeviceTest, RenderTargetsSwitchAndSetTheViewport) {
    D3DPtr<IDirect3DTexture8> target;
    ASSERT_EQ(
        device->CreateTexture(128, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, target.Receive()),
        D3D_OK);
    D3DPtr<IDirect3DSurface8> surface, depth, backBuffer, backDepth;
    ASSERT_EQ(target->GetSurfaceLevel(0, surface.Receive()), D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(128, 64, D3DFMT_D16, D3DMULTISAMPLE_NONE, depth.Receive()), D3D_OK);
    ASSERT_EQ(device->GetRenderTarget(backBuffer.Receive()), D3D_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(backDepth.Receive()), D3D_OK);

    // Setting a render target resizes the viewport to that target: 128x64 here, and the 800-wide
    // back buffer after switching back.
    ASSERT_EQ(device->SetRenderTarget(surface.Get(), depth.Get()), D3D_OK);
    EXPECT_EQ(device->State().viewport.Width, 128u);
    EXPECT_EQ(device->State().viewport.Height, 64u);
    // The back buffer's depth surface is larger than the target, which is allowed; a colour
    // surface is not a depth surface.
    EXPECT_EQ(device->SetRenderTarget(surface.Get(), surface.Get()), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetRenderTarget(backBuffer.Get(), backDepth.Get()), D3D_OK);
    EXPECT_EQ(device->State().viewport.Width, 800u);

    D3DPtr<IDirect3DTexture8> managedTarget;
    // Render-target textures are refused in the managed pool, while the same request in
    // D3DPOOL_DEFAULT succeeds above.
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                    managedTarget.Receive()),
              D3DERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, ResetReturnsToTheDefaultStateWithNothingBound) {
    D3DPtr<IDirect3DVertexBuffer8> buffer = MakeVertices({{0, 0, 0, 0}});
    device->SetStreamSource(0, buffer.Get(), sizeof(Vertex));
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DPRESENT_PARAMETERS parameters = device->PresentParameters();
    parameters.BackBufferWidth = 1024;
    parameters.BackBufferHeight = 768;
    // Reset brings back the default state (LIGHTING TRUE), unbinds streams, sizes the viewport and
    // back buffer from the new parameters, and records the back-buffer width as its first
    // argument.
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->State().renderStates[D3DRS_LIGHTING], static_cast<DWORD>(TRUE));
    EXPECT_EQ(device->State().streams[0].buffer, nullptr);
    EXPECT_EQ(device->State().viewport.Width, 1024u);
    EXPECT_EQ(device->Last(D3DCall::Reset)->Arg(0), 1024u);
    D3DPtr<IDirect3DSurface8> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.Receive()), D3D_OK);
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Height, 768u);

    device->Script().FailNext(D3DCall::Reset, D3DERR_DEVICELOST);
    parameters.BackBufferWidth = 640;
    // A failed Reset keeps the previous present parameters, so the width stays 1024 and not 640.
    EXPECT_EQ(device->Reset(&parameters), D3DERR_DEVICELOST);
    EXPECT_EQ(device->PresentParameters().BackBufferWidth, 1024u);
}

TEST_F(RecordingDeviceTest, DeclarationsGetOddHandles) {
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_STREAM(1),
                                 D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2), D3DVSD_END()};
    DWORD handle = 0;
    // With a declaration and a null function, the call gives an odd handle. Declaration(handle)
    // returns the stored tokens, D3DVSD_END included, 5 in all.
    ASSERT_EQ(device->CreateVertexShader(declaration, nullptr, &handle, 0), D3D_OK);
    EXPECT_EQ(handle & 1, 1u);
    ASSERT_NE(device->Declaration(handle), nullptr);
    EXPECT_EQ(device->Declaration(handle)->size(), 5u);
    EXPECT_EQ(device->SetVertexShader(handle), D3D_OK);
    // An odd handle that was never created is refused.
    EXPECT_EQ(device->SetVertexShader(handle + 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DeleteVertexShader(handle), D3D_OK);
    // Deleting the shader that is set resets the current vertex shader to 0.
    EXPECT_EQ(device->State().vertexShader, 0u);
    const DWORD function[] = {0xFFFE0101, 0x0000FFFF};
    // Passing shader function tokens is refused, so only declaration-only handles can be made.
    EXPECT_EQ(device->CreateVertexShader(declaration, function, &handle, 0), D3DERR_INVALIDCALL);
}

TEST(RecordingDirect3DTest, EnumeratesItsAdaptersAndMakesDevices) {
    D3DPtr<RecordingDirect3D> direct3D(RecordingDirect3D::Create());
    ASSERT_EQ(direct3D->GetAdapterCount(), 1u);
    const UINT modes = direct3D->GetAdapterModeCount(0);
    ASSERT_GT(modes, 0u);
    D3DDISPLAYMODE mode;
    // Mode indices run from 0 to count - 1, so an index equal to the count is refused.
    EXPECT_EQ(direct3D->EnumAdapterModes(0, modes, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                          D3DFMT_D16),
              D3D_OK);
    EXPECT_EQ(direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                          D3DFMT_D32),
              D3DERR_NOTAVAILABLE);
    D3DCAPS8 caps;
    EXPECT_EQ(direct3D->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_NOTAVAILABLE);

    D3DPRESENT_PARAMETERS parameters = DefaultRecordingPresentParameters();
    D3DPtr<IDirect3DDevice8> device;
    // The scripted failure leaves the out-pointer null. The next call succeeds, and LastDevice
    // returns the created device.
    direct3D->Script().FailNext(D3DCall::CreateDevice, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                     device.Receive()),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(device);
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                     device.Receive()),
              D3D_OK);
    EXPECT_EQ(static_cast<IDirect3DDevice8*>(direct3D->LastDevice()), device.Get());
    // The description shows adapter, device type and behaviour flags as plain numbers.
    EXPECT_EQ(direct3D->Describe().back(), "CreateDevice(0, 1, 64)");
}

TEST(RecordingDirect3DTest, Direct3DCreate8AsksTheInstalledFactory) {
    // With no factory installed, Direct3DCreate8 returns null. With a factory installed, a wrong
    // SDK version still gets null.
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
    SetDirect3DFactory([] { return static_cast<IDirect3D8*>(RecordingDirect3D::Create()); });
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION - 1), nullptr);
    D3DPtr<IDirect3D8> direct3D(Direct3DCreate8(D3D_SDK_VERSION));
    EXPECT_TRUE(direct3D);
    // Clears the installed factory so that later tests start with none.
    SetDirect3DFactory({});
}

}  // namespace
