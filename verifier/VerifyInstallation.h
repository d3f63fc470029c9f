#pragma once
// The entry both programs call first: verify the program's own folder with the key built into
// the program. A program links the library verifier_entry for it, which holds that key.
#include <cstdint>
#include <span>
#include <string>

class VerifierState;

// Finds the program folder, makes it the current folder and verifies it. On success the state
// answers the engine's installation questions (SetInstallationFiles); on failure error holds
// the text to show and nothing is allowed.
bool VerifyInstallation(std::string& error);

// The process-wide state, which checks with the built-in key; it lives until the program ends.
VerifierState& GetVerifierState();

// The public-key blob compiled into the program (set by the build: TORVA2_MANIFEST_KEY).
std::span<const uint8_t> GetBuiltInManifestKey();
