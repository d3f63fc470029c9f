#include "engine/base/SessionCipher.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/camellia.h>
#include <cryptopp/cast.h>
#include <cryptopp/des.h>
#include <cryptopp/dh.h>
#include <cryptopp/dh2.h>
#include <cryptopp/idea.h>
#include <cryptopp/mars.h>
#include <cryptopp/modes.h>
#include <cryptopp/nbtheory.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rc5.h>
#include <cryptopp/rc6.h>
#include <cryptopp/secblock.h>
#include <cryptopp/seed.h>
#include <cryptopp/serpent.h>
#include <cryptopp/shacal2.h>
#include <cryptopp/tea.h>
#include <cryptopp/twofish.h>

#include <algorithm>

// One side's half of a key agreement: Prepare makes the key pairs and writes the public
// data; Agree computes the agreed value from the peer's public data. The agreed value (like
// every private key) lives in memory that is zeroed when it is freed.
class KeyAgreement {
public:
    virtual ~KeyAgreement() = default;
    virtual size_t Prepare(void* buffer, size_t& length) = 0;
    virtual bool Agree(size_t agreedLength, const void* peerData, size_t peerLength) = 0;

    const CryptoPP::SecByteBlock& GetAgreedValue() const { return m_agreedValue; }

protected:
    CryptoPP::SecByteBlock m_agreedValue;
};

namespace {

// RFC 5114 section 2.1: the 1024-bit MODP group with a 160-bit prime order subgroup.
const char kGroupPrime[] =
    "0xB10B8F96A080E01DDE92DE5EAE5D54EC52C99FBCFB06A3C69A6A9DCA52D23B616073E28675A23D189838EF1E2EE652C0"
    "13ECB4AEA906112324975C3CD49B83BFACCBDD7D90C4BD7098488E9C219A73724EFFD6FAE5644738FAA31A4FF55BCCC0"
    "A151AF5F0DC8B4BD45BF37DF365C1A65E68CFDA76D4DA708DF1FB2BC2E4A4371";
const char kGroupGenerator[] =
    "0xA4D1CBD5C3FD34126765A442EFB99905F8104DD258AC507FD6406CFF14266D31266FEA1E5C41564B777E690F5504F213"
    "160217B4B01B886A5E91547F9E2749F4D7FBD7D3B9A92EE1909D0D2263F80A76A6A24C087A091F531DBF0A0169B6A28A"
    "D662A4D18E73AFA32D779D5918D08BC8858F4DCEF97C2A24855E6EEB22B3B2E5";
const char kGroupSubgroupOrder[] = "0xF518AA8781A8DF278ABA4E7D64B7CB9D49462353";

// DH2 over that group: a static and an ephemeral pair per side; the agreed value is the
// static agreement followed by the ephemeral one.
class DH2KeyAgreement final : public KeyAgreement {
public:
    DH2KeyAgreement() : m_dh2(m_dh) {}

    size_t Prepare(void* buffer, size_t& length) override {
        const CryptoPP::Integer p(kGroupPrime), g(kGroupGenerator), q(kGroupSubgroupOrder);
        m_dh.AccessGroupParameters().Initialize(p, q, g);

        CryptoPP::AutoSeededRandomPool random;
        random.Reseed(false, 32);
        if (!m_dh.GetGroupParameters().ValidateGroup(random, 3)) return 0;
        if (CryptoPP::ModularExponentiation(g, q, p) != CryptoPP::Integer::One()) return 0;

        CryptoPP::SecByteBlock staticPublic(m_dh2.StaticPublicKeyLength());
        CryptoPP::SecByteBlock ephemeralPublic(m_dh2.EphemeralPublicKeyLength());
        m_staticPrivate.New(m_dh2.StaticPrivateKeyLength());
        m_ephemeralPrivate.New(m_dh2.EphemeralPrivateKeyLength());
        m_dh2.GenerateStaticKeyPair(random, m_staticPrivate, staticPublic);
        m_dh2.GenerateEphemeralKeyPair(random, m_ephemeralPrivate, ephemeralPublic);
        m_prepared = true;

        const size_t publicLength = staticPublic.size() + ephemeralPublic.size();
        if (length < publicLength) return 0;
        length = publicLength;
        auto* out = static_cast<uint8_t*>(buffer);
        std::copy(staticPublic.begin(), staticPublic.end(), out);
        std::copy(ephemeralPublic.begin(), ephemeralPublic.end(), out + staticPublic.size());
        return m_dh2.AgreedValueLength();
    }

