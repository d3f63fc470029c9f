/*
 * SampleWorld runs the sample server's connections. Each one is a Session with its own
 * GameServerCore, which frames incoming bytes into packets and seals outgoing ones. Intake feeds
 * bytes to the core, checks every whole packet against the session's state with Accepts and hands
 * it through Handle to that state's handler. Game and auth sessions go Handshake, then Auth or
 * Login, Select, Loading and Game; mark sessions go Handshake, then Mark. Replies pile up in each
 * session's output, which is read through Output. Sessions in Game share actor appends, moves and
 * removes, and one NPC walks the settings' path under Tick, each session tracking whether it has
 * the NPC in view.
 */
#include "tools/sample-server/SampleWorld.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/os/ByteReader.h"
#include "tests/support/FakeAuthServer.h"
#include "tests/support/FakeMarkServer.h"

namespace sampleserver {

using testsupport::AuthServerDriver;
using testsupport::ClientPacket;
using testsupport::ClientSequence;
using testsupport::GameServerCore;
using testsupport::MarkServerDriver;

namespace {

// The NPC's vid. A player actor's vid is kFirstPlayerVid plus its session id, so session 3 plays
// vid 1003.
constexpr uint32_t kNpcVid = 1;
constexpr uint32_t kFirstPlayerVid = 1000;
constexpr uint32_t kLoopbackOnWire = 0x0100007F;  // 127.0.0.1, first octet in the lowest byte
// Phase numbers sent with GameServerCore::Phase each time a session changes state; kPhaseAuth is
// only for the auth service and kPhaseMarkWork only for the mark service.
constexpr uint8_t kPhaseHandshake = 1, kPhaseLogin = 2, kPhaseSelect = 3, kPhaseLoading = 4, kPhaseGame = 5,
                  kPhaseAuth = 10;
// The reason sent with every refused login, whether the password or the login key was wrong.
constexpr const char* kWrongPassword = "WRONGPWD";
// The character list always carries this many slot records; slots past the settings' characters go
// out as default records, and characters past the fifth are not listed.
constexpr size_t kSlots = 5;
// The move function of each NPC step.
constexpr uint8_t kMoveFunction = 1;
// The mark service: its work phase, and the one guild of its index, with mark id 0.
constexpr uint8_t kPhaseMarkWork = 2;
// The only guild the mark index lists.
constexpr uint16_t kMarkGuildId = 1;

// Client packets read whole and passed over in the Game phase: the position sync, target,
// attack, click, character position, skill use, fly targeting, shoot and item use requests.
constexpr uint8_t kIgnoredInGame[] = {0x08, 0x3D, 0xE1, 0x1A, 0x1C, 0xE9, 0x33, 0x35, 0x36, 0x0B};

// A zero-padded text field of the packet; empty when the packet is too short.
std::string TextAt(const PacketBytes& bytes, size_t offset, size_t width) {
    // Reading stops at the first zero byte, after width bytes, or at the packet's end, whichever
    // comes first; "sample" followed by zeros at offset 1, width 31, gives "sample".
    if (offset >= bytes.size()) return {};
    std::string text;
    for (size_t i = offset; i < offset + width && i < bytes.size() && bytes[i] != 0; ++i)
        text.push_back(static_cast<char>(bytes[i]));
    return text;
}

// Compares through a signed difference so a deadline across the 32-bit wrap still works: now 5 and
// when 0xFFFFFFF0 give a difference of 21, so the deadline is due.
bool Due(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) >= 0; }

// Names the state in the log line of an out-of-phase packet.
const char* StateName(SessionState state) {
    switch (state) {
        case SessionState::Handshake:
            return "handshake";
        case SessionState::Auth:
            return "auth";
        case SessionState::Login:
            return "login";
        case SessionState::Select:
            return "select";
        case SessionState::Loading:
            return "loading";
        case SessionState::Game:
            return "game";
        case SessionState::Mark:
            return "mark";
    }
    return "?";
}

}  // namespace

