// Emoticons over a character's head: one effect each, at most one a second, and none while the
// one shown before still plays.
#include "client/character/InstanceBase.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectManager.h"

using namespace InstanceEffectRules;

void CInstanceBase::SetEmoticon(int32_t emoticon) {
    if (emoticon < 0 || emoticon >= kEmoticonCount) {
        TraceError("CInstanceBase[VID:%u]::SetEmoticon(eEmoticon:%d<EMOTICON_NUM:%d, isVisible=%d)",
                   m_actor.GetVirtualID(), emoticon, kEmoticonCount, 1);
        return;
    }
    if (!IsPossibleEmoticon()) return;
    const D3DXVECTOR3 offset(0.0f, 0.0f, m_actor.GetHeight() + GetMountHeight());
    const uint32_t id = GetEffectID(static_cast<int32_t>(EFFECT_EMOTICON) + emoticon);
    m_emoticonEffect = id != 0 ? m_actor.AttachEffectByID(0, nullptr, id, &offset) : 0;
    m_lastEmoticonTime = GetAppMilliseconds();
}

bool CInstanceBase::IsPossibleEmoticon() {
    if (!IsEmoticonPaceKept(GetAppMilliseconds(), m_lastEmoticonTime)) return false;
    // The emoticon shown last must have ended.
    CEffectManager* effects = CEffectManager::InstancePtr();
    return m_emoticonEffect == 0 || !effects || !effects->IsAliveEffect(m_emoticonEffect);
}
