# The web tests, named web.*: the pages in headless Chromium driven by playwright-core (npm, its
# version fixed in package-lock.json), each screen held to the scripted machine's frames for the
# same keys (web_expected prints them).
add_executable(web_expected ${CMAKE_SOURCE_DIR}/tests/windows/expected_screens.cpp)
target_link_libraries(web_expected PRIVATE textshow_test_support textshow_pack_lib)

find_program(TEXTSHOW_NODE node)
find_program(TEXTSHOW_CHROMIUM NAMES chromium chromium-browser)
find_program(TEXTSHOW_NPM npm)
# playwright-core as package-lock.json fixes it, installed once where node, npm and chromium are
# there (it brings no browser), so that the README's test command runs the web tests too.
set(playwright ${CMAKE_SOURCE_DIR}/node_modules/playwright-core/package.json)
if(TEXTSHOW_NODE AND TEXTSHOW_CHROMIUM AND TEXTSHOW_NPM AND NOT EXISTS ${playwright})
  message(STATUS "The web tests: installing playwright-core (npm ci)")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
                          ${TEXTSHOW_NPM} ci --no-audit --no-fund
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} RESULT_VARIABLE npm_result OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT TEXTSHOW_NODE OR NOT TEXTSHOW_CHROMIUM OR NOT EXISTS ${playwright})
  message(STATUS "The web tests skipped: they need node, npm and chromium (Debian: nodejs npm chromium), "
                 "and playwright-core, which `npm ci` in the source folder installs")
  return()
endif()
foreach(case startup navigation link find_repeat editor break colour_argument light_backgrounds sizes save print
        touch markup tool)
  add_test(NAME web.${case} COMMAND ${TEXTSHOW_NODE} ${CMAKE_SOURCE_DIR}/tests/web/web_page.mjs ${case})
  set_tests_properties(web.${case} PROPERTIES
    ENVIRONMENT "TEXTSHOW_BUILD_DIR=${CMAKE_BINARY_DIR};TEXTSHOW_CHROMIUM=${TEXTSHOW_CHROMIUM}" TIMEOUT 120)
endforeach()