// One connection. The core holds its framing and cipher state, and output holds the sealed bytes
// not yet taken. keyAgreementSent and agreedLength carry the key agreement from the echo to the
// client's answer. The actor is the player as other clients see it, and seesNpc records whether
// the NPC has been appended to this client.
struct SampleWorld::Session {
    uint32_t id = 0;
    Service service = Service::Game;
    SessionState state = SessionState::Handshake;
    GameServerCore core;
    PacketBytes output;
    bool closed = false;
    bool keyAgreementSent = false;
    uint16_t agreedLength = 0;
    std::string login;
    SampleActor actor;
    bool seesNpc = false;
    uint32_t nextPing = 0;
};

SampleWorld::SampleWorld(SampleSettings settings, Log log) : m_settings(std::move(settings)), m_log(std::move(log)) {}

SampleWorld::~SampleWorld() = default;

// Builds a session directly in the given state. Every core registers all the game-phase packet
// sizes whatever its service, so any packet can be framed, and Accepts then decides which headers
// the current state allows. A session made past Login takes the settings' login and an actor from
// ActorOf, as if it had logged in.
uint32_t SampleWorld::AddClientInState(Service service, SessionState state, uint32_t now) {
    auto session = std::make_unique<Session>();
    session->id = m_nextId++;
    session->service = service;
    session->state = state;
    session->nextPing = now + m_settings.pingMilliseconds;
    session->core.SetSequenceMode(m_settings.sequenceMode);
    // The authentication and game client packets (those of the handshake, Login, Select and
    // Loading are the core's own), then the Game phase's.
    AuthServerDriver::AddClientPackets(session->core);
    session->core.AddClientPacket(0x07, 16, ClientSequence::Always);                      // character state
    session->core.AddVariableClientPacket(0xE7, 4, 4 + 512, ClientSequence::Always);      // chat
    session->core.AddVariableClientPacket(0x13, 28, 28 + 256, ClientSequence::Always);    // whisper
    session->core.AddVariableClientPacket(0x08, 3, 3 + 12 * 64, ClientSequence::Always);  // position sync
    // The fixed-size headers of kIgnoredInGame; 0x08 is registered above as variable. A header
    // added to kIgnoredInGame needs its registration here as well.
    const std::pair<uint8_t, size_t> fixed[] = {{0x3D, 5},  {0xE1, 6},  {0x1A, 5}, {0x1C, 2}, {0xE9, 9},
                                                {0x33, 13}, {0x35, 13}, {0x36, 2}, {0x0B, 4}};
    for (const auto& [header, size] : fixed) session->core.AddClientPacket(header, size, ClientSequence::Always);
    // The mark client's messages, none of them with a sequence byte, not even its pong.
    if (service == Service::Mark) {
        MarkServerDriver::AddClientPackets(session->core);
        // The mark client sends no sequence byte, so sequence mode is turned off whatever the
        // settings say.
        session->core.SetSequenceMode(false);
    }
    if (state != SessionState::Handshake && state != SessionState::Auth && state != SessionState::Login) {
        session->login = m_settings.login;
        session->actor = ActorOf(*session);
    }
    const uint32_t id = session->id;
    m_sessions[id] = std::move(session);
    return id;
}

// The handshake phase and the handshake packet are queued at once, before the client sends
// anything.
uint32_t SampleWorld::AddClient(Service service, uint32_t now) {
    const uint32_t id = AddClientInState(service, SessionState::Handshake, now);
    Session& session = *m_sessions[id];
    LogEvent(session, service == Service::Auth   ? "connect auth"
                      : service == Service::Game ? "connect game"
                                                 : "connect mark");
    Send(session, GameServerCore::Phase(kPhaseHandshake));
    Send(session, GameServerCore::Handshake(id, now, 0));
    return id;
}

SampleWorld::Session* SampleWorld::Find(uint32_t id) const {
    const auto found = m_sessions.find(id);
    return found == m_sessions.end() ? nullptr : found->second.get();
}

// The pointer stays valid until Remove erases the session, because each session lives behind its
// own unique_ptr.
PacketBytes* SampleWorld::Output(uint32_t id) {
    Session* session = Find(id);
    return session ? &session->output : nullptr;
}

// An unknown id counts as closed, so an id already removed reads as finished.
bool SampleWorld::IsClosed(uint32_t id) const {
    const Session* session = Find(id);
    return !session || session->closed;
}

