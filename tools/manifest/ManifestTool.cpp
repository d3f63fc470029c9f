/*
 * Turns an installation folder into a signed manifest. CollectManifestEntries walks the folder
 * with the verifier's own ScanFolder, checks the paths and digests each file. SerializeManifest
 * lays the entries out as little-endian bytes, SignManifest signs those bytes with RSA PKCS #1
 * v1.5 over SHA-256, and WriteSignedManifest stores both files. Keys come from MakeManifestKeyPair
 * as a DER private key and a public blob. RunManifestTool dispatches the command line, and every
 * failure goes through Fail, which prints to the error stream and answers exit code 1.
 */
#include "tools/manifest/ManifestTool.h"

#include <cryptopp/osrng.h>
#include <cryptopp/queue.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/os/HeldFolder.h"
#include "verifier/FileDigest.h"
#include "verifier/FolderScan.h"
#include "verifier/ManifestRules.h"
#include "verifier/ManifestSignature.h"
#include "verifier/VerifierState.h"

namespace {

// Writes the low size bytes of value, least significant first: 0x0102 with size 2 appends 02 01,
// and any higher bytes are dropped.
void AppendLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Only badbit is checked, so reaching the end of the file does not count as a failure.
    return !file.bad();
}

// Private keys are made readable by their owner alone before anything is written into them.
bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, bool ownerOnly = false) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    // Permissions are narrowed while the file is still empty, before any key byte is written; if
    // that fails, nothing is written.
    if (ownerOnly) {
        std::error_code error;
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     error);
        if (error) return false;
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // close flushes the stream, so a failed write shows up in the state checked here.
    return !file.fail();
}

// Integer::Encode writes big-endian, padded on the left with zeros to size bytes.
std::vector<uint8_t> EncodeInteger(const CryptoPP::Integer& value, size_t size) {
    std::vector<uint8_t> bytes(size);
    value.Encode(bytes.data(), bytes.size());
    return bytes;
}

bool LoadPrivateKey(std::span<const uint8_t> bytes, CryptoPP::RSA::PrivateKey& key, std::string& error) {
    try {
        CryptoPP::ByteQueue queue;
        queue.Put(bytes.data(), bytes.size());
        queue.MessageEnd();
        // Load decodes a PKCS #8 DER private key and throws on anything else, which the catch
        // turns into the error text.
        key.Load(queue);
    } catch (const CryptoPP::Exception&) {
        error = "not an RSA private key in PKCS #8 DER form";
        return false;
    }
    // Accepts only a modulus of exactly kManifestKeyBits bits.
    if (key.GetModulus().BitCount() != kManifestKeyBits) {
        error = "the private key must be a 3072-bit RSA key";
        return false;
    }
    return true;
}

bool HashInstallationFile(const os::HeldFolder& root, const std::string& path, std::vector<uint8_t>& buffer,
                          ManifestEntry& entry) {
    os::File file;
    if (!root.OpenFile(path, file)) return false;
    entry.path = path;
    // DigestFile fills entry.digest and entry.size and reuses the shared buffer across files; the
    // entry counts only when the result is Done.
    return DigestFile(file, UINT64_MAX, buffer, entry.digest, entry.size) == DigestResult::Done;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "manifest: %s\n", message.c_str());
    return 1;
}

int RunKeygen(const std::string& folder) {
    const std::string privatePath = folder + "/" + kPrivateKeyFileName;
    const std::string publicPath = folder + "/" + kPublicKeyFileName;
    std::error_code ignored;
    // Only the private key's presence is checked; an existing one stops keygen before any file is
    // written.
    if (std::filesystem::exists(privatePath, ignored)) return Fail(privatePath + " exists; it is not replaced");
    std::filesystem::create_directories(folder, ignored);
    std::vector<uint8_t> privateKey, publicKeyBlob;
    if (!MakeManifestKeyPair(privateKey, publicKeyBlob)) return Fail("cannot make a key pair");
    if (!WriteWholeFile(privatePath, privateKey, true) || !WriteWholeFile(publicPath, publicKeyBlob))
        return Fail("cannot write the keys into " + folder);
    return 0;
}

