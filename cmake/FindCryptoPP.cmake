# Finds Crypto++ (Debian's libcrypto++-dev) and defines the imported target CryptoPP::CryptoPP:
# the library and, as a system include folder, the folder above "cryptopp/".
#
# Sets CryptoPP_FOUND, CryptoPP_INCLUDE_DIR and CryptoPP_LIBRARY.

find_path(CryptoPP_INCLUDE_DIR NAMES cryptopp/cryptlib.h)
find_library(CryptoPP_LIBRARY NAMES cryptopp crypto++)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(CryptoPP REQUIRED_VARS CryptoPP_LIBRARY CryptoPP_INCLUDE_DIR)
mark_as_advanced(CryptoPP_INCLUDE_DIR CryptoPP_LIBRARY)

if(CryptoPP_FOUND AND NOT TARGET CryptoPP::CryptoPP)
  add_library(CryptoPP::CryptoPP UNKNOWN IMPORTED)
  set_target_properties(CryptoPP::CryptoPP PROPERTIES
    IMPORTED_LOCATION "${CryptoPP_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${CryptoPP_INCLUDE_DIR}")
endif()