// Closed sessions are listed too, until they are removed.
std::vector<uint32_t> SampleWorld::ClientIds() const {
    std::vector<uint32_t> ids;
    for (const auto& entry : m_sessions) ids.push_back(entry.first);
    return ids;
}

// Close runs first so that a session in Game has its actor removed from the others before it is
// erased; Close does nothing on a session already closed.
void SampleWorld::Remove(uint32_t id) {
    Close(id, "connection ended");
    m_sessions.erase(id);
}

// Calling this again does nothing. Clearing output drops replies not yet taken, and Send ignores
// the session from here on.
void SampleWorld::Close(uint32_t id, const std::string& reason) {
    Session* session = Find(id);
    if (!session || session->closed) return;
    if (session->state == SessionState::Game) LeaveGame(*session);
    session->closed = true;
    session->output.clear();
    LogEvent(*session, "close: " + reason);
}

// Every packet goes through the session's core before it is appended, so the order of Send calls
// is the order of the bytes in output.
void SampleWorld::Send(Session& session, const PacketBytes& packet) {
    if (session.closed) return;
    const PacketBytes sealed = session.core.Seal(packet);
    session.output.insert(session.output.end(), sealed.begin(), sealed.end());
}

void SampleWorld::LogEvent(const Session& session, const std::string& event) {
    if (m_log) m_log("client " + std::to_string(session.id) + " " + event);
}

// A header this returns false for makes Intake close the connection.
bool SampleWorld::Accepts(SessionState state, uint8_t header) const {
    // The pong and the time-sync answer come whenever the cipher is on.
    if (state != SessionState::Handshake && (header == 0xFE || header == 0xFC)) return true;
    switch (state) {
        case SessionState::Handshake:
            // 0xFF is the echo, 0x64 the mark client's login, and 0xFB the client's key agreement
            // answer, which HandleHandshake reads in its last branch.
            return header == 0xFF || header == 0xFB || header == 0x64;
        case SessionState::Auth:
            return header == 0xED || header == 0x6C || header == 0xC9 || header == 0xCA;
        case SessionState::Login:
            return header == 0x01 || header == 0x6D;
        case SessionState::Select:
            // Only 0x5A and 0x06 get an answer; the other Select headers are accepted and passed
            // over.
            return header == 0x5A || header == 0x06 || header == 0x04 || header == 0x05 || header == 0x6A;
        case SessionState::Loading:
            // Only 0x0A moves the session on; the other two are taken and passed over.
            return header == 0xFD || header == 0xF1 || header == 0x0A;
        case SessionState::Game:
            // The client reports its version once it knows its main character, in Game.
            if (header == 0x07 || header == 0xE7 || header == 0x13 || header == 0xFD) return true;
            for (uint8_t ignored : kIgnoredInGame)
                if (header == ignored) return true;
            return false;
        case SessionState::Mark:
            // Index and block requests are answered; symbol requests and uploads are passed over.
            return header == 0x68 || header == 0x65 || header == 0x71 || header == 0x66 || header == 0x70;
    }
    return false;
}

// Packets are handled one at a time as the core completes them. Once they stop, a core error or
// too many pending bytes without a whole packet closes the session.
void SampleWorld::Intake(uint32_t id, const uint8_t* bytes, size_t count, uint32_t now) {
    Session* session = Find(id);
    if (!session || session->closed) return;
    session->core.Take(bytes, count);
    ClientPacket packet;
    // The closed check stops the loop when a handler closes the session, for instance on /logout
    // or a bad select; any further packets in the same read are dropped.
    while (!session->closed && session->core.NextPacket(packet)) {
        if (!Accepts(session->state, packet.header)) {
            char text[80];
            std::snprintf(text, sizeof text, "client header 0x%02X out of its phase (%s)", packet.header,
                          StateName(session->state));
            Close(id, text);
            return;
        }
        Handle(*session, packet, now);
    }
    if (session->closed) return;
    if (!session->core.Error().empty())
        Close(id, session->core.Error());
    else if (session->core.PendingBytes() > kMostPendingInput)
        Close(id, "too much input without a whole packet");
}

