#pragma once
// The text a script pastes into an input line for a hyperlink clicked in a chat line: the link's
// target ("item:..." or "link:...", what stands between "|H" and "|h") becomes a coloured
// hyperlink again, an item link named after the item of the player's item table.
#include <string>
#include <string_view>

// The coloured text; "" for a target it cannot read (never fails otherwise).
std::string GetLinkFromHyperlink(std::string_view link);
