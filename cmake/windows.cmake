# The Windows programs, where the mingw-w64 tool chain is installed: a build of their own with
# that tool chain into build/windows (textshow-bare.exe, textshow-10k-bare.exe,
# textshow-pack.exe), and the manual packed into textshow.exe and textshow-10k.exe by this
# build's textshow-pack. The tests under wine come with them.
find_program(TEXTSHOW_MINGW_CXX x86_64-w64-mingw32-g++)
if(NOT TEXTSHOW_MINGW_CXX)
  message(STATUS "Windows programs skipped: they need x86_64-w64-mingw32-g++ (Debian: g++-mingw-w64-x86-64)")
  return()
endif()

include(ExternalProject)
set(TEXTSHOW_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(TEXTSHOW_WINDOWS_TESTS OFF)
if(TEXTSHOW_TESTS)
  set(TEXTSHOW_WINDOWS_TESTS ON)
endif()
ExternalProject_Add(textshow_windows
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/windows
  BINARY_DIR ${CMAKE_BINARY_DIR}/windows-build
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake
    -DCMAKE_BUILD_TYPE=
    -DTEXTSHOW_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DTEXTSHOW_OUTPUT_DIR=${TEXTSHOW_WINDOWS_DIR}
    -DTEXTSHOW_VERSION=${PROJECT_VERSION}
    -DTEXTSHOW_TEST_PROGRAMS=${TEXTSHOW_WINDOWS_TESTS}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${TEXTSHOW_WINDOWS_DIR}/textshow-bare.exe ${TEXTSHOW_WINDOWS_DIR}/textshow-10k-bare.exe
                   ${TEXTSHOW_WINDOWS_DIR}/textshow-pack.exe)

foreach(program textshow textshow-10k)
  textshow_pack_manual(${TEXTSHOW_WINDOWS_DIR}/${program}.exe ${TEXTSHOW_WINDOWS_DIR}/${program}-bare.exe
    "Packing the manual into ${program}.exe" textshow_windows)
endforeach()
add_custom_target(windows_programs ALL
  DEPENDS ${TEXTSHOW_WINDOWS_DIR}/textshow.exe ${TEXTSHOW_WINDOWS_DIR}/textshow-10k.exe)

if(TARGET textshow_test_support)
  include(${CMAKE_CURRENT_LIST_DIR}/../tests/windows/tests.cmake)
endif()
