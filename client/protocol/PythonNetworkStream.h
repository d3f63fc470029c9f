#pragma once
// The client's one connection to the game server. Over the engine's stream (socket, buffers,
// session cipher, sequence byte) it adds the phase machine that the server drives with its
// phase packet, the frame check of every received packet against the server's header table,
// the handshake, time sync and key agreement, the ping answer, server commands, the connection
// set-up (normal and direct enter), the script objects that follow the connection, and the
// Login, Select and Loading phases with the account's slots.
//
// A dispatcher takes at most one packet per frame outside the game phase. Every packet it takes
// is copied out of the receive buffer and consumed before its handler runs; a frame the check
// refuses (a variable size below 3 or beyond the receive buffer) closes the connection as a
// remote close would. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/base/GameSenders.h"
#include "client/character/NetworkActorManager.h"
#include "client/features/InsultChecker.h"
#include "client/protocol/PacketView.h"
#include "engine/base/NetworkStream.h"
#include "engine/base/ReferenceObject.h"
#include "engine/base/Singleton.h"
#include "engine/script/AbstractPlayer.h"
#include "engine/script/ScriptObject.h"
#include "platform/d3d8/D3DX8Math.h"

class CPythonNetworkStream : public CNetworkStream, public CSingleton<CPythonNetworkStream>, public IGameSenders {
public:
    enum EPhaseWindow {
        PHASE_WINDOW_LOGO,
        PHASE_WINDOW_LOGIN,
        PHASE_WINDOW_SELECT,
        PHASE_WINDOW_CREATE,
        PHASE_WINDOW_LOAD,
        PHASE_WINDOW_GAME,
        PHASE_WINDOW_EMPIRE,
        PHASE_WINDOW_NUM,
    };
    static constexpr int kAccountSlotCount = 5;

    // One account slot: the 65-byte record of the character lists (its two stretches the
    // client does not read kept as they came), and the guild the list names beside it.
    struct SAccountSlot {
        uint32_t id = 0;
        std::string name;  // at most 24 characters
        uint8_t race = 0;
        uint8_t level = 0;
        uint32_t playTime = 0;  // minutes
        uint8_t strength = 0;
        uint8_t vitality = 0;
        uint8_t dexterity = 0;
        uint8_t intelligence = 0;
        uint16_t form = 0;
        uint8_t changeNameFlag = 0;
        uint16_t hair = 0;
        uint16_t sash = 0;
        std::array<uint8_t, 12> reserved{};
        uint32_t address = 0;  // IPv4, the first octet in the lowest byte
        uint16_t port = 0;
        uint8_t reservedLast = 0;
        uint32_t guildID = 0;
        std::string guildName;
    };
    // The fields a script asks a slot for (the values of the ACCOUNT_CHARACTER_SLOT_ constants).
    enum EAccountSlotData {
        ACCOUNT_CHARACTER_SLOT_ID,
        ACCOUNT_CHARACTER_SLOT_NAME,
        ACCOUNT_CHARACTER_SLOT_RACE,
        ACCOUNT_CHARACTER_SLOT_LEVEL,
        ACCOUNT_CHARACTER_SLOT_STR,
        ACCOUNT_CHARACTER_SLOT_DEX,
        ACCOUNT_CHARACTER_SLOT_HTH,
        ACCOUNT_CHARACTER_SLOT_INT,
        ACCOUNT_CHARACTER_SLOT_PLAYTIME,
        ACCOUNT_CHARACTER_SLOT_FORM,
        ACCOUNT_CHARACTER_SLOT_ADDR,
        ACCOUNT_CHARACTER_SLOT_PORT,
        ACCOUNT_CHARACTER_SLOT_GUILD_ID,
        ACCOUNT_CHARACTER_SLOT_GUILD_NAME,
        ACCOUNT_CHARACTER_SLOT_CHANGE_NAME_FLAG,
        ACCOUNT_CHARACTER_SLOT_HAIR,
        ACCOUNT_CHARACTER_SLOT_SASH,
    };
    // An empire's chat language table: letter replacements, then two-byte characters.
    struct SEmpireLanguage {
        std::array<uint8_t, 26> upper{};
        std::array<uint8_t, 26> lower{};
        std::array<uint8_t, 10000> characters{};
    };
    static constexpr size_t kConvertTableFileSize = 4752;
    static constexpr size_t kConvertTableCharacterBytes = 4700;

    using CSingleton<CPythonNetworkStream>::Instance;
    using CSingleton<CPythonNetworkStream>::InstancePtr;

    CPythonNetworkStream();
    ~CPythonNetworkStream() override;

    // One frame's packets: the StartGame request, then the current phase's dispatcher. False
    // only when the frame check refused a frame: the base then closes as on a remote close.
    bool OnProcess() override;

    // Phase entries (the server's phase packet, the scripts' disconnect and construction).
    void SetOffLinePhase();
    void SetHandShakePhase();
    void SetLoginPhase();
    void SetSelectPhase();
    void SetLoadingPhase();
    void SetGamePhase();
    const std::string& GetPhaseName() const { return m_phaseName; }
    uint32_t GetPhaseStartTime() const { return m_phaseStartTime; }

    // The frame check: true with the header when a whole packet is buffered; leading zero
    // bytes are dropped. An unknown header ends the client (quit message); a refused frame
    // asks OnProcess to close the connection.
    bool CheckPacket(uint8_t& header);

    // Connecting: to a host, or straight to an account slot's server (slots 0 to 4).
    bool ConnectGameServer(const char* host, int port) { return ConnectToHost(host, port); }
    void DirectEnter(int slot);

