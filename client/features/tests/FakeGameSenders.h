#pragma once
// A game connection for the feature modules' tests: records the refreshes and shop builds the
// modules ask for and sends nothing.
#include <string>
#include <vector>

#include "tests/support/RecordingGameSenders.h"

class CFakeGameSenders : public testsupport::RecordingGameSenders {
public:
    struct SBuild {
        std::string sign;
        std::vector<TShopItemTable> stock;
        int option = -1;  // -1 for the private shop
    };

    void RefreshSafeboxWindow() override { ++safeboxRefreshes; }
    void RefreshInventoryWindow() override { ++inventoryRefreshes; }
    bool SendBuildPrivateShopPacket(const char* sign, const std::vector<TShopItemTable>& stock) override {
        builds.push_back({sign, stock});
        return true;
    }
    bool SendBuildOfflineShopPacket(const char* sign, const std::vector<TShopItemTable>& stock,
                                    uint8_t option) override {
        builds.push_back({sign, stock, option});
        return true;
    }

    int safeboxRefreshes = 0;
    int inventoryRefreshes = 0;
    std::vector<SBuild> builds;
};
