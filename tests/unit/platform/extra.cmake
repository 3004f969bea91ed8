# A small library that the module tests copy below a long folder path and load from there.
add_library(kmap_test_module MODULE ${CMAKE_CURRENT_LIST_DIR}/test_module.c)
set_target_properties(kmap_test_module PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
                      ${CMAKE_CURRENT_BINARY_DIR})
cmake_language(DEFER CALL target_compile_definitions unit_platform PRIVATE
               "KMAP_TEST_MODULE=\"$<TARGET_FILE:kmap_test_module>\"")
cmake_language(DEFER CALL add_dependencies unit_platform kmap_test_module)