    // The script objects that follow the connection; borrowed, silent once the scripts drop
    // them. Phase window indexes outside 0 to 6 are ignored.
    void SetHandler(ScriptHandler handler) { m_handler.Set(handler); }
    void SetPhaseWindow(int index, ScriptHandler window);
    // Clears the slot only when it holds that very window.
    void ClearPhaseWindow(int index, ScriptHandler window);
    void SetServerCommandParserWindow(ScriptHandler window) { m_serverCommandParserWindow.Set(window); }

    void StartGame() { m_startGame = true; }
    uint32_t GetMainActorVID() const { return m_mainActorVID; }
    uint32_t GetMainActorRace() const { return m_mainActorRace; }
    uint32_t GetMainActorEmpire() const { return m_mainActorEmpire; }
    uint32_t GetMainActorSkillGroup() const { return m_mainActorSkillGroup; }
    uint32_t GetEmpireID() const { return m_empireID; }
    uint32_t GetGuildID() const { return m_guildID; }
    bool IsComboFlag() const { return m_isComboFlag; }
    // No packet or command writes the guild-war betting values: both names answer 0.
    uint32_t GetBettingGuildWarValue(const char* name) const;

    // The account. The password is wiped once a login that carries it is queued, and a login
    // with a password is queued only on an enciphered session. The login key comes from the
    // authentication connection; with one the stream logs in by key.
    void SetLoginInfo(const char* id, const char* password);
    void ClearLoginInfo();
    void SetLoginKey(uint32_t key) { m_loginKey = key; }
    uint32_t GetLoginKey() const { return m_loginKey; }
    const std::string& GetLoginID() const { return m_loginID; }

    // Requests of the Login, Select and Loading phases; each answers whether it was queued
    // (a failure is logged, the scripts are not told).
    bool SendLoginPacket(const char* id, const char* password);
    bool SendLoginPacketNew(const char* id);
    bool SendSelectEmpirePacket(uint32_t empire);
    bool SendSelectCharacterPacket(uint32_t slot);
    // values: the five bytes after the race, in the scripts' order.
    bool SendCreateCharacterPacket(uint32_t slot, const char* name, uint32_t race,
                                   const std::array<uint8_t, 5>& values);
    bool SendDestroyCharacterPacket(uint32_t slot, const char* text);
    bool SendChangeNamePacket(uint32_t slot, const char* name);
    bool SendEnterGamePacket();

    // The account slots as the scripts read them: 0 or an empty text for a slot of 5 or more
    // or an unknown type. The address text (type 10) lives in one buffer the next call reuses.
    uint32_t GetAccountCharacterSlotDataInteger(uint32_t slot, uint32_t type) const;
    const char* GetAccountCharacterSlotDataString(uint32_t slot, uint32_t type) const;
    uint32_t GetMarkServerHandle() const { return m_markServerHandle; }
    uint32_t GetMarkServerKey() const { return m_markServerKey; }

    // The locale's word list for the chat filter, and an empire's language table (1 to 3):
    // false, changing nothing, for a file that cannot be read or is short.
    bool LoadInsultList(const char* fileName);
    bool LoadConvertTable(uint32_t empire, const char* fileName);
    CInsultChecker& GetInsultChecker() { return m_insultChecker; }
    // Null outside 1 to 3.
    const SEmpireLanguage* GetEmpireLanguage(uint32_t empire) const;

    // The field music the main character's packet names (process-wide).
    static const std::string& GetFieldMusicFileName();
    static float GetFieldMusicVolume();

    // The chat commands that leave: "/quit", "/phase_select" and "/logout" as talk; the server
    // answers them.
    void ExitApplication() { SendChatPacket("/quit", 0); }
    void ExitGame() { SendChatPacket("/phase_select", 0); }
    void LogOutGame() { SendChatPacket("/logout", 0); }
    // Stars out the locale's listed words in the length bytes of text, in place.
    void FilterInsult(char* text, uint32_t length) { m_insultChecker.FilterInsult(text, length); }

    // The mark server: its address (false, keeping the old one, for a host without an address)
    // and the guild-mark downloads over it with the handle and key of the character list.
    bool SetMarkServer(const char* host, int port) { return m_markServerAddress.Set(host, port); }
    const CNetworkAddress& GetMarkServerAddress() const { return m_markServerAddress; }
    // The mark download, at most once every three minutes (one pace for the whole process);
    // the reset lets the next one start at once.
    void __DownloadMark();
    static void __ResetDownloadMarkPace();
    // The symbol files of the listed guilds (an empty list still connects).
    void __DownloadSymbol(const std::vector<uint32_t>& guildIDs);

    // The answers of the main player's guild uploads, as the scripts know them.
    enum EMarkUploadResult : uint32_t {
        MARK_UPLOAD_OK = 0,
        MARK_UPLOAD_FAILED = 1,  // an uploader error without a code of its own
        MARK_UPLOAD_ERROR_CONNECT = 2,
        MARK_UPLOAD_ERROR_LOAD = 3,
        MARK_UPLOAD_ERROR_WIDTH = 4,
        MARK_UPLOAD_ERROR_HEIGHT = 5,
        MARK_UPLOAD_NEED_RECONNECT = 6,  // the guild is not known yet
        MARK_UPLOAD_CHECK_NEED_RECONNECT = 7,
    };
    // The mark image of the main player's guild to the mark server; a started upload also
    // starts a mark download at once. CHECK_NEED_RECONNECT when the guild has no mark yet.
    uint32_t UploadMark(const char* fileName);
    // The guild's symbol file; the guild is not checked, the server decides.
    uint32_t UploadSymbol(const char* fileName);

    // A command line from the server: first offered to the scripts, then carried out here.
    void ServerCommand(const char* command);
    void OpenQuestWindow(int a, int b);
    void HideAllQuestWindow();

