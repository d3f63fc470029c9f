/*
 * Keeps the floating text labels drawn over characters, dropped items and speakers, each keyed by
 * VID. Records come from a pool and sit in three maps (characters, chat and info lines, items).
 * Two lists hold the character and item records to draw. UpdateAllTextTail measures each record's
 * distance to the main instance. UpdateShowingTextTail projects records to screen pixels, and
 * ArrangeTextTail uses those pixels to lay out the lines and drop expired chat before Render
 * draws. DeleteTextTail also removes a record from both lists, so the per-frame loops never reach
 * a freed record.
 */
#include "client/character/PythonTextTail.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/base/AppModuleValues.h"
#include "client/base/FrontEndGlobals.h"
#include "client/base/LocaleService.h"
#include "client/base/PythonSystem.h"
#include "client/character/AbstractGuild.h"
#include "client/character/AbstractGuildMarks.h"
#include "client/character/InstanceBase.h"
#include "engine/base/Locale.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicMarkInstance.h"
#include "engine/graphics/GraphicObjectInstance.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/ui/PythonGraphic.h"

namespace {

using TText = CGraphicTextInstance;

// Chat lines are white; info lines keep full red and lower green and blue to 0.785.
const D3DXCOLOR kChatColor{1.0f, 1.0f, 1.0f, 1.0f};
const D3DXCOLOR kInfoColor{1.0f, 0.785f, 0.785f, 1.0f};
// Colour SelectItemName gives a picked item's name.
const D3DXCOLOR kSelectedItemColor{0.1f, 0.9f, 0.1f, 1.0f};
// Each height is added to the owner's z before projecting, so item names sit 10 units below their
// owner's position.
constexpr float kItemHeight = -10.0f;
// Spoken lines go 10 units above the actor's height.
constexpr float kSpokenHeight = 10.0f;
// Pixel gap from an item's owner line down to its name line.
constexpr float kOwnerLineHeight = 15.0f;
// Races whose labels are never shown.
constexpr uint32_t kHiddenLabelRaceFirst = 14201;
constexpr uint32_t kHiddenLabelRaceLast = 14204;

uint8_t ToByte(float channel) { return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)); }

// Packs alpha into the top byte, then red, green and blue: kSelectedItemColor (0.1, 0.9, 0.1, 1)
// becomes 0xFF1AE61A.
DWORD ToARGB(const D3DXCOLOR& color) {
    return (DWORD(ToByte(color.a)) << 24) | (DWORD(ToByte(color.r)) << 16) | (DWORD(ToByte(color.g)) << 8) |
           DWORD(ToByte(color.b));
}

// Drops the stored alpha, so arranged names and items always draw fully opaque.
DWORD Opaque(const D3DXCOLOR& color) { return ToARGB(D3DXCOLOR(color.r, color.g, color.b, 1.0f)); }

// A null value becomes an empty label, and Update runs after each new value.
void SetText(TText& text, const char* value) {
    text.SetValue(value ? value : "");
    text.Update();
}

// Outputs are zeroed first, so a size query that writes nothing reads as 0 by 0.
void TextSize(const TText& text, int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    text.GetTextSize(width, height);
}

// A missing line counts as 0 wide, which lets the arrange code add widths of optional lines
// without checks.
int32_t TextWidth(const TText* text) {
    int32_t width = 0, height = 0;
    if (text) TextSize(*text, &width, &height);
    return width;
}

// Takes the pointer by reference and nulls it, so deleting the same line twice does nothing.
void DeleteText(TText*& text) {
    if (text) TText::Delete(text);
    text = nullptr;
}

// Left and right from the name's width, top -2, bottom its height.
void SetRectFromText(CPythonTextTail::STextTail& tail) {
    // Integer halving drops an odd pixel: a 41-wide name gives 20, so left is -22 and right 22.
    int32_t width = 0, height = 0;
    TextSize(*tail.text, &width, &height);
    tail.left = static_cast<float>(-(width / 2) - 2);
    tail.right = static_cast<float>(width / 2 + 2);
    tail.top = -2.0f;
    tail.bottom = static_cast<float>(height);
}