void SampleWorld::Handle(Session& session, const ClientPacket& packet, uint32_t now) {
    // Pongs and time-sync answers are taken here in every state after the handshake and need no
    // handler.
    if (packet.header == 0xFE || (packet.header == 0xFC && session.state != SessionState::Handshake)) return;
    switch (session.state) {
        case SessionState::Handshake:
            HandleHandshake(session, packet);
            break;
        case SessionState::Auth:
            HandleAuth(session, packet);
            break;
        case SessionState::Login:
            HandleLogin(session, packet);
            break;
        case SessionState::Select:
            HandleSelect(session, packet);
            break;
        case SessionState::Loading:
            HandleLoading(session, packet, now);
            break;
        case SessionState::Game:
            HandleGame(session, packet);
            break;
        case SessionState::Mark:
            HandleMark(session, packet);
            break;
    }
}

// The echo (0xFF) or the mark login (0x64) starts the key agreement, once only. The next packet
// carries the client's half: a header, two u16 values and then the public data of the given
// length. On success the state follows the service.
void SampleWorld::HandleHandshake(Session& session, const ClientPacket& packet) {
    // The mark client answers the handshake with its login in place of the echo (only the mark
    // service's core knows 0x64).
    if (packet.header == 0xFF && session.service == Service::Mark) {
        Close(session.id, "handshake echo on the mark service");
        return;
    }
    if (packet.header == 0x64) {
        testsupport::MarkLogin login;
        MarkServerDriver::ReadLogin(packet, login);
        char text[48];
        std::snprintf(text, sizeof text, "mark login %08X", login.handle);
        LogEvent(session, text);
    }
    if (packet.header == 0xFF || packet.header == 0x64) {
        PacketBytes publicData;
        // A second echo, or a failure to start the agreement, closes the session.
        if (session.keyAgreementSent || !session.core.BeginKeyAgreement(publicData, session.agreedLength)) {
            Close(session.id, "handshake echo out of turn");
            return;
        }
        session.keyAgreementSent = true;
        Send(session, GameServerCore::KeyAgreement(session.agreedLength, publicData));
        return;
    }
    CByteReader answer(packet.bytes.data(), packet.bytes.size());
    uint16_t clientAgreed = 0, clientLength = 0;
    // A key answer before the echo, a packet too short to read, or a length longer than the bytes
    // left all close the session.
    if (!session.keyAgreementSent || !answer.Skip(1) || !answer.ReadU16(clientAgreed) ||
        !answer.ReadU16(clientLength) || clientLength > answer.Remaining() ||
        !session.core.CompleteKeyAgreement(session.agreedLength, answer.Current(), clientLength)) {
        Close(session.id, "key agreement failed");
        return;
    }
    // The completion packet is queued first, then the cipher is switched on, then the phase packet
    // follows.
    Send(session, GameServerCore::KeyAgreementCompleted());
    session.core.ActivateCipher();
    if (session.service == Service::Auth) {
        session.state = SessionState::Auth;
        Send(session, GameServerCore::Phase(kPhaseAuth));
    } else if (session.service == Service::Game) {
        session.state = SessionState::Login;
        Send(session, GameServerCore::Phase(kPhaseLogin));
    } else {
        session.state = SessionState::Mark;
        Send(session, GameServerCore::Phase(kPhaseMarkWork));
    }
}

// The login is at bytes 1 to 31 and the password at bytes 32 to 48. A refusal leaves the session
// open for another try. On success the session gets a fresh key, which a game login will present.
void SampleWorld::HandleAuth(Session& session, const ClientPacket& packet) {
    if (packet.header != 0xED) return;  // second-factor answers: never asked for
    const std::string login = TextAt(packet.bytes, 1, 31);
    if (login != m_settings.login || TextAt(packet.bytes, 32, 17) != m_settings.password) {
        LogEvent(session, "login " + login + " refused");
        Send(session, GameServerCore::LoginFailure(kWrongPassword));
        return;
    }
    // Keys count up from m_nextLoginKey, one per successful authentication, and any number of them
    // may be outstanding at once.
    const uint32_t key = m_nextLoginKey++;
    m_loginKeys[key] = login;
    LogEvent(session, "login " + login + " authenticated");
    Send(session, AuthServerDriver::AuthSuccess(key, 1));
}