    bool Agree(size_t agreedLength, const void* peerData, size_t peerLength) override {
        if (!m_prepared || !peerData) return false;
        if (agreedLength != m_dh2.AgreedValueLength()) return false;
        const size_t staticLength = m_dh2.StaticPublicKeyLength();
        if (peerLength != staticLength + m_dh2.EphemeralPublicKeyLength()) return false;
        const auto* peer = static_cast<const uint8_t*>(peerData);
        m_agreedValue.New(m_dh2.AgreedValueLength());
        return m_dh2.Agree(m_agreedValue, m_staticPrivate, m_ephemeralPrivate, peer, peer + staticLength, true);
    }

private:
    CryptoPP::DH m_dh;
    CryptoPP::DH2 m_dh2;
    CryptoPP::SecByteBlock m_staticPrivate;
    CryptoPP::SecByteBlock m_ephemeralPrivate;
    bool m_prepared = false;
};

// One of the block ciphers a session can pick; both directions run it in CTR mode, where the
// IV is the first counter block and enciphering and deciphering are the same operation.
class BlockCipherAlgorithm {
public:
    virtual ~BlockCipherAlgorithm() = default;
    virtual size_t GetBlockSize() const = 0;  // also the IV length
    virtual size_t GetKeyLength() const = 0;
    virtual std::unique_ptr<CryptoPP::SymmetricCipher> CreateEncoder(const uint8_t* key, size_t keyLength,
                                                                     const uint8_t* iv) const = 0;
    virtual std::unique_ptr<CryptoPP::SymmetricCipher> CreateDecoder(const uint8_t* key, size_t keyLength,
                                                                     const uint8_t* iv) const = 0;

    static std::unique_ptr<BlockCipherAlgorithm> Create(int value);
};

template <class T>
class BlockCipherDetail final : public BlockCipherAlgorithm {
public:
    size_t GetBlockSize() const override { return T::BLOCKSIZE; }
    size_t GetKeyLength() const override { return T::DEFAULT_KEYLENGTH; }
    std::unique_ptr<CryptoPP::SymmetricCipher> CreateEncoder(const uint8_t* key, size_t keyLength,
                                                             const uint8_t* iv) const override {
        return std::make_unique<typename CryptoPP::CTR_Mode<T>::Encryption>(key, keyLength, iv);
    }
    std::unique_ptr<CryptoPP::SymmetricCipher> CreateDecoder(const uint8_t* key, size_t keyLength,
                                                             const uint8_t* iv) const override {
        return CreateEncoder(key, keyLength, iv);
    }
};

// The value is a signed byte of the agreed value; a negative remainder, like 0 and 3,
// gives Twofish.
std::unique_ptr<BlockCipherAlgorithm> BlockCipherAlgorithm::Create(int value) {
    switch (value % 14) {
        case 1:
            return std::make_unique<BlockCipherDetail<CryptoPP::RC6>>();
        case 2:
            return std::make_unique<BlockCipherDetail<CryptoPP::MARS>>();
        case 4:
            return std::make_unique<BlockCipherDetail<CryptoPP::Serpent>>();
        case 5:
            return std::make_unique<BlockCipherDetail<CryptoPP::CAST256>>();
        case 6:
            return std::make_unique<BlockCipherDetail<CryptoPP::IDEA>>();
        case 7:
            return std::make_unique<BlockCipherDetail<CryptoPP::DES_EDE2>>();
        case 8:
            return std::make_unique<BlockCipherDetail<CryptoPP::Camellia>>();
        case 9:
            return std::make_unique<BlockCipherDetail<CryptoPP::SEED>>();
        case 10:
            return std::make_unique<BlockCipherDetail<CryptoPP::RC5>>();
        case 11:
            return std::make_unique<BlockCipherDetail<CryptoPP::Blowfish>>();
        case 12:
            return std::make_unique<BlockCipherDetail<CryptoPP::TEA>>();
        case 13:
            return std::make_unique<BlockCipherDetail<CryptoPP::SHACAL2>>();
        default:
            return std::make_unique<BlockCipherDetail<CryptoPP::Twofish>>();
    }
}

}  // namespace

