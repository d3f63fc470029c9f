/*
 * Tracks the messenger's name lists and relays changes to the script handler. Friends go into a
 * set, and guild members into a map from name to an online flag. The login, logout, mobile and
 * removal events call a handler method with a group number and the name. Group-two events only
 * notify and keep no state. A null name is treated as empty throughout.
 */
#include "client/features/PythonMessenger.h"

#include "engine/script/PythonCall.h"

namespace {
const char* Safe(const char* name) { return name ? name : ""; }
}  // namespace

void CPythonMessenger::Notify(const char* method, ScriptValue args) { RunObjectMethod(m_handler.Get(), method, args); }

void CPythonMessenger::OnFriendLogin(const char* name) {
    // Login, logout and mobile events all add the name to the friend set, so any of them makes
    // IsFriendByName true.
    m_friends.insert(Safe(name));
    Notify("OnLogin", BuildIntStringArgs(MESSENGER_GROUP_FRIEND, Safe(name)));
}

void CPythonMessenger::OnFriendLogout(const char* name) {
    m_friends.insert(Safe(name));
    Notify("OnLogout", BuildIntStringArgs(MESSENGER_GROUP_FRIEND, Safe(name)));
}

void CPythonMessenger::SetMobile(const char* name, uint8_t flag) {
    m_friends.insert(Safe(name));
    Notify("OnMobile", BuildIntStringIntArgs(MESSENGER_GROUP_FRIEND, Safe(name), flag));
}

void CPythonMessenger::OnGroupTwoLogin(const char* name) {
    Notify("OnLogin", BuildIntStringArgs(MESSENGER_GROUP_TWO, Safe(name)));
}

void CPythonMessenger::OnGroupTwoLogout(const char* name) {
    Notify("OnLogout", BuildIntStringArgs(MESSENGER_GROUP_TWO, Safe(name)));
}

void CPythonMessenger::AppendGuildMember(const char* name) {
    // Only an unknown name is entered, as offline with an OnLogout notice; a name already listed
    // keeps its flag and sends nothing.
    if (m_guildMembers.count(Safe(name)) == 0) LogoutGuildMember(name);
}

void CPythonMessenger::RemoveGuildMember(const char* name) {
    m_guildMembers.erase(Safe(name));
    Notify("OnRemoveList", BuildIntStringArgs(MESSENGER_GROUP_GUILD, Safe(name)));
}

void CPythonMessenger::RemoveAllGuildMember() {
    m_guildMembers.clear();
    Notify("OnRemoveAllList", BuildIntArgs(MESSENGER_GROUP_GUILD));
}

void CPythonMessenger::LoginGuildMember(const char* name) {
    m_guildMembers[Safe(name)] = 1;
    Notify("OnLogin", BuildIntStringArgs(MESSENGER_GROUP_GUILD, Safe(name)));
}

void CPythonMessenger::LogoutGuildMember(const char* name) {
    m_guildMembers[Safe(name)] = 0;
    Notify("OnLogout", BuildIntStringArgs(MESSENGER_GROUP_GUILD, Safe(name)));
}

void CPythonMessenger::RemoveFriend(const char* name) { m_friends.erase(Safe(name)); }

bool CPythonMessenger::IsFriendByName(const char* name) const { return m_friends.count(Safe(name)) != 0; }

void CPythonMessenger::RefreshGuildMember() {
    // Replays the stored state of each guild member to the handler, one OnLogin or OnLogout per
    // name.
    for (const auto& [name, online] : m_guildMembers)
        Notify(online ? "OnLogin" : "OnLogout", BuildIntStringArgs(MESSENGER_GROUP_GUILD, name.c_str()));
}

void CPythonMessenger::Destroy() {
    // Both lists are cleared without notifying the handler.
    m_friends.clear();
    m_guildMembers.clear();
}
