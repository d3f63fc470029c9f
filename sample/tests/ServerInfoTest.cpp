// The sample's server list script (ui/serverinfo.py): the ports the demo puts in the
// environment, and the fixed defaults for what is missing or not a port.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ScriptHost.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(TORVA2_SAMPLE_PACK_SOURCES) / "ui";

struct PortCase {
    const char* auth;  // nullptr: the variable is unset
    const char* game;
    const char* mark;
    const char* expected;  // (address, auth, game, mark, named, number of log lines)
};

TEST(ServerInfoTest, ReadsThePortsOrFallsBackToTheDefaults) {
    testsupport::ScriptHost host;
    ASSERT_TRUE(host.IsReady());
    ASSERT_TRUE(host.Run("import os, sys\nsys.path.append(r'" + kScripts.string() + "')\nimport serverinfo\n"));
    const PortCase cases[] = {
        {nullptr, nullptr, nullptr, "('127.0.0.1', 11002, 13000, 13001, False, 0)"},
        {"40001", "40002", "40003", "('127.0.0.1', 40001, 40002, 40003, True, 0)"},
        {"40001", nullptr, "", "('127.0.0.1', 40001, 13000, 13001, True, 0)"},
        {"auth", "0", "65536", "('127.0.0.1', 11002, 13000, 13001, True, 3)"},
        {"-5", "65535", "1", "('127.0.0.1', 11002, 65535, 1, True, 1)"},
    };
    for (const PortCase& c : cases) {
        std::string setup;
        for (const auto& [name, value] : {std::pair{"AUTH", c.auth}, {"GAME", c.game}, {"MARK", c.mark}}) {
            const std::string variable = std::string("'TORVA2_SAMPLE_") + name + "_PORT'";
            setup +=
                value ? "os.environ[" + variable + "] = '" + value + "'\n" : "os.environ.pop(" + variable + ", None)\n";
        }
        ASSERT_TRUE(host.Run(setup + "server, problems = serverinfo.ReadServer()\n"));
        EXPECT_EQ(host.Eval("(server['address'], server['auth'], server['game'], server['mark'], server['named'], "
                            "len(problems))"),
                  c.expected)
            << (c.auth ? c.auth : "-") << " " << (c.game ? c.game : "-") << " " << (c.mark ? c.mark : "-");
    }
    // The log line names the variable and the refused text.
    EXPECT_EQ(host.Eval("problems[0]"), "TORVA2_SAMPLE_AUTH_PORT is not a port ('-5'); using 11002");
    host.Run("for name in ('AUTH', 'GAME', 'MARK'): os.environ.pop('TORVA2_SAMPLE_%s_PORT' % name, None)\n");
}

}  // namespace
