#pragma once
// Sends the calls a recording device recorded to a device again, as they were: the device's own
// share of a frame, which the benchmarks measure against the engine's whole frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/d3d8/RecordingDevice.h"

// Drops what the device recorded of the draws (the replay makes it again).
inline void StripRecordedDraws(std::vector<RecordedCall>& calls) {
    for (RecordedCall& call : calls) {
        call.vertices.clear();
        call.indices.clear();
        call.state.reset();
    }
}

// Recorded objects are the device's own: single inheritance, so the pointer is the interface's.
template <typename Interface>
inline Interface* ObjectOf(const RecordedCall& call) {
    return static_cast<Interface*>(const_cast<void*>(call.object));
}

// Null when every call was sent, else the name of the first call it cannot send.
inline const char* ReplayRecordedCalls(IDirect3DDevice8& device, const std::vector<RecordedCall>& calls) {
    for (const RecordedCall& call : calls) {
        switch (call.call) {
            case D3DCall::BeginScene:
                device.BeginScene();
                break;
            case D3DCall::EndScene:
                device.EndScene();
                break;
            case D3DCall::SetRenderState:
                device.SetRenderState(static_cast<D3DRENDERSTATETYPE>(call.Arg(0)), call.Arg(1));
                break;
            case D3DCall::SetTextureStageState:
                device.SetTextureStageState(call.Arg(0), static_cast<D3DTEXTURESTAGESTATETYPE>(call.Arg(1)),
                                            call.Arg(2));
                break;
            case D3DCall::SetTexture:
                device.SetTexture(call.Arg(0), ObjectOf<IDirect3DBaseTexture8>(call));
                break;
            case D3DCall::SetTransform:
                device.SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(call.Arg(0)), &call.matrix);
                break;
            case D3DCall::SetVertexShader:
                device.SetVertexShader(call.Arg(0));
                break;
            case D3DCall::SetVertexShaderConstant:
                device.SetVertexShaderConstant(call.Arg(0), call.floats.data(), call.Arg(1));
                break;
            case D3DCall::SetStreamSource:
                device.SetStreamSource(call.Arg(0), ObjectOf<IDirect3DVertexBuffer8>(call), call.Arg(1));
                break;
            case D3DCall::SetIndices:
                device.SetIndices(ObjectOf<IDirect3DIndexBuffer8>(call), call.Arg(0));
                break;
            case D3DCall::Lock: {
                BYTE* bytes = nullptr;
                ObjectOf<IDirect3DVertexBuffer8>(call)->Lock(call.Arg(0), call.Arg(1), &bytes, call.Arg(2));
                benchmark::DoNotOptimize(bytes);
                break;
            }
            case D3DCall::Unlock:
                ObjectOf<IDirect3DVertexBuffer8>(call)->Unlock();
                break;
            case D3DCall::DrawPrimitive:
                device.DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(call.Arg(0)), call.Arg(1), call.Arg(2));
                break;
            case D3DCall::DrawIndexedPrimitive:
                device.DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(call.Arg(0)), call.Arg(1), call.Arg(2),
                                            call.Arg(3), call.Arg(4));
                break;
            default:
                return GetD3DCallName(call.call);
        }
    }
    return nullptr;
}
