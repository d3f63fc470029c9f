/*
 * Checks SessionCipher against Crypto++ objects built in the test. Agreed values are built whose
 * bytes pick two ciphers. Each side's Encrypt and Decrypt keystreams are compared with Crypto++
 * CTR keystreams from the expected key and IV offsets, showing that client and server use the two
 * ciphers in opposite directions. The fixture runs BeginKeyAgreement on both sides and exchanges
 * public data for CompleteKeyAgreement. The tests then check round trips across arbitrary splits,
 * and that bad lengths, small buffers and Reset leave no ciphers.
 */
#include <cryptopp/blowfish.h>
#include <cryptopp/camellia.h>
#include <cryptopp/cast.h>
#include <cryptopp/des.h>
#include <cryptopp/idea.h>
#include <cryptopp/mars.h>
#include <cryptopp/modes.h>
#include <cryptopp/rc5.h>
#include <cryptopp/rc6.h>
#include <cryptopp/seed.h>
#include <cryptopp/serpent.h>
#include <cryptopp/shacal2.h>
#include <cryptopp/tea.h>
#include <cryptopp/twofish.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/base/SessionCipher.h"

namespace {

using Keystream = std::vector<uint8_t>;
using MakeKeystream = Keystream (*)(const uint8_t* key, const uint8_t* iv, size_t count);

// The first count bytes of T's CTR keystream, from a Crypto++ object built here.
template <class T>
Keystream CtrKeystream(const uint8_t* key, const uint8_t* iv, size_t count) {
    // Uses T's default key length; encrypting zeros in CTR mode yields the keystream itself.
    typename CryptoPP::CTR_Mode<T>::Encryption cipher(key, T::DEFAULT_KEYLENGTH, iv);
    Keystream bytes(count, 0);
    cipher.ProcessString(bytes.data(), bytes.size());
    return bytes;
}

struct Choice {
    uint8_t byte;  // the byte of the agreed value that picks the cipher
    MakeKeystream keystream;
    const char* name;
};

// An agreed value of the given length whose bytes K[0] and K[1] point at the bytes that pick
// the first and the second cipher.
std::vector<uint8_t> AgreedValue(size_t length, uint8_t firstPick, uint8_t secondPick) {
    // The filler stays below 0x80. For length 256, K[0] is 253 and K[1] is 254, where the picks
    // are written; lengths up to 258 keep these positions within a byte.
    std::vector<uint8_t> k(length);
    for (size_t i = 0; i < length; ++i) k[i] = static_cast<uint8_t>((i * 37 + 11) & 0x7F);
    const size_t firstAt = length - 3, secondAt = length - 2;
    k[0] = static_cast<uint8_t>(firstAt);
    k[1] = static_cast<uint8_t>(secondAt);
    k[firstAt] = firstPick;
    k[secondAt] = secondPick;
    return k;
}

// Encrypting zeros exposes the keystream of the cipher this side sends with; Decrypted does the
// same for the receiving cipher.
Keystream Encrypted(SessionCipher& cipher, size_t count) {
    Keystream bytes(count, 0);
    cipher.Encrypt(bytes.data(), bytes.size());
    return bytes;
}

Keystream Decrypted(SessionCipher& cipher, size_t count) {
    Keystream bytes(count, 0);
    cipher.Decrypt(bytes.data(), bytes.size());
    return bytes;
}

// Each row: the two picks, the agreed value's length, and where the second key, the first IV
// and the second IV start (the first key always starts at 0).
TEST(SessionCipherTest, AgreedValuePicksCiphersKeysAndIVs) {
    const Choice twofish0{0, CtrKeystream<CryptoPP::Twofish>, "Twofish"};
    const Choice rc6{1, CtrKeystream<CryptoPP::RC6>, "RC6"};
    const Choice mars{2, CtrKeystream<CryptoPP::MARS>, "MARS"};
    const Choice twofish3{3, CtrKeystream<CryptoPP::Twofish>, "Twofish"};
    const Choice serpent{4, CtrKeystream<CryptoPP::Serpent>, "Serpent"};
    const Choice cast256{5, CtrKeystream<CryptoPP::CAST256>, "CAST-256"};
    const Choice idea{6, CtrKeystream<CryptoPP::IDEA>, "IDEA"};
    const Choice desEde2{7, CtrKeystream<CryptoPP::DES_EDE2>, "DES-EDE2"};
    const Choice camellia{8, CtrKeystream<CryptoPP::Camellia>, "Camellia"};
    const Choice seed{9, CtrKeystream<CryptoPP::SEED>, "SEED"};
    const Choice rc5{10, CtrKeystream<CryptoPP::RC5>, "RC5"};
    const Choice blowfish{11, CtrKeystream<CryptoPP::Blowfish>, "Blowfish"};
    const Choice tea{12, CtrKeystream<CryptoPP::TEA>, "TEA"};
    const Choice shacal2{13, CtrKeystream<CryptoPP::SHACAL2>, "SHACAL-2"};
    // Picking bytes are signed: 0x80 and up give a negative remainder (or 0), so Twofish.
    const Choice signed80{0x80, CtrKeystream<CryptoPP::Twofish>, "Twofish (0x80)"};
    // As signed bytes, 0xF3 is -13 and 0xF2 is -14. Taken modulo 14, the first leaves -13 and the
    // second 0.
    const Choice signedF3{0xF3, CtrKeystream<CryptoPP::Twofish>, "Twofish (0xF3)"};
    const Choice signedF2{0xF2, CtrKeystream<CryptoPP::Twofish>, "Twofish (0xF2)"};
    // 27 leaves 13 (SHACAL-2) and 14 leaves 0 (Twofish), so the pick wraps over the 14 choices.
    const Choice wraps27{27, CtrKeystream<CryptoPP::SHACAL2>, "SHACAL-2 (27)"};
    const Choice wraps14{14, CtrKeystream<CryptoPP::Twofish>, "Twofish (14)"};

    // At length 256 the IVs step back from the end by their sizes: Twofish then RC6 gives 240 and
    // 224, IDEA's 8-byte IV gives 248, and TEA then SHACAL-2 gives 248 and 248-32 = 216. At length
    // 20 the second key slides to 20-16 = 4, the first IV sits at 4, and the second IV, which
    // would start at -4, starts at 0.
    const struct {
        Choice first, second;
        size_t length, secondKeyAt, firstIVAt, secondIVAt;
    } rows[] = {
        {twofish0, rc6, 256, 16, 240, 224},
        {rc6, mars, 256, 16, 240, 224},
        {mars, twofish3, 256, 16, 240, 224},
        {twofish3, serpent, 256, 16, 240, 224},
        {serpent, cast256, 256, 16, 240, 224},
        {cast256, idea, 256, 16, 240, 232},
        {idea, desEde2, 256, 16, 248, 240},
        {desEde2, camellia, 256, 16, 248, 232},
        {camellia, seed, 256, 16, 240, 224},
        {seed, rc5, 256, 16, 240, 232},
        {rc5, blowfish, 256, 16, 248, 240},
        {blowfish, tea, 256, 16, 248, 240},
        {tea, shacal2, 256, 16, 248, 216},
        {shacal2, idea, 256, 16, 224, 216},
        {signed80, wraps27, 256, 16, 240, 208},
        {signedF3, signedF2, 256, 16, 240, 224},
        {wraps14, rc5, 256, 16, 240, 232},
        // Short values: the second key slides back to fit, and a second IV that does not fit
        // before the first one starts at 0.
        {twofish0, idea, 20, 4, 4, 0},
        {shacal2, idea, 36, 16, 4, 0},
        {shacal2, idea, 40, 16, 8, 0},
    };
    // 100 bytes spans at least three blocks of every cipher listed, so counter increments are
    // compared too.
    constexpr size_t kCount = 100;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.first.name << " / " << row.second.name << ", length " << row.length);
        const std::vector<uint8_t> k = AgreedValue(row.length, row.first.byte, row.second.byte);
        const uint8_t* firstKey = k.data();
        const uint8_t* secondKey = k.data() + row.secondKeyAt;
        const uint8_t* firstIV = k.data() + row.firstIVAt;
        const uint8_t* secondIV = k.data() + row.secondIVAt;