    // --- The game phase (PythonNetworkStreamPhaseGame*.cpp) ---
    // The Game dispatcher, once a frame; the Loading dispatcher hands it every header it has no
    // case for. A refused packet is logged here already; the result is false then.
    bool GamePhase();
    // net.Warp: the map holding the global position, the camera on it, its name shown.
    void Warp(int32_t x, int32_t y);

    // The deferred refreshes: each sets its flag; the game window hears the method of every set
    // flag, in this order, at the first refresh step 300 ms after the last one.
    enum ERefresh {
        REFRESH_CHARACTER,
        REFRESH_EQUIPMENT,
        REFRESH_INVENTORY,
        REFRESH_EXCHANGE,
        REFRESH_SKILL,
        REFRESH_SAFEBOX,
        REFRESH_MALL,
        REFRESH_STATUS,
        REFRESH_MESSENGER,
        REFRESH_GUILD_INFO_PAGE,
        REFRESH_GUILD_BOARD_PAGE,
        REFRESH_GUILD_MEMBER_PAGE,
        REFRESH_GUILD_MEMBER_PAGE_GRADE_COMBO_BOX,
        REFRESH_GUILD_SKILL_PAGE,
        REFRESH_GUILD_GRADE_PAGE,
        REFRESH_NUM,
    };
    static constexpr uint32_t kRefreshInterval = 300;  // ms
    void __RefreshCharacterWindow() { m_refreshFlags[REFRESH_CHARACTER] = true; }
    void __RefreshEquipmentWindow() { m_refreshFlags[REFRESH_EQUIPMENT] = true; }
    void __RefreshInventoryWindow() { m_refreshFlags[REFRESH_INVENTORY] = true; }
    void __RefreshExchangeWindow() { m_refreshFlags[REFRESH_EXCHANGE] = true; }
    void __RefreshSkillWindow() { m_refreshFlags[REFRESH_SKILL] = true; }
    void __RefreshSafeboxWindow() { m_refreshFlags[REFRESH_SAFEBOX] = true; }
    void __RefreshMallWindow() { m_refreshFlags[REFRESH_MALL] = true; }
    void RefreshSafeboxWindow() override { __RefreshSafeboxWindow(); }
    void RefreshInventoryWindow() override { __RefreshInventoryWindow(); }

    // Senders of the shop builds: not guarded; a stock of more than 255 records is refused.
    bool SendBuildPrivateShopPacket(const char* sign, const std::vector<TShopItemTable>& stock) override;
    bool SendBuildOfflineShopPacket(const char* sign, const std::vector<TShopItemTable>& stock,
                                    uint8_t option) override;
    // Senders of the trade (PythonNetworkStreamPhaseGameExchange.cpp) and the NPC shop; guarded.
    // Taking an item back out of a trade sends nothing and answers true.
    bool SendExchangeStartPacket(uint32_t vid);
    bool SendExchangeItemAddPacket(TItemCellPos cell, uint8_t slot);
    bool SendExchangeItemDelPacket(uint8_t slot);
    bool SendExchangeElkAddPacket(uint32_t money);
    bool SendExchangeAcceptPacket();
    bool SendExchangeExitPacket();
    bool SendExchangeWonAddPacket(uint32_t amount);
    bool SendShopEndPacket();
    bool SendShopBuyPacket(uint8_t slot);
    bool SendShopSellPacket(uint8_t cell);
    bool SendShopSellPacketNew(uint8_t cell, uint8_t count);
    // Safe box and mall requests (not guarded), each after the drop sound of the item it moves.
    void SendSafeboxCheckinPacket(TItemCellPos cell, uint8_t slot);
    void SendSafeboxCheckoutPacket(uint8_t slot, TItemCellPos cell);
    void SendSafeboxItemMovePacket(uint8_t source, uint8_t target, uint8_t count);
    void SendMallCheckoutPacket(uint8_t slot, TItemCellPos cell);
    // Item improvement: the refine request passes the scripts' six values on; sash and change
    // look are guarded; the dragon-soul request carries 15 positions (those past count go as
    // window 1, cell 0xFFFF) and no sequence byte.
    static constexpr size_t kRefineValueCount = 6;
    static constexpr size_t kDragonSoulRefineCellCount = 15;
    void SendRefinePacket(const std::array<uint8_t, kRefineValueCount>& values);
    bool SendSashClosePacket() override;
    bool SendSashAddPacket(TItemCellPos cell, uint8_t slot) override;
    bool SendSashRemovePacket(uint8_t slot) override;
    bool SendSashRefinePacket() override;
    bool SendChangeLookClosePacket() override;
    bool SendChangeLookAddPacket(TItemCellPos cell, uint8_t slot) override;
    bool SendChangeLookRemovePacket(uint8_t slot) override;
    bool SendChangeLookRefinePacket() override;
    bool SendDragonSoulRefinePacket(uint8_t subHeader, const TItemCellPos* cells, size_t count);
    // Offline shops and the private search (PythonNetworkStreamPhaseGameOfflineShop.cpp): end,
    // buy and the search are guarded; the money refresh goes at most once per 5,000 ms.
    bool SendPrivateSearch(const char* name, uint32_t value);
    bool SendOfflineShopEndPacket();
    bool SendOfflineShopBuyPacket(uint8_t slot);
    bool SendChangeOfflineShopTime(uint8_t time);
    bool SendAddOfflineShopItem(uint8_t first, uint8_t second, uint32_t price, uint32_t priceCheque);
    bool SendRemoveOfflineShopItem(uint8_t slot);
    bool SendChangePriceOfflineShopItem(uint8_t slot, uint32_t price, uint32_t priceCheque);
    bool SendDestroyOfflineShop();
    bool SendRefreshOfflineShop();
    bool SendRefreshOfflineShopMoney();
    bool SendOfflineShopWithdrawMoney(uint32_t amount);
    bool SendOfflineShopWithdrawCheque(uint32_t amount);
    // The scripts' form of the request above, through the sender interface.
    bool SendDragonSoulRefinePacket(uint8_t subHeader,
                                    const std::array<TItemCellPos, kDragonSoulRefineCellCount>& cells) override;
    void __RefreshStatus() { m_refreshFlags[REFRESH_STATUS] = true; }
    void __RefreshMessengerWindow() { m_refreshFlags[REFRESH_MESSENGER] = true; }
    void __RefreshGuildWindowInfoPage() { m_refreshFlags[REFRESH_GUILD_INFO_PAGE] = true; }
    void __RefreshGuildWindowBoardPage() { m_refreshFlags[REFRESH_GUILD_BOARD_PAGE] = true; }
    void __RefreshGuildWindowMemberPage() { m_refreshFlags[REFRESH_GUILD_MEMBER_PAGE] = true; }
    void __RefreshGuildWindowMemberPageGradeComboBox() {
        m_refreshFlags[REFRESH_GUILD_MEMBER_PAGE_GRADE_COMBO_BOX] = true;
    }
    void __RefreshGuildWindowSkillPage() { m_refreshFlags[REFRESH_GUILD_SKILL_PAGE] = true; }
    void __RefreshGuildWindowGradePage() { m_refreshFlags[REFRESH_GUILD_GRADE_PAGE] = true; }
    // The immediate ones: the game window's method at once.
    void __RefreshAlignmentWindow();
    void __RefreshTargetBoardByVID(uint32_t vid);
    void __RefreshTargetBoardByName(const char* name);
    void __RefreshTargetBoard();

