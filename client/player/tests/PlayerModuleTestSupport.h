#pragma once
// The "player" module's tests: the player fixture with its characters and item table, the
// module imported as `p`, a recording of the game requests, and the table runner.
#include <gtest/gtest.h>

#include <string>

#include "client/player/PythonPlayerModule.h"
#include "client/player/tests/PlayerTestSupport.h"
#include "tests/support/RecordingGameSenders.h"
#include "tests/support/ScriptCases.h"
#include "tests/support/ScriptHost.h"
#include "world/actor/ItemData.h"

namespace playertest {

class PlayerModuleTest : public PlayerTest {
protected:
    void SetUp() override { ASSERT_TRUE(m_host.Run("import player as p\n")); }

    // An item record added to the fixture's table.
    SItemTable& AddItem(uint32_t vnum, const std::string& name, uint8_t type, uint8_t subType = 0) {
        SItemTable& table = m_tables[vnum] = itemtest::MakeRecord(vnum, name);
        table.bType = type;
        table.bSubType = subType;
        return table;
    }
    // Makes the added records items of the table.
    void StoreItems() {
        for (auto& [vnum, table] : m_tables) m_items.MakeItemData(vnum)->SetItemTableData(table);
    }

    // The player's methods write no log line of their own.
    static void RunCases(const SScriptCase* cases, size_t count) { RunScriptCases(cases, count, "CPythonPlayer"); }

    std::map<uint32_t, SItemTable> m_tables;
    testsupport::RecordingGameSenders m_senders;
    testsupport::ScriptHost m_host{{initplayer}};
};

}  // namespace playertest
