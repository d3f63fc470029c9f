#pragma once
// Sets states through the state manager's one saved value per state and puts them all back,
// in reverse order, when it goes out of scope. A drawing that saves the same state as its
// caller must not use it for that state: the caller's saved value would be overwritten.
#include <cstdint>

#include "engine/graphics/StateManager.h"

class CStateSaver {
public:
    explicit CStateSaver(CStateManager& states) : m_states(states) {}
    ~CStateSaver() {
        while (m_count > 0) {
            const SEntry& entry = m_entries[--m_count];
            switch (entry.kind) {
                case KIND_RENDER:
                    m_states.RestoreRenderState(static_cast<D3DRENDERSTATETYPE>(entry.type));
                    break;
                case KIND_STAGE:
                    m_states.RestoreTextureStageState(entry.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(entry.type));
                    break;
                case KIND_TRANSFORM:
                    m_states.RestoreTransform(static_cast<D3DTRANSFORMSTATETYPE>(entry.type));
                    break;
                case KIND_VERTEX_SHADER:
                    m_states.RestoreVertexShader();
                    break;
            }
        }
    }
    CStateSaver(const CStateSaver&) = delete;
    CStateSaver& operator=(const CStateSaver&) = delete;

    void RenderState(D3DRENDERSTATETYPE state, DWORD value) {
        if (Remember(KIND_RENDER, 0, state)) m_states.SaveRenderState(state, value);
    }
    void StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
        if (Remember(KIND_STAGE, stage, type)) m_states.SaveTextureStageState(stage, type, value);
    }
    void Transform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
        if (Remember(KIND_TRANSFORM, 0, type)) m_states.SaveTransform(type, matrix);
    }
    void VertexShader(DWORD handle) {
        if (Remember(KIND_VERTEX_SHADER, 0, 0)) m_states.SaveVertexShader(handle);
    }

private:
    enum EKind : uint8_t { KIND_RENDER, KIND_STAGE, KIND_TRANSFORM, KIND_VERTEX_SHADER };
    struct SEntry {
        EKind kind;
        DWORD stage;
        DWORD type;
    };
    static constexpr uint32_t kCapacity = 32;

    // False (and nothing is set) when the saver is full: a state it cannot put back is left alone.
    bool Remember(EKind kind, DWORD stage, DWORD type) {
        if (m_count == kCapacity) return false;
        m_entries[m_count++] = SEntry{kind, stage, type};
        return true;
    }

    CStateManager& m_states;
    SEntry m_entries[kCapacity];
    uint32_t m_count = 0;
};
