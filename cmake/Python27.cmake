# The embedded Python 2.7: headers and library of Debian's libpython2.7 (through pkg-config, so
# a Python of another origin on PATH is never picked up), and "python27.zip", the standard
# library the interpreter imports from, generated from the same system's library.

pkg_check_modules(PYTHON27 REQUIRED IMPORTED_TARGET python-2.7)
find_program(TORVA2_PYTHON27_EXECUTABLE python2.7 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# Python's headers stay with the code that needs them: engine/script (the host) links
# torva2_python privately, tests that drive the interpreter link it, and in every other library
# only the files that define script modules see the headers (torva2_script_modules). Python
# 2.7's object headers cast between unrelated structs, so those files compile without strict
# aliasing.
add_library(torva2_python_library INTERFACE)
target_link_libraries(torva2_python_library INTERFACE ${PYTHON27_LINK_LIBRARIES})

set(TORVA2_PYTHON_COMPILE_OPTIONS -fno-strict-aliasing)
foreach(folder IN LISTS PYTHON27_INCLUDE_DIRS)
  list(APPEND TORVA2_PYTHON_COMPILE_OPTIONS -isystem${folder})
endforeach()

add_library(torva2_python INTERFACE)
target_compile_options(torva2_python INTERFACE ${TORVA2_PYTHON_COMPILE_OPTIONS})
target_link_libraries(torva2_python INTERFACE torva2_python_library)

# torva2_script_modules(<target> <source>...): the sources of <target> that define script
# modules compile with Python's headers; the target links the interpreter.
function(torva2_script_modules target)
  set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${TORVA2_PYTHON_COMPILE_OPTIONS})
  target_link_libraries(${target} PRIVATE torva2_python_library)
endfunction()

# The interpreter's home in tests: a folder holding only python27.zip.
set(TORVA2_PYTHON_HOME ${CMAKE_BINARY_DIR}/python)
add_custom_command(
  OUTPUT ${TORVA2_PYTHON_HOME}/python27.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TORVA2_PYTHON_HOME}
  COMMAND ${TORVA2_PYTHON27_EXECUTABLE} -E -S ${PROJECT_SOURCE_DIR}/tools/make_python27_zip.py
          ${TORVA2_PYTHON_HOME}/python27.zip
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_python27_zip.py
  COMMENT "Building python27.zip from the system's Python 2.7 library"
  VERBATIM)
add_custom_target(python27_zip ALL DEPENDS ${TORVA2_PYTHON_HOME}/python27.zip)
