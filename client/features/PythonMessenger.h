#pragma once
// The names behind the messenger window: the friends (group 0) and the members of the player's
// guild (group 1) with their online state, and the second list the server keeps for the player
// (group 2), whose names are not stored. Every change is forwarded to one script handler, whose
// methods "OnLogin", "OnLogout", "OnMobile", "OnRemoveList" and "OnRemoveAllList" draw the
// window; a missing handler or method is skipped. The handler is not kept alive by this object.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/base/Singleton.h"
#include "engine/script/ScriptObject.h"

class CPythonMessenger : public CSingleton<CPythonMessenger> {
public:
    enum EGroup { MESSENGER_GROUP_FRIEND = 0, MESSENGER_GROUP_GUILD = 1, MESSENGER_GROUP_TWO = 2 };

    CPythonMessenger() = default;
    ~CPythonMessenger() override = default;

    // From the messenger packet. A friend reported offline or mobile is still a friend.
    void OnFriendLogin(const char* name);
    void OnFriendLogout(const char* name);
    void SetMobile(const char* name, uint8_t flag);
    void OnGroupTwoLogin(const char* name);
    void OnGroupTwoLogout(const char* name);

    // From the guild packet. A new member starts offline; a known one is left as it is.
    void AppendGuildMember(const char* name);
    void RemoveGuildMember(const char* name);
    void RemoveAllGuildMember();
    void LoginGuildMember(const char* name);
    void LogoutGuildMember(const char* name);

    // For the scripts. RemoveFriend tells the handler nothing: the script that called it knows.
    void RemoveFriend(const char* name);
    bool IsFriendByName(const char* name) const;
    // Every guild member in name order, as logged in or out.
    void RefreshGuildMember();
    // Forgets the names (the handler stays, and is told nothing).
    void Destroy();
    void SetMessengerHandler(ScriptHandler handler) { m_handler.Set(handler); }

private:
    void Notify(const char* method, ScriptValue args);

    std::set<std::string> m_friends;
    std::map<std::string, uint8_t> m_guildMembers;  // name -> 1 online, 0 offline
    CScriptHandlerObject m_handler;
};
