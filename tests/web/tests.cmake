# The web tests, named web.*: the pages in headless Chromium driven by playwright-core (npm, its
# version fixed in package-lock.json), each screen held to the scripted machine's frames for the
# same keys (web_expected prints them).
add_executable(web_expected ${CMAKE_SOURCE_DIR}/tests/windows/expected_screens.cpp)
target_link_libraries(web_expected PRIVATE textshow_test_support textshow_pack_lib)

find_program(TEXTSHOW_NODE node)
find_program(TEXTSHOW_CHROMIUM NAMES chromium chromium-browser)
if(NOT TEXTSHOW_NODE OR NOT TEXTSHOW_CHROMIUM OR NOT EXISTS ${CMAKE_SOURCE_DIR}/node_modules/playwright-core/package.json)
  message(STATUS "The web tests skipped: they need node, chromium and playwright-core (Debian: nodejs npm chromium; "
                 "then `npm ci` in the source folder)")
  return()
endif()
foreach(case startup navigation link find_repeat editor break colour_argument light_backgrounds sizes save print
        touch markup tool)
  add_test(NAME web.${case} COMMAND ${TEXTSHOW_NODE} ${CMAKE_SOURCE_DIR}/tests/web/web_page.mjs ${case})
  set_tests_properties(web.${case} PROPERTIES
    ENVIRONMENT "TEXTSHOW_BUILD_DIR=${CMAKE_BINARY_DIR};TEXTSHOW_CHROMIUM=${TEXTSHOW_CHROMIUM}" TIMEOUT 120)
endforeach()
