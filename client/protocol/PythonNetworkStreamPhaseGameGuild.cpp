// The Game phase's guild packet (members, grades, the record, the board, skills, invitations,
// guild names and wars) and party packets (invitations, members, their state and links); and
// the guild and party requests.
#include <string>
#include <vector>

#include "client/character/InstanceBase.h"
#include "client/character/PythonCharacterManager.h"
#include "client/features/PythonGuild.h"
#include "client/features/PythonMessenger.h"
#include "client/player/PythonPlayer.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "platform/os/Clock.h"

namespace {

// Byte widths of fixed text fields, as passed to ReadText and Text in this file.
constexpr size_t kMemberNameWidth = 25;
constexpr size_t kGradeNameWidth = 9;
constexpr size_t kGuildNameWidth = 12;
constexpr size_t kGuildRecordNameWidth = 13;
constexpr size_t kCommentWriterWidth = 25;
constexpr size_t kCommentTextWidth = 51;
constexpr size_t kPartyNameWidth = 25;
// Number of 16-bit affect values in each party update.
constexpr size_t kPartyAffectCount = 7;
// Minimum gap between two board refresh requests that SendGuildRefreshCommentsPacket lets through.
constexpr uint32_t kCommentRefreshInterval = 1000;  // ms

// War states that __RecvGuildWar acts on; any other state is consumed and ignored.
enum : uint8_t {
    GUILD_WAR_SEND_DECLARE = 1,
    GUILD_WAR_RECV_DECLARE = 3,
    GUILD_WAR_ON_WAR = 6,
    GUILD_WAR_END = 7,
};

// Both are there whenever a guild packet is read (RecvGuild checks).
CPythonGuild& Guild() { return *CSingleton<CPythonGuild>::InstancePtr(); }
// Dereferenced without a check: __RecvGuildMemberList and the other guild helpers may only run
// after RecvGuild has found both singletons.
CPythonMessenger& Messenger() { return *CPythonMessenger::InstancePtr(); }

const char* MainPlayerName() {
    CPythonPlayer* player = CPythonPlayer::InstancePtr();
    // An empty name stands in when there is no player object.
    return player ? player->GetName() : "";
}

bool IsMainPlayerName(const std::string& name) { return name == MainPlayerName(); }

}  // namespace

// --- The guild packet ---