        // The client encrypts with the second cipher and decrypts with the first, and the server
        // does the reverse.
        SessionCipher client;
        ASSERT_TRUE(client.SetUpCiphers(true, k.data(), k.size()));
        EXPECT_EQ(Encrypted(client, kCount), row.second.keystream(secondKey, secondIV, kCount));
        EXPECT_EQ(Decrypted(client, kCount), row.first.keystream(firstKey, firstIV, kCount));

        SessionCipher server;
        ASSERT_TRUE(server.SetUpCiphers(false, k.data(), k.size()));
        EXPECT_EQ(Encrypted(server, kCount), row.first.keystream(firstKey, firstIV, kCount));
        EXPECT_EQ(Decrypted(server, kCount), row.second.keystream(secondKey, secondIV, kCount));
    }
}

// Each row starts from a working setup, so each failed SetUpCiphers must also drop the ciphers set
// up before it.
TEST(SessionCipherTest, ValuesTooShortForTheirCiphersBuildNothing) {
    const struct {
        size_t length;
        uint8_t firstPick, secondPick;
    } rows[] = {
        {15, 0, 0},   // a 16-byte key does not fit
        {31, 13, 0},  // SHACAL-2's 32-byte IV does not fit
        {31, 0, 13},
    };
    for (const auto& row : rows) {
        SessionCipher cipher;
        ASSERT_TRUE(cipher.SetUpCiphers(true, AgreedValue(256, 0, 0).data(), 256));
        const std::vector<uint8_t> k = AgreedValue(row.length, row.firstPick, row.secondPick);
        EXPECT_FALSE(cipher.SetUpCiphers(true, k.data(), k.size())) << row.length;
        EXPECT_FALSE(cipher.HasCiphers()) << row.length;
    }
    // A fresh object also refuses a one-byte value and a null pointer.
    const uint8_t one[1] = {0};
    SessionCipher cipher;
    EXPECT_FALSE(cipher.SetUpCiphers(true, one, 1));
    EXPECT_FALSE(cipher.SetUpCiphers(true, nullptr, 256));
}