    // Senders of the main character's moves and clicks. A guarded sender sends nothing while
    // the main character cannot act, and answers true.
    bool SendCharacterStatePacket(const D3DXVECTOR3& position, float rotation, uint8_t function,
                                  uint8_t argument) override;
    // One element of the sync-position packet; the caller queued the head (sized for every
    // element it appends) and ends the packet with SendSequence.
    bool SendSyncPositionElementPacket(uint32_t vid, int32_t x, int32_t y);
    // The whole sync-position message: head, elements and sequence, or nothing at all.
    bool SendSyncPositionPacket(const TSyncPositionElement* elements, size_t count) override;
    bool SendCharacterPositionPacket(uint8_t position);
    bool SendOnClickPacket(uint32_t vid) override;

    // Senders of items and quick slots (all guarded but give and select).
    bool SendItemUsePacket(TItemCellPos cell) override;
    bool SendItemUseToItemPacket(TItemCellPos source, TItemCellPos target);
    bool SendItemDropPacket(TItemCellPos cell, uint32_t money, uint32_t cheque);
    bool SendItemDropPacketNew(TItemCellPos cell, uint32_t money, uint32_t cheque, uint8_t count);
    bool SendItemDestroyPacket(TItemCellPos cell);
    bool SendItemSellPacket(TItemCellPos cell);
    bool SendItemMovePacket(TItemCellPos source, TItemCellPos target, uint8_t count);
    bool SendItemPickUpPacket(uint32_t vid) override;
    void SendGiveItemPacket(uint32_t targetVID, TItemCellPos cell, uint8_t count);
    bool SendInventoryExpansionPacket();
    void SendSelectItemPacket(uint32_t item);
    bool SendQuickSlotAddPacket(uint8_t slot, uint8_t type, uint8_t position) override;
    bool SendQuickSlotDelPacket(uint8_t slot) override;
    bool SendQuickSlotSwapPacket(uint8_t slot, uint8_t targetSlot) override;
    // PythonNetworkStreamPhaseGameQuest.cpp
    bool SendScriptAnswerPacket(uint8_t answer) override;
    bool SendScriptButtonPacket(uint32_t buttonID) override;
    // The quest's typed text (at most 64 characters) and the answer to a confirmation question.
    bool SendQuestInputStringPacket(const char* text);
    bool SendQuestConfirmPacket(uint8_t answer, uint32_t requesterPID);
    // The game window's debug information, shown or hidden.
    void ToggleGameDebugInfo();

    // Senders of fighting, skills, targets and projectiles. Only the attack and the group
    // match are guarded. Positions are local; they leave global, truncated.
    bool SendAttackPacket(uint8_t type, uint32_t targetVID) override;
    bool SendUseSkillPacket(uint32_t skillIndex, uint32_t targetVID) override;
    bool SendTargetPacket(uint32_t vid) override;
    bool SendFlyTargetingPacket(uint32_t targetVID, const D3DXVECTOR3& position) override;
    bool SendAddFlyTargetingPacket(uint32_t targetVID, const D3DXVECTOR3& position) override;
    bool SendShootPacket(uint8_t type) override;
    bool Group_Match(uint8_t first, uint8_t second);
    void SendChestDropInfo(uint16_t cell);
    // The grade whose motion a skill plays at a level: 0 up to 17, 1 to 30, 2 to 39, then 3.
    static int GetSkillMotionGrade(uint32_t level);
    // The skill group as packet 0x70 sets it, without a packet; the character window at once.
    void SetSkillGroupFake(uint32_t group);