bool CPythonNetworkStream::RecvGuild(CPacketReader& packet) {
    uint8_t subHeader = 0;
    // Three bytes come before the subheader; the body that follows depends on it.
    if (!packet.Skip(3) || !packet.ReadU8(subHeader)) return false;
    // The subheader is already read, but the body is left unread when either manager is missing,
    // and the packet still counts as handled.
    if (!CSingleton<CPythonGuild>::InstancePtr() || !CPythonMessenger::InstancePtr()) return true;
    CPythonGuild* guild = &Guild();
    CPythonMessenger* messenger = &Messenger();

    uint32_t pid = 0, a = 0, b = 0;
    uint8_t grade = 0, value = 0;
    switch (subHeader) {
        // Subheaders 0 and 1 log a member in or out of the messenger by PID; unknown PIDs and the
        // main player's own name are skipped.
        case 0:
        case 1: {
            if (!packet.ReadU32(pid)) return false;
            const CPythonGuild::SGuildMemberData* member = nullptr;
            if (!guild->GetMemberDataPtrByID(pid, &member) || IsMainPlayerName(member->name)) return true;
            if (subHeader == 0)
                messenger->LoginGuildMember(member->name.c_str());
            else
                messenger->LogoutGuildMember(member->name.c_str());
            return true;
        }
        case 2:
            return __RecvGuildMemberList(packet);
        case 3:
            return __RecvGuildGrades(packet);
        case 5:
            if (!packet.ReadU32(pid)) return false;
            __RemoveGuildMember(pid);
            return true;
        case 6: {
            // Grade name change: the grade page and the member page's grade combo box are both
            // refreshed, while an authority change (7) refreshes only the grade page.
            char name[kGradeNameWidth] = {};
            if (!packet.ReadU8(grade) || !packet.ReadText(kGradeNameWidth, name)) return false;
            guild->SetGradeName(grade, name);
            RunGameWindowMethod("RefreshGuildGrade", BuildEmptyArgs());
            TraceFormat(" <Change Grade Name> %d, %s\n", grade, name);
            __RefreshGuildWindowGradePage();
            __RefreshGuildWindowMemberPageGradeComboBox();
            return true;
        }
        case 7:
            if (!packet.ReadU8(grade) || !packet.ReadU8(value)) return false;
            guild->SetGradeAuthority(grade, value);
            RunGameWindowMethod("RefreshGuildGrade", BuildEmptyArgs());
            TraceFormat(" <Change Grade Authority> %d, %d\n", grade, value);
            __RefreshGuildWindowGradePage();
            return true;
        case 8:
            return __RecvGuildInfo(packet);
        case 9:
            return __RecvGuildComments(packet);
        case 10:
            // Subheader 10: a byte and a 32-bit value handed together to SetGuildEXP.
            if (!packet.ReadU8(value) || !packet.ReadU32(a)) return false;
            guild->SetGuildEXP(value, a);
            TraceFormat(" <ChangeEXP> %d, %d\n", value, static_cast<int>(a));
            __RefreshGuildWindowInfoPage();
            return true;
        case 11:
        // 11 (member grade) and 13 (general flag) share one layout, a PID and a byte, and both
        // refresh the member page.
        case 13:
            if (!packet.ReadU32(pid) || !packet.ReadU8(value)) return false;
            if (subHeader == 11) {
                guild->ChangeGuildMemberGrade(pid, value);
                TraceFormat(" <ChangeMemberGrade> %d, %d\n", static_cast<int>(pid), value);
            } else {
                guild->ChangeGuildMemberGeneralFlag(pid, value);
                TraceFormat(" <ChangeMemberGeneralFlag> %d, %d\n", static_cast<int>(pid), value);
            }
            __RefreshGuildWindowMemberPage();
            return true;
        case 12: {
            // The skill block is filled in a local and assigned only after all reads succeed, so a
            // short packet leaves the current skill data untouched.
            CPythonGuild::SGuildSkillData skills;
            if (!packet.ReadU8(skills.skillPoint) ||
                !packet.ReadBytes(skills.skillLevel.data(), skills.skillLevel.size()) ||
                !packet.ReadU16(skills.guildPoint) || !packet.ReadU16(skills.maxGuildPoint))
                return false;
            guild->GetGuildSkillData() = skills;
            TraceFormat(" <SkillInfo> %d / %d, %d\n", skills.skillPoint, skills.guildPoint, skills.maxGuildPoint);
            __RefreshGuildWindowSkillPage();
            return true;
        }
        case 14: {
            std::string name;
            // The inviting guild's ID and name go only to the window question; nothing is stored.
            if (!packet.ReadU32(a) || !packet.ReadText(kGuildNameWidth, name)) return false;
            RunGameWindowMethod("RecvGuildInviteQuestion", BuildIntStringArgs(static_cast<int>(a), name.c_str()));
            TraceFormat(" <Guild Invite> %d, %s\n", static_cast<int>(a), name.c_str());
            return true;
        }
        case 15:
            return __RecvGuildWar(packet);
        case 16:
            // Subheader 16 repeats ID and name pairs until the packet ends; each name is
            // registered as soon as it is read, so a cut-off pair returns false after the earlier
            // pairs are kept.
            while (packet.Remaining() > 0) {
                std::string name;
                if (!packet.ReadU32(a) || !packet.ReadText(kGuildNameWidth, name)) return false;
                guild->RegisterGuildName(a, name.c_str());
            }
            return true;
        case 17:
        case 18:
            // 17 adds and 18 removes guild-versus-guild keys, pair by pair until the packet ends;
            // the guild titles of both guilds are refreshed after each pair.
            while (packet.Remaining() > 0) {
                if (!packet.ReadU32(a) || !packet.ReadU32(b)) return false;
                if (subHeader == 17) {
                    TraceFormat(" >> GulidWarList [%d vs %d]\n", static_cast<int>(a), static_cast<int>(b));
                    CInstanceBase::InsertGVGKey(a, b);
                } else {
                    TraceFormat(" >> GulidWarEndList [%d vs %d]\n", static_cast<int>(a), static_cast<int>(b));
                    CInstanceBase::RemoveGVGKey(a, b);
                }
                if (CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr())
                    characters->RefreshGuildTitles(a, b);
            }
            return true;
        case 19: {
            int32_t point = 0;
            // The point value is signed and passed to the window as it is.
            if (!packet.ReadU32(a) || !packet.ReadU32(b) || !packet.ReadI32(point)) return false;
            RunGameWindowMethod("BINARY_GuildWar_OnRecvPoint",
                                BuildArgs({static_cast<int>(a), static_cast<int>(b), point}));
            return true;
        }
        case 20:
            if (!packet.ReadU32(a)) return false;
            guild->SetGuildMoney(a);
            __RefreshGuildWindowInfoPage();
            TraceFormat(" >> Guild Money Change : %d\n", static_cast<int>(a));
            return true;
        // Unknown subheaders leave the rest of the body unread and still count as handled.
        default:
            return true;
    }
}