// 0x6D logs in with a key from the auth service, read as a u32 after the header and the 31 login
// bytes; it is accepted only if the key was issued for that same login. 0x01 logs in with a
// password. On success the client gets the empire, the character list and the Select phase, in
// that order.
void SampleWorld::HandleLogin(Session& session, const ClientPacket& packet) {
    const std::string login = TextAt(packet.bytes, 1, 31);
    bool accepted = false;
    if (packet.header == 0x6D) {
        CByteReader reader(packet.bytes.data(), packet.bytes.size());
        uint32_t key = 0;
        // A packet too short to hold the key is treated as carrying an unknown key.
        const auto issued = reader.Skip(32) && reader.ReadU32(key) ? m_loginKeys.find(key) : m_loginKeys.end();
        accepted = issued != m_loginKeys.end() && issued->second == login;
        if (accepted) m_loginKeys.erase(issued);  // a key logs in once
    } else {
        accepted = login == m_settings.login && TextAt(packet.bytes, 32, 17) == m_settings.password;
    }
    if (!accepted) {
        LogEvent(session, "login " + login + " refused");
        Send(session, GameServerCore::LoginFailure(kWrongPassword));
        return;
    }
    session.login = login;
    LogEvent(session, "login " + login);
    Send(session, GameServerCore::Empire(m_settings.empire));
    SendCharacterList(session);
    session.state = SessionState::Select;
    Send(session, GameServerCore::Phase(kPhaseSelect));
}

// Sends header 0x20 and five slot records, then zeroed blocks of 5×4 bytes of guild IDs, 5×13
// bytes of guild names and 8 bytes. Each filled slot has a 1-based id and points its client at
// this machine's loopback address and m_gamePort.
void SampleWorld::SendCharacterList(Session& session) {
    PacketBytes bytes{0x20};
    for (size_t slot = 0; slot < kSlots; ++slot) {
        testsupport::AccountSlotRecord record;
        if (slot < m_settings.characters.size()) {
            const SampleCharacter& character = m_settings.characters[slot];
            record.id = static_cast<uint32_t>(slot + 1);
            record.name = character.name;
            record.race = character.race;
            record.level = character.level;
            record.address = kLoopbackOnWire;
            record.port = m_gamePort;
        }
        const PacketBytes slotBytes = GameServerCore::SlotRecord(record);
        bytes.insert(bytes.end(), slotBytes.begin(), slotBytes.end());
    }
    bytes.insert(bytes.end(), kSlots * 4, 0);   // guild IDs
    bytes.insert(bytes.end(), kSlots * 13, 0);  // guild names
    bytes.insert(bytes.end(), 8, 0);            // mark-server handle and key
    Send(session, bytes);
}

// Builds a player actor from the first character. Rotation is kept in steps of 5 degrees, so a
// startRotation of 270 gives 54. Worn items fill only the body and weapon, and a later item in the
// same cell replaces an earlier one.
SampleActor SampleWorld::ActorOf(const Session& session) const {
    SampleActor actor;
    actor.vid = kFirstPlayerVid + session.id;
    actor.empire = m_settings.empire;
    actor.rotation = static_cast<uint8_t>(m_settings.startRotation / 5);
    if (!m_settings.characters.empty()) {
        const SampleCharacter& character = m_settings.characters.front();
        actor.race = character.race;
        actor.name = character.name;
        actor.level = character.level;
        actor.x = character.x;
        actor.y = character.y;
    }
    for (uint32_t vnum : m_settings.wear) {
        uint16_t cell = 0;
        if (!SampleEquipmentCell(vnum, cell)) continue;
        if (cell == kBodyCell) actor.body = static_cast<uint16_t>(vnum);
        if (cell == kWeaponCell) actor.weapon = static_cast<uint16_t>(vnum);
    }
    return actor;
}