    // --- Chat, whisper and messenger (PythonNetworkStreamPhaseGameChat.cpp) ---
    static constexpr size_t kChatTextMaxLength = 1024;
    static constexpr size_t kWhisperTextMaxLength = 512;
    static constexpr size_t kMessengerNameMaxLength = 24;
    static constexpr size_t kEmoticonMaxCount = 128;
    // An empty text or one of 512 characters or more is dropped (true). "/" alone sends the last
    // command again.
    bool SendChatPacket(const char* text, uint8_t type) override;
    // A text of more than 254 characters is dropped (true).
    bool SendWhisperPacket(const char* name, const char* text) override;
    // Refused (false, logged) when the packet would not fit its size field or the send buffer.
    bool SendMobileMessagePacket(const char* name, const char* text);
    bool SendMessengerAddByVIDPacket(uint32_t vid);
    bool SendMessengerAddByNamePacket(const char* name);
    bool SendMessengerRemovePacket(const char* key, const char* name);
    const std::string& GetLastChatCommand() const { return m_lastChatCommand; }
    // Talk equal to a registered text plays its emoticon (by position) instead of a line.
    void RegisterEmoticonString(const char* text);
    // The registered text as talk; nothing for an index past the list.
    bool SendEmoticon(uint32_t index) {
        return index < m_emoticons.size() && SendChatPacket(m_emoticons[index].c_str(), 0);
    }
    bool __FindEmoticon(const char* text, uint32_t& index) const;
    void EnableChatInsultFilter(bool enable) { m_isChatInsultFilter = enable; }
    bool IsChatInsultFilter() const { return m_isChatInsultFilter; }
    void SetEmpireLanguageMode(int mode) { m_empireLanguageMode = mode; }

    // --- Guild and party (PythonNetworkStreamPhaseGameGuild.cpp) ---
    bool SendGuildAddMemberPacket(uint32_t vid);
    bool SendGuildRemoveMemberPacket(uint32_t pid);
    bool SendGuildChangeGradeNamePacket(uint8_t grade, const char* name);
    bool SendGuildChangeGradeAuthorityPacket(uint8_t grade, uint8_t authority);
    bool SendGuildOfferPacket(uint32_t experience);
    bool SendGuildPostCommentPacket(const char* text);
    bool SendGuildDeleteCommentPacket(uint32_t commentID);
    // At most one request a second (os::GetMilliseconds); the first always goes. The id is only
    // logged.
    bool SendGuildRefreshCommentsPacket(uint32_t highestCommentID);
    bool SendGuildChangeMemberGradePacket(uint32_t pid, uint8_t grade);
    bool SendGuildUseSkillPacket(uint32_t skill, uint32_t vid) override;
    bool SendGuildChangeMemberGeneralPacket(uint32_t pid, uint8_t flag);
    bool SendGuildInviteAnswerPacket(uint32_t guildID, uint8_t answer);
    bool SendGuildChargeGSPPacket(uint32_t amount);
    bool SendGuildDepositMoneyPacket(uint32_t amount);
    bool SendGuildWithdrawMoneyPacket(uint32_t amount);
    bool SendAnswerMakeGuildPacket(const char* name);
    bool SendPartyInvitePacket(uint32_t vid);
    bool SendPartyInviteAnswerPacket(uint32_t leaderVID, uint8_t answer);
    bool SendPartyRemovePacket(uint32_t pid);
    bool SendPartySetStatePacket(uint32_t pid, uint8_t state, uint8_t flag);
    bool SendPartyUseSkillPacket(uint8_t skill, uint32_t vid);
    bool SendPartyParameterPacket(uint8_t mode);

    // --- Mailbox, fishing and mini games (PythonNetworkStreamPhaseGameMailbox.cpp, ...Fishing.cpp) ---
    // All guarded but the fishing and attendance requests. Names are at most 12 characters,
    // titles 24 and messages 100; the three values of a mail go to the server as they are.
    bool SendMailBoxClose();
    bool SendMailBoxMail(const char* name, const char* title, const char* message, uint32_t value1, uint32_t value2,
                         uint32_t value3);
    bool SendMailBoxNameCheck(const char* name);
    bool SendMailBoxAcceptMail(uint32_t index);
    bool SendMailBoxAcceptAllMail();
    bool SendMailBoxDeleteMail(uint32_t index);
    bool SendMailBoxDeleteAllMail();
    bool SendMailBoxViewMail(uint32_t index);
    // The rotation in degrees: 0 pulls the line or stops fishing, a water direction casts.
    bool SendFishingPacket(int32_t rotation) override;
    bool SendUseFishBox(uint8_t first, uint16_t second);
    bool SendAddFishBox(uint8_t shape);
    void SendAttendanceGetReward();

    // --- The world around the player (PythonNetworkStreamPhaseGameWorld.cpp) ---
    bool SendTargetInfoLoad(uint32_t vid);
    // At most 12 characters.
    bool SendRequestPetNamePacket(const char* name) override;
    // The program's file name and version text, sent when the main character is known.
    bool SendClientReportPacket();

protected:
    // Handlers: each reads its packet from the copy it is given and answers whether it could.
    bool RecvPhasePacket(CPacketReader& packet);
    bool RecvPingPacket(CPacketReader& packet);
    bool RecvHandshakeEchoPacket(CPacketReader& packet);
    bool RecvHandshakePacket(CPacketReader& packet);
    bool RecvHandshakeOKPacket(CPacketReader& packet);
    bool RecvKeyAgreementPacket(CPacketReader& packet);
    bool RecvKeyAgreementCompletedPacket(CPacketReader& packet);
    bool RecvHybridCryptKeyPacket(CPacketReader& packet);
    bool RecvHybridCryptSDBPacket(CPacketReader& packet);
    // Login and Select.
    bool RecvLoginSuccessPacket(CPacketReader& packet);
    bool RecvLoginFailurePacket(CPacketReader& packet);
    bool RecvEmpirePacket(CPacketReader& packet);
    bool RecvMatrixCardPacket(CPacketReader& packet);
    bool RecvLoginKeyPacket(CPacketReader& packet);
    bool RecvMatrixQuizPacket(CPacketReader& packet);
    bool RecvPasspodRequestPacket(CPacketReader& packet);
    bool RecvPasspodFailurePacket(CPacketReader& packet);
    bool RecvPlayerCreateSuccessPacket(CPacketReader& packet);
    bool RecvPlayerCreateFailurePacket(CPacketReader& packet);
    bool RecvPlayerDestroySuccessPacket(CPacketReader& packet);
    bool RecvPlayerDestroyFailurePacket(CPacketReader& packet);
    bool RecvChangeNamePacket(CPacketReader& packet);
    // Loading.
    bool RecvMainCharacterPacket(CPacketReader& packet);
    bool RecvPointsPacket(CPacketReader& packet);
    // A packet its handler refused, and one the phase has no case for: logged; the packet is
    // gone already, reading goes on with the next one.
    bool RecvErrorPacket(uint8_t header);
    bool RecvUnprocessedPacket(uint8_t header);