class KeyAgreementTest : public ::testing::Test {
protected:
    // Both sides' public data; false when either side cannot begin.
    bool Begin() {
        // BeginKeyAgreement takes the length by reference and returns the agreed-value length on
        // success. Begin also requires both lengths to come back at the full public-data length.
        m_clientData.assign(SessionCipher::kPublicDataLength, 0);
        m_serverData.assign(SessionCipher::kPublicDataLength, 0);
        size_t clientLength = m_clientData.size(), serverLength = m_serverData.size();
        if (m_client.BeginKeyAgreement(m_clientData.data(), clientLength) != SessionCipher::kAgreedValueLength)
            return false;
        if (m_server.BeginKeyAgreement(m_serverData.data(), serverLength) != SessionCipher::kAgreedValueLength)
            return false;
        return clientLength == SessionCipher::kPublicDataLength && serverLength == SessionCipher::kPublicDataLength;
    }

    SessionCipher m_client, m_server;
    std::vector<uint8_t> m_clientData, m_serverData;
};

// What one side enciphers the other deciphers, both ways, however either side cuts the stream.
TEST_F(KeyAgreementTest, OppositePolaritiesTalkAcrossAnySplitOfTheStream) {
    ASSERT_TRUE(Begin());
    EXPECT_NE(m_clientData, m_serverData);
    // Each side completes with the other's public data and opposite polarity; 256 is the
    // agreed-value length.
    ASSERT_TRUE(m_client.CompleteKeyAgreement(true, 256, m_serverData.data(), m_serverData.size()));
    ASSERT_TRUE(m_server.CompleteKeyAgreement(false, 256, m_clientData.data(), m_clientData.size()));

    std::vector<uint8_t> message(3000);
    for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    for (auto [from, to] : {std::pair{&m_client, &m_server}, std::pair{&m_server, &m_client}}) {
        std::vector<uint8_t> wire = message;
        // The send cuts sum to 3000 (1+2+13+255+256+1000+1473), as do the receive cuts
        // (7+700+1+2000+292). Because they split the stream at different places, the keystream
        // position must carry across calls.
        const size_t sendCuts[] = {1, 2, 13, 255, 256, 1000, 1473};
        size_t at = 0;
        for (size_t cut : sendCuts) {
            from->Encrypt(wire.data() + at, cut);
            at += cut;
        }
        EXPECT_NE(wire, message);
        const size_t receiveCuts[] = {7, 700, 1, 2000, 292};
        at = 0;
        for (size_t cut : receiveCuts) {
            to->Decrypt(wire.data() + at, cut);
            at += cut;
        }
        EXPECT_EQ(wire, message);
    }
}

