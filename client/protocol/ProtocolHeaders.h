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
    PHASE_AUTH = 10,  // the authentication connection's
};

// The Login, Select and Loading phases' packets.
enum EAccountServerHeader : uint8_t {
    HEADER_GC_CHARACTER_LIST4 = 0x06,  // four account slots
    HEADER_GC_LOGIN_FAILURE = 0x07,
    HEADER_GC_PLAYER_CREATE_SUCCESS = 0x08,
    HEADER_GC_PLAYER_CREATE_FAILURE = 0x09,
    HEADER_GC_PLAYER_DELETE_SUCCESS = 0x0A,
    HEADER_GC_PLAYER_DELETE_FAILURE = 0x0B,
    HEADER_GC_MAIN_CHARACTER = 0x0F,
    HEADER_GC_PLAYER_POINTS = 0x10,
    HEADER_GC_PLAYER_POINT_CHANGE = 0x11,
    HEADER_GC_CHARACTER_UPDATE = 0x13,
    HEADER_GC_ITEM_SET = 0x14,
    HEADER_GC_QUICKSLOT_ADD = 0x1C,
    HEADER_GC_CHARACTER_LIST5 = 0x20,  // five account slots
    HEADER_GC_EMPIRE = 0x5A,
    HEADER_GC_CHANGE_NAME = 0x6B,
    HEADER_GC_MAIN_CHARACTER_EMPIRE = 0x71,
    HEADER_GC_MATRIX_CARD = 0x74,
    HEADER_GC_LOGIN_KEY = 0x76,
    HEADER_GC_MAIN_CHARACTER_MUSIC = 0x89,
    HEADER_GC_MAIN_CHARACTER_MUSIC_VOLUME = 0x8A,
    HEADER_GC_AUTH_SUCCESS = 0x96,
    HEADER_GC_PACK_REGISTRATION = 0x97,
    HEADER_GC_MATRIX_QUIZ = 0xC9,
    HEADER_GC_PASSPOD_REQUEST = 0xCA,
    HEADER_GC_PASSPOD_FAILURE = 0xCB,
};

enum EAccountClientHeader : uint8_t {
    HEADER_CG_LOGIN = 0x01,
    HEADER_CG_CHARACTER_CREATE = 0x04,
    HEADER_CG_CHARACTER_DELETE = 0x05,
    HEADER_CG_CHARACTER_SELECT = 0x06,
    HEADER_CG_ENTERGAME = 0x0A,
    HEADER_CG_EMPIRE = 0x5A,
    HEADER_CG_CHANGE_NAME = 0x6A,
    HEADER_CG_CHINA_MATRIX_CARD = 0x6C,
    HEADER_CG_LOGIN_KEY = 0x6D,
    HEADER_CG_TALIKO_MATRIX_ANSWER = 0xC9,
    HEADER_CG_PASSPOD_ANSWER = 0xCA,
    HEADER_CG_AUTH_LOGIN = 0xED,
};

// Sizes of the packets the handshake exchanges.
constexpr size_t kHandshakePacketSize = 13;
constexpr size_t kKeyAgreementPacketSize = 261;
constexpr size_t kKeyAgreementDataSize = 256;
constexpr size_t kHybridCryptHeadSize = 7;