// Member records run to the end of the packet: PID, grade, general flag, job, level, offered
// experience, a has-name byte and, only when that byte is nonzero, a fixed-width name. Each record
// is registered as it is read; the windows refresh once after the last one.
bool CPythonNetworkStream::__RecvGuildMemberList(CPacketReader& packet) {
    CPythonGuild& guild = Guild();
    CPythonMessenger& messenger = Messenger();
    while (packet.Remaining() > 0) {
        CPythonGuild::SGuildMemberData member;
        uint8_t hasName = 0;
        if (!packet.ReadU32(member.pid) || !packet.ReadU8(member.grade) || !packet.ReadU8(member.generalFlag) ||
            !packet.ReadU8(member.job) || !packet.ReadU8(member.level) || !packet.ReadU32(member.offerExp) ||
            !packet.ReadU8(hasName))
            return false;
        if (hasName) {
            char name[kMemberNameWidth] = {};
            if (!packet.ReadText(kMemberNameWidth, name)) return false;
            member.name = name;
        } else {
            // A record without a name keeps the name already known for that PID, cut to 24
            // characters; a PID not yet known gets an empty name.
            const CPythonGuild::SGuildMemberData* known = nullptr;
            if (guild.GetMemberDataPtrByID(member.pid, &known))
                member.name = known->name.substr(0, kMemberNameWidth - 1);
        }
        guild.RegisterMember(member);
        // The main player is registered in the guild but not listed in the messenger.
        if (!IsMainPlayerName(member.name)) messenger.AppendGuildMember(member.name.c_str());
        __RefreshTargetBoardByName(member.name.c_str());
    }
    __RefreshGuildWindowInfoPage();
    __RefreshGuildWindowMemberPage();
    __RefreshMessengerWindow();
    __RefreshCharacterWindow();
    return true;
}

bool CPythonNetworkStream::__RecvGuildGrades(CPacketReader& packet) {
    uint8_t count = 0;
    // One count byte, so at most 255 grades follow.
    if (!packet.ReadU8(count)) return false;
    struct SGrade {
        uint8_t grade = 0;
        CPythonGuild::SGuildGradeData data;
    };
    // All grades are read before any is applied, so a short packet changes nothing; a count of 0
    // sets no grade but still refreshes the pages.
    std::vector<SGrade> grades(count);
    for (SGrade& grade : grades) {
        uint8_t authority = 0;
        char name[kGradeNameWidth] = {};
        if (!packet.ReadU8(grade.grade) || !packet.ReadText(kGradeNameWidth, name) || !packet.ReadU8(authority))
            return false;
        grade.data.authorityFlag = authority;
        grade.data.name = name;
    }
    CPythonGuild& guild = Guild();
    for (const SGrade& grade : grades) guild.SetGradeData(grade.grade, grade.data);
    __RefreshGuildWindowGradePage();
    __RefreshGuildWindowMemberPageGradeComboBox();
    return true;
}

