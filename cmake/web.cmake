# The web programs, build/web/textshow.html (TextCapacity 20000) and textshow-10k.html (10000):
# the core and src/platform/web compiled by clang for wasm32 (freestanding, with Debian's wasm32
# libc++ and wasi-libc headers, no library linked), linked by wasm-ld, made able to wait for the
# page's keys by binaryen's Asyncify, and written into one HTML page with the page's script and a
# font cut down to the code page 437 glyphs. Skipped, with a note, where the tools are missing.
find_program(TEXTSHOW_WEB_CLANG NAMES clang++)
find_program(TEXTSHOW_WEB_LD NAMES wasm-ld wasm-ld-14)
find_program(TEXTSHOW_WEB_OPT NAMES wasm-opt)
set(TEXTSHOW_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf CACHE FILEPATH
    "The monospace font cut down for the web page (DejaVu Sans Mono, Debian fonts-dejavu-core)")
# The font tools are a Debian package for the system's own python.
find_program(TEXTSHOW_WEB_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(TEXTSHOW_WEB_PYTHON)
  execute_process(COMMAND ${TEXTSHOW_WEB_PYTHON} -c "import fontTools.subset, brotli"
                  RESULT_VARIABLE textshow_web_fonttools OUTPUT_QUIET ERROR_QUIET)
endif()

set(TEXTSHOW_WEB_BUILT OFF)
if(NOT (TEXTSHOW_WEB_CLANG AND TEXTSHOW_WEB_LD AND TEXTSHOW_WEB_OPT AND TEXTSHOW_WEB_PYTHON
        AND textshow_web_fonttools EQUAL 0 AND EXISTS ${TEXTSHOW_WEB_FONT}
        AND EXISTS /usr/include/wasm32-wasi/c++/v1/array AND EXISTS /usr/include/wasm32-wasi/stdint.h))
  message(STATUS "Web programs skipped: they need clang++, wasm-ld, wasm-opt, python3 with fontTools and brotli, "
                 "the wasm32 C++ headers and a font (Debian: clang lld binaryen python3-fonttools python3-brotli "
                 "libc++-14-dev-wasm32 wasi-libc fonts-dejavu-core)")
  return()
endif()
set(TEXTSHOW_WEB_BUILT ON)

set(TEXTSHOW_WEB_DIR ${CMAKE_BINARY_DIR}/web)
set(TEXTSHOW_WEB_SOURCE ${CMAKE_SOURCE_DIR}/src/platform/web)
# wasm32-wasi only for its headers: nothing of WASI is linked or imported. With the whole program's
# vtables known, the link calls the one machine directly, and Asyncify instruments only the calls
# that can reach a key read or a wait.
set(TEXTSHOW_WEB_FLAGS
  --target=wasm32-wasi -std=c++20 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics -nostdlib
  -Oz -flto -fwhole-program-vtables -fvisibility=hidden -ffunction-sections -fdata-sections -Wall -Wextra -I${CMAKE_SOURCE_DIR}/src)

# Compiles SOURCE for wasm32 into OUT_DIR; the object's path goes into the variable OBJECT.
function(textshow_web_compile source out_dir object)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  string(REPLACE "/" "_" name ${relative})
  set(output ${out_dir}/${name}.o)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${TEXTSHOW_WEB_CLANG} ${TEXTSHOW_WEB_FLAGS} ${ARGN} -c ${source} -o ${output} -MD -MF ${output}.d
    DEPENDS ${source}
    DEPFILE ${output}.d
    COMMENT "Web: compiling ${relative}"
    VERBATIM)
  set(${object} ${output} PARENT_SCOPE)
endfunction()