// Compares screen rectangles (x plus left to x plus right, y plus top to y plus bottom),
// inclusive, so edges that only touch still count as overlapping.
bool Overlaps(const CPythonTextTail::STextTail& a, const CPythonTextTail::STextTail& b) {
    return a.x + a.left <= b.x + b.right && a.x + a.right >= b.x + b.left && a.y + a.top <= b.y + b.bottom &&
           a.y + a.bottom >= b.y + b.top;
}

// Without a timer this returns 0, so expiry times are then counted from zero.
uint32_t Now() {
    CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentMillisecond() : 0;
}

// Removes every copy of the pointer, not only the first.
void RemoveFrom(CPythonTextTail::TTextTailList& list, const CPythonTextTail::STextTail* tail) {
    std::erase(list, tail);
}

bool Contains(const CPythonTextTail::TTextTailList& list, const CPythonTextTail::STextTail* tail) {
    return std::find(list.begin(), list.end(), tail) != list.end();
}

}  // namespace

// Clear only runs on empty maps here, so it just resets the pool.
CPythonTextTail::CPythonTextTail() { Clear(); }

CPythonTextTail::~CPythonTextTail() { Clear(); }

// Must run before labels are made to get a font; NewText skips SetTextPointer while m_font is
// null.
void CPythonTextTail::Initialize() {
    m_font = GetDefaultFontResource();
    if (!m_font) TraceError("CPythonTextTail::Initialize - CANNOT_FIND_DEFAULT_FONT");
}

// Each record in every map goes through DeleteTextTail, which frees its text objects and returns
// it to the pool. The pool is destroyed only after that.
void CPythonTextTail::Clear() {
    for (TTextTailMap* map : {&m_characterTails, &m_chatTails, &m_itemTails}) {
        for (auto& [vid, tail] : *map) DeleteTextTail(tail);
        map->clear();
    }
    // These lists hold pointers into the maps' records, so they are emptied too.
    m_characterShowing.clear();
    m_itemShowing.clear();
    m_pool.Destroy();
}

// Freeing the pool under tails still kept would leave the maps pointing at freed records, so
// every tail is released with it.
void CPythonTextTail::Destroy() { Clear(); }

// The caller owns the returned text; it is freed through DeleteText or DeleteTextTail.
CGraphicTextInstance* CPythonTextTail::NewText(uint8_t horizontalAlign) const {
    TText* text = TText::New();
    if (m_font) text->SetTextPointer(m_font);
    text->SetHorizontalAlign(horizontalAlign);
    return text;
}

// Pool records are reused, so each is reset to a default STextTail before filling. The name colour
// is forced opaque, and the hit rectangle is sized from the name.
CPythonTextTail::STextTail* CPythonTextTail::NewTextTail(uint32_t vid, const char* value, CGraphicObjectInstance* owner,
                                                         float height, const D3DXCOLOR& color) {
    STextTail* tail = m_pool.Alloc();
    *tail = STextTail();
    tail->vid = vid;
    tail->owner = owner;
    tail->height = height;
    tail->color = color;
    tail->text = NewText(TText::HORIZONTAL_ALIGN_CENTER);
    tail->text->SetColorRGBA(color.r, color.g, color.b, 1.0f);
    SetText(*tail->text, value);
    SetRectFromText(*tail);
    return tail;
}

// Removes the record from both showing lists before freeing, so the draw loops never keep a freed
// pointer. It then deletes all seven text lines and the mark. Callers must erase the map entry
// themselves.
void CPythonTextTail::DeleteTextTail(STextTail* tail) {
    RemoveFrom(m_characterShowing, tail);
    RemoveFrom(m_itemShowing, tail);
    for (TText** text : {&tail->text, &tail->ownerText, &tail->guildText, &tail->titleText, &tail->levelText,
                         &tail->prestigeText, &tail->aiFlagText})
        DeleteText(*text);
    if (tail->guildMark) CGraphicMarkInstance::Delete(tail->guildMark);
    tail->guildMark = nullptr;
    tail->owner = nullptr;
    m_pool.Free(tail);
}

// ---------------------------------------------------------------------------------------------
// Registering

