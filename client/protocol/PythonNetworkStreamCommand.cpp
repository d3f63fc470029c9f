// Server commands: a line of text the server sends in place of a chat message. The scripts see
// it first; what they do not claim is split into tokens and carried out here, mostly as calls of
// the game window.
#include <strings.h>

#include <string>
#include <vector>

#include "client/character/AbstractCharacterManager.h"
#include "client/character/InstanceBase.h"
#include "client/protocol/PythonNetworkStream.h"
#include "client/protocol/ServerCommandTokens.h"
#include "engine/base/Log.h"
#include "engine/effect/EffectManager.h"
#include "engine/script/AbstractPlayer.h"
#include "engine/script/PythonCall.h"
#include "platform/window/Window.h"

namespace {

// Compares a whole token with a name, ignoring case, so "QUIT" and "Quit" both select the quit
// branch. Sub-commands below are compared with == and remain case-sensitive.
bool Is(const std::string& token, const char* name) { return strcasecmp(token.c_str(), name) == 0; }

// Reads tokens[index] without a bounds check, so every caller checks the token count before asking
// for an index. The text-to-number conversion is left entirely to ServerCommandNumber.
int Number(const std::vector<std::string>& tokens, size_t index) { return ServerCommandNumber(tokens[index]); }

// Returns void so a branch can write return LogStrangeCount(...), which logs and leaves the
// function in one statement.
void LogStrangeCount(const char* command, size_t count) {
    TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Strange Parameter Count : %zu", command, count);
}

// Works on a copy and lowers only the ASCII letters A to Z. Every other byte, including non-ASCII
// ones, is kept as it is.
std::string Lowered(const std::string& token) {
    std::string lowered = token;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

}  // namespace

void CPythonNetworkStream::ServerCommand(const char* command) {
    if (!command) return;
    // ConsoleEnable is dropped before the scripts are asked, so neither the scripts nor the
    // branches below ever see it.
    if (strcasecmp(command, "ConsoleEnable") == 0) return;

    // The game phase window gets the command first. The separately registered parser window is
    // used only while no game window is set.
    ScriptHandler parser = m_phaseWindows[PHASE_WINDOW_GAME].Get();
    if (!parser) parser = m_serverCommandParserWindow.Get();
    bool claimed = false;
    // The line counts as handled here only when the script call succeeds and its answer is true. A
    // failed call or a false answer both fall through to the built-in commands.
    if (parser && RunObjectMethodBool(parser, "BINARY_ServerCommand_Run", BuildArgs({command}), claimed) && claimed)
        return;

    const std::vector<std::string> tokens = SplitServerCommand(command);
    // A line that splits into no tokens is dropped without a log line.
    if (tokens.empty()) return;
    const std::string& name = tokens[0];
    const size_t count = tokens.size();

    if (Is(name, "quit")) {
        window::PostQuitMessage(0);
    } else if (Is(name, "BettingMoney")) {
        if (count != 2) LogStrangeCount(command, count);
    } else if (Is(name, "gift")) {
        RunGameWindowMethod("Gift_Show", BuildEmptyArgs());
    } else if (Is(name, "cube")) {
        RunCubeCommand(command, tokens);
    } else if (Is(name, "AttrTransfer")) {
        if (count < 2) return LogStrangeCount(command, count);
        // The sub-command is matched case-sensitively, and any sub-command other than these three
        // is ignored silently.
        if (tokens[1] == "open")
            RunGameWindowMethod("BINARY_AttrTransfer_Open", BuildEmptyArgs());
        else if (tokens[1] == "close")
            RunGameWindowMethod("BINARY_AttrTransfer_Close", BuildEmptyArgs());
        else if (tokens[1] == "success")
            RunGameWindowMethod("BINARY_AttrTransfer_Success", BuildEmptyArgs());
    } else if (Is(name, "ObserverCount") || Is(name, "UserCount") || Is(name, "OfflineShopCount")) {
        if (count != 2) return LogStrangeCount(command, count);
        // The three counters share one count check and differ only in the script method. For
        // example, "UserCount 42" calls BINARY_UpdateUserCount with 42.
        const char* method = Is(name, "ObserverCount") ? "BINARY_BettingGuildWar_UpdateObserverCount"
                             : Is(name, "UserCount")   ? "BINARY_UpdateUserCount"
                                                       : "BINARY_UpdateOfflineShopCount";
        RunGameWindowMethod(method, BuildIntArgs(Number(tokens, 1)));
    } else if (Is(name, "ObserverMode")) {
        if (count != 2) return LogStrangeCount(command, count);
        const int mode = Number(tokens, 1);
        // Any nonzero mode turns the player's observer mode on, while the script still receives
        // the raw number.
        if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) player->SetObserverMode(mode != 0);
        RunGameWindowMethod("BINARY_BettingGuildWar_SetObserverMode", BuildIntArgs(mode));
    } else if (Is(name, "ObserverTeamInfo")) {
        // Nothing to do.
    } else if (Is(name, "RegisterStroke")) {
        // At least three tokens are needed, and anything after the two numbers is ignored.
        if (count < 3) return LogStrangeCount(command, count);
        RunGameWindowMethod("RegisterStroke", BuildIntArgs(Number(tokens, 1), Number(tokens, 2)));
    } else if (Is(name, "cards")) {
        RunCardsCommand(command, tokens);
    } else if (Is(name, "StoneDetect")) {
        // Exactly the name, VID, distance and angle are needed. RunStoneDetect relies on this
        // check, because it reads tokens 1 to 3 without checking again.
        if (count != 4) return LogStrangeCount(command, count);
        RunStoneDetect(command, tokens);
    } else if (Is(name, "StartStaminaConsume")) {
        if (count != 3) return LogStrangeCount(command, count);
        // The numbers are converted to uint32_t, so a negative token wraps around; for example, -1
        // becomes 4294967295.
        if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr())
            player->StartStaminaConsume(static_cast<uint32_t>(Number(tokens, 1)),
                                        static_cast<uint32_t>(Number(tokens, 2)));
    } else if (Is(name, "StopStaminaConsume")) {
        if (count != 2) return LogStrangeCount(command, count);
        if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr())
            player->StopStaminaConsume(static_cast<uint32_t>(Number(tokens, 1)));
    } else if (Is(name, "sms") || Is(name, "nosms")) {
        // Neither form checks the count: "sms" sets the mobile flag to 1, "nosms" sets it to 0,
        // and extra tokens are ignored.
        if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) player->SetMobileFlag(Is(name, "sms") ? 1 : 0);
    } else if (Is(name, "mobile_auth")) {
        RunGameWindowMethod("OnMobileAuthority", BuildEmptyArgs());
    } else if (Is(name, "messenger_auth")) {
        if (count < 2) return LogStrangeCount(command, count);
        RunGameWindowMethod("OnMessengerAddFriendQuestion", BuildArgs({tokens[1]}));
    } else if (Is(name, "combo")) {
        if (count < 2) return LogStrangeCount(command, count);
        // The flag is stored on the stream even when no player instance exists to receive it.
        m_isComboFlag = Number(tokens, 1) != 0;
        if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) player->SetComboSkillFlag(m_isComboFlag);
    } else if (Is(name, "setblockmode")) {
        if (count < 2) return LogStrangeCount(command, count);
        RunGameWindowMethod("OnBlockMode", BuildIntArgs(Number(tokens, 1)));
    } else if (!RunEmotionCommand(command, tokens)) {
        TraceError("Unknown Server Command %s | %s", command, name.c_str());
    }
}

