// The server's side of a key agreement: its announced agreed-value length and its public data
// reach the session cipher as they came. The first byte picks the path:
//   even: the rest is an agreed value, from which both polarities pick and key their ciphers;
//   odd:  the next two bytes are the announced length (little-endian), the rest the peer's
//         public data for a real key agreement.
// Whatever is built then enciphers and deciphers a few bytes.
#include <cstddef>
#include <cstdint>

#include "engine/base/SessionCipher.h"

namespace {

void Exercise(SessionCipher& cipher) {
    uint8_t bytes[67] = {};
    cipher.Encrypt(bytes, sizeof(bytes));
    cipher.Decrypt(bytes, sizeof(bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool agree = (data[0] & 1) != 0;
    ++data;
    --size;

    if (!agree) {
        for (bool polarity : {true, false}) {
            SessionCipher cipher;
            if (cipher.SetUpCiphers(polarity, size ? data : nullptr, size)) Exercise(cipher);
        }
        return 0;
    }

    if (size < 2) return 0;
    const size_t agreedLength = data[0] | (static_cast<size_t>(data[1]) << 8);
    data += 2;
    size -= 2;
    SessionCipher cipher;
    uint8_t own[SessionCipher::kPublicDataLength];
    size_t ownLength = sizeof(own);
    if (cipher.BeginKeyAgreement(own, ownLength) == 0) return 0;
    if (cipher.CompleteKeyAgreement(true, agreedLength, size ? data : nullptr, size)) Exercise(cipher);
    return 0;
}
