# The overlay thread tests start threads: the whole program also runs under ThreadSanitizer in CI.
cmake_language(DEFER CALL set_tests_properties unit_overlay PROPERTIES LABELS "unit;threads")
# A game window for the thread tests, on Windows a real one.
if(WIN32)
    set(overlay_test_window ${CMAKE_CURRENT_LIST_DIR}/test_game_window_win.cpp)
else()
    set(overlay_test_window ${CMAKE_CURRENT_LIST_DIR}/test_game_window_posix.cpp)
endif()
cmake_language(DEFER CALL target_sources unit_overlay PRIVATE ${overlay_test_window})