bool CPythonNetworkStream::__RecvGuildInfo(CPacketReader& packet) {
    uint16_t members = 0, maxMembers = 0;
    uint8_t level = 0, hasLand = 0;
    CPythonGuild::SGuildInfo info;
    // The counts and level are read into narrow locals and copied into the info record after every
    // read succeeds, so a short packet leaves the stored info unchanged.
    if (!packet.ReadU16(members) || !packet.ReadU16(maxMembers) || !packet.ReadU32(info.guildID) ||
        !packet.ReadU32(info.masterPID) || !packet.ReadU32(info.experience) || !packet.ReadU8(level) ||
        !packet.ReadText(kGuildRecordNameWidth, info.name) || !packet.ReadU32(info.money) || !packet.ReadU8(hasLand))
        return false;
    info.memberCount = members;
    info.maxMemberCount = maxMembers;
    info.level = level;
    info.hasLand = hasLand;
    CPythonGuild& guild = Guild();
    // The guild is enabled before its info is replaced and the info page refreshed.
    guild.EnableGuild();
    guild.GetGuildInfoRef() = info;
    __RefreshGuildWindowInfoPage();
    return true;
}

bool CPythonNetworkStream::__RecvGuildComments(CPacketReader& packet) {
    uint8_t count = 0;
    // One count byte, so at most 255 comments.
    if (!packet.ReadU8(count)) return false;
    struct SComment {
        uint32_t id = 0;
        char writer[kCommentWriterWidth] = {};
        char text[kCommentTextWidth] = {};
    };
    // All comments are read before the board is cleared, so a short packet keeps the old board,
    // while a count of 0 empties it.
    std::vector<SComment> comments(count);
    for (SComment& comment : comments) {
        if (!packet.ReadU32(comment.id) || !packet.ReadText(kCommentWriterWidth, comment.writer) ||
            !packet.ReadText(kCommentTextWidth, comment.text))
            return false;
    }
    CPythonGuild& guild = Guild();
    guild.ClearComment();
    for (const SComment& comment : comments) guild.RegisterComment(comment.id, comment.writer, comment.text);
    __RefreshGuildWindowBoardPage();
    return true;
}