// Agreed or peer lengths of 255 or 257 fail, as does a peer value zeroed in its first 128 bytes.
// After each failure the pending agreement is gone, so even the correct server data cannot
// complete it.
TEST_F(KeyAgreementTest, WrongLengthsOrABadPublicValueFailAndLeaveNothing) {
    const struct {
        size_t agreedLength, peerLength;
        bool zeroStaticValue;
    } rows[] = {
        {256, 255, false}, {256, 257, false}, {255, 256, false},
        {257, 256, false}, {256, 256, true},  // 0 is no element of the group
    };
    for (const auto& row : rows) {
        // Restarts both sides each row, because the previous row's failure dropped the client's
        // agreement.
        ASSERT_TRUE(Begin());
        std::vector<uint8_t> peer = m_serverData;
        // Growing pads with 0x5A; shrinking drops the last byte.
        peer.resize(row.peerLength, 0x5A);
        if (row.zeroStaticValue) std::fill(peer.begin(), peer.begin() + 128, 0);
        EXPECT_FALSE(m_client.CompleteKeyAgreement(true, row.agreedLength, peer.data(), peer.size()))
            << row.agreedLength << " " << row.peerLength;
        EXPECT_FALSE(m_client.HasCiphers());
        // The key agreement is gone: the right data cannot complete it any more.
        EXPECT_FALSE(m_client.CompleteKeyAgreement(true, 256, m_serverData.data(), m_serverData.size()));
    }
}

// 255 bytes is one short of the public data, so BeginKeyAgreement returns 0. A later completion
// fails even with valid server data.
TEST_F(KeyAgreementTest, BufferTooSmallForThePublicDataBeginsNothing) {
    std::vector<uint8_t> buffer(255);
    size_t length = buffer.size();
    EXPECT_EQ(m_client.BeginKeyAgreement(buffer.data(), length), 0u);
    std::vector<uint8_t> other(256);
    size_t otherLength = other.size();
    ASSERT_EQ(m_server.BeginKeyAgreement(other.data(), otherLength), 256u);
    EXPECT_FALSE(m_client.CompleteKeyAgreement(true, 256, other.data(), other.size()));
}

// Reset clears the activation flag and the ciphers, after which Encrypt leaves bytes unchanged.
TEST_F(KeyAgreementTest, ResetDropsCiphersAndSwitchesOff) {
    ASSERT_TRUE(Begin());
    ASSERT_TRUE(m_client.CompleteKeyAgreement(true, 256, m_serverData.data(), m_serverData.size()));
    m_client.SetActivated(true);
    m_client.Reset();
    EXPECT_FALSE(m_client.IsActivated());
    EXPECT_FALSE(m_client.HasCiphers());
    // Without ciphers the bytes stay as they are.
    std::vector<uint8_t> bytes(8, 0x11);
    m_client.Encrypt(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, std::vector<uint8_t>(8, 0x11));
}

}  // namespace
