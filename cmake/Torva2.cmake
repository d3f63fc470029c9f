# Shared compile settings and the helpers every folder uses.

# Our code builds with warnings as errors (the libraries' headers are system headers).
add_compile_options(-Wall -Wextra -Werror)
# The maths must round as written: no fast-math anywhere.
add_compile_options(-fno-fast-math)

if(TORVA2_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # GCC's flow warnings see through the sanitizers' instrumentation poorly and report values
  # the plain build proves set; they stay warnings here (the plain build keeps them errors).
  add_compile_options(-Wno-error=maybe-uninitialized)
  # Line tables are all the sanitizers' reports need; full debug information makes this build
  # much slower to compile and link. -O1, as the sanitizers' own guides advise, compiles about a
  # fifth faster than -O2 and keeps the reports' stacks closer to the source.
  add_compile_options(-g1 -O1)
endif()

if(TORVA2_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TORVA2_FUZZ needs clang: configure with CXX=clang++ CC=clang")
  endif()
  # Every library is instrumented for coverage so libFuzzer can steer into it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
  # Line tables are all a finding's stack needs. (-O1 did not make clang's build of it faster.)
  add_compile_options(-gline-tables-only)
endif()

# The environment every test runs in: headless video, silent audio, no blocking boxes.
set(TORVA2_TEST_ENVIRONMENT
  SDL_VIDEODRIVER=offscreen
  SDL_AUDIODRIVER=dummy
  ALSOFT_DRIVERS=null
  TORVA2_NO_MESSAGEBOX=1)
if(TORVA2_SANITIZE)
  # The embedded interpreter's own allocations left at its end (see the file).
  list(APPEND TORVA2_TEST_ENVIRONMENT LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/sanitizer/lsan.supp)
endif()

# The longest a test of each label may run, in seconds; a test that hangs fails at its limit
# instead of holding up the run. The sanitizers slow everything down about threefold.
set(TORVA2_TEST_TIMEOUT_unit 30)
set(TORVA2_TEST_TIMEOUT_script 60)
set(TORVA2_TEST_TIMEOUT_gl 60)
set(TORVA2_TEST_TIMEOUT_e2e 300)
if(TORVA2_SANITIZE OR TORVA2_FUZZ)
  foreach(label unit script gl e2e)
    math(EXPR TORVA2_TEST_TIMEOUT_${label} "${TORVA2_TEST_TIMEOUT_${label}} * 3")
  endforeach()
endif()

# torva2_test_timeout(<label> <variable>): the limit of the label.
function(torva2_test_timeout label variable)
  if(NOT DEFINED TORVA2_TEST_TIMEOUT_${label})
    message(FATAL_ERROR "unknown test label '${label}': use unit, script, gl or e2e")
  endif()
  set(${variable} ${TORVA2_TEST_TIMEOUT_${label}} PARENT_SCOPE)
endfunction()

# Unity builds: each library and test program compiles its sources in batches, one compiler run
# per batch, so the standard, test framework, Python and graphics-layer headers are parsed once a
# batch instead of once a file. A file that declares for itself a name another file of its batch
# uses (tools/unity-check, run with the unit tests) is left out of the batches in its folder's
# CMakeLists.txt with SKIP_UNITY_BUILD_INCLUSION, and compiles alone.
option(TORVA2_UNITY "Compile the libraries and test programs in batches (unity build)" ON)
set(TORVA2_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")

function(torva2_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${TORVA2_UNITY}
    UNITY_BUILD_BATCH_SIZE ${TORVA2_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a batch each source is an included file, which GCC's check for headers' classes with
    # members of file-local types (-Wsubobject-linkage) takes for a header; the files that
    # compile alone keep the check.
    set_target_properties(${target} PROPERTIES UNITY_BUILD_CODE_BEFORE_INCLUDE
      "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"")
  endif()
endfunction()

# torva2_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per folder; its folder's parent chain is the include root.
function(torva2_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  torva2_unity(${name})
endfunction()

# The layers whose unit tests, seed generators and corpus replays also carry the label
# `sanitize`: the ones that handle memory directly (devices, buffers, pools, images, packs,
# files). CI's sanitizer step runs that label; the layers above run every parser under the
# sanitizers in its fuzz step, and everything in the plain suite.
set(TORVA2_SANITIZE_LAYERS platform engine verifier)

# torva2_labels(<label> <variable>): the label, with `sanitize` added for a unit test of a folder
# in those layers; such a target (the optional third argument) is listed for tests_sanitize.
function(torva2_labels label variable)
  set(labels ${label})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" layer "${folder}")
  if(label STREQUAL "unit" AND layer IN_LIST TORVA2_SANITIZE_LAYERS)
    list(APPEND labels sanitize)
    if(ARGC GREATER 2)
      set_property(GLOBAL APPEND PROPERTY TORVA2_TESTS_sanitize ${ARGV2})
    endif()
  endif()
  set(${variable} "${labels}" PARENT_SCOPE)
endfunction()

# torva2_test(<name> LABEL <unit|script|gl|e2e> [ONE_PROCESS] SOURCES ... [DEPS ...])
# A GoogleTest executable whose tests are discovered when ctest runs, each run in a process of
# its own. ONE_PROCESS registers the executable as one test instead, for suites that share one
# expensive set-up (SetUpTestSuite) among their tests.
function(torva2_test name)
  if(NOT TORVA2_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "ONE_PROCESS" "LABEL" "SOURCES;DEPS" ${ARGN})
  torva2_test_timeout(${T_LABEL} timeout)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest GTest::gtest_main)
  torva2_unity(${name})
  set_property(GLOBAL APPEND PROPERTY TORVA2_TESTS_${T_LABEL} ${name})
  torva2_labels(${T_LABEL} labels ${name})
  if(T_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
      ENVIRONMENT "${TORVA2_TEST_ENVIRONMENT}")
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT ${timeout})
  # The environment and the labels are lists, which the discovery's own properties would split
  # into separate values; a file included after the discovered tests sets them whole.
  set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${environment_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${TORVA2_TEST_ENVIRONMENT}\"\n"
    "    LABELS \"${labels}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()

# torva2_fuzz_seeds(<name> SOURCES ... [DEPS ...])
# The folder's seed generator: a program (fuzz/Seeds.cpp, over tests/support/SeedCorpora.h) that
# writes every seed corpus of the folder's fuzz targets into <build folder>/fuzz/corpus/<corpus>.
# Every build runs it when it changed; torva2_fuzz below names one of its corpora.
function(torva2_fuzz_seeds name)
  if(NOT TORVA2_TESTS AND NOT TORVA2_FUZZ)
    return()
  endif()
  cmake_parse_arguments(S "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${S_SOURCES})
  target_link_libraries(${name} PRIVATE ${S_DEPS} torva2_test_support)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${name} ${CMAKE_CURRENT_BINARY_DIR}/fuzz/corpus
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${name}
    COMMENT "Writing the seed corpora of ${CMAKE_CURRENT_SOURCE_DIR}/fuzz"
    VERBATIM)
  add_custom_target(${name}_corpora ALL DEPENDS ${stamp})
  set_property(GLOBAL APPEND PROPERTY TORVA2_TESTS_unit ${name}_corpora)
  torva2_labels(unit labels ${name}_corpora)
endfunction()

# torva2_fuzz(<name> SOURCES ... [DEPS ...] CORPUS <corpus>)
# A parser's libFuzzer entry (LLVMFuzzerTestOneInput) and the name of its seed corpus, which the
# folder's generator writes (torva2_fuzz_seeds). With TORVA2_FUZZ the target <name> is a
# libFuzzer program, listed in <build>/fuzz-targets.txt for tools/fuzz; otherwise, with the
# tests, <name>_replay runs the same entry once over every seed. Either way a unit test replays
# the corpus, so an input that once failed stays among the seeds and keeps passing.
function(torva2_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  # A corpus of another folder's generator is named by its full path.
  if(IS_ABSOLUTE "${F_CORPUS}")
    set(corpus ${F_CORPUS})
  else()
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz/corpus/${F_CORPUS})
  endif()
  if(TORVA2_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY TORVA2_FUZZ_TARGETS "${name} $<TARGET_FILE:${name}> ${corpus}")
    set(target ${name})
    set(test_name ${name}_corpus)
    set(test_command ${name} -runs=0 ${corpus})
  elseif(TORVA2_TESTS)
    set(test_name ${name}_replay)
    set(target ${test_name})
    set_property(GLOBAL APPEND PROPERTY TORVA2_TESTS_unit ${test_name})
    add_executable(${test_name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
    target_link_libraries(${test_name} PRIVATE ${F_DEPS})
    set(test_command ${test_name} ${corpus})
  else()
    return()
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  if(TORVA2_TESTS)
    add_test(NAME ${test_name} COMMAND ${test_command})
    torva2_test_timeout(unit timeout)
    torva2_labels(unit labels ${target})
    set_tests_properties(${test_name} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
      ENVIRONMENT "${TORVA2_TEST_ENVIRONMENT}")
  endif()
endfunction()

# torva2_label_targets(): one target per label, tests_<label>, that builds what the label's
# tests run (tools/test builds only that when one label is asked for).
function(torva2_label_targets)
  foreach(label unit script gl e2e sanitize)
    get_property(targets GLOBAL PROPERTY TORVA2_TESTS_${label})
    add_custom_target(tests_${label})
    if(targets)
      add_dependencies(tests_${label} ${targets})
    endif()
  endforeach()
endfunction()