void CPythonTextTail::RegisterCharacterTextTail(uint32_t guildId, uint8_t guildRole, uint32_t vid,
                                                const D3DXCOLOR& color, float height) {
    // No tail is made without a live instance. An existing tail for the VID is freed first, so
    // re-registering replaces rather than leaks.
    CInstanceBase* instance = CInstanceBase::FindInstance(vid);
    if (!instance) return;
    if (auto old = m_characterTails.find(vid); old != m_characterTails.end()) {
        DeleteTextTail(old->second);
        m_characterTails.erase(old);
    }

    CActorInstance& actor = instance->GetGraphicThingInstanceRef();
    // The label sits at the actor's height plus the given extra height.
    STextTail* tail = NewTextTail(vid, instance->GetNameString().c_str(), &actor, actor.GetHeight() + height, color);
    tail->text->SetOutline(true);
    tail->text->SetVerticalAlign(TText::VERTICAL_ALIGN_BOTTOM);

    // Guild mark and guild name lines exist only for a non-zero guild id.
    if (guildId != 0) {
        tail->guildMark = CGraphicMarkInstance::New();
        // A guild with a mark shows its cell of the mark image that holds it.
        const IAbstractGuildMarks* marks = IAbstractGuildMarks::InstancePtr();
        // With N marks per image, mark id k*N+r is cell r of image file k. Without a mark id or
        // image file, the mark is created but never loaded.
        const uint32_t markID = marks ? marks->GetMarkID(guildId) : IAbstractGuildMarks::INVALID_MARK_ID;
        std::string markFile;
        if (markID != IAbstractGuildMarks::INVALID_MARK_ID &&
            marks->GetMarkImageFilename(markID / IAbstractGuildMarks::MARKS_PER_IMAGE, markFile)) {
            tail->guildMark->SetImageFileName(markFile.c_str());
            tail->guildMark->Load();
            tail->guildMark->SetIndex(markID % IAbstractGuildMarks::MARKS_PER_IMAGE);
        }
        std::string guildName;
        const IAbstractGuild* guilds = IAbstractGuild::InstancePtr();
        // Falls back to the fixed name when there is no guild service or the lookup fails.
        if (!guilds || !guilds->GetGuildName(guildId, &guildName)) guildName = "Noname";
        // Roles 3 and 2 get a coloured prefix before the name; any other role shows the plain
        // name.
        if (guildRole == 3)
            guildName = "|cff00ccff[Lider] |cffffffff- |cffffcc00 " + guildName;
        else if (guildRole == 2)
            guildName = "|cff00C78C[General] |cffffffff- |cffffcc00 " + guildName;
        tail->guildText = NewText(TText::HORIZONTAL_ALIGN_CENTER);
        tail->guildText->SetOutline(true);
        tail->guildText->SetVerticalAlign(TText::VERTICAL_ALIGN_BOTTOM);
        tail->guildText->SetColorRGBA(0.937f, 0.827f, 1.0f, 1.0f);
        SetText(*tail->guildText, guildName.c_str());
    }

    // Bit 0 of the AI flags adds a star line next to the name, drawn only when the system option
    // allows it.
    if (instance->GetAIFlags() & 1u) {
        tail->aiFlagText = NewText(TText::HORIZONTAL_ALIGN_LEFT);
        tail->aiFlagText->SetVerticalAlign(TText::VERTICAL_ALIGN_BOTTOM);
        tail->aiFlagText->SetOutline(true);
        tail->aiFlagText->SetColorRGBA(color.r, color.g, color.b, color.a);
        SetText(*tail->aiFlagText, "*");
    }

    // Render uses this to show levels of players regardless of the mob-level option.
    tail->isPlayer = instance->IsPC();
    m_characterTails[vid] = tail;
}