// The slot number is byte 1. The actor is built by ActorOf and then given the chosen character's
// race, name, level and position. After the Loading phase come the main character, the points, the
// carried items, the worn items and the quick slots.
void SampleWorld::HandleSelect(Session& session, const ClientPacket& packet) {
    if (packet.header == 0x5A) {
        Send(session, GameServerCore::Empire(m_settings.empire));
        return;
    }
    if (packet.header != 0x06) return;  // create, delete and rename are not offered
    const size_t slot = packet.bytes[1];
    // Selecting a slot with no character closes the session instead of sending a refusal.
    if (slot >= m_settings.characters.size()) {
        Close(session.id, "select of the empty slot " + std::to_string(slot));
        return;
    }
    const SampleCharacter& character = m_settings.characters[slot];
    session.actor = ActorOf(session);
    session.actor.race = character.race;
    session.actor.name = character.name;
    session.actor.level = character.level;
    session.actor.x = character.x;
    session.actor.y = character.y;
    LogEvent(session, "select " + character.name);
    session.state = SessionState::Loading;
    Send(session, GameServerCore::Phase(kPhaseLoading));
    testsupport::MainCharacterRecord main;
    main.vid = session.actor.vid;
    main.race = character.race;
    main.name = character.name;
    main.x = character.x;
    main.y = character.y;
    main.empire = m_settings.empire;
    Send(session, GameServerCore::MainCharacter(0x71, main));
    // A header followed by 255 four-byte points, all zero except point 1, whose first byte, byte
    // 5, holds the level.
    PacketBytes points{0x10};
    points.resize(1 + 255 * 4, 0);
    points[1 + 1 * 4] = character.level;  // point 1: the level
    Send(session, points);
    // Items go into cells 0, 1, 2 and on, in the order of the list; a worn item that is not in the
    // sample table is not sent.
    for (size_t i = 0; i < m_settings.items.size(); ++i)
        Send(session, InventoryItem(static_cast<uint16_t>(i), m_settings.items[i]));
    for (uint32_t vnum : m_settings.wear) {
        uint16_t cell = 0;
        if (SampleEquipmentCell(vnum, cell)) Send(session, InventoryItem(cell, vnum));
    }
    for (const SampleQuickSlot& quickSlot : m_settings.quickSlots)
        Send(session, QuickSlotItem(quickSlot.slot, quickSlot.cell));
}

void SampleWorld::HandleLoading(Session& session, const ClientPacket& packet, uint32_t now) {
    if (packet.header == 0x0A) EnterGame(session, now);
    // The version report is taken as it comes.
}

// The state is set first, so the sends to other sessions and UpdateNpcView treat this session as
// in Game. The client gets its own actor, the server time and the channel. Then this session and
// every other session in Game are each sent the other's actor.
void SampleWorld::EnterGame(Session& session, uint32_t now) {
    session.state = SessionState::Game;
    Send(session, GameServerCore::Phase(kPhaseGame));
    Send(session, ActorAppend(session.actor));
    Send(session, ServerTime(now));
    Send(session, Channel(m_settings.channel));
    for (auto& [id, other] : m_sessions) {
        if (id == session.id || other->closed || other->state != SessionState::Game) continue;
        Send(session, ActorAppend(other->actor));
        Send(*other, ActorAppend(session.actor));
    }
    // UpdateNpcView only sends on a change, so clearing the flag makes it append the NPC if it is
    // in view.
    session.seesNpc = false;
    UpdateNpcView(session);
    LogEvent(session, "enter " + session.actor.name + " " + std::to_string(session.actor.x) + " " +
                          std::to_string(session.actor.y));
}

// Only the other clients are told; this client keeps whatever actors it was sent, and a later
// EnterGame appends them all again.
void SampleWorld::LeaveGame(Session& session) {
    for (auto& [id, other] : m_sessions)
        if (id != session.id && !other->closed && other->state == SessionState::Game)
            Send(*other, ActorRemove(session.actor.vid));
    session.seesNpc = false;
}

// A character state packet holds a header, the function, the argument and the rotation as bytes,
// then x and y as i32 and the time as u32, 16 bytes in all. The new position is sent to every
// other session in Game, and then the NPC's visibility is checked again.
void SampleWorld::HandleGame(Session& session, const ClientPacket& packet) {
    if (packet.header == 0xE7) {
        HandleChat(session, packet);
        return;
    }
    if (packet.header == 0x13) {
        HandleWhisper(session, packet);
        return;
    }
    if (packet.header != 0x07) return;  // the others are read whole and passed over
    CByteReader reader(packet.bytes.data(), packet.bytes.size());
    SampleMove move;
    int32_t x = 0, y = 0;
    // A packet that cannot be read in full is dropped without closing the session.
    if (!reader.Skip(1) || !reader.ReadU8(move.function) || !reader.ReadU8(move.argument) ||
        !reader.ReadU8(move.rotation) || !reader.ReadI32(x) || !reader.ReadI32(y) || !reader.ReadU32(move.time))
        return;
    session.actor.x = move.x = x;
    session.actor.y = move.y = y;
    session.actor.rotation = move.rotation;
    move.vid = session.actor.vid;
    for (auto& [id, other] : m_sessions)
        if (id != session.id && !other->closed && other->state == SessionState::Game) Send(*other, ActorMove(move));
    LogEvent(session, "move " + session.actor.name + " " + std::to_string(x) + " " + std::to_string(y));
    UpdateNpcView(session);
}