file(GLOB TEXTSHOW_WEB_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/document/*.cpp ${CMAKE_SOURCE_DIR}/src/screen/*.cpp
  ${CMAKE_SOURCE_DIR}/src/prompts/*.cpp ${CMAKE_SOURCE_DIR}/src/output/*.cpp
  ${CMAKE_SOURCE_DIR}/src/viewer/*.cpp ${TEXTSHOW_WEB_SOURCE}/main.cpp ${TEXTSHOW_WEB_SOURCE}/page_machine.cpp)
list(FILTER TEXTSHOW_WEB_SOURCES EXCLUDE REGEX "/block_data\\.cpp$")
set(TEXTSHOW_WEB_OBJECTS)
foreach(source ${TEXTSHOW_WEB_SOURCES})
  textshow_web_compile(${source} ${TEXTSHOW_WEB_DIR}/obj object)
  list(APPEND TEXTSHOW_WEB_OBJECTS ${object})
endforeach()
# The run time without builtins, so that its loops stay loops.
textshow_web_compile(${TEXTSHOW_WEB_SOURCE}/runtime.cpp ${TEXTSHOW_WEB_DIR}/obj object -fno-builtin)
list(APPEND TEXTSHOW_WEB_OBJECTS ${object})

# The font: DejaVu Sans Mono (Bitstream Vera licence, which allows embedding and subsetting),
# cut down to the glyphs the core shows.
add_executable(textshow_web_glyphs ${TEXTSHOW_WEB_SOURCE}/glyph_list.cpp)
target_link_libraries(textshow_web_glyphs PRIVATE textshow_document)
add_custom_command(OUTPUT ${TEXTSHOW_WEB_DIR}/font.woff2 ${TEXTSHOW_WEB_DIR}/font.metrics
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TEXTSHOW_WEB_DIR}
  COMMAND textshow_web_glyphs > ${TEXTSHOW_WEB_DIR}/glyphs.txt
  COMMAND ${TEXTSHOW_WEB_PYTHON} ${TEXTSHOW_WEB_SOURCE}/make_font.py ${TEXTSHOW_WEB_FONT} ${TEXTSHOW_WEB_DIR}/glyphs.txt
          ${TEXTSHOW_WEB_DIR}/font.woff2 ${TEXTSHOW_WEB_DIR}/font.metrics
  DEPENDS textshow_web_glyphs ${TEXTSHOW_WEB_SOURCE}/make_font.py ${TEXTSHOW_WEB_FONT}
  COMMENT "Web: cutting the font down to code page 437"
  VERBATIM)

set(TEXTSHOW_WEB_PROGRAMS)
foreach(program "textshow;20000" "textshow-10k;10000")
  list(GET program 0 name)
  list(GET program 1 capacity)
  textshow_web_compile(${CMAKE_SOURCE_DIR}/src/document/block_data.cpp ${TEXTSHOW_WEB_DIR}/obj/${name} block
                       -DTEXTSHOW_TEXT_CAPACITY=${capacity})
  set(linked ${TEXTSHOW_WEB_DIR}/obj/${name}.wasm)
  set(module ${TEXTSHOW_WEB_DIR}/${name}.wasm)
  # The module waits for a key or the clock in wait_key and wait: Asyncify saves its stack there
  # and the page resumes it.
  add_custom_command(OUTPUT ${module}
    COMMAND ${TEXTSHOW_WEB_LD} --no-entry --gc-sections --lto-O2 --export-if-defined=__wasm_call_ctors
            -z stack-size=65536 -o ${linked} ${TEXTSHOW_WEB_OBJECTS} ${block}
    COMMAND ${TEXTSHOW_WEB_OPT} ${linked} --asyncify --pass-arg=asyncify-imports@env.wait_key,env.wait -Oz
            --strip-debug --strip-producers -o ${module}
    DEPENDS ${TEXTSHOW_WEB_OBJECTS} ${block}
    COMMENT "Web: linking ${name}.wasm"
    VERBATIM)
  set(bare ${TEXTSHOW_WEB_DIR}/${name}-bare.html)
  add_custom_command(OUTPUT ${bare}
    COMMAND ${TEXTSHOW_WEB_PYTHON} ${TEXTSHOW_WEB_SOURCE}/make_page.py ${TEXTSHOW_WEB_SOURCE}/page.html
            ${TEXTSHOW_WEB_SOURCE}/page.css ${TEXTSHOW_WEB_SOURCE}/page.js ${TEXTSHOW_WEB_DIR}/font.woff2
            ${TEXTSHOW_WEB_DIR}/font.metrics ${module} ${bare}
    DEPENDS ${module} ${TEXTSHOW_WEB_DIR}/font.woff2 ${TEXTSHOW_WEB_DIR}/font.metrics
            ${TEXTSHOW_WEB_SOURCE}/make_page.py ${TEXTSHOW_WEB_SOURCE}/page.html ${TEXTSHOW_WEB_SOURCE}/page.css
            ${TEXTSHOW_WEB_SOURCE}/page.js
    COMMENT "Web: writing ${name}-bare.html"
    VERBATIM)
  # The pages readers open carry the built-in manual, as the other platforms' programs do.
  textshow_pack_manual(${TEXTSHOW_WEB_DIR}/${name}.html ${bare} "Web: packing the manual into ${name}.html")
  list(APPEND TEXTSHOW_WEB_PROGRAMS ${TEXTSHOW_WEB_DIR}/${name}.html)
endforeach()
add_custom_target(web_programs ALL DEPENDS ${TEXTSHOW_WEB_PROGRAMS})

if(TARGET textshow_test_support)
  include(${CMAKE_SOURCE_DIR}/tests/web/tests.cmake)
endif()
