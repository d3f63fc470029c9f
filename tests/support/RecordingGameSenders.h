/*
 * Records each game request as one line of text and answers it with a value the test chooses.
 * Every send override formats its arguments into a line and passes it to Record, which appends it
 * to `sent` and returns `answer`. A test can read `sent` in call order, or set `answer` to false
 * so that every send returning bool reports failure. The two refresh calls are recorded too but
 * return nothing. Number and Cell give positions and item cells the same form in every line.
 */
#pragma once
// The game connection's requests as tests see them: every request is recorded as one line
// ("answer 2", "target 7") and answers `answer`. Tests override a request to look closer.
#include <cstdio>
#include <string>
#include <vector>

#include "client/base/GameSenders.h"

namespace testsupport {

class RecordingGameSenders : public IGameSenders {
public:
    bool SendItemUsePacket(TItemCellPos cell) override {
        // Window type comes first, then the cell, as in Cell below: window type 1, cell 5 gives
        // "item use 1 5".
        return Record("item use " + std::to_string(cell.windowType) + " " + std::to_string(cell.cell));
    }
    bool SendQuickSlotAddPacket(uint8_t slot, uint8_t type, uint8_t position) override {
        // std::to_string takes the uint8_t arguments as integers, so slot 3 prints "3" and not a
        // control character.
        return Record("quick slot add " + std::to_string(slot) + " " + std::to_string(type) + " " +
                      std::to_string(position));
    }
    bool SendQuickSlotDelPacket(uint8_t slot) override { return Record("quick slot del " + std::to_string(slot)); }
    bool SendQuickSlotSwapPacket(uint8_t slot, uint8_t target) override {
        return Record("quick slot swap " + std::to_string(slot) + " " + std::to_string(target));
    }
    bool SendTargetPacket(uint32_t vid) override { return Record("target " + std::to_string(vid)); }
    bool SendWhisperPacket(const char* name, const char* text) override {
        // Name and text go in as they are, so a text holding spaces reads as several words of the
        // line.
        return Record(std::string("whisper ") + name + " " + text);
    }
    bool SendScriptAnswerPacket(uint8_t answer) override { return Record("answer " + std::to_string(answer)); }
    bool SendScriptButtonPacket(uint32_t id) override { return Record("button " + std::to_string(id)); }
    // The refresh calls have no result, so `answer` does not change what they do; they only leave
    // their line in `sent`.
    void RefreshSafeboxWindow() override { Record("refresh safebox"); }
    void RefreshInventoryWindow() override { Record("refresh inventory"); }
    bool SendBuildPrivateShopPacket(const char* sign, const std::vector<TShopItemTable>& stock) override {
        // Only the number of stock entries is recorded, not the items themselves.
        return Record(std::string("build private shop ") + sign + " " + std::to_string(stock.size()));
    }
    bool SendBuildOfflineShopPacket(const char* sign, const std::vector<TShopItemTable>& stock,
                                    uint8_t option) override {
        return Record(std::string("build offline shop ") + sign + " " + std::to_string(stock.size()) + " " +
                      std::to_string(option));
    }
    bool SendSashClosePacket() override { return Record("sash close"); }
    bool SendSashAddPacket(TItemCellPos cell, uint8_t slot) override {
        return Record("sash add " + Cell(cell) + " " + std::to_string(slot));
    }
    bool SendSashRemovePacket(uint8_t slot) override { return Record("sash remove " + std::to_string(slot)); }
    bool SendSashRefinePacket() override { return Record("sash refine"); }
    bool SendChangeLookClosePacket() override { return Record("change look close"); }
    bool SendChangeLookAddPacket(TItemCellPos cell, uint8_t slot) override {
        return Record("change look add " + Cell(cell) + " " + std::to_string(slot));
    }
    bool SendChangeLookRemovePacket(uint8_t slot) override {
        return Record("change look remove " + std::to_string(slot));
    }
    bool SendChangeLookRefinePacket() override { return Record("change look refine"); }
    bool SendDragonSoulRefinePacket(uint8_t subHeader, const std::array<TItemCellPos, 15>& cells) override {
        std::string line = "dragon soul refine " + std::to_string(subHeader);
        // All fifteen cells are listed, each as window:cell, after the sub-header: "dragon soul
        // refine 2 1:0 1:1 ...".
        for (const TItemCellPos& cell : cells)
            line += " " + std::to_string(cell.windowType) + ":" + std::to_string(cell.cell);
        return Record(line);
    }
    bool SendRequestPetNamePacket(const char* name) override { return Record(std::string("pet name ") + name); }

