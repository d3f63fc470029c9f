// The instance's side of its name label: when the label is attached and detached, its colour,
// the alignment and prestige titles and the level line. The label itself belongs to the text
// tails; what the instance told it is kept in m_label.
#include "client/character/InstanceBase.h"
#include "client/character/PythonTextTail.h"
#include "engine/base/Log.h"

using namespace InstanceNameRules;

namespace {

// Alignment grade at which RefreshTextTailTitle removes the title rather than looking up a title
// name.
constexpr uint32_t kNeutralGrade = 4;
// Prestige index at which RefreshTextTailTitle removes the prestige title rather than looking up a
// prestige name.
constexpr int32_t kNoPrestigeIndex = 19;
// Added to GetMountHeight() to give the height at which the label is registered.
constexpr float kLabelHeight = 10.0f;

D3DXCOLOR ToD3DColor(const SColor& color) { return D3DXCOLOR(color.r, color.g, color.b, color.a); }

}  // namespace

// A second attach is refused with a logged error, so each attach must be paired with
// DetachTextTail. A new label starts white with no titles; titles appear only after
// RefreshTextTailTitle, and the level line only if m_level is already non-zero.
void CInstanceBase::AttachTextTail() {
    if (m_label.attached) {
        TraceError("CInstanceBase::AttachTextTail - VID [%u] ALREADY EXIST", m_actor.GetVirtualID());
        return;
    }
    m_label = SLabel{};
    m_label.attached = true;
    m_label.nameColor = kWhite;
    // m_label is marked attached even when no text-tail manager exists, so later updates still
    // record what they would have shown.
    if (CPythonTextTail* tails = CPythonTextTail::InstancePtr())
        tails->RegisterCharacterTextTail(m_guildId, m_guildRole, m_actor.GetVirtualID(), ToD3DColor(kWhite),
                                         GetMountHeight() + kLabelHeight);
    if (m_level != 0) UpdateTextTailLevel(m_level);
}

void CInstanceBase::DetachTextTail() {
    if (!m_label.attached) return;
    // The stored state is cleared before the text tail is deleted; a call while not attached does
    // nothing.
    m_label = SLabel{};
    if (CPythonTextTail* tails = CPythonTextTail::InstancePtr()) tails->DeleteCharacterTextTail(m_actor.GetVirtualID());
}

void CInstanceBase::RefreshTextTailTitle() {
    if (!m_label.attached) return;
    // Colour, alignment grade and prestige are all read again on each call, so this must be called
    // again whenever any of them changes.
    m_label.nameColor = GetNameColor();
    CPythonTextTail* tails = CPythonTextTail::InstancePtr();
    const uint32_t vid = m_actor.GetVirtualID();
    if (tails) tails->SetCharacterTextTailColor(vid, ToD3DColor(m_label.nameColor));

    const uint32_t grade = GetAlignmentGrade();
    if (grade == kNeutralGrade) {
        m_label.title.reset();
        if (tails) tails->DetachTitle(vid);
    } else if (const std::optional<std::string> text = GetTitleName(static_cast<int32_t>(grade))) {
        m_label.title = STitle{*text, GetTitleColor()};
        if (tails) tails->AttachTitle(vid, text->c_str(), ToD3DColor(m_label.title->color));
    }

    const int32_t prestige = GetPrestigeIndex();
    if (prestige == kNoPrestigeIndex) {
        m_label.prestige.reset();
        if (tails) tails->DetachPrestigeTitle(vid);
    } else if (const std::optional<std::string> text = GetPrestigeName(prestige)) {
        m_label.prestige = STitle{*text, GetPrestigeColor()};
        if (tails) tails->AttachPrestigeTitle(vid, text->c_str(), ToD3DColor(m_label.prestige->color));
    }
}

InstanceNameRules::ELevelKind CInstanceBase::__GetLevelKind() const {
    // The order of tests matters: a PC, enemy or stone counts as a fighter even if a later test
    // would also match.
    if (IsPC() || IsEnemy() || IsStone()) return ELevelKind::Fighter;
    if (IsGrowingPetRace()) return ELevelKind::GrowingPet;
    if (IsNPC()) return ELevelKind::NPC;
    return ELevelKind::Other;
}

void CInstanceBase::UpdateTextTailLevel(int32_t level) {
    if (!m_label.attached) return;
    std::optional<SLevelLine> line = GetLevelLine(__GetLevelKind(), m_race, level, IsGameMaster());
    // If the rules give no line for this kind, race and level, the level line shown before is
    // kept.
    if (!line) return;
    m_label.level = std::move(line);
    if (CPythonTextTail* tails = CPythonTextTail::InstancePtr())
        tails->AttachLevel(m_actor.GetVirtualID(), m_label.level->text.c_str(), ToD3DColor(m_label.level->color));
}

SColor CInstanceBase::GetTitleColor() const {
    // Both colour getters look the colour up from the current grade or index, so the result
    // follows those values rather than what m_label holds.
    return InstanceNameRules::GetTitleColor(static_cast<int32_t>(GetAlignmentGrade()));
}

SColor CInstanceBase::GetPrestigeColor() const { return InstanceNameRules::GetPrestigeColor(GetPrestigeIndex()); }

bool CInstanceBase::RegisterNameColor(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    return InstanceNameRules::RegisterNameColor(index, r, g, b);
}

bool CInstanceBase::RegisterTitleColor(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    return InstanceNameRules::RegisterTitleColor(index, r, g, b);
}

bool CInstanceBase::RegisterTitlePrestigeColor(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    return InstanceNameRules::RegisterTitlePrestigeColor(index, r, g, b);
}

void CInstanceBase::RegisterTitleName(int32_t grade, const char* text) {
    InstanceNameRules::RegisterTitleName(grade, text);
}

void CInstanceBase::RegisterTitlePrestigeName(int32_t index, const char* text) {
    InstanceNameRules::RegisterTitlePrestigeName(index, text);
}

void CInstanceBase::SetEmpireNameMode(bool on) { InstanceNameRules::SetEmpireNameMode(on); }