    void OnConnectFailure() override;
    void OnRemoteDisconnect() override;

    // --- Game phase handlers (PythonNetworkStreamPhaseGame*.cpp) ---
    bool RecvWarpPacket(CPacketReader& packet);
    // Characters.
    bool RecvCharacterAppendPacket(CPacketReader& packet);
    bool RecvCharacterAdditionalInfo(CPacketReader& packet);
    bool RecvCharacterAppendPacketNew(CPacketReader& packet);
    bool RecvCharacterUpdatePacket(CPacketReader& packet);
    bool RecvCharacterUpdatePacketNew(CPacketReader& packet);
    bool RecvCharacterDeletePacket(CPacketReader& packet);
    bool RecvCharacterMovePacket(CPacketReader& packet);
    bool RecvSyncPositionPacket(CPacketReader& packet);
    bool RecvCharacterAttackerPacket(CPacketReader& packet);
    bool RecvStunPacket(CPacketReader& packet);
    bool RecvDeadPacket(CPacketReader& packet);
    bool RecvWalkModePacket(CPacketReader& packet);
    bool RecvSpeedPacket(CPacketReader& packet);
    bool RecvMountPacket(CPacketReader& packet);
    bool RecvCharacterLookupPacket(CPacketReader& packet);
    bool RecvCharacterPairPacket(CPacketReader& packet);
    // The main player's points, items, ground items and quick slots.
    bool RecvPointChange(CPacketReader& packet);
    bool RecvItemSetPacket(CPacketReader& packet);
    bool RecvItemSet2Packet(CPacketReader& packet);
    bool RecvItemUsePacket(CPacketReader& packet);
    bool RecvItemUpdatePacket(CPacketReader& packet);
    bool RecvItemGroundAddPacket(CPacketReader& packet);
    bool RecvItemGroundDelPacket(CPacketReader& packet);
    bool RecvItemOwnership(CPacketReader& packet);
    bool RecvQuickSlotAddPacket(CPacketReader& packet);
    bool RecvQuickSlotDelPacket(CPacketReader& packet);
    bool RecvQuickSlotMovePacket(CPacketReader& packet);
    bool RecvCompassPacket(CPacketReader& packet);
    bool RecvHitCountPacket(CPacketReader& packet);
    // Combat, skills, affects and targets.
    bool RecvSkillLevel(CPacketReader& packet);
    bool RecvSkillLevelNew(CPacketReader& packet);
    bool RecvChangeSkillGroupPacket(CPacketReader& packet);
    bool RecvTargetPacket(CPacketReader& packet);
    bool RecvTargetDropInfoPacket(CPacketReader& packet);
    bool RecvDamageInfoPacket(CPacketReader& packet);
    bool RecvAffectAddPacket(CPacketReader& packet);
    bool RecvAffectRemovePacket(CPacketReader& packet);
    bool RecvPVPPacket(CPacketReader& packet);
    bool RecvDuelStartPacket(CPacketReader& packet);
    bool RecvFlyTargetingPacket(CPacketReader& packet);
    bool RecvAddFlyTargetingPacket(CPacketReader& packet);
    bool RecvShootPacket(CPacketReader& packet);
    bool RecvSkillMotionPacket(CPacketReader& packet);
    bool RecvSpecialEffect(CPacketReader& packet);
    bool RecvSpecialEffectFile(CPacketReader& packet);
    bool RecvRepeatMotionPacket(CPacketReader& packet);
    bool RecvChestDropInfoPacket(CPacketReader& packet);
    bool RecvDamageTopPacket(CPacketReader& packet);
    // Chat, whisper and messenger.
    bool RecvChatPacket(CPacketReader& packet);
    bool RecvWhisperPacket(CPacketReader& packet);
    bool RecvMessengerPacket(CPacketReader& packet);
    // Guild and party.
    bool RecvGuild(CPacketReader& packet);
    bool RecvRequestMakeGuild(CPacketReader& packet);
    bool RecvPartyInvite(CPacketReader& packet);
    bool RecvPartyAdd(CPacketReader& packet);
    bool RecvPartyUpdate(CPacketReader& packet);
    bool RecvPartyRemove(CPacketReader& packet);
    bool RecvPartyLink(CPacketReader& packet);
    bool RecvPartyUnlink(CPacketReader& packet);
    bool RecvPartyParameter(CPacketReader& packet);
    // Trade, shops, safe box and mall, item improvement, shop signs and offline shops.
    bool RecvExchangePacket(CPacketReader& packet);
    bool RecvShopPacket(CPacketReader& packet);
    bool RecvSafeBoxSetPacket(CPacketReader& packet);
    bool RecvSafeBoxDelPacket(CPacketReader& packet);
    bool RecvSafeBoxWrongPasswordPacket(CPacketReader& packet);
    bool RecvSafeBoxSizePacket(CPacketReader& packet);
    bool RecvSafeBoxMoneyChangePacket(CPacketReader& packet);
    bool RecvMallOpenPacket(CPacketReader& packet);
    bool RecvMallItemSetPacket(CPacketReader& packet);
    bool RecvMallItemDelPacket(CPacketReader& packet);
    bool RecvRefineInformationPacket(CPacketReader& packet);
    bool RecvRefineInformationPacketNew(CPacketReader& packet);
    bool RecvSashPacket(CPacketReader& packet);
    bool RecvChangeLookPacket(CPacketReader& packet);
    bool RecvDragonSoulRefine(CPacketReader& packet);
    bool RecvShopSignPacket(CPacketReader& packet);
    bool RecvOfflineShopSignPacket(CPacketReader& packet);
    bool RecvOfflineShopPacket(CPacketReader& packet);
    // Quests.
    bool RecvQuestInfoPacket(CPacketReader& packet);
    bool RecvScriptPacket(CPacketReader& packet);
    bool RecvQuestConfirmPacket(CPacketReader& packet);
    // Mailbox, fishing and mini games.
    bool RecvMailBoxPacket(CPacketReader& packet);
    bool RecvFishing(CPacketReader& packet);
    bool RecvFishEventPacket(CPacketReader& packet);
    bool RecvAttendanceDataPacket(CPacketReader& packet);
    bool RecvAttendanceEventPacket(CPacketReader& packet);
    // The world around the player.
    bool RecvAddMovingMarkPacket(CPacketReader& packet);
    bool RecvRemoveMovingMarkPacket(CPacketReader& packet);
    bool RecvMoveMovingMarkPacket(CPacketReader& packet);
    bool RecvTargetCreatePacket(CPacketReader& packet);
    bool RecvTargetCreatePacketNew(CPacketReader& packet);
    bool RecvTargetDeletePacket(CPacketReader& packet);
    bool RecvNPCList(CPacketReader& packet);
    bool RecvLandPacket(CPacketReader& packet);
    bool RecvChannelPacket(CPacketReader& packet);
    bool RecvTimePacket(CPacketReader& packet);
    bool RecvLoverInfoPacket(CPacketReader& packet);
    bool RecvLovePointUpdatePacket(CPacketReader& packet);
    bool RecvViewEquipPacket(CPacketReader& packet);

