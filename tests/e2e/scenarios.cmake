# --- scenarios in the stand-in game --------------------------------------------------------
# Every tests/e2e/*.scenario runs in karvona-standin with the real plug-in and a fresh copy of
# assets/KarvonaMap beside it, in a folder of its own under the build tree (Windows: under
# Wine). Files under tests/e2e/invalid/ must be refused with a line-numbered error.
if(TARGET karvona-standin)
    set(scenario_world ${CMAKE_SOURCE_DIR}/standin/data/world.txt)
    file(GLOB scenario_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.scenario)
    foreach(scenario IN LISTS scenario_files)
        get_filename_component(name ${scenario} NAME_WE)
        add_test(NAME e2e_scenario_${name}
                 COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/run_scenario.sh
                         ${CMAKE_CURRENT_BINARY_DIR}/scenario_${name} ${e2e_is_windows}
                         $<TARGET_FILE:karvona-standin> $<TARGET_FILE:KarvonaNativeMap>
                         ${CMAKE_SOURCE_DIR}/assets/KarvonaMap ${scenario} ${scenario_world}
                         ${e2e_emulator})
        # Each scenario has its own time limit (at most 600 s); this only catches a hang.
        # Windows scenarios share the one screen (windows, foreground, screenshots).
        set_tests_properties(e2e_scenario_${name} PROPERTIES LABELS "e2e;threads" TIMEOUT 300
                             ${e2e_screen_lock})
    endforeach()
    file(GLOB invalid_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/invalid/*.scenario)
    foreach(scenario IN LISTS invalid_files)
        get_filename_component(name ${scenario} NAME_WE)
        file(STRINGS ${scenario} expected REGEX "^# expect: ")
        string(REPLACE "# expect: " "" expected "${expected}")
        add_test(NAME e2e_scenario_invalid_${name}
                 COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/run_scenario.sh
                         ${CMAKE_CURRENT_BINARY_DIR}/scenario_invalid_${name} ${e2e_is_windows}
                         $<TARGET_FILE:karvona-standin> $<TARGET_FILE:KarvonaNativeMap>
                         ${CMAKE_SOURCE_DIR}/assets/KarvonaMap ${scenario} ${scenario_world}
                         ${e2e_emulator})
        set_tests_properties(e2e_scenario_invalid_${name} PROPERTIES LABELS "e2e" TIMEOUT 120
                             WILL_FAIL FALSE PASS_REGULAR_EXPRESSION "${expected}")
    endforeach()
endif()
