# Writes the C++ source that holds the manifest public-key blob built into the programs.
# cmake -DKEY=<blob file> -DOUTPUT=<source> -P EmbedManifestKey.cmake
file(READ "${KEY}" hex HEX)
string(LENGTH "${hex}" digits)
if(NOT digits EQUAL 808)
  message(FATAL_ERROR "${KEY} is no manifest public key: a key blob has exactly 404 bytes "
                      "(make one with: manifest keygen <folder>)")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Made by the build from the manifest public key; do not edit.
#include \"verifier/VerifyInstallation.h\"

namespace {
const uint8_t kBuiltInManifestKey[404] = {
    ${bytes}
};
}  // namespace

std::span<const uint8_t> GetBuiltInManifestKey() { return kBuiltInManifestKey; }
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