void CPythonNetworkStream::RunCubeCommand(const char* command, const std::vector<std::string>& tokens) {
    const size_t count = tokens.size();
    if (count < 2) return LogStrangeCount(command, count);
    const std::string& sub = tokens[1];
    // As in ServerCommand's sub-commands, these names are compared case-sensitively, and an
    // unknown sub-command does nothing.
    if (sub == "open") {
        if (count < 3) return LogStrangeCount(command, count);
        RunGameWindowMethod("BINARY_Cube_Open", BuildIntArgs(Number(tokens, 2)));
    } else if (sub == "close") {
        RunGameWindowMethod("BINARY_Cube_Close", BuildEmptyArgs());
    } else if (sub == "info") {
        // "cube info a b c" needs exactly five tokens and passes its three numbers in order.
        if (count != 5) return LogStrangeCount(command, count);
        RunGameWindowMethod("BINARY_Cube_UpdateInfo",
                            BuildArgs({Number(tokens, 2), Number(tokens, 3), Number(tokens, 4)}));
    } else if (sub == "success") {
        if (count != 4) return LogStrangeCount(command, count);
        RunGameWindowMethod("BINARY_Cube_Succeed", BuildIntArgs(Number(tokens, 2), Number(tokens, 3)));
    } else if (sub == "fail") {
        RunGameWindowMethod("BINARY_Cube_Failed", BuildEmptyArgs());
    } else if (sub == "r_list" || sub == "m_info") {
        // Both sub-commands need exactly five tokens.
        if (count != 5) {
            TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Strange Parameter Count : %d", command,
                       5);
            return;
        }
        // r_list passes token 2 as a number and token 4 as text, leaving token 3 unread. m_info
        // passes tokens 2 and 3 as numbers and token 4 as text.
        if (sub == "r_list")
            RunGameWindowMethod("BINARY_Cube_ResultList", BuildArgs({Number(tokens, 2), tokens[4]}));
        else
            RunGameWindowMethod("BINARY_Cube_MaterialInfo",
                                BuildArgs({Number(tokens, 2), Number(tokens, 3), tokens[4]}));
    }
}