    // The main character's VID as the Loading phase learnt it (the actor records' main actor).
    void SetMainActorVID(uint32_t vid) {
        m_mainActorVID = vid;
        m_networkActorManager->SetMainActorVID(vid);
    }
    CNetworkActorManager& GetNetworkActorManager() { return *m_networkActorManager.GetPointer(); }

    // The account slots, as the character list fills them, and the account's empire (0: none
    // chosen yet).
    std::array<SAccountSlot, kAccountSlotCount> m_accountSlots;
    uint32_t m_empireID = 0;

private:
    using PhaseProcess = bool (CPythonNetworkStream::*)();
    using PhaseLeave = void (CPythonNetworkStream::*)();

    bool OffLinePhase();
    bool HandShakePhase();
    bool LoginPhase();
    bool SelectPhase();
    bool LoadingPhase();
    // Empties the account slots (records zeroed, no guilds).
    void ClearAccountSlots();
    // One 65-byte slot record into the slot, its guild left alone.
    static bool ReadAccountSlotRecord(CPacketReader& packet, SAccountSlot& slot);
    static void SetFieldMusic(const std::string& fileName);
    static void SetFieldMusic(const std::string& fileName, float volume);
    // Copies the packet CheckPacket framed into the scratch buffer and consumes it.
    CPacketReader TakePacket();
    void EnterPhase(const char* name, const char* banner, PhaseProcess process, PhaseLeave leave = nullptr);
    void RunHandlerMethod(const char* method);
    void RunPhaseWindowMethod(int index, const char* method, ScriptValue args);
    void RunGameWindowMethod(const char* method, ScriptValue args) {
        RunPhaseWindowMethod(PHASE_WINDOW_GAME, method, args);
    }
    void RefuseFrame();

    // Server commands, by their families.
    void RunCubeCommand(const char* command, const std::vector<std::string>& tokens);
    void RunCardsCommand(const char* command, const std::vector<std::string>& tokens);
    void RunStoneDetect(const char* command, const std::vector<std::string>& tokens);
    // False when the name is no emotion.
    bool RunEmotionCommand(const char* command, const std::vector<std::string>& tokens);
    // The character of the VID on screen, null when there is none.
    static CInstanceBase* FindInstance(uint32_t vid);
    // The main character on screen, null when there is none.
    static CInstanceBase* FindMainInstance();

    // The server's records of the characters; the stream makes and owns it.
    CReferencePointer<CNetworkActorManager> m_networkActorManager;

    std::string m_phaseName;
    uint32_t m_phaseStartTime = 0;
    PhaseProcess m_phaseProcess = nullptr;
    PhaseLeave m_phaseLeave = nullptr;

    // The framed packet: its size, and the reused copy handlers read.
    size_t m_frameSize = 0;
    std::vector<uint8_t> m_packet;
    bool m_isFrameRefused = false;

    uint8_t m_handshakeRecord[13] = {};
    uint32_t m_timeSyncServerTime = 0;
    uint32_t m_timeSyncLocalTime = 0;
    uint32_t m_lastPingTime = 0;

