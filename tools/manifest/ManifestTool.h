#pragma once
// The release side of the installation check: makes key pairs, lists an installation's files,
// writes "lumo.manifest" and signs it into "lumo.manifest.sig".
// Private keys are PKCS #8 DER files of 3072-bit RSA keys; public keys are the 404-byte blobs
// the programs are built with.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "verifier/Manifest.h"

struct ManifestKey;

inline constexpr const char* kPrivateKeyFileName = "private.der";
inline constexpr const char* kPublicKeyFileName = "public.blob";

// The manifest's bytes for these entries, written as given: nothing is checked, so broken
// manifests can be written too.
std::vector<uint8_t> SerializeManifest(uint32_t stamp, const std::vector<ManifestEntry>& entries);
std::vector<uint8_t> EncodeManifestKeyBlob(const ManifestKey& key);

// A new RSA-3072 key pair with the public exponent 65537.
bool MakeManifestKeyPair(std::vector<uint8_t>& privateKey, std::vector<uint8_t>& publicKeyBlob);
// The signature file's bytes for the manifest.
bool SignManifest(std::span<const uint8_t> privateKey, std::span<const uint8_t> manifest,
                  std::vector<uint8_t>& signature, std::string& error);

// One entry for every file that the installation check looks at in the folder, in path order.
// Fails, saying why, when the folder would be refused whatever its manifest said (a link, a
// name not in normal form, a file that cannot be listed, a required file missing).
bool CollectManifestEntries(const std::string& folder, std::vector<ManifestEntry>& entries, std::string& error);
// Collects the entries, then writes the manifest and its signature into the folder.
bool WriteSignedManifest(const std::string& folder, std::span<const uint8_t> privateKey, uint32_t stamp,
                         std::string& error);

// The command line of the tool "manifest" (arguments after the program's name); messages go to
// the error stream; answers the exit code.
//   keygen <folder>                                 writes private.der and public.blob
//   sign <installation> <private key> [--stamp N]   writes lumo.manifest and lumo.manifest.sig
//   verify <installation> <public key>              checks an installation as the programs do
int RunManifestTool(const std::vector<std::string>& arguments);