void CPythonNetworkStream::RunCardsCommand(const char* command, const std::vector<std::string>& tokens) {
    const size_t count = tokens.size();
    if (count < 2) return LogStrangeCount(command, count);
    const std::string& sub = tokens[1];
    // The integers t2 onwards of a sub-command with `wanted` tokens.
    const auto numbers = [&](size_t wanted) {
        std::vector<int> values;
        // Collects tokens 2 up to wanted-1, so numbers(14) gives twelve values and numbers(9)
        // gives seven. wanted must not exceed the token count, and the exact count checks below
        // make sure of that.
        for (size_t i = 2; i < wanted; ++i) values.push_back(Number(tokens, i));
        return values;
    };
    if (sub == "open") {
        if (count < 3) return LogStrangeCount(command, count);
        RunGameWindowMethod("BINARY_Cards_Open", BuildIntArgs(Number(tokens, 2)));
    } else if (sub == "info") {
        // info needs fourteen tokens: the name, the sub-command and twelve numbers, passed to the
        // script in order.
        if (count != 14) return LogStrangeCount(command, count);
        const std::vector<int> v = numbers(14);
        RunGameWindowMethod("BINARY_Cards_UpdateInfo",
                            BuildArgs({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]}));
    } else if (sub == "finfo" || sub == "reward") {
        // finfo and reward share the nine-token layout (seven numbers) and differ only in the
        // script method called.
        if (count != 9) return LogStrangeCount(command, count);
        const std::vector<int> v = numbers(9);
        RunGameWindowMethod(sub == "finfo" ? "BINARY_Cards_FieldUpdateInfo" : "BINARY_Cards_PutReward",
                            BuildArgs({v[0], v[1], v[2], v[3], v[4], v[5], v[6]}));
    } else if (sub == "icon") {
        if (count != 2) return LogStrangeCount(command, count);
        RunGameWindowMethod("BINARY_Cards_ShowIcon", BuildEmptyArgs());
    }
}

