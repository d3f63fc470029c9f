// The library that owns the tests' precompiled headers (cmake/Torva2.cmake,
// torva2_test_headers); it has no code of its own.
