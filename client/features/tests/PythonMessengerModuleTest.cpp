// The messenger: what the packets' operations tell the script handler, and the "messenger"
// module the scripts use.
#include <gtest/gtest.h>

#include <string>

#include "client/features/PythonMessenger.h"
#include "client/features/PythonMessengerModule.h"
#include "tests/support/ScriptHost.h"

namespace {

// Each test gets a fresh messenger and a script host set up with the messenger module. SetUp
// installs a Python handler, and each of its callbacks appends its name and arguments to the list
// calls.
class MessengerModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.IsReady());
        ASSERT_TRUE(
            host.Run("import messenger\n"
                     "calls = []\n"
                     "class Handler:\n"
                     "    def OnLogin(self, *a): calls.append(('OnLogin',) + a)\n"
                     "    def OnLogout(self, *a): calls.append(('OnLogout',) + a)\n"
                     "    def OnMobile(self, *a): calls.append(('OnMobile',) + a)\n"
                     "    def OnRemoveList(self, *a): calls.append(('OnRemoveList',) + a)\n"
                     "    def OnRemoveAllList(self, *a): calls.append(('OnRemoveAllList',) + a)\n"
                     "handler = Handler()\n"
                     "messenger.SetMessengerHandler(handler)\n"));
    }
    // The calls since the last look, as Python shows the list; then empties it.
    std::string Calls() {
        // If the evaluation raises, the text "<raised>" makes the comparison fail with a readable
        // value. Emptying the list afterwards means each check sees only the calls made since the
        // one before.
        const std::string calls = host.Eval("calls").value_or("<raised>");
        host.Run("del calls[:]\n");
        return calls;
    }

    CPythonMessenger messenger;
    // The host is declared after messenger, so it is built after it and destroyed before it.
    testsupport::ScriptHost host{initmessenger};
};

TEST_F(MessengerModuleTest, PacketOperationsReachTheHandler) {
    struct Case {
        void (*operation)(CPythonMessenger&);
        const char* calls;
    };
    // The first number passed to the handler is the list: 0 for friends, 1 for the guild and 2 for
    // group two. A guild member appended while unknown is reported as logged out, and appending a
    // known name again reports nothing.
    const Case cases[] = {
        {[](CPythonMessenger& m) { m.OnFriendLogin("Ana"); }, "[('OnLogin', 0, 'Ana')]"},
        {[](CPythonMessenger& m) { m.OnFriendLogout("Bo"); }, "[('OnLogout', 0, 'Bo')]"},
        {[](CPythonMessenger& m) { m.SetMobile("Cy", 1); }, "[('OnMobile', 0, 'Cy', 1)]"},
        {[](CPythonMessenger& m) { m.OnGroupTwoLogin("Di"); }, "[('OnLogin', 2, 'Di')]"},
        {[](CPythonMessenger& m) { m.OnGroupTwoLogout("Di"); }, "[('OnLogout', 2, 'Di')]"},
        {[](CPythonMessenger& m) { m.AppendGuildMember("Gu"); }, "[('OnLogout', 1, 'Gu')]"},
        {[](CPythonMessenger& m) { m.LoginGuildMember("Gu"); }, "[('OnLogin', 1, 'Gu')]"},
        {[](CPythonMessenger& m) { m.AppendGuildMember("Gu"); }, "[]"},  // known: left as it is
        {[](CPythonMessenger& m) { m.LogoutGuildMember("Ed"); }, "[('OnLogout', 1, 'Ed')]"},
        {[](CPythonMessenger& m) { m.RemoveGuildMember("Ed"); }, "[('OnRemoveList', 1, 'Ed')]"},
        {[](CPythonMessenger& m) { m.RemoveFriend("Ana"); }, "[]"},
    };
    for (const Case& c : cases) {
        c.operation(messenger);
        EXPECT_EQ(Calls(), c.calls);
    }
    // Friends reported offline or mobile are friends; group two names are not kept.
    EXPECT_EQ(host.Eval("[messenger.IsFriendByName(n) for n in ('Ana', 'Bo', 'Cy', 'Di', 'bo')]"), "[0, 1, 1, 0, 0]");
}

TEST_F(MessengerModuleTest, RefreshDestroyAndRemoveAll) {
    // With no guild members the refresh returns None and calls nothing.
    EXPECT_EQ(host.Eval("messenger.RefreshGuildMember()"), "None");
    EXPECT_EQ(Calls(), "[]");
    messenger.LoginGuildMember("Zed");
    messenger.AppendGuildMember("Amy");
    Calls();
    EXPECT_EQ(host.Eval("messenger.RefreshGuildMember()"), "None");
    // The refresh reports the offline Amy before the online Zed, although Zed was added first.
    EXPECT_EQ(Calls(), "[('OnLogout', 1, 'Amy'), ('OnLogin', 1, 'Zed')]");
    messenger.OnFriendLogin("Ana");
    Calls();
    // Destroy forgets the friend Ana without any callback.
    EXPECT_EQ(host.Eval("(messenger.Destroy(), messenger.IsFriendByName('Ana'))"), "(None, 0)");
    EXPECT_EQ(Calls(), "[]");  // Destroy tells nothing
    messenger.RemoveAllGuildMember();
    // Removing the whole guild list is a single call that carries only the list number, and the
    // refresh afterwards finds no guild members left.
    EXPECT_EQ(Calls(), "[('OnRemoveAllList', 1)]");
    EXPECT_EQ(host.Eval("messenger.RefreshGuildMember()"), "None");
    EXPECT_EQ(Calls(), "[]");
}

TEST_F(MessengerModuleTest, BadArgumentsAnswerNoneAndAGoneHandlerIsSkipped) {
    // A missing argument, or one of the wrong type, gives None instead of raising.
    EXPECT_EQ(host.Eval("(messenger.IsFriendByName(), messenger.IsFriendByName(5), messenger.RemoveFriend(None), "
                        "messenger.SetMessengerHandler())"),
              "(None, None, None, None)");
    ASSERT_TRUE(host.Run("handler = None\n"));  // the scripts dropped it
    messenger.OnFriendLogin("Ana");
    EXPECT_EQ(Calls(), "[]");
    // The friend is recorded even though no handler was called.
    EXPECT_EQ(host.Eval("messenger.IsFriendByName('Ana')"), "1");
}

}  // namespace
