// The "exchange" module from a script: both sides as the trade window reads them, the 8-bit slots
// of the item getters, GetItemTransmutation's whole slot and its required flag, missing arguments.
#include <gtest/gtest.h>

#include <string>

#include "client/features/PythonExchange.h"
#include "client/features/PythonExchangeModule.h"
#include "tests/support/ScriptHost.h"

namespace {

// exchange is declared before host, so it is constructed before the script host and destroyed
// after it; the cases read back through x what the test sets on exchange.
class ExchangeModuleTest : public ::testing::Test {
protected:
    // Every case names the module as x, so the import must succeed first; ASSERT_TRUE ends the
    // test if it fails.
    void SetUp() override { ASSERT_TRUE(host.Run("import exchange as x\n")); }
    // Results are compared as printed strings, such as "(11, 2, 0)" for a tuple, "None" for a call
    // with missing arguments and "<exceptions.TypeError>" for a raised error.
    static std::string Eval(const std::string& expression) { return testsupport::EvalOutcome(expression); }

    CPythonExchange exchange;
    testsupport::ScriptHost host{initexchange};
};

TEST_F(ExchangeModuleTest, TheTradeWindowReadsBothSides) {
    exchange.Start();
    // Thirty characters go in, and the cases expect only the first 24 back,
    // 'abcdefghijklmnopqrstuvwx'.
    exchange.SetSelfName("abcdefghijklmnopqrstuvwxyz0123");
    exchange.SetTargetName("Partner");
    // 4000000000 does not fit a signed 32-bit int; the expected read of the same number shows the
    // race comes back unsigned.
    exchange.SetRaceToSelf(4000000000u);
    exchange.SetLevelToTarget(75);
    exchange.SetElkToSelf(1000);
    exchange.SetWonToTarget(3);
    exchange.SetAcceptToTarget(1);
    exchange.SetItemToSelf(0, 11, 2);
    exchange.SetItemToTarget(5, 27, 200);
    exchange.SetItemTorvaSocketToTarget(5, 1, 8);
    exchange.SetItemAttributeToSelf(0, 6, 4, -300);
    exchange.SetItemTransmutation(5, 555, false);
    // Slot 5 gets one value per side: the false call is read back with False (555) and the true
    // call with True (444), and neither overwrites the other.
    exchange.SetItemTransmutation(5, 444, true);

    struct Case {
        const char* expression;
        const char* result;
    };
    // Slot arguments wrap as 8-bit values, so -1 becomes 255 and reads 0, while -251 becomes 5 and
    // reads the target's count of 200; the transmutation getter skips that wrap, so 261 and -1
    // read 0 there.
    const Case cases[] = {
        {"x.EXCHANGE_ITEM_MAX_NUM", "24"},
        {"x.isTrading()", "1"},
        {"(x.GetNameFromSelf(), x.GetNameFromTarget())", "('abcdefghijklmnopqrstuvwx', 'Partner')"},
        {"(x.GetRaceFromSelf(), x.GetLevelFromTarget(), x.GetLevelFromSelf())", "(4000000000, 75, 0)"},
        {"(x.GetElkFromSelf(), x.GetElkFromTarget(), x.GetWonFromTarget())", "(1000, 0, 3)"},
        {"(x.GetAcceptFromSelf(), x.GetAcceptFromTarget())", "(0, 1)"},
        {"(x.GetItemVnumFromSelf(0), x.GetItemCountFromSelf(0), x.GetItemVnumFromTarget(0))", "(11, 2, 0)"},
        {"(x.GetItemVnumFromTarget(5), x.GetItemCountFromTarget(5))", "(27, 200)"},
        // Slots are 8-bit: 256 reads slot 0, 261 slot 5; 24 and 255 are past the end.
        {"(x.GetItemVnumFromSelf(256), x.GetItemVnumFromTarget(261), x.GetItemVnumFromSelf(24))", "(11, 27, 0)"},
        {"(x.GetItemVnumFromSelf(-1), x.GetItemCountFromTarget(-251))", "(0, 200)"},
        {"(x.GetItemTorvaSocketFromTarget(5, 1), x.GetItemTorvaSocketFromTarget(5, 3))", "(8, 0)"},
        {"(x.GetItemAttributeFromSelf(0, 6), x.GetItemAttributeFromSelf(0, 7))", "((4, -300), (0, 0))"},
        {"x.GetItemAttributeFromTarget(24, 0)", "(0, 0)"},
        {"(x.GetItemTransmutation(5, False), x.GetItemTransmutation(5, True))", "(555, 444)"},
        // The transmutation slot is not taken modulo 256.
        {"(x.GetItemTransmutation(261, False), x.GetItemTransmutation(-1, True))", "(0, 0)"},
        {"x.GetItemTransmutation(5)", "<exceptions.TypeError>"},
        {"x.GetItemVnumFromSelf()", "None"},
        {"x.GetItemTorvaSocketFromSelf(0)", "None"},
        {"x.GetItemTransmutation()", "None"},
        {"(x.SetElkMode(5), x.GetElkMode())", "(None, 1)"},
        {"(x.SetElkMode(0), x.GetElkMode())", "(None, 0)"},
        {"(x.InitTrading(), x.isTrading())", "(None, 0)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

}  // namespace
