#pragma once
// The texts that float over the world: each character's name label (name, guild mark and
// guild name, alignment title, prestige title, level line, AI marker), the chat and info lines
// characters speak for a few seconds, and the names of ground items with their owner. Tails are
// kept by VID; each frame the scripts show the near ones, the tails are placed on screen (item
// names stacked so they do not overlap, expired lines removed) and drawn.
//
// A tail follows its owner object by pointer, so whoever destroys the owner deletes the tail
// first: a character instance deletes its label and its chat line when it is destroyed. A
// deleted tail leaves the showing lists at once and is never drawn or touched again.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/base/Singleton.h"
#include "platform/d3d8/D3DX8Math.h"

class CGraphicMarkInstance;
class CGraphicObjectInstance;
class CGraphicText;
class CGraphicTextInstance;

class CPythonTextTail : public CSingleton<CPythonTextTail> {
public:
    // Tails further from the main character are drawn at the projected depth.
    static constexpr float kNearDepthDistance = 1300.0f;
    // ShowAllTextTail shows the tails nearer than this.
    static constexpr float kShowAllDistance = 3500.0f;
    // An item name is moved below the ones it overlaps at most this often a frame.
    static constexpr int32_t kMaxArrangeMoves = 20;
    // A label stands this far above its character's chat line.
    static constexpr float kLabelAboveChat = 17.0f;
    static constexpr uint32_t kNoPick = 0xFFFFFFFFu;

    struct STextTail {
        virtual ~STextTail() = default;

        CGraphicTextInstance* text = nullptr;  // name, item name or chat line
        CGraphicTextInstance* ownerText = nullptr;
        CGraphicMarkInstance* guildMark = nullptr;
        CGraphicTextInstance* guildText = nullptr;
        CGraphicTextInstance* titleText = nullptr;
        CGraphicTextInstance* levelText = nullptr;
        CGraphicTextInstance* prestigeText = nullptr;
        CGraphicTextInstance* aiFlagText = nullptr;
        CGraphicObjectInstance* owner = nullptr;
        uint32_t vid = 0;
        float x = -100.0f, y = -100.0f, z = 0.0f;  // screen position and depth
        float distance = 0.0f;                     // ground distance to the main character
        D3DXCOLOR color{1.0f, 1.0f, 1.0f, 1.0f};
        uint32_t isChat = 0;  // 1 a chat line, 0 an info line
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        uint32_t expireTime = 0;  // timer milliseconds
        float height = 0.0f;      // above the owner's position
        bool isPlayer = false;
    };
    using TTextTailMap = std::map<uint32_t, STextTail*>;
    using TTextTailList = std::vector<STextTail*>;

    CPythonTextTail();
    ~CPythonTextTail() override;

    // Takes the default font.
    void Initialize();
    // Releases every tail and the pooled records.
    void Clear();
    void Destroy();

    // Nothing without a live instance of the VID. A label the VID already has is released
    // first.
    void RegisterCharacterTextTail(uint32_t guildId, uint8_t guildRole, uint32_t vid, const D3DXCOLOR& color,
                                   float height);
    void RegisterItemTextTail(uint32_t vid, const char* name, CGraphicObjectInstance* owner);
    void RegisterChatTail(uint32_t vid, const char* text);
    void RegisterInfoTail(uint32_t vid, const char* text);
    void SetItemTextTailOwner(uint32_t vid, const char* ownerName);
    void SetCharacterTextTailColor(uint32_t vid, const D3DXCOLOR& color);
    // Releases the label and the VID's chat line.
    void DeleteCharacterTextTail(uint32_t vid);
    // Releases the VID's chat or info line, if any (a character instance going away); given an
    // owner, only a line that follows that owner (the VID may have passed to another character).
    void DeleteChatTextTail(uint32_t vid, const CGraphicObjectInstance* owner = nullptr);
    void DeleteItemTextTail(uint32_t vid);

    // Titles, prestige titles and level lines change only while the PK-title switch is on.
    void AttachTitle(uint32_t vid, const char* text, const D3DXCOLOR& color);
    void DetachTitle(uint32_t vid);
    void AttachPrestigeTitle(uint32_t vid, const char* text, const D3DXCOLOR& color);
    void DetachPrestigeTitle(uint32_t vid);
    void AttachLevel(uint32_t vid, const char* text, const D3DXCOLOR& color);
    void EnablePKTitle(bool enable) { m_isPKTitle = enable; }
    bool IsPKTitle() const { return m_isPKTitle; }

    void ShowCharacterTextTail(uint32_t vid);
    void ShowItemTextTail(uint32_t vid);
    void HideAllTextTail();
    void ShowAllTextTail();

    // The per-frame steps, in this order.
    void UpdateAllTextTail();
    void UpdateShowingTextTail();
    void ArrangeTextTail();
    void Render();

    // The first item name (by VID, shown or not) under the point, selected; kNoPick for none.
    uint32_t PickItemTextTail(int32_t x, int32_t y);
    uint32_t Pick(int32_t x, int32_t y) { return PickItemTextTail(x, y); }
    void SelectItemName(uint32_t vid);

    bool GetPosition(uint32_t vid, float* x, float* y, float* z) const;
    bool IsChat(uint32_t vid) const;
    void GetInfo(std::string* info) const;

    // What the tests look at.
    const STextTail* FindCharacterTextTail(uint32_t vid) const;
    const STextTail* FindChatTextTail(uint32_t vid) const;
    const STextTail* FindItemTextTail(uint32_t vid) const;
    const TTextTailList& GetCharacterShowingList() const { return m_characterShowing; }
    const TTextTailList& GetItemShowingList() const { return m_itemShowing; }

private:
    STextTail* NewTextTail(uint32_t vid, const char* text, CGraphicObjectInstance* owner, float height,
                           const D3DXCOLOR& color);
    void DeleteTextTail(STextTail* tail);
    CGraphicTextInstance* NewText(uint8_t horizontalAlign) const;
    // The chat or info line of the VID's instance, made or renewed.
    void RegisterSpokenTail(uint32_t vid, const char* text, bool isChat);
    STextTail* FindCharacter(uint32_t vid) const;
    void UpdateDistance(STextTail& tail, const D3DXVECTOR3& mainPixelPosition) const;
    void UpdateScreenPosition(STextTail& tail) const;
    void ArrangeItemTail(STextTail& tail);
    void ArrangeCharacterTail(STextTail& tail);
    void RenderCharacterTail(STextTail& tail) const;
    void RenderItemTail(STextTail& tail) const;
    void AppendCharacterTail(STextTail& tail);

    TTextTailMap m_characterTails;
    TTextTailMap m_itemTails;
    TTextTailMap m_chatTails;
    TTextTailList m_characterShowing;
    TTextTailList m_itemShowing;
    CDynamicPool<STextTail> m_pool;
    CGraphicText* m_font = nullptr;  // the front end holds its reference
    bool m_isPKTitle = true;
};