bool CPythonNetworkStream::__RecvGuildWar(CPacketReader& packet) {
    uint32_t guildID = 0, opponent = 0;
    // The type byte is used only for a received declaration.
    uint8_t type = 0, state = 0;
    if (!packet.ReadU32(guildID) || !packet.ReadU32(opponent) || !packet.ReadU8(type) || !packet.ReadU8(state))
        return false;
    CPythonGuild& guild = Guild();
    switch (state) {
        case GUILD_WAR_SEND_DECLARE:
            TraceFormat(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_SEND_DECLARE\n");
            RunGameWindowMethod("BINARY_GuildWar_OnSendDeclare", BuildIntArgs(static_cast<int>(opponent)));
            break;
        case GUILD_WAR_RECV_DECLARE:
            TraceFormat(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_RECV_DECLARE\n");
            RunGameWindowMethod("BINARY_GuildWar_OnRecvDeclare", BuildIntArgs(static_cast<int>(opponent), type));
            break;
        case GUILD_WAR_ON_WAR:
            TraceFormat(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_ON_WAR : %d, %d\n", static_cast<int>(guildID),
                        static_cast<int>(opponent));
            RunGameWindowMethod("BINARY_GuildWar_OnStart",
                                BuildIntArgs(static_cast<int>(guildID), static_cast<int>(opponent)));
            // The enemy list changes only when a war starts or ends; declarations only reach the
            // window.
            guild.AddEnemyGuild(opponent);
            break;
        case GUILD_WAR_END:
            TraceFormat(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_END\n");
            RunGameWindowMethod("BINARY_GuildWar_OnEnd",
                                BuildIntArgs(static_cast<int>(guildID), static_cast<int>(opponent)));
            guild.RemoveEnemyGuild(opponent);
            break;
        default:
            break;
    }
    return true;
}

void CPythonNetworkStream::__RemoveGuildMember(uint32_t pid) {
    CPythonGuild& guild = Guild();
    CPythonMessenger& messenger = Messenger();
    // When the removed PID is the main player, the whole guild record is destroyed, every guild
    // member leaves the messenger and the account's guild info is set to 0.
    if (guild.IsMainPlayer(pid)) {
        guild.Destroy();
        RunGameWindowMethod("DeleteGuild", BuildEmptyArgs());
        messenger.RemoveAllGuildMember();
        __UpdateAccountGuildInfo(0);
        __RefreshMessengerWindow();
        __RefreshTargetBoard();
        __RefreshCharacterWindow();
    } else {
        std::string name;
        const CPythonGuild::SGuildMemberData* member = nullptr;
        if (guild.GetMemberDataPtrByID(pid, &member)) {
            // The name is copied before RemoveMember, so the target board refresh after it does
            // not read the removed record; an unknown PID refreshes with an empty name.
            name = member->name;
            messenger.RemoveGuildMember(name.c_str());
        }
        guild.RemoveMember(pid);
        __RefreshTargetBoardByName(name.c_str());
        __RefreshGuildWindowMemberPage();
    }
    TraceFormat(" <Remove> %d\n", static_cast<int>(pid));
}

bool CPythonNetworkStream::RecvRequestMakeGuild(CPacketReader& packet) {
    if (!packet.Skip(1)) {
        Tracen("RecvRequestMakeGuild Packet Error");
        return false;
    }
    RunGameWindowMethod("AskGuildName", BuildEmptyArgs());
    return true;
}

// --- Party packets ---

bool CPythonNetworkStream::RecvPartyInvite(CPacketReader& packet) {
    uint32_t leaderVID = 0;
    if (!packet.Skip(1) || !packet.ReadU32(leaderVID)) return false;
    CInstanceBase* leader = FindInstance(leaderVID);
    // A leader not in view gives an error line, but the packet still counts as handled.
    if (!leader) {
        TraceError(" CPythonNetworkStream::RecvPartyInvite - Failed to find leader instance [%d]\n",
                   static_cast<int>(leaderVID));
        return true;
    }
    // A reference into the leader instance, used only while this call runs.
    const std::string& name = leader->GetNameString();
    RunGameWindowMethod("RecvPartyInviteQuestion", BuildIntStringArgs(static_cast<int>(leaderVID), name.c_str()));
    TraceFormat(" >> RecvPartyInvite : %d, %s\n", static_cast<int>(leaderVID), name.c_str());
    return true;
}

bool CPythonNetworkStream::RecvPartyAdd(CPacketReader& packet) {
    uint32_t pid = 0;
    char name[kPartyNameWidth] = {};
    if (!packet.Skip(1) || !packet.ReadU32(pid) || !packet.ReadText(kPartyNameWidth, name)) return false;
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->AppendPartyMember(pid, name);
    // The window is told even when there is no player object to store the member in.
    RunGameWindowMethod("AddPartyMember", BuildIntStringArgs(static_cast<int>(pid), name));
    TraceFormat(" >> RecvPartyAdd : %d, %s\n", static_cast<int>(pid), name);
    return true;
}

bool CPythonNetworkStream::RecvPartyUpdate(CPacketReader& packet) {
    uint32_t pid = 0;
    uint8_t state = 0, percentage = 0;
    int16_t affects[kPartyAffectCount] = {};
    if (!packet.Skip(1) || !packet.ReadU32(pid) || !packet.ReadU8(state) || !packet.ReadU8(percentage)) return false;
    for (int16_t& affect : affects)
        if (!packet.ReadI16(affect)) return false;
    CPythonPlayer* player = CPythonPlayer::InstancePtr();
    CPythonPlayer::TPartyMemberInfo* member = nullptr;
    // Updates for a PID that is not a known party member are ignored.
    if (!player || !player->GetPartyMemberPtr(pid, &member)) return true;
    // The old state is kept so the target board is refreshed only when the state really changed
    // and the member is linked to a VID.
    const uint8_t oldState = member->state;
    player->UpdatePartyMemberInfo(pid, state, percentage);
    // Affects are stored by index 0 to 6 in packet order.
    for (uint8_t i = 0; i < kPartyAffectCount; ++i) player->UpdatePartyMemberAffect(pid, i, affects[i]);
    RunGameWindowMethod("UpdatePartyMemberInfo", BuildIntArgs(static_cast<int>(pid)));
    uint32_t vid = 0;
    if (player->PartyMemberPIDToVID(pid, &vid) && oldState != state) __RefreshTargetBoardByVID(vid);
    return true;
}

bool CPythonNetworkStream::RecvPartyRemove(CPacketReader& packet) {
    uint32_t pid = 0;
    if (!packet.Skip(1) || !packet.ReadU32(pid)) return false;
    // Only the window is told; player party data is not changed here.
    RunGameWindowMethod("RemovePartyMember", BuildIntArgs(static_cast<int>(pid)));
    TraceFormat(" >> RecvPartyRemove : %d\n", static_cast<int>(pid));
    return true;
}

bool CPythonNetworkStream::RecvPartyLink(CPacketReader& packet) {
    uint32_t pid = 0, vid = 0;
    if (!packet.Skip(1) || !packet.ReadU32(pid) || !packet.ReadU32(vid)) return false;
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->LinkPartyMember(pid, vid);
    RunGameWindowMethod("LinkPartyMember", BuildIntArgs(static_cast<int>(pid), static_cast<int>(vid)));
    TraceFormat(" >> RecvPartyLink : %d, %d\n", static_cast<int>(pid), static_cast<int>(vid));
    return true;
}

bool CPythonNetworkStream::RecvPartyUnlink(CPacketReader& packet) {
    uint32_t pid = 0, vid = 0;
    if (!packet.Skip(1) || !packet.ReadU32(pid) || !packet.ReadU32(vid)) return false;
    CPythonPlayer* player = CPythonPlayer::InstancePtr();
    if (player) player->UnlinkPartyMember(pid);
    // When the unlinked VID is the main character, the window unlinks every member; otherwise only
    // this PID.
    if (player && player->IsMainCharacterIndex(vid))
        RunGameWindowMethod("UnlinkAllPartyMember", BuildEmptyArgs());
    else
        RunGameWindowMethod("UnlinkPartyMember", BuildIntArgs(static_cast<int>(pid)));
    TraceFormat(" >> RecvPartyUnlink : %d, %d\n", static_cast<int>(pid), static_cast<int>(vid));
    return true;
}

bool CPythonNetworkStream::RecvPartyParameter(CPacketReader& packet) {
    uint8_t mode = 0;
    if (!packet.Skip(1) || !packet.ReadU8(mode)) return false;
    RunGameWindowMethod("ChangePartyParameter", BuildIntArgs(mode));
    TraceFormat(" >> RecvPartyParameter : %d\n", mode);
    return true;
}

// --- Guild requests ---

namespace {

// Every guild request starts with this header and a subheader byte; the senders below use
// subheaders 0 to 14.
CPacketWriter GuildRequest(uint8_t subHeader) {
    CPacketWriter packet(0x50);
    packet.U8(subHeader);
    return packet;
}

// Queues the request whole with its sequence byte; the line is written once it is queued.
template <typename... Args>
bool SendAndLog(CNetworkStream& stream, const CPacketWriter& packet, const char* format, Args... args) {
    // Nothing is traced when the send fails; with no arguments the format is passed to Trace
    // unformatted.
    if (!SendPacket(stream, packet, ESequence::With)) return false;
    if constexpr (sizeof...(args) == 0)
        Trace(format);
    else
        TraceFormat(format, args...);
    return true;
}

// The same, writing the error line (with the same values) when the send buffer is full.
template <typename... Args>
bool SendAndLogBoth(CNetworkStream& stream, const CPacketWriter& packet, const char* error, const char* format,
                    Args... args) {
    // Both format strings receive the same arguments, so their placeholders must match them.
    if (SendPacket(stream, packet, ESequence::With)) {
        TraceFormat(format, args...);
        return true;
    }
    TracenFormat(error, args...);
    return false;
}

}  // namespace

bool CPythonNetworkStream::SendGuildAddMemberPacket(uint32_t vid) {
    // The add-member trace does not print the VID.
    return SendAndLog(*this, GuildRequest(0).U32(vid), " SendGuildAddMemberPacket\n");
}

bool CPythonNetworkStream::SendGuildRemoveMemberPacket(uint32_t pid) {
    return SendAndLog(*this, GuildRequest(1).U32(pid), " SendGuildRemoveMemberPacket %d\n", pid);
}

bool CPythonNetworkStream::SendGuildChangeGradeNamePacket(uint8_t grade, const char* name) {
    // A null name is sent and traced as an empty name.
    const char* safeName = name ? name : "";
    return SendAndLog(*this, GuildRequest(2).U8(grade).Text(safeName, kGradeNameWidth),
                      " SendGuildChangeGradeNamePacket %d, %s\n", grade, safeName);
}

bool CPythonNetworkStream::SendGuildChangeGradeAuthorityPacket(uint8_t grade, uint8_t authority) {
    return SendAndLog(*this, GuildRequest(3).U8(grade).U8(authority), " SendGuildChangeGradeAuthorityPacket %d, %d\n",
                      grade, authority);
}

bool CPythonNetworkStream::SendGuildOfferPacket(uint32_t experience) {
    return SendAndLog(*this, GuildRequest(4).U32(experience), " SendGuildOfferPacket %d\n", experience);
}

bool CPythonNetworkStream::SendGuildPostCommentPacket(const char* text) {
    const std::string comment = text ? text : "";
    // The length byte counts the terminator.
    if (comment.size() + 1 > UINT8_MAX) {
        // A comment of 254 bytes gives length 255 and is sent; one of 255 bytes is refused.
        TraceError("CPythonNetworkStream::SendGuildPostCommentPacket: a comment of %zu bytes", comment.size());
        return false;
    }
    const uint8_t length = static_cast<uint8_t>(comment.size() + 1);
    // Bytes copies length bytes from c_str, so the terminator goes with the text.
    return SendAndLog(*this, GuildRequest(5).U8(length).Bytes(comment.c_str(), length),
                      " SendGuildPostCommentPacket %d, %s\n", length, comment.c_str());
}

bool CPythonNetworkStream::SendGuildDeleteCommentPacket(uint32_t commentID) {
    return SendAndLog(*this, GuildRequest(6).U32(commentID), " SendGuildDeleteCommentPacket %d\n", commentID);
}

bool CPythonNetworkStream::SendGuildRefreshCommentsPacket(uint32_t highestCommentID) {
    const uint32_t now = os::GetMilliseconds();
    // Unsigned: the clock wraps.
    if (m_isGuildCommentRefreshSent && now - m_guildCommentRefreshTime < kCommentRefreshInterval) return true;
    // The request carries only the subheader; highestCommentID is only traced.
    if (!SendAndLog(*this, GuildRequest(7), " SendGuildRefreshCommentPacket %d\n", highestCommentID)) return false;
    // The time is recorded only after the send succeeds, so a failed send does not delay the next
    // attempt.
    m_isGuildCommentRefreshSent = true;
    m_guildCommentRefreshTime = now;
    return true;
}

bool CPythonNetworkStream::SendGuildChangeMemberGradePacket(uint32_t pid, uint8_t grade) {
    return SendAndLog(*this, GuildRequest(8).U32(pid).U8(grade), " SendGuildChangeMemberGradePacket %d, %d\n", pid,
                      grade);
}

bool CPythonNetworkStream::SendGuildUseSkillPacket(uint32_t skill, uint32_t vid) {
    return SendAndLog(*this, GuildRequest(9).U32(skill).U32(vid), " SendGuildUseSkillPacket %d, %d\n", skill, vid);
}

bool CPythonNetworkStream::SendGuildChangeMemberGeneralPacket(uint32_t pid, uint8_t flag) {
    return SendAndLog(*this, GuildRequest(10).U32(pid).U8(flag), " SendGuildChangeMemberGeneralFlagPacket %d, %d\n",
                      pid, flag);
}

bool CPythonNetworkStream::SendGuildInviteAnswerPacket(uint32_t guildID, uint8_t answer) {
    return SendAndLog(*this, GuildRequest(11).U32(guildID).U8(answer), " SendGuildInviteAnswerPacket %d, %d\n", guildID,
                      answer);
}

bool CPythonNetworkStream::SendGuildChargeGSPPacket(uint32_t amount) {
    return SendAndLog(*this, GuildRequest(12).U32(amount), " SendGuildChargeGSPPacket %d\n", amount);
}

bool CPythonNetworkStream::SendGuildDepositMoneyPacket(uint32_t amount) {
    return SendAndLog(*this, GuildRequest(13).U32(amount), " SendGuildDepositMoneyPacket %d\n", amount);
}

bool CPythonNetworkStream::SendGuildWithdrawMoneyPacket(uint32_t amount) {
    return SendAndLog(*this, GuildRequest(14).U32(amount), " SendGuildWithdrawMoneyPacket %d\n", amount);
}

bool CPythonNetworkStream::SendAnswerMakeGuildPacket(const char* name) {
    // A null name is sent as empty text in the 13-byte guild name field.
    return __SendOrLog(CPacketWriter(0x51).Text(name ? name : "", kGuildRecordNameWidth),
                       "SendAnswerMakeGuild Packet Error");
}

// --- Party requests ---

bool CPythonNetworkStream::SendPartyInvitePacket(uint32_t vid) {
    // The party senders trace on success and write the error line, with the same values, when the
    // send fails.
    return SendAndLogBoth(*this, CPacketWriter(0x48).U32(vid),
                          "CPythonNetworkStream::SendPartyInvitePacket [%ud] - PACKET SEND ERROR",
                          " << SendPartyInvitePacket : %d\n", vid);
}

bool CPythonNetworkStream::SendPartyInviteAnswerPacket(uint32_t leaderVID, uint8_t answer) {
    return SendAndLogBoth(*this, CPacketWriter(0x49).U32(leaderVID).U8(answer),
                          "CPythonNetworkStream::SendPartyInviteAnswerPacket [%ud %ud] - PACKET SEND ERROR",
                          " << SendPartyInviteAnswerPacket : %d, %d\n", leaderVID, static_cast<uint32_t>(answer));
}

bool CPythonNetworkStream::SendPartyRemovePacket(uint32_t pid) {
    return SendAndLogBoth(*this, CPacketWriter(0x4A).U32(pid),
                          "CPythonNetworkStream::SendPartyRemovePacket [%ud] - PACKET SEND ERROR",
                          " << SendPartyRemovePacket : %d\n", pid);
}

bool CPythonNetworkStream::SendPartySetStatePacket(uint32_t pid, uint8_t state, uint8_t flag) {
    return SendAndLogBoth(*this, CPacketWriter(0x4B).U32(pid).U8(state).U8(flag),
                          "CPythonNetworkStream::SendPartySetStatePacket(%ud, %ud) - PACKET SEND ERROR",
                          " << SendPartySetStatePacket : %d, %d, %d\n", pid, static_cast<uint32_t>(state),
                          static_cast<uint32_t>(flag));
}

bool CPythonNetworkStream::SendPartyUseSkillPacket(uint8_t skill, uint32_t vid) {
    return SendAndLogBoth(*this, CPacketWriter(0x4C).U8(skill).U32(vid),
                          "CPythonNetworkStream::SendPartyUseSkillPacket(%ud, %ud) - PACKET SEND ERROR",
                          " << SendPartyUseSkillPacket : %d, %d\n", static_cast<uint32_t>(skill), vid);
}

bool CPythonNetworkStream::SendPartyParameterPacket(uint8_t mode) {
    return SendAndLogBoth(*this, CPacketWriter(0x4E).U8(mode),
                          "CPythonNetworkStream::SendPartyParameterPacket(%d) - PACKET SEND ERROR",
                          " << SendPartyParameterPacket : %d\n", static_cast<uint32_t>(mode));
}