    bool SendCharacterStatePacket(const D3DXVECTOR3& position, float rotation, uint8_t function,
                                  uint8_t argument) override {
        // Only x and y of the position are recorded; z is left out.
        return Record("state " + std::to_string(function) + " " + std::to_string(argument) + " at " +
                      Number(position.x) + " " + Number(position.y) + " rotation " + Number(rotation));
    }
    bool SendSyncPositionPacket(const TSyncPositionElement* elements, size_t count) override {
        std::string line = "sync position " + std::to_string(count);
        // The line carries the full count but lists at most the first four elements. A count of 6
        // gives "sync position 6" followed by four "(vid x y)" groups.
        for (size_t i = 0; i < count && i < 4; ++i)
            line += " (" + std::to_string(elements[i].vid) + " " + std::to_string(elements[i].x) + " " +
                    std::to_string(elements[i].y) + ")";
        return Record(line);
    }
    bool SendAttackPacket(uint8_t type, uint32_t vid) override {
        return Record("attack " + std::to_string(type) + " " + std::to_string(vid));
    }
    bool SendUseSkillPacket(uint32_t skill, uint32_t vid) override {
        return Record("use skill " + std::to_string(skill) + " " + std::to_string(vid));
    }
    bool SendGuildUseSkillPacket(uint32_t skill, uint32_t vid) override {
        return Record("guild skill " + std::to_string(skill) + " " + std::to_string(vid));
    }
    bool SendFlyTargetingPacket(uint32_t vid, const D3DXVECTOR3& position) override {
        return Record("fly target " + std::to_string(vid) + " " + Number(position.x) + " " + Number(position.y));
    }
    bool SendAddFlyTargetingPacket(uint32_t vid, const D3DXVECTOR3& position) override {
        return Record("add fly target " + std::to_string(vid) + " " + Number(position.x) + " " + Number(position.y));
    }
    bool SendShootPacket(uint8_t type) override { return Record("shoot " + std::to_string(type)); }
    bool SendOnClickPacket(uint32_t vid) override { return Record("click " + std::to_string(vid)); }
    bool SendItemPickUpPacket(uint32_t vid) override { return Record("pick up " + std::to_string(vid)); }
    bool SendFishingPacket(int32_t rotation) override { return Record("fishing " + std::to_string(rotation)); }
    bool SendChatPacket(const char* text, uint8_t type) override {
        return Record(std::string("chat ") + text + " " + std::to_string(type));
    }

    // Every request line in the order the calls came; tests compare or clear it.
    std::vector<std::string> sent;
    // What every bool send returns; false makes each send report a failed request.
    bool answer = true;

protected:
    // Positions as whole numbers when they are, else with two decimals.
    static std::string Number(float value) {
        char text[32];
        // A value equal to itself cut to an int prints with no decimals: 3.0f gives "3", 2.5f
        // gives "2.50" and -0.25f gives "-0.25".
        std::snprintf(text, sizeof text, value == static_cast<float>(static_cast<int>(value)) ? "%.0f" : "%.2f",
                      static_cast<double>(value));
        return text;
    }
    static std::string Cell(TItemCellPos cell) {
        return std::to_string(cell.windowType) + " " + std::to_string(cell.cell);
    }
    bool Record(const std::string& request) {
        // The line is stored before the answer is returned, so a send answered false still shows
        // in `sent`.
        sent.push_back(request);
        return answer;
    }
};

}  // namespace testsupport