// The chat type is byte 3 and the text runs from byte 4 to the first zero. Commands starting with
// '/' are never sent on to anyone, and unknown ones are only logged. Talking and shouting go out
// as "name : text" to every session in Game, the sender included.
void SampleWorld::HandleChat(Session& session, const ClientPacket& packet) {
    const uint8_t type = packet.bytes[3];
    const std::string text = TextAt(packet.bytes, 4, packet.bytes.size() - 4);
    if (text.empty()) return;
    if (text[0] == '/') {
        LogEvent(session, "command " + text);
        // Only sends "quit" back as a command chat; the connection stays open until the client
        // acts.
        if (text == "/quit") {
            Send(session, Chat(kChatCommand, 0, 0, "quit"));
        } else if (text == "/phase_select") {
            // Sends the session back to character select without closing it; other clients lose
            // its actor.
            LeaveGame(session);
            session.state = SessionState::Select;
            Send(session, GameServerCore::Phase(kPhaseSelect));
        } else if (text == "/logout") {
            Close(session.id, "logout");
        }
        return;
    }
    if (type != kChatTalking && type != kChatShout) return;
    const std::string line = session.actor.name + " : " + text;
    LogEvent(session, "chat " + line);
    for (auto& [id, other] : m_sessions)
        if (!other->closed && other->state == SessionState::Game)
            Send(*other, Chat(type, session.actor.vid, session.actor.empire, line));
}

// The target name is bytes 3 to 27 and the text starts at byte 28. Only the first session in Game
// with that actor name receives the whisper; if none matches, the sender gets a no-target whisper.
void SampleWorld::HandleWhisper(Session& session, const ClientPacket& packet) {
    const std::string target = TextAt(packet.bytes, 3, 25);
    const std::string text = TextAt(packet.bytes, 28, packet.bytes.size() - 28);
    for (auto& [id, other] : m_sessions) {
        if (other->closed || other->state != SessionState::Game || other->actor.name != target) continue;
        Send(*other, Whisper(kWhisperChat, session.actor.name, text));
        LogEvent(session, "whisper " + session.actor.name + " -> " + target);
        return;
    }
    LogEvent(session, "whisper " + session.actor.name + " -> " + target + ": no such character");
    Send(session, Whisper(kWhisperNoTarget, target, ""));
}

// The NPC as it stands now, with no empire.
SampleActor SampleWorld::NpcActor() const {
    SampleActor npc;
    npc.vid = kNpcVid;
    npc.type = kTypeNpc;
    npc.race = m_settings.npcRace;
    npc.name = m_settings.npcName;
    npc.empire = 0;
    npc.x = m_npcX;
    npc.y = m_npcY;
    npc.rotation = m_npcRotation;
    return npc;
}

// The distance is squared in int64 so that int32 coordinates cannot overflow. For example, dx 3000
// and dy 4000 give 25,000,000, which is not more than 5000², so the NPC is in view. Nothing is
// sent before the NPC starts or unless the view changes.
void SampleWorld::UpdateNpcView(Session& session) {
    if (session.closed || session.state != SessionState::Game || !m_npcStarted) return;
    const int64_t dx = static_cast<int64_t>(session.actor.x) - m_npcX;
    const int64_t dy = static_cast<int64_t>(session.actor.y) - m_npcY;
    const int64_t radius = m_settings.viewRadius;
    const bool inView = dx * dx + dy * dy <= radius * radius;
    if (inView == session.seesNpc) return;
    session.seesNpc = inView;
    Send(session, inView ? ActorAppend(NpcActor()) : ActorRemove(kNpcVid));
}

