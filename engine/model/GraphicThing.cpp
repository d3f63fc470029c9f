#include "engine/model/GraphicThing.h"

#include "engine/base/Log.h"
#include "platform/model/Model.h"

std::string CGraphicThing::CurrentModelFolder;

CGraphicThing::CGraphicThing(const char* fileName) : CResource(fileName) {}

CGraphicThing::~CGraphicThing() { OnClear(); }

CGraphicThing::TType CGraphicThing::Type() {
    static const TType type = StringToType("CGraphicThing");
    return type;
}

bool CGraphicThing::OnIsType(TType type) const { return type == Type() || CResource::OnIsType(type); }

bool CGraphicThing::OnIsEmpty() const { return !m_pgrnFile; }

bool CGraphicThing::OnLoad(uint32_t size, const void* data) {
    if (m_pgrnFile) OnClear();
    if (!data) return false;
    std::string error;
    m_pgrnFile = gr::ReadEntireFileFromMemory(data, size, error);
    if (!m_pgrnFile) {
        TraceError("CGraphicThing::OnLoad: %s: %s", GetFileName(), error.c_str());
        return false;
    }
    m_pgrnFileInfo = gr::GetFileInfo(*m_pgrnFile);
    if (!m_pgrnFileInfo) {
        OnClear();
        return false;
    }
    // Either may find nothing to build; the file loads all the same.
    LoadModels();
    LoadMotions();
    return true;
}

bool CGraphicThing::LoadModels() {
    const size_t count = m_pgrnFileInfo->models.size();
    if (count < 1) return false;

    const std::string& name = GetFileNameString();
    if (name.size() > 2 && name[1] != ':') {
        const size_t separator = name.rfind('\\');
        CurrentModelFolder = separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
    }

    m_models = std::make_unique<CGrannyModel[]>(count);
    for (size_t i = 0; i < count; ++i)
        if (!m_models[i].CreateFromGrannyModelPointer(&m_pgrnFileInfo->models[i])) return false;

    // What the models copied into their buffers; the skinned vertices stay for skinning.
    for (uint32_t section : {gr::StandardRigidVertexSection, gr::StandardRigidIndexSection,
                             gr::StandardDeformableIndexSection, gr::StandardTextureSection})
        gr::FreeFileSection(*m_pgrnFile, section);
    return true;
}

bool CGraphicThing::LoadMotions() {
    const size_t count = m_pgrnFileInfo->animations.size();
    if (count == 0) return false;
    m_motions = std::make_unique<CGrannyMotion[]>(count);
    for (size_t i = 0; i < count; ++i) m_motions[i].BindGrannyAnimation(&m_pgrnFileInfo->animations[i]);
    return true;
}

void CGraphicThing::OnClear() {
    m_motions.reset();
    m_models.reset();
    m_pgrnFileInfo = nullptr;
    m_pgrnFile.reset();
}

bool CGraphicThing::OnCreateDeviceObjects() {
    if (OnIsEmpty() || !m_models) return true;
    for (int32_t i = 0; i < GetModelCount(); ++i) m_models[i].CreateDeviceObjects();
    return true;
}

void CGraphicThing::OnDestroyDeviceObjects() {
    if (!m_models) return;
    for (int32_t i = 0; i < GetModelCount(); ++i) m_models[i].DestroyDeviceObjects();
}

int32_t CGraphicThing::GetModelCount() const {
    return m_pgrnFileInfo ? static_cast<int32_t>(m_pgrnFileInfo->models.size()) : 0;
}

CGrannyModel* CGraphicThing::GetModelPointer(int32_t index) {
    if (!m_models || index < 0 || index >= GetModelCount()) return nullptr;
    return &m_models[index];
}

int32_t CGraphicThing::GetMotionCount() const {
    return m_pgrnFileInfo ? static_cast<int32_t>(m_pgrnFileInfo->animations.size()) : 0;
}

CGrannyMotion* CGraphicThing::GetMotionPointer(int32_t index) {
    if (!CheckMotionIndex(index) || !m_motions) return nullptr;
    return &m_motions[index];
}

bool CGraphicThing::CheckMotionIndex(int32_t index) const { return index >= 0 && index < GetMotionCount(); }