SessionCipher::SessionCipher() = default;
SessionCipher::~SessionCipher() = default;

size_t SessionCipher::BeginKeyAgreement(void* buffer, size_t& length) {
    m_keyAgreement = std::make_unique<DH2KeyAgreement>();
    const size_t agreedLength = buffer ? m_keyAgreement->Prepare(buffer, length) : 0;
    if (agreedLength == 0) m_keyAgreement.reset();
    return agreedLength;
}

bool SessionCipher::CompleteKeyAgreement(bool polarity, size_t agreedLength, const void* peerData, size_t peerLength) {
    if (!m_keyAgreement) return false;
    bool result = false;
    if (m_keyAgreement->Agree(agreedLength, peerData, peerLength)) {
        const CryptoPP::SecByteBlock& agreed = m_keyAgreement->GetAgreedValue();
        result = SetUpCiphers(polarity, agreed.data(), agreed.size());
    }
    m_keyAgreement.reset();
    return result;
}

// With K the agreed value and c its length: the first cipher is picked by the byte K[0]
// points at, the second by the byte K[1] points at. The first key opens K, the second
// follows it; the first IV closes K, the second comes just before it. The client enciphers
// with the second cipher and deciphers with the first; the server the other way round.
bool SessionCipher::SetUpCiphers(bool polarity, const uint8_t* agreedValue, size_t length) {
    m_encoder.reset();
    m_decoder.reset();
    if (!agreedValue || length < 2) return false;
    const uint8_t* k = agreedValue;
    const size_t c = length;
    const auto first = BlockCipherAlgorithm::Create(static_cast<int8_t>(k[k[0] % c]));
    const auto second = BlockCipherAlgorithm::Create(static_cast<int8_t>(k[k[1] % c]));

    const size_t e = first->GetKeyLength(), f = first->GetBlockSize();
    const size_t h = second->GetKeyLength(), l = second->GetBlockSize();
    if (e > c || f > c || h > c || l > c) return false;

    const uint8_t* firstKey = k;
    const uint8_t* secondKey = k + std::min(e, c - h);
    const uint8_t* firstIV = k + (c - f);
    const uint8_t* secondIV = (c - f < l) ? k : k + (c - f - l);

    if (polarity) {
        m_encoder = second->CreateEncoder(secondKey, h, secondIV);
        m_decoder = first->CreateDecoder(firstKey, e, firstIV);
    } else {
        m_encoder = first->CreateEncoder(firstKey, e, firstIV);
        m_decoder = second->CreateDecoder(secondKey, h, secondIV);
    }
    return true;
}

void SessionCipher::Reset() {
    m_encoder.reset();
    m_decoder.reset();
    m_keyAgreement.reset();
    m_activated = false;
}

void SessionCipher::Encrypt(uint8_t* bytes, size_t count) {
    if (m_encoder && count > 0) m_encoder->ProcessString(bytes, count);
}

void SessionCipher::Decrypt(uint8_t* bytes, size_t count) {
    if (m_decoder && count > 0) m_decoder->ProcessString(bytes, count);
}
