# The stand-in world reader, the sample generator, and a small PNG reader of the tests' own.
if(NOT TARGET kmap_test_png_reader)
    add_library(kmap_test_png_reader STATIC ${CMAKE_CURRENT_LIST_DIR}/png_reader.cpp)
    target_include_directories(kmap_test_png_reader PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    kmap_warnings(kmap_test_png_reader)
endif()
set(extra_libs kmap_standin_worlddata kmap_worldgen kmap_test_png_reader)
