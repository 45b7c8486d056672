# The DOS programs, TEXTSHOW.EXE (TextCapacity 20000) and TSHOW10K.EXE (10000): the core and
# src/platform/dos compiled by clang for real mode (16-bit code for a 386, no C library),
# linked by GNU ld into a code and a data segment, and written as an MZ program of the small
# model. Not a CMake tool chain: the host build goes on beside it. Skipped, with a note, where
# the tools are missing.
find_program(TEXTSHOW_DOS_CLANG NAMES clang++)
find_program(TEXTSHOW_DOS_LD NAMES ld.bfd ld)
find_program(TEXTSHOW_DOS_OBJCOPY NAMES objcopy)
find_program(TEXTSHOW_DOS_NM NAMES nm)
find_package(Python3 COMPONENTS Interpreter QUIET)

set(TEXTSHOW_DOS_BUILT OFF)
if(NOT (TEXTSHOW_DOS_CLANG AND TEXTSHOW_DOS_LD AND TEXTSHOW_DOS_OBJCOPY AND TEXTSHOW_DOS_NM AND Python3_Interpreter_FOUND
        AND EXISTS /usr/include/x86_64-linux-gnu/gnu/stubs-32.h))
  message(STATUS "DOS programs skipped: they need clang++, GNU ld, objcopy, nm, python3 and the 32-bit "
                 "headers (Debian: clang binutils python3 g++-multilib)")
  return()
endif()
set(TEXTSHOW_DOS_BUILT ON)

set(TEXTSHOW_DOS_DIR ${CMAKE_BINARY_DIR}/dos)
set(TEXTSHOW_DOS_FLAGS
  -m16 -march=i386 -std=c++20 -ffreestanding -fno-builtin -fno-exceptions -fno-rtti
  -fno-threadsafe-statics -fno-stack-protector -fno-pic -fno-asynchronous-unwind-tables
  -fno-unwind-tables -nostdlib -Oz -ffunction-sections -fdata-sections -Wall -Wextra
  -I${CMAKE_SOURCE_DIR}/src)

# Compiles SOURCE for real mode into OUT_DIR; the object's path goes into the variable OBJECT.
function(textshow_dos_compile source out_dir object)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  string(REPLACE "/" "_" name ${relative})
  set(output ${out_dir}/${name}.o)
  if(source MATCHES "\\.S$")
    set(compile ${TEXTSHOW_DOS_CLANG} -m16 -c ${source} -o ${output} -MD -MF ${output}.d)
  else()
    set(compile ${TEXTSHOW_DOS_CLANG} ${TEXTSHOW_DOS_FLAGS} ${ARGN} -c ${source} -o ${output} -MD -MF ${output}.d)
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${compile}
    DEPENDS ${source}
    DEPFILE ${output}.d
    COMMENT "DOS: compiling ${relative}"
    VERBATIM)
  set(${object} ${output} PARENT_SCOPE)
endfunction()

# Links OBJECTS by LINKER_SCRIPT into NAME.elf and the flat image NAME.bin.
function(textshow_dos_link name linker_script)
  set(elf ${TEXTSHOW_DOS_DIR}/obj/${name}.elf)
  add_custom_command(OUTPUT ${elf} ${elf}.bin
    COMMAND ${TEXTSHOW_DOS_LD} -m elf_i386 --gc-sections --no-check-sections -z noexecstack
            --no-warn-rwx-segments -T ${linker_script} -Map ${elf}.map -o ${elf} ${ARGN}
    COMMAND ${TEXTSHOW_DOS_OBJCOPY} -O binary ${elf} ${elf}.bin
    DEPENDS ${ARGN} ${linker_script}
    COMMENT "DOS: linking ${name}"
    VERBATIM)
endfunction()

file(GLOB TEXTSHOW_DOS_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/document/*.cpp ${CMAKE_SOURCE_DIR}/src/screen/*.cpp
  ${CMAKE_SOURCE_DIR}/src/prompts/*.cpp ${CMAKE_SOURCE_DIR}/src/output/*.cpp
  ${CMAKE_SOURCE_DIR}/src/viewer/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/dos/*.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/dos/*.S)
list(FILTER TEXTSHOW_DOS_SOURCES EXCLUDE REGEX "/block_data\\.cpp$")
set(TEXTSHOW_DOS_OBJECTS)
foreach(source ${TEXTSHOW_DOS_SOURCES})
  textshow_dos_compile(${source} ${TEXTSHOW_DOS_DIR}/obj object)
  list(APPEND TEXTSHOW_DOS_OBJECTS ${object})
endforeach()

# The linker keeps the start-up code first: it must stand at offset 0.
set(TEXTSHOW_DOS_LINK_SCRIPT ${CMAKE_SOURCE_DIR}/src/platform/dos/link.ld)
set(TEXTSHOW_DOS_PROGRAMS)
foreach(program "TEXTSHOW;20000" "TSHOW10K;10000")
  list(GET program 0 name)
  list(GET program 1 capacity)
  textshow_dos_compile(${CMAKE_SOURCE_DIR}/src/document/block_data.cpp ${TEXTSHOW_DOS_DIR}/obj/${name} block
                       -DTEXTSHOW_TEXT_CAPACITY=${capacity})
  textshow_dos_link(${name} ${TEXTSHOW_DOS_LINK_SCRIPT} ${TEXTSHOW_DOS_OBJECTS} ${block})
  set(elf ${TEXTSHOW_DOS_DIR}/obj/${name}.elf)
  set(bare ${TEXTSHOW_DOS_DIR}/obj/${name}-BARE.EXE)
  add_custom_command(OUTPUT ${bare}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/src/platform/dos/mz_image.py ${elf} ${elf}.bin ${bare}
    DEPENDS ${elf} ${CMAKE_SOURCE_DIR}/src/platform/dos/mz_image.py
    COMMENT "DOS: writing ${name}.EXE"
    VERBATIM)
  # The programs users run carry the built-in manual, as the other platforms' do.
  textshow_pack_manual(${TEXTSHOW_DOS_DIR}/${name}.EXE ${bare} "DOS: packing the manual into ${name}.EXE")
  list(APPEND TEXTSHOW_DOS_PROGRAMS ${TEXTSHOW_DOS_DIR}/${name}.EXE)
endforeach()
add_custom_target(dos_programs ALL DEPENDS ${TEXTSHOW_DOS_PROGRAMS})
if(TEXTSHOW_BENCH)
  include(${CMAKE_SOURCE_DIR}/bench/dos/timer.cmake)
endif()

if(TEXTSHOW_TESTS AND GTest_FOUND AND VTERM_LIBRARY AND TINFO_LIBRARY)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/dos ${CMAKE_BINARY_DIR}/tests/dos)
endif()