// The first call puts the NPC on the first point of the path and only schedules its first step.
// Each later step, when due, moves to the next point, wrapping to the start. The move goes only to
// sessions that see the NPC at its old place; then every session's view is checked again at the
// new place.
void SampleWorld::WalkNpc(uint32_t now) {
    if (m_settings.npcPath.empty()) return;
    if (!m_npcStarted) {
        m_npcStarted = true;
        m_npcX = m_settings.npcPath[0].first;
        m_npcY = m_settings.npcPath[0].second;
        m_nextNpcStep = now + m_settings.npcStepMilliseconds;
        for (auto& entry : m_sessions) UpdateNpcView(*entry.second);
        return;
    }
    // A path of a single point leaves the NPC standing there.
    if (m_settings.npcPath.size() < 2 || !Due(now, m_nextNpcStep)) return;
    m_nextNpcStep = now + m_settings.npcStepMilliseconds;
    m_npcPoint = (m_npcPoint + 1) % m_settings.npcPath.size();
    const auto [x, y] = m_settings.npcPath[m_npcPoint];
    // atan2 of (dx, dy) makes 0 degrees point along +y and 90 along +x; a step from (0,0) to
    // (100,0) gives 90 degrees, and so rotation 18.
    const double degrees = std::atan2(static_cast<double>(x - m_npcX), static_cast<double>(y - m_npcY)) * 180.0 / M_PI;
    // Negative angles are moved into 0..360, so -90 becomes 270 and then 54; the modulo keeps the
    // result below 72.
    m_npcRotation = static_cast<uint8_t>(static_cast<int>(degrees < 0 ? degrees + 360.0 : degrees) / 5 % 72);
    SampleMove move{kMoveFunction, 0, m_npcRotation, kNpcVid, x, y, now, m_settings.npcStepMilliseconds};
    for (auto& entry : m_sessions)
        if (entry.second->seesNpc && !entry.second->closed) Send(*entry.second, ActorMove(move));
    m_npcX = x;
    m_npcY = y;
    for (auto& entry : m_sessions) UpdateNpcView(*entry.second);
}

// Pings every open session whose cipher is on once it is due; a ping scheduled when the session
// was added may already be due when the cipher starts. Then the NPC walks.
void SampleWorld::Tick(uint32_t now) {
    for (auto& entry : m_sessions) {
        Session& session = *entry.second;
        if (session.closed || !session.core.IsCipherActive() || !Due(now, session.nextPing)) continue;
        Send(session, GameServerCore::Ping());
        session.nextPing = now + m_settings.pingMilliseconds;
    }
    WalkNpc(now);
}

// Waits at most 1000 milliseconds, and 0 while the NPC has a path but has not started, so the next
// Tick starts it. Otherwise it waits for the nearest NPC step or ping: with now at 100, a step at
// 400 and a ping at 5000, the wait is 300.
uint32_t SampleWorld::MillisecondsToNextTick(uint32_t now) const {
    uint32_t wait = 1000;
    auto consider = [&](uint32_t when) {
        const uint32_t left = Due(now, when) ? 0 : when - now;
        if (left < wait) wait = left;
    };
    if (m_npcStarted && m_settings.npcPath.size() >= 2) consider(m_nextNpcStep);
    if (!m_npcStarted && !m_settings.npcPath.empty()) wait = 0;
    for (const auto& entry : m_sessions)
        if (!entry.second->closed && entry.second->core.IsCipherActive()) consider(entry.second->nextPing);
    return wait;
}

// An index request is answered with guild 1 and mark 0. A block request gets its image index back
// with no blocks, and a block request that cannot be read is passed over, as are the other mark
// headers.
void SampleWorld::HandleMark(Session& session, const ClientPacket& packet) {
    if (packet.header == 0x68) {
        LogEvent(session, "mark index");
        Send(session, MarkServerDriver::MarkIndex({{kMarkGuildId, 0}}));
        return;
    }
    testsupport::BlockRequest request;
    if (packet.header != 0x65 || !MarkServerDriver::ReadBlockRequest(packet, request)) return;
    LogEvent(session, "mark blocks " + std::to_string(request.imageIndex));
    Send(session, MarkServerDriver::MarkBlocks(request.imageIndex, {}));
}

}  // namespace sampleserver