int RunSign(const std::vector<std::string>& arguments) {
    // Without --stamp the manifest carries kMinManifestStamp.
    uint32_t stamp = kMinManifestStamp;
    // The stamp is read only as the fourth and fifth arguments; five arguments without "--stamp"
    // fall to the usage message, because their count is not 3.
    if (arguments.size() == 5 && arguments[3] == "--stamp") {
        const std::string& text = arguments[4];
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), stamp);
        // from_chars must consume the whole text and fit in uint32_t: "12x" stops at the x and
        // fails, and values above 4294967295 give result_out_of_range.
        if (failure != std::errc() || end != text.data() + text.size() || stamp < kMinManifestStamp)
            return Fail("the stamp must be a number from " + std::to_string(kMinManifestStamp) + " to 4294967295");
    } else if (arguments.size() != 3) {
        return Fail("usage: manifest sign <installation> <private key> [--stamp N]");
    }
    std::vector<uint8_t> privateKey;
    if (!ReadWholeFile(arguments[2], privateKey)) return Fail("cannot read " + arguments[2]);
    std::string error;
    if (!WriteSignedManifest(arguments[1], privateKey, stamp, error)) return Fail(error);
    return 0;
}

int RunVerify(const std::string& folder, const std::string& publicKeyPath) {
    std::vector<uint8_t> publicKeyBlob;
    if (!ReadWholeFile(publicKeyPath, publicKeyBlob)) return Fail("cannot read " + publicKeyPath);
    // The check runs through the same VerifierState the programs use, and its refusal text is
    // printed after "manifest: ".
    VerifierState state(publicKeyBlob);
    std::string error;
    if (!state.VerifyClientFolder(folder, error)) return Fail(error);
    return 0;
}

}  // namespace

std::vector<uint8_t> SerializeManifest(uint32_t stamp, const std::vector<ManifestEntry>& entries) {
    std::vector<uint8_t> bytes;
    // Magic, version, stamp and entry count take 4 bytes each, so the stamp starts at byte 8; each
    // entry then has a 2-byte path length, the path bytes, an 8-byte size and the digest bytes.
    AppendLittleEndian(bytes, kManifestMagic, 4);
    AppendLittleEndian(bytes, kManifestVersion, 4);
    AppendLittleEndian(bytes, stamp, 4);
    AppendLittleEndian(bytes, entries.size(), 4);
    for (const ManifestEntry& entry : entries) {
        AppendLittleEndian(bytes, entry.path.size(), 2);
        bytes.insert(bytes.end(), entry.path.begin(), entry.path.end());
        AppendLittleEndian(bytes, entry.size, 8);
        bytes.insert(bytes.end(), entry.digest.begin(), entry.digest.end());
    }
    return bytes;
}

std::vector<uint8_t> EncodeManifestKeyBlob(const ManifestKey& key) {
    // Four header bytes plus algorithm, magic, bit count and exponent at 4 bytes each make 20
    // bytes before the modulus; a 3072-bit key's 384-byte modulus brings the blob to 404 bytes.
    std::vector<uint8_t> blob = {kManifestKeyBlobType, kManifestKeyBlobVersion, 0, 0};
    AppendLittleEndian(blob, kManifestKeyAlgorithm, 4);
    AppendLittleEndian(blob, kManifestKeyMagic, 4);
    AppendLittleEndian(blob, kManifestKeyBits, 4);
    AppendLittleEndian(blob, key.exponent, 4);
    // The modulus is stored reversed, least significant byte first.
    blob.insert(blob.end(), key.modulus.rbegin(), key.modulus.rend());
    return blob;
}