// A VID's former item name is released first, so its record is not lost.
void CPythonTextTail::RegisterItemTextTail(uint32_t vid, const char* name, CGraphicObjectInstance* owner) {
    if (auto old = m_itemTails.find(vid); old != m_itemTails.end()) {
        DeleteTextTail(old->second);
        m_itemTails.erase(old);
    }
    // Item names are white and sit kItemHeight from the owner.
    m_itemTails[vid] = NewTextTail(vid, name, owner, kItemHeight, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
}

void CPythonTextTail::RegisterChatTail(uint32_t vid, const char* text) { RegisterSpokenTail(vid, text, true); }

void CPythonTextTail::RegisterInfoTail(uint32_t vid, const char* text) { RegisterSpokenTail(vid, text, false); }

// A VID has one spoken tail shared by chat and info. A new message replaces its text, colour, kind
// and expiry time and keeps the record.
void CPythonTextTail::RegisterSpokenTail(uint32_t vid, const char* text, bool isChat) {
    CInstanceBase* instance = CInstanceBase::FindInstance(vid);
    if (!instance) return;
    const D3DXCOLOR& color = isChat ? kChatColor : kInfoColor;
    // If the living time were 5000 and now 50000, the line expires at 55000 and ArrangeTextTail
    // drops it on the first frame after that.
    const uint32_t expireTime = Now() + GetAppModuleValues().textTailLivingTime;

    auto found = m_chatTails.find(vid);
    if (found == m_chatTails.end()) {
        CActorInstance& actor = instance->GetGraphicThingInstanceRef();
        // Only chat adds the mount height. Height is set only at creation, so a later message of
        // the other kind keeps the first height.
        const float height = actor.GetHeight() + (isChat ? instance->GetMountHeight() : 0.0f) + kSpokenHeight;
        STextTail* tail = NewTextTail(vid, text, &actor, height, color);
        tail->isChat = isChat ? 1 : 0;
        tail->expireTime = expireTime;
        tail->text->SetOutline(true);
        tail->text->SetVerticalAlign(TText::VERTICAL_ALIGN_BOTTOM);
        m_chatTails[vid] = tail;
        return;
    }
    STextTail& tail = *found->second;
    SetText(*tail.text, text);
    tail.color = color;
    tail.text->SetColorRGBA(color.r, color.g, color.b, color.a);
    tail.isChat = isChat ? 1 : 0;
    tail.expireTime = expireTime;
}

// Item names only; unknown VIDs are ignored.
void CPythonTextTail::SetItemTextTailOwner(uint32_t vid, const char* ownerName) {
    auto found = m_itemTails.find(vid);
    if (found == m_itemTails.end()) return;
    STextTail& tail = *found->second;

    // An empty or null owner removes the owner line and sizes the rectangle from the name alone
    // again.
    if (!ownerName || !*ownerName) {
        DeleteText(tail.ownerText);
        SetRectFromText(tail);
        return;
    }
    if (!tail.ownerText) tail.ownerText = NewText(TText::HORIZONTAL_ALIGN_CENTER);
    const char* suffix = GetPossessiveSuffix();
    // The locale's possessive suffix is used when non-empty, otherwise "'s".
    const std::string value = std::string(ownerName) + (suffix && *suffix ? suffix : "'s");
    SetText(*tail.ownerText, value.c_str());

    const CInstanceBase* main = CInstanceBase::GetMainInstancePtr();
    // Red when the owner is not the main player by name, yellow when it is or when there is no
    // main instance.
    if (main && main->GetNameString() != ownerName)
        tail.ownerText->SetColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    else
        tail.ownerText->SetColorRGBA(1.0f, 1.0f, 0.0f, 1.0f);

    // Grows the rectangle to hold both lines: bottom gains the owner height plus 4, and the sides
    // widen only when the owner is wider. A name at -22..22 with a 60-wide owner becomes -31..31.
    int32_t width = 0, height = 0;
    TextSize(*tail.ownerText, &width, &height);
    tail.top = -2.0f;
    tail.bottom = static_cast<float>(height + 4) + tail.bottom;
    tail.left = std::min(tail.left, static_cast<float>(-(width / 2) - 1));
    tail.right = std::max(tail.right, static_cast<float>(width / 2 + 1));
}

// Stores the colour too; ArrangeCharacterTail re-applies it opaque each frame.
void CPythonTextTail::SetCharacterTextTailColor(uint32_t vid, const D3DXCOLOR& color) {
    STextTail* tail = FindCharacter(vid);
    if (!tail) return;
    tail->text->SetColor(ToARGB(color));
    tail->color = color;
}

// ---------------------------------------------------------------------------------------------
// Deleting

void CPythonTextTail::DeleteCharacterTextTail(uint32_t vid) {
    // A missing character tail is only logged; the VID's chat tail is still removed.
    auto found = m_characterTails.find(vid);
    if (found == m_characterTails.end()) {
        char line[128];
        std::snprintf(line, sizeof(line), "CPythonTextTail::DeleteCharacterTextTail - Find VID[%u] Error", vid);
        WriteLogFile(line);
    } else {
        DeleteTextTail(found->second);
        m_characterTails.erase(found);
    }
    DeleteChatTextTail(vid);
}

// When an owner is given, the chat tail is removed only if it belongs to that owner, so a request
// for an older actor leaves a newer one's line alone.
void CPythonTextTail::DeleteChatTextTail(uint32_t vid, const CGraphicObjectInstance* owner) {
    auto found = m_chatTails.find(vid);
    if (found == m_chatTails.end()) return;
    if (owner && found->second->owner != owner) return;
    DeleteTextTail(found->second);
    m_chatTails.erase(found);
}

void CPythonTextTail::DeleteItemTextTail(uint32_t vid) {
    // A missing item tail is logged and nothing else happens.
    auto found = m_itemTails.find(vid);
    if (found == m_itemTails.end()) {
        WriteLogFile(" CPythonTextTail::DeleteItemTextTail - None Item Text Tail\n");
        return;
    }
    DeleteTextTail(found->second);
    m_itemTails.erase(found);
}

// ---------------------------------------------------------------------------------------------
// Titles and levels

namespace {

// The line is made on first use: outlined, bottom-aligned, in the given alignment.
void SetLine(CGraphicTextInstance*& line, CGraphicText* font, uint8_t align, const char* text, const D3DXCOLOR& color) {
    // The line is built once; later calls only change its text and colour.
    if (!line) {
        line = TText::New();
        if (font) line->SetTextPointer(font);
        line->SetHorizontalAlign(align);
        line->SetOutline(true);
        line->SetVerticalAlign(TText::VERTICAL_ALIGN_BOTTOM);
    }
    SetText(*line, text);
    line->SetColorRGBA(color.r, color.g, color.b, 1.0f);
}

}  // namespace

void CPythonTextTail::AttachTitle(uint32_t vid, const char* text, const D3DXCOLOR& color) {
    // Every attach and detach below does nothing unless m_isPKTitle is set.
    if (!m_isPKTitle) return;
    if (STextTail* tail = FindCharacter(vid))
        SetLine(tail->titleText, m_font, TText::HORIZONTAL_ALIGN_RIGHT, text, color);
}

void CPythonTextTail::DetachTitle(uint32_t vid) {
    if (!m_isPKTitle) return;
    if (STextTail* tail = FindCharacter(vid)) DeleteText(tail->titleText);
}

void CPythonTextTail::AttachPrestigeTitle(uint32_t vid, const char* text, const D3DXCOLOR& color) {
    if (!m_isPKTitle) return;
    if (STextTail* tail = FindCharacter(vid))
        SetLine(tail->prestigeText, m_font, TText::HORIZONTAL_ALIGN_CENTER, text, color);
}

void CPythonTextTail::DetachPrestigeTitle(uint32_t vid) {
    if (!m_isPKTitle) return;
    if (STextTail* tail = FindCharacter(vid)) DeleteText(tail->prestigeText);
}

void CPythonTextTail::AttachLevel(uint32_t vid, const char* text, const D3DXCOLOR& color) {
    if (!m_isPKTitle) return;
    if (STextTail* tail = FindCharacter(vid))
        SetLine(tail->levelText, m_font, TText::HORIZONTAL_ALIGN_RIGHT, text, color);
}

// ---------------------------------------------------------------------------------------------
// Showing

void CPythonTextTail::ShowCharacterTextTail(uint32_t vid) {
    // Skips unknown VIDs, tails already listed and owners that are hidden. A listed tail is never
    // added twice.
    STextTail* tail = FindCharacter(vid);
    if (!tail || Contains(m_characterShowing, tail) || !tail->owner->IsShow()) return;
    AppendCharacterTail(*tail);
}

void CPythonTextTail::AppendCharacterTail(STextTail& tail) {
    // Tails whose instance is gone, whose race is in the hidden range, or which cannot be picked
    // stay off the list.
    CInstanceBase* instance = CInstanceBase::FindInstance(tail.vid);
    if (!instance) return;
    const uint32_t race = instance->GetRace();
    if (race >= kHiddenLabelRaceFirst && race <= kHiddenLabelRaceLast) return;
    if (!instance->CanPickInstance()) return;
    m_characterShowing.push_back(&tail);
}

void CPythonTextTail::ShowItemTextTail(uint32_t vid) {
    auto found = m_itemTails.find(vid);
    // Items have no visibility or race check, only a duplicate check.
    if (found == m_itemTails.end() || Contains(m_itemShowing, found->second)) return;
    m_itemShowing.push_back(found->second);
}

// Only the draw lists are emptied; every record stays registered and can be shown again.
void CPythonTextTail::HideAllTextTail() {
    m_characterShowing.clear();
    m_itemShowing.clear();
}

// Uses the distances from the last UpdateAllTextTail, so only tails nearer than kShowAllDistance
// are listed.
void CPythonTextTail::ShowAllTextTail() {
    for (auto& [vid, tail] : m_characterTails)
        if (tail->distance < kShowAllDistance) ShowCharacterTextTail(vid);
    for (auto& [vid, tail] : m_itemTails)
        if (tail->distance < kShowAllDistance) ShowItemTextTail(vid);
}

// ---------------------------------------------------------------------------------------------
// The per-frame steps

void CPythonTextTail::UpdateDistance(STextTail& tail, const D3DXVECTOR3& mainPixelPosition) const {
    // The owner's y is negated before comparing with the main instance's pixel position: owner
    // (100, -200) and main (100, 150) give dy 50 and distance 50.
    const D3DXVECTOR3& position = tail.owner->GetPosition();
    const float dx = position.x - mainPixelPosition.x;
    const float dy = -position.y - mainPixelPosition.y;
    tail.distance = std::sqrt(dx * dx + dy * dy);
}

void CPythonTextTail::UpdateAllTextTail() {
    CInstanceBase* main = CInstanceBase::GetMainInstancePtr();
    if (!main) return;
    const D3DXVECTOR3 mainPosition = main->GetPixelPosition();
    for (TTextTailMap* map : {&m_characterTails, &m_itemTails, &m_chatTails})
        for (auto& [vid, tail] : *map) UpdateDistance(*tail, mainPosition);
    // A chat line, not an info line, forces its speaker's name back on the list even after
    // HideAllTextTail.
    for (auto& [vid, tail] : m_chatTails)
        if (tail->isChat == 1) ShowCharacterTextTail(vid);
}

void CPythonTextTail::UpdateScreenPosition(STextTail& tail) const {
    const D3DXVECTOR3& position = tail.owner->GetPosition();
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    // Projects the owner's position raised by the tail's height, then snaps to whole pixels.
    CScreen::ProjectPositionWithDepth(position.x, position.y, position.z + tail.height, &x, &y, &depth);
    tail.x = std::floor(x);
    tail.y = std::floor(y);
    // Near tails get depth 0; farther ones get 10 minus the ortho depth times the projected depth.
    if (tail.distance < kNearDepthDistance) {
        tail.z = 0.0f;
    } else {
        const CPythonGraphic* graphic = CPythonGraphic::InstancePtr();
        tail.z = 10.0f - (graphic ? graphic->GetOrthoDepth() : 0.0f) * depth;
    }
}

void CPythonTextTail::UpdateShowingTextTail() {
    for (STextTail* tail : m_itemShowing) UpdateScreenPosition(*tail);
    for (auto& [vid, tail] : m_chatTails) UpdateScreenPosition(*tail);
    for (STextTail* tail : m_characterShowing) {
        UpdateScreenPosition(*tail);
        auto chat = m_chatTails.find(tail->vid);
        // With a chat line present, the name is moved kLabelAboveChat above the chat line so the
        // two do not cover each other.
        if (chat != m_chatTails.end() && chat->second->isChat == 1) tail->y = chat->second->y - kLabelAboveChat;
    }
}

void CPythonTextTail::ArrangeItemTail(STextTail& tail) {
    // Each overlap moves this label below the item it hits, 5 pixels under its bottom; another at
    // y 100 with bottom 14 sends it to 119. The search restarts after each move and stops after
    // kMaxArrangeMoves.
    for (int32_t moves = 0; moves < kMaxArrangeMoves;) {
        const auto other = std::find_if(m_itemShowing.begin(), m_itemShowing.end(),
                                        [&tail](const STextTail* o) { return o != &tail && Overlaps(tail, *o); });
        if (other == m_itemShowing.end()) break;
        tail.y = (*other)->y + (*other)->bottom + 5.0f;
        ++moves;
    }
    // With an owner line, the owner sits at the top and the name kOwnerLineHeight below it.
    if (tail.ownerText) {
        tail.ownerText->SetPosition(tail.x, tail.y, tail.z);
        tail.text->SetPosition(tail.x, tail.y + kOwnerLineHeight, tail.z);
    } else {
        tail.text->SetPosition(tail.x, tail.y, tail.z);
    }
    tail.text->SetColor(Opaque(tail.color));
}

void CPythonTextTail::ArrangeCharacterTail(STextTail& tail) {
    const float x = tail.x, y = tail.y, z = tail.z;
    const bool rightToLeft = GetDefaultCodePage() == TText::ARABIC_CODE_PAGE;
    const int32_t nameWidth = TextWidth(tail.text);

    if (tail.guildMark && tail.guildText) {
        // Half the mark width plus 1.5, truncated: a 16-wide mark gives 9.
        const int32_t half = static_cast<int32_t>(static_cast<float>(tail.guildMark->GetWidth() / 2) + 1.5f);
        const float markX = x - static_cast<float>(TextWidth(tail.guildText) / 2 + half);
        // A prestige line takes the row 15 above the name, so the mark and guild name move up by
        // 15 more.
        if (tail.prestigeText) {
            tail.guildMark->SetPosition(markX, y - 26.0f - 15.0f);
            tail.guildText->SetPosition(x + static_cast<float>(half), y - 30.0f, z);
            tail.prestigeText->SetPosition(x + 1.0f, y - 15.0f, z);
        } else {
            tail.guildMark->SetPosition(markX, y - 26.0f);
            tail.guildText->SetPosition(x + static_cast<float>(half), y - 15.0f, z);
        }
    } else if (tail.prestigeText) {
        tail.prestigeText->SetPosition(x + 1.0f, y - 15.0f, z);
    }

    // Title and level are right-aligned and end at the name's left edge; the Arabic code page
    // moves them a further width plus a gap to the left.
    const float nameLeft = x - static_cast<float>(nameWidth / 2);
    const float levelWidth = static_cast<float>(TextWidth(tail.levelText));
    // The name shifts right by 4, or by 8 when a title is present.
    float offset = 4.0f;
    if (tail.titleText) {
        offset = 8.0f;
        const float titleWidth = static_cast<float>(TextWidth(tail.titleText));
        tail.titleText->SetPosition(rightToLeft ? nameLeft - titleWidth - 4.0f : nameLeft, y, z);
        if (tail.levelText) {
            const float levelX = rightToLeft ? nameLeft - levelWidth - titleWidth - 8.0f : nameLeft - titleWidth;
            tail.levelText->SetPosition(levelX, y, z);
        }
    } else if (tail.levelText) {
        tail.levelText->SetPosition(rightToLeft ? nameLeft - levelWidth - 4.0f : nameLeft, y, z);
    }

    const DWORD color = Opaque(tail.color);
    tail.text->SetColor(color);
    tail.text->SetPosition(x + offset, y, z);
    if (tail.aiFlagText) {
        tail.aiFlagText->SetColor(color);
        // The star starts one pixel past the name's right edge.
        tail.aiFlagText->SetPosition(x + offset + static_cast<float>(nameWidth / 2) + 1.0f, y, z);
    }
}

// Items are arranged first, then names, then chat, with expired chat removed here.
void CPythonTextTail::ArrangeTextTail() {
    const uint32_t now = Now();
    for (STextTail* tail : m_itemShowing) ArrangeItemTail(*tail);
    for (STextTail* tail : m_characterShowing) ArrangeCharacterTail(*tail);
    for (auto it = m_chatTails.begin(); it != m_chatTails.end();) {
        STextTail* tail = it->second;
        // Expiry is strict: a line whose time equals now is still kept this frame.
        if (tail->expireTime < now) {
            DeleteTextTail(tail);
            // erase returns the next entry, so the loop keeps going after freeing a record.
            it = m_chatTails.erase(it);
            continue;
        }
        tail->text->SetColor(ToARGB(tail->color));
        tail->text->SetPosition(tail->x, tail->y, tail->z);
        ++it;
    }
}

void CPythonTextTail::RenderCharacterTail(STextTail& tail) const {
    const CPythonSystem* system = CPythonSystem::InstancePtr();
    tail.text->Render();
    if (tail.guildMark && tail.guildText) {
        tail.guildMark->Render();
        tail.guildText->Render();
    }
    if (tail.titleText) tail.titleText->Render();
    // Players always show their level; others do so only with the mob-level option on. The AI star
    // needs its own option.
    if (tail.levelText && (tail.isPlayer || (system && system->IsShowMobLevel()))) tail.levelText->Render();
    if (tail.prestigeText) tail.prestigeText->Render();
    if (tail.aiFlagText && system && system->IsShowMobAIFlag()) tail.aiFlagText->Render();
}

void CPythonTextTail::RenderItemTail(STextTail& tail) const {
    // Draws a black outline, then a 30% black fill over the same rectangle, then the text lines.
    const float sx = tail.x + tail.left, sy = tail.y + tail.top;
    const float ex = tail.x + tail.right, ey = tail.y + tail.bottom;
    CScreen::SetDiffuseColor(0.0f, 0.0f, 0.0f, 1.0f);
    CScreen::RenderBox2d(sx, sy, ex, ey, tail.z);
    CScreen::SetDiffuseColor(0.0f, 0.0f, 0.0f, 0.3f);
    CScreen::RenderBar2d(sx, sy, ex, ey, tail.z);
    tail.text->Render();
    if (tail.ownerText) tail.ownerText->Render();
}

// Chat lines are drawn last, over names and items, and only while their owner is shown.
void CPythonTextTail::Render() {
    for (STextTail* tail : m_characterShowing) RenderCharacterTail(*tail);
    for (STextTail* tail : m_itemShowing) RenderItemTail(*tail);
    for (auto& [vid, tail] : m_chatTails)
        if (tail->owner->IsShow()) tail->text->Render();
}

// ---------------------------------------------------------------------------------------------
// Picking and queries

uint32_t CPythonTextTail::PickItemTextTail(int32_t x, int32_t y) {
    // Tests every registered item, shown or not, against its last arranged rectangle. The first
    // match in map order is selected and returned; otherwise kNoPick.
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    for (auto& [vid, tail] : m_itemTails) {
        if (px >= tail->x + tail->left && px <= tail->x + tail->right && py >= tail->y + tail->top &&
            py <= tail->y + tail->bottom) {
            SelectItemName(vid);
            return vid;
        }
    }
    return kNoPick;
}

void CPythonTextTail::SelectItemName(uint32_t vid) {
    auto found = m_itemTails.find(vid);
    if (found != m_itemTails.end()) found->second->text->SetColor(ToARGB(kSelectedItemColor));
}

// Only character tails are looked up; outputs stay untouched when none is found.
bool CPythonTextTail::GetPosition(uint32_t vid, float* x, float* y, float* z) const {
    const STextTail* tail = FindCharacterTextTail(vid);
    if (!tail) return false;
    *x = tail->x;
    *y = tail->y;
    *z = tail->z;
    return true;
}

// True for info lines as well as chat, since both share this map.
bool CPythonTextTail::IsChat(uint32_t vid) const { return m_chatTails.count(vid) != 0; }

// Appends the counts of each map, each list and the pool to the given string.
void CPythonTextTail::GetInfo(std::string* info) const {
    char line[256];
    std::snprintf(line, sizeof(line),
                  "TextTail: ChatTail %zu, ChrTail (Map %zu, List %zu), ItemTail (Map %zu, List %zu), Pool %zu",
                  m_chatTails.size(), m_characterTails.size(), m_characterShowing.size(), m_itemTails.size(),
                  m_itemShowing.size(), m_pool.GetObjectCount());
    info->append(line);
}

CPythonTextTail::STextTail* CPythonTextTail::FindCharacter(uint32_t vid) const {
    auto found = m_characterTails.find(vid);
    return found == m_characterTails.end() ? nullptr : found->second;
}

const CPythonTextTail::STextTail* CPythonTextTail::FindCharacterTextTail(uint32_t vid) const {
    return FindCharacter(vid);
}

const CPythonTextTail::STextTail* CPythonTextTail::FindChatTextTail(uint32_t vid) const {
    auto found = m_chatTails.find(vid);
    return found == m_chatTails.end() ? nullptr : found->second;
}

const CPythonTextTail::STextTail* CPythonTextTail::FindItemTextTail(uint32_t vid) const {
    auto found = m_itemTails.find(vid);
    return found == m_itemTails.end() ? nullptr : found->second;
}