void CPythonNetworkStream::RunStoneDetect(const char* command, const std::vector<std::string>& tokens) {
    // Reads tokens 1 to 3 unchecked, because the caller has already required exactly four tokens.
    const int vid = Number(tokens, 1);
    const int distance = Number(tokens, 2);
    const int angle = Number(tokens, 3);
    const float rotation = StoneDetectRotation(static_cast<float>(angle));
    TraceFormat("StoneDetect [VID:%d] [Distance:%d] [Angle:%d->%f]\n", vid, distance, angle, rotation);
    // The angle and rotation are logged before the instance lookup, so a line appears even when
    // the VID is unknown.
    CInstanceBase* instance = FindInstance(static_cast<uint32_t>(vid));
    if (!instance) {
        TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Not Exist Instance", command);
        return;
    }
    // A null file name means the distance has no matching effect; this is logged and nothing is
    // shown.
    const char* effectFile = StoneDetectEffectFile(distance);
    if (!effectFile) {
        TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Strange Distance", command);
        return;
    }
    CEffectManager* effects = CEffectManager::InstancePtr();
    // Without an effect manager nothing is shown, and no log line is written.
    if (!effects) return;
    const D3DXVECTOR3 pixel = instance->GetPixelPosition();
    // The effect is registered under its file name and then created by that name. The y of the
    // pixel position is negated for placement, and the rotation is applied about the z axis only.
    effects->RegisterEffect(effectFile, false, false);
    effects->CreateEffectByName(effectFile, D3DXVECTOR3(pixel.x, -pixel.y, pixel.z), D3DXVECTOR3(0.0f, 0.0f, rotation));
}

bool CPythonNetworkStream::RunEmotionCommand(const char* command, const std::vector<std::string>& tokens) {
    // Lowering the name makes emotion commands ignore ASCII case, matching the command names in
    // ServerCommand.
    const std::string name = Lowered(tokens[0]);
    const size_t count = tokens.size();
    struct SDual {
        const char* name;
        unsigned first, second;
    };
    // Each paired emotion carries two motion numbers. For "slap 100 200", instance 100 calls
    // StartPairedEmotion with instance 200, then 319, then 324: the second column is passed before
    // the first.
    static const SDual kDual[] = {{"french_kiss", 314, 314}, {"kiss", 309, 309}, {"slap", 324, 319}};
    for (const SDual& dual : kDual) {
        if (name != dual.name) continue;
        // A short paired command is logged but still reported as handled, so ServerCommand does
        // not log it a second time as unknown.
        if (count < 3) {
            LogStrangeCount(command, count);
            return true;
        }
        CInstanceBase* first = FindInstance(static_cast<uint32_t>(Number(tokens, 1)));
        CInstanceBase* second = FindInstance(static_cast<uint32_t>(Number(tokens, 2)));
        // The first plays the pair; the partner's motion comes first.
        if (first && second) first->StartPairedEmotion(second, dual.second, dual.first);
        // If either VID has no instance, the command is dropped silently and still counts as
        // handled.
        return true;
    }
    const unsigned motion = EmotionMotion(name);
    // A motion of 0 marks a name the emotion table does not know. Returning false lets
    // ServerCommand log the line as unknown.
    if (motion == 0) return false;
    if (count < 2) {
        LogStrangeCount(command, count);
        return true;
    }
    // The single motion is queued once on that instance, and an unknown VID is ignored.
    if (CInstanceBase* instance = FindInstance(static_cast<uint32_t>(Number(tokens, 1))))
        instance->QueueOnceMotion(motion);
    return true;
}

CInstanceBase* CPythonNetworkStream::FindInstance(uint32_t vid) {
    // Returns null when no character manager exists. Otherwise it returns whatever GetInstancePtr
    // gives for the VID.
    IAbstractCharacterManager* characters = IAbstractCharacterManager::InstancePtr();
    return characters ? characters->GetInstancePtr(vid) : nullptr;
}