bool MakeManifestKeyPair(std::vector<uint8_t>& privateKey, std::vector<uint8_t>& publicKeyBlob) {
    try {
        CryptoPP::AutoSeededRandomPool random;
        CryptoPP::RSA::PrivateKey key;
        // The public exponent is fixed at 65537, which fits the blob's 4-byte field.
        key.Initialize(random, kManifestKeyBits, CryptoPP::Integer(65537));
        CryptoPP::ByteQueue queue;
        // Save writes the key as PKCS #8 DER, the form LoadPrivateKey reads back.
        key.Save(queue);
        privateKey.resize(queue.MaxRetrievable());
        queue.Get(privateKey.data(), privateKey.size());
        ManifestKey publicKey;
        // The modulus is padded to the fixed size, so the blob length does not depend on leading
        // zero bytes.
        publicKey.modulus = EncodeInteger(key.GetModulus(), kManifestKeyModulusSize);
        publicKey.exponent = static_cast<uint32_t>(key.GetPublicExponent().ConvertToLong());
        publicKeyBlob = EncodeManifestKeyBlob(publicKey);
        return true;
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

bool SignManifest(std::span<const uint8_t> privateKey, std::span<const uint8_t> manifest,
                  std::vector<uint8_t>& signature, std::string& error) {
    CryptoPP::RSA::PrivateKey key;
    if (!LoadPrivateKey(privateKey, key, error)) return false;
    try {
        CryptoPP::AutoSeededRandomPool random;
        const CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA256>::Signer signer(key);
        signature.resize(signer.MaxSignatureLength());
        // The second resize trims the buffer to the length SignMessage reports.
        signature.resize(signer.SignMessage(random, manifest.data(), manifest.size(), signature.data()));
    } catch (const CryptoPP::Exception& exception) {
        error = std::string("cannot sign: ") + exception.what();
        return false;
    }
    // The signature is reversed to least significant byte first, the same order as the modulus in
    // the key blob.
    std::reverse(signature.begin(), signature.end());
    return true;
}

bool CollectManifestEntries(const std::string& folder, std::vector<ManifestEntry>& entries, std::string& error) {
    entries.clear();
    os::HeldFolder root;
    if (!root.Open(folder)) {
        error = folder + " is not a folder";
        return false;
    }
    std::vector<std::string> paths;
    std::vector<os::HeldFolder> held;
    // Records every path the scan asks about and answers true for each, so the list becomes
    // exactly the set of files the check looks at.
    const IsListedPath collect = [&paths](const std::string& path) {
        paths.push_back(path);
        return true;
    };
    std::string refusal;
    if (!ScanFolder(root, "", 0, collect, held, refusal)) {
        error = "the installation check would refuse this folder: " + refusal;
        return false;
    }
    // Sorting gives the manifest its path order, and binary_search below depends on it.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        // The listing checks all run before any file is read, so a refused folder is never hashed.
        if (!CanBeListed(path)) {
            error = "a file the installation check looks at cannot be listed: " + path;
            return false;
        }
    }
    for (const char* required : kRequiredManifestEntries) {
        if (!std::binary_search(paths.begin(), paths.end(), std::string(required))) {
            error = std::string("a required file is missing: ") + required;
            return false;
        }
    }
    // The count is checked after the required files, so a missing required file is reported first.
    if (paths.size() > kMaxManifestEntries) {
        error = "more than " + std::to_string(kMaxManifestEntries) + " files to list";
        return false;
    }
    std::vector<uint8_t> buffer;
    // Entries are sized up front and filled in sorted path order.
    entries.resize(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!HashInstallationFile(root, paths[i], buffer, entries[i])) {
            error = "cannot read " + paths[i];
            return false;
        }
    }
    return true;
}

bool WriteSignedManifest(const std::string& folder, std::span<const uint8_t> privateKey, uint32_t stamp,
                         std::string& error) {
    std::vector<ManifestEntry> entries;
    if (!CollectManifestEntries(folder, entries, error)) return false;
    const std::vector<uint8_t> manifest = SerializeManifest(stamp, entries);
    std::vector<uint8_t> signature;
    if (!SignManifest(privateKey, manifest, signature, error)) return false;
    // The manifest is written first, then the signature; either failure gives the same message.
    if (!WriteWholeFile(folder + "/" + kManifestFileName, manifest) ||
        !WriteWholeFile(folder + "/" + kManifestSignatureFileName, signature)) {
        error = "cannot write the manifest into " + folder;
        return false;
    }
    return true;
}

int RunManifestTool(const std::vector<std::string>& arguments) {
    const std::string command = arguments.empty() ? std::string() : arguments[0];
    // keygen and verify need exact argument counts, while RunSign checks the counts for sign; any
    // other input prints the usage text and answers 1.
    if (command == "keygen" && arguments.size() == 2) return RunKeygen(arguments[1]);
    if (command == "sign") return RunSign(arguments);
    if (command == "verify" && arguments.size() == 3) return RunVerify(arguments[1], arguments[2]);
    return Fail(
        "usage: manifest keygen <folder> | sign <installation> <private key> [--stamp N] | "
        "verify <installation> <public key>");
}
