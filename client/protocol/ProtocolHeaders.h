#pragma once
// Header bytes and phase values of the game protocol that the connection core handles. Server
// packets (GC) and client requests (CG) are separate numbering spaces.
#include <cstddef>
#include <cstdint>

enum EGameServerHeader : uint8_t {
    HEADER_GC_PING = 0x2C,
    HEADER_GC_HYBRIDCRYPT_KEYS = 0x98,
    HEADER_GC_HYBRIDCRYPT_SDB = 0x99,
    HEADER_GC_KEY_AGREEMENT_COMPLETED = 0xFA,
    HEADER_GC_KEY_AGREEMENT = 0xFB,
    HEADER_GC_HANDSHAKE_OK = 0xFC,
    HEADER_GC_PHASE = 0xFD,
    HEADER_GC_BINDUDP = 0xFE,
    HEADER_GC_HANDSHAKE = 0xFF,
};

enum EGameClientHeader : uint8_t {
    HEADER_CG_KEY_AGREEMENT = 0xFB,
    HEADER_CG_TIME_SYNC = 0xFC,
    HEADER_CG_PONG = 0xFE,
    HEADER_CG_HANDSHAKE = 0xFF,
};

// The phase packet's values.
enum EGamePhase : uint8_t {
    PHASE_CLOSE = 0,
    PHASE_HANDSHAKE = 1,
    PHASE_LOGIN = 2,
    PHASE_SELECT = 3,
    PHASE_LOADING = 4,
    PHASE_GAME = 5,
};

// Sizes of the packets the handshake exchanges.
constexpr size_t kHandshakePacketSize = 13;
constexpr size_t kKeyAgreementPacketSize = 261;
constexpr size_t kKeyAgreementDataSize = 256;
constexpr size_t kHybridCryptHeadSize = 7;
