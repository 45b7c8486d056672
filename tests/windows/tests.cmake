# The Windows tests, named windows.*: on this machine the key translation and the PE reader
# (test_windows) and the scripted machine's frames for the tests under wine (windows_expected);
# under wine, in tmux, the programs themselves, all sharing one prefix and one wineserver that a
# fixture prepares once and ends after the last.
set(windows_tests ${CMAKE_SOURCE_DIR}/tests/windows)
add_executable(test_windows ${windows_tests}/console_keys_test.cpp ${windows_tests}/pe_file_test.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/windows/console_keys.cpp)
target_link_libraries(test_windows PRIVATE textshow_test_support textshow_pack_lib GTest::gtest_main)
gtest_discover_tests(test_windows DISCOVERY_TIMEOUT 60 TEST_PREFIX "windows."
  PROPERTIES ENVIRONMENT "TEXTSHOW_BUILD_DIR=${CMAKE_BINARY_DIR}")

add_executable(windows_expected ${windows_tests}/expected_screens.cpp)
target_link_libraries(windows_expected PRIVATE textshow_test_support textshow_pack_lib)

find_program(TEXTSHOW_WINE wine)
find_program(TEXTSHOW_WINESERVER wineserver)
find_program(TEXTSHOW_TMUX tmux)
if(NOT TEXTSHOW_WINE OR NOT TEXTSHOW_WINESERVER OR NOT TEXTSHOW_TMUX)
  message(STATUS "The tests under wine skipped: they need wine, wine64 and tmux (Debian: wine wine64 tmux)")
  return()
endif()
set(wine_driver ${windows_tests}/wine_console.py)
set(wine_environment "TEXTSHOW_BUILD_DIR=${CMAKE_BINARY_DIR}")
add_test(NAME windows.wine.prefix COMMAND python3 ${wine_driver} prefix-start)
add_test(NAME windows.wine.prefix_stop COMMAND python3 ${wine_driver} prefix-stop)
set_tests_properties(windows.wine.prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT ${wine_environment} TIMEOUT 300)
set_tests_properties(windows.wine.prefix_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT ${wine_environment})
foreach(case startup navigation link find_repeat editor print_to_file save_pc_bytes save_long_name
        print_to_command print_to_file_printer drawn_page printer_command_fails printer_command_keeps_off_the_keys
        printer_not_ready break
        colour_argument sizes plain_text tool tool_dropped stuck_output stuck_output_escape break_at_once
        options break_during_save unwritable_file console_as_file)
  add_test(NAME windows.wine.${case} COMMAND python3 ${wine_driver} ${case})
  set_tests_properties(windows.wine.${case} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT ${wine_environment}
    TIMEOUT 120)
endforeach()