    uint32_t m_mainActorVID = 0;
    uint32_t m_mainActorRace = 0;
    uint32_t m_mainActorEmpire = 0;
    uint32_t m_mainActorSkillGroup = 0;
    bool m_startGame = false;
    uint32_t m_guildID = 0;
    uint32_t m_loginKey = 0;
    std::string m_loginID;
    std::string m_password;
    uint32_t m_markServerHandle = 0;
    uint32_t m_markServerKey = 0;
    CNetworkAddress m_markServerAddress;
    CInsultChecker m_insultChecker;
    std::array<SEmpireLanguage, 3> m_empireLanguages{};

    CScriptHandlerObject m_handler;
    std::array<CScriptHandlerObject, PHASE_WINDOW_NUM> m_phaseWindows;
    CScriptHandlerObject m_serverCommandParserWindow;

    uint32_t m_selectedSlot = 0;
    bool m_isDirectEnter = false;
    uint32_t m_directEnterSlot = 0;
    bool m_isComboFlag = false;
    uint32_t m_bettingMoney = 0;
    uint32_t m_observerCount = 0;

    // --- Game phase ---
    using GameHandler = bool (CPythonNetworkStream::*)(CPacketReader&);
    // The flat table by header; null where no game handler is registered.
    static const std::array<GameHandler, 256>& GameHandlers();
    void __LeaveGamePhase();
    void __RefreshGameWindows();
    bool __CanActMainInstance();
    void __GlobalPositionToLocalPosition(int32_t& x, int32_t& y);
    void __LocalPositionToGlobalPosition(int32_t& x, int32_t& y);
    void __ShowMapName(int32_t x, int32_t y);
    void __RecvCharacterAppendPacket(const SNetworkActorRecord& record);
    void __RecvCharacterUpdatePacket(const SNetworkUpdateActorData& update);
    bool __ReadCharacterUpdate(CPacketReader& packet, bool hasLevel, SNetworkUpdateActorData& update);
    void __UpdateAccountGuildInfo(uint32_t guildID);
    void __SetWeaponPower(IAbstractPlayer& player);
    static bool __IsSkippedAdditionalInfoRace(uint32_t race);
    static bool __IsEquipmentCell(TItemCellPos cell);
    bool __ReadItemSet(CPacketReader& packet, bool isFull);
    void __PlayInventoryItemUseSound(TItemCellPos cell);
    void __PlayInventoryItemDropSound(TItemCellPos cell);
    // The trade and shop rules of using or moving an equipped item: false when it is refused.
    bool __CanChangeEquipment(bool touchesEquipment);
    // Queues the packet with its sequence byte, or writes the line and answers false.
    bool __SendOrLog(const CPacketWriter& packet, const char* error);
    // The same, the line written as it is given (with its line end).
    bool __SendOrTrace(const CPacketWriter& packet, const char* error);
    bool __RecvShopStartEx(CPacketReader& packet, uint16_t size);
    // The scripts' name of a shop error sub-header; null for none.
    static const char* __ShopErrorName(uint8_t subHeader);
    bool __ReadStoredItem(CPacketReader& packet, TItemCellPos& cell, TItemSlotData& item);
    bool __RecvRefineInformation(CPacketReader& packet, bool hasType);
    // Nothing for a slot outside the store.
    void __PlaySafeboxItemDropSound(uint32_t slot);
    void __PlayMallItemDropSound(uint32_t slot);

    // Fly targets: a known target's actor, else the ground point under (x, y) raised a little.
    bool __ReadFlyTargeting(CPacketReader& packet, uint32_t& shooterVID, uint32_t& targetVID, D3DXVECTOR3& point);
    bool __SendFlyTargeting(uint8_t header, uint32_t targetVID, const D3DXVECTOR3& position);
    // The guild packet's sub-headers with a list or a record of their own.
    bool __RecvGuildMemberList(CPacketReader& packet);
    bool __RecvGuildGrades(CPacketReader& packet);
    bool __RecvGuildInfo(CPacketReader& packet);
    bool __RecvGuildComments(CPacketReader& packet);
    bool __RecvGuildWar(CPacketReader& packet);
    void __RemoveGuildMember(uint32_t pid);
    // The chat text's message part: after the first ':' and the byte that follows, inside the
    // text; the whole text without a ':'.
    static size_t __ChatMessageOffset(const std::string& text);
    void __RecvChatFromCharacter(uint8_t type, uint32_t vid, std::string& text);
    // A mailbox request: the fields its sub-header does not use are left zero.
    struct SMailBoxRequest {
        uint8_t subHeader = 0;
        uint32_t index = 0;
        const char* name = nullptr;
        const char* title = nullptr;
        const char* message = nullptr;
        std::array<uint32_t, 3> values{};
    };
    bool __SendMailBoxRequest(const SMailBoxRequest& request, const char* error);
    void __RecvFishingNotify(uint32_t vnum);
    static bool __ReadMovingMark(CPacketReader& packet, uint32_t& id, uint16_t& x, uint16_t& y);

    std::array<bool, REFRESH_NUM> m_refreshFlags{};
    uint32_t m_nextRefreshTime = 0;
    bool m_isRefreshTimeSet = false;
    // A player or NPC waiting for its additional information.
    SNetworkActorRecord m_pendingActor;
    // The character the last whole target packet named, by VID: it may leave before the damage
    // packets that compare with it.
    uint32_t m_targetVID = 0;

    std::string m_chatText;  // the chat packet's text being handled
    std::string m_lastChatCommand;
    std::vector<std::string> m_emoticons;
    bool m_isChatInsultFilter = false;
    int m_empireLanguageMode = 0;
    bool m_isGuildCommentRefreshSent = false;
    uint32_t m_guildCommentRefreshTime = 0;
    bool m_isOfflineShopMoneyRefreshSent = false;
    uint32_t m_offlineShopMoneyRefreshTime = 0;
    std::string m_scriptText;  // the script packet's text, reused by every one
};
