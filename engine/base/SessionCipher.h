#pragma once
// The cipher of one connection. A DH2 key agreement (a static and an ephemeral
// Diffie-Hellman pair on each side, over the 1024-bit group with a 160-bit subgroup of
// RFC 5114 section 2.1) gives a 256-byte agreed value; two block ciphers picked from it, each
// in CTR mode, then encipher one direction each. The polarity says which side this is: the
// client (true) enciphers with what the server (false) deciphers with, and back.
// Nothing here proves who the peer is: see docs/security.md.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace CryptoPP {
class SymmetricCipher;
}

class KeyAgreement;

class SessionCipher {
public:
    // Bytes of the public data each side sends, and of the agreed value.
    static constexpr size_t kPublicDataLength = 256;
    static constexpr size_t kAgreedValueLength = 256;

    SessionCipher();
    ~SessionCipher();
    SessionCipher(const SessionCipher&) = delete;
    SessionCipher& operator=(const SessionCipher&) = delete;

    // Makes fresh key pairs and writes this side's public data into buffer; length holds the
    // buffer's capacity and receives the data's size. Answers the agreed-value length, or 0
    // when the group does not validate or the buffer is too small (nothing is kept then).
    size_t BeginKeyAgreement(void* buffer, size_t& length);
    // Agrees with the peer's public data and sets up both ciphers for this polarity. The key
    // agreement is gone afterwards whatever the result; on false there are no ciphers.
    bool CompleteKeyAgreement(bool polarity, size_t agreedLength, const void* peerData, size_t peerLength);
    // Picks, keys and builds the two ciphers from an agreed value (see the .cpp), replacing
    // earlier ones. False, with no ciphers, when the value is too short for what it picks.
    bool SetUpCiphers(bool polarity, const uint8_t* agreedValue, size_t length);
    // Drops the ciphers and any key agreement, and switches the cipher off.
    void Reset();

    bool HasCiphers() const { return m_encoder != nullptr && m_decoder != nullptr; }
    void SetActivated(bool activated) { m_activated = activated; }
    bool IsActivated() const { return m_activated; }

    // Enciphers (deciphers) bytes in place, continuing the keystream of earlier calls, so a
    // stream may be cut anywhere. Nothing happens without ciphers.
    void Encrypt(uint8_t* bytes, size_t count);
    void Decrypt(uint8_t* bytes, size_t count);

private:
    bool m_activated = false;
    std::unique_ptr<CryptoPP::SymmetricCipher> m_encoder;
    std::unique_ptr<CryptoPP::SymmetricCipher> m_decoder;
    std::unique_ptr<KeyAgreement> m_keyAgreement;
};
