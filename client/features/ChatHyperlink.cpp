/*
 * Rebuilds a chat hyperlink from its target split on ":". An item target is checked against the
 * item table, and its hex fields are re-printed with attribute pairs and wrapped in colour codes
 * around the item's display name. A "link" target wraps its second piece.
 */
#include "client/features/ChatHyperlink.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "client/player/PythonNonPlayer.h"
#include "client/player/PythonSkill.h"
#include "engine/base/NumberText.h"
#include "engine/base/TextSplit.h"
#include "world/actor/ItemManager.h"

namespace {

constexpr uint32_t kSkillBookVnum = 50300;
constexpr uint8_t kItemTypePolymorph = 19;
constexpr size_t kLinkTextSize = 268;  // the link text's buffer, terminator included
constexpr size_t kResultMaxLength = 1023;
constexpr size_t kItemPieceCount = 7;  // "item", vnum, flags, three sockets, transmutation
constexpr size_t kFirstAttributePiece = 7;

// Hexadecimal digits only, wrapping at 32 bits; anything else in the piece reads as -1.
uint32_t ReadHex(const std::string& piece) {
    // An empty piece reads as 0; "1f" gives 31 and "1g" gives 0xFFFFFFFF.
    uint32_t value = 0;
    for (const char c : piece) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return 0xFFFFFFFFu;
        // Overflow wraps modulo 2^32, so only the last eight digits matter.
        value = value * 16 + digit;
    }
    return value;
}

// A decimal number as the C library reads it, kept to its low 32 bits as a signed value.
int32_t ReadDecimal(const std::string& piece) {
    // Only the low 32 bits are kept: "4294967297" gives 1 and "4294967295" gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(StringToInt64(piece))));
}

std::string Format(const char* format, const std::string& first, const std::string& second) {
    // The first call only measures; the buffer gets room for the terminator, which is then trimmed
    // off.
    const int length = std::snprintf(nullptr, 0, format, first.c_str(), second.c_str());
    // A formatting error or empty output gives "".
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, first.c_str(), second.c_str());
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string DisplayName(const CItemData& item, uint32_t socketZero) {
    const std::string itemName = item.GetName();
    // For a skill book, socket zero holds the skill's index and the skill's name comes first.
    if (item.GetIndex() == kSkillBookVnum) {
        CPythonSkill* skills = CPythonSkill::InstancePtr();
        CPythonSkill::SSkillRecord* skill = nullptr;
        // A book of a skill the client does not know shows the item alone.
        if (!skills || !skills->GetSkillData(socketZero, &skill)) return itemName;
        return skill->name + " " + itemName;
    }
    // For a polymorph item, socket zero picks the monster. Without a monster table the name starts
    // with a lone space.
    if (item.GetType() == kItemTypePolymorph) {
        const CPythonNonPlayer* monsters = CPythonNonPlayer::InstancePtr();
        return std::string(monsters ? monsters->GetMonsterName(socketZero) : "") + " " + itemName;
    }
    return itemName;
}

std::string ItemLink(const std::vector<std::string>& pieces) {
    if (pieces.size() < kItemPieceCount) return {};
    CItemManager* items = CItemManager::InstancePtr();
    CItemData* item = nullptr;
    // A vnum missing from the item table gives "".
    if (!items || !items->GetItemDataPointer(ReadHex(pieces[1]), &item)) return {};

    char buffer[kLinkTextSize];
    int length = std::snprintf(buffer, sizeof buffer, "item:%x:%x:%x:%x:%x:%x", ReadHex(pieces[1]), ReadHex(pieces[2]),
                               ReadHex(pieces[3]), ReadHex(pieces[4]), ReadHex(pieces[5]), ReadHex(pieces[6]));
    // Gold text only when at least one whole attribute pair follows, that is 9 or more pieces. An
    // odd last piece is ignored.
    const bool attributed = pieces.size() > kFirstAttributePiece + 1;
    for (size_t i = kFirstAttributePiece; i + 1 < pieces.size(); i += 2) {
        char pair[32];
        const int pairLength =
            std::snprintf(pair, sizeof pair, ":%x:%d", ReadHex(pieces[i]), ReadDecimal(pieces[i + 1]));
        // A pair that does not fit whole ends the text before it.
        if (static_cast<size_t>(length + pairLength) >= sizeof buffer) break;
        std::snprintf(buffer + length, sizeof buffer - static_cast<size_t>(length), "%s", pair);
        length += pairLength;
    }
    // The link text is passed with its length, so bytes past the last whole pair never enter it.
    std::string text = Format(attributed ? "|cffffc700|H%s|h[%s]|h|r" : "|cfff1e6c0|H%s|h[%s]|h|r",
                              std::string(buffer, static_cast<size_t>(length)), DisplayName(*item, ReadHex(pieces[3])));
    // The result is cut to 1023 characters, even inside a colour code.
    if (text.size() > kResultMaxLength) text.resize(kResultMaxLength);
    return text;
}

}  // namespace

std::string GetLinkFromHyperlink(std::string_view link) {
    std::vector<std::string> pieces;
    SplitString(link, ":", pieces, false);
    if (pieces.empty()) return {};
    if (pieces[0] == "item") return ItemLink(pieces);
    // Since the split is on ":", only the text up to the next colon survives.
    if (pieces[0] == "link") return pieces.size() < 2 ? std::string() : Format("|cffc9c0f1|H|h%s|h|r", pieces[1], "");
    return {};
}
