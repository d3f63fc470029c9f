#pragma once
// What the two mark-server clients share: their message headers, the mark login that answers
// the server's handshake, and the ping reply.
#include <cstddef>
#include <cstdint>

class CNetworkStream;

// Server messages.
enum EGuildMarkServerHeader : uint8_t {
    HEADER_MARK_GC_PING = 0x2C,
    HEADER_MARK_GC_BLOCK = 0x64,
    HEADER_MARK_GC_BLOCK_REQUEST = 0x65,  // framed (one byte) but carries nothing
    HEADER_MARK_GC_INDEX = 0x66,
    HEADER_MARK_GC_SYMBOL = 0x85,
    HEADER_MARK_GC_KEY_AGREEMENT_COMPLETED = 0xFA,
    HEADER_MARK_GC_KEY_AGREEMENT = 0xFB,
    HEADER_MARK_GC_PHASE = 0xFD,
    HEADER_MARK_GC_HANDSHAKE = 0xFF,
};

// Client messages.
enum EGuildMarkClientHeader : uint8_t {
    HEADER_MARK_CG_LOGIN = 0x64,
    HEADER_MARK_CG_BLOCK_REQUEST = 0x65,
    HEADER_MARK_CG_UPLOAD = 0x66,
    HEADER_MARK_CG_INDEX_REQUEST = 0x68,
    HEADER_MARK_CG_SYMBOL_UPLOAD = 0x70,
    HEADER_MARK_CG_SYMBOL_REQUEST = 0x71,
};

// The phase that starts a client's work.
constexpr uint8_t kMarkWorkPhase = 2;
constexpr size_t kMarkIndexHeadSize = 7;
constexpr size_t kMarkBlockHeadSize = 10;
constexpr size_t kSymbolHeadSize = 7;

// Reads the server's handshake (13 bytes, unused) and queues the mark login.
bool RecvMarkHandshake(CNetworkStream& stream, uint32_t handle, uint32_t randomKey);
// Reads the ping and queues the one-byte reply (and the sequence byte the stream adds, none
// while its sequence is off).
bool RecvMarkPing(CNetworkStream& stream);
// The key agreement 0xFB and its completion 0xFA, as the game connection answers them; a
// failure closes the connection. owner names the caller in the log.
bool RecvMarkKeyAgreement(CNetworkStream& stream, const char* owner);
bool RecvMarkKeyAgreementCompleted(CNetworkStream& stream);
// Reads the phase message; true in phase with the phase value.
bool RecvMarkPhase(CNetworkStream& stream, uint8_t& phase);
