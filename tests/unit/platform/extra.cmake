# The check of the native find's quick path against ICU's string search alone.
if(NOT WIN32)
    set(platform_icu_check ${CMAKE_CURRENT_LIST_DIR}/text_find_icu_posix.cpp)
    cmake_language(DEFER CALL target_sources unit_platform PRIVATE ${platform_icu_check})
endif()
