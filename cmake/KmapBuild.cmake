# Helpers shared by every CMakeLists of the project.

# Sources of one folder for the platform being built: name_win.cpp on Windows,
# name_posix.cpp elsewhere, every other .cpp always.
function(kmap_platform_sources out dir)
    file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(WIN32)
        list(FILTER all EXCLUDE REGEX "_posix\\.cpp$")
    else()
        list(FILTER all EXCLUDE REGEX "_win\\.cpp$")
    endif()
    set(${out} ${all} PARENT_SCOPE)
endfunction()

function(kmap_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    if(KMAP_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

if(KMAP_REPRODUCIBLE)
    # The same source gives the same bytes in any folder: no absolute path in the debug
    # information or in __FILE__. Of two maps that match, the compiler takes the later one: the
    # build folder comes last, as it may lie inside the source folder.
    add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
                        -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()

if(KMAP_SANITIZE AND NOT WIN32)
    list(JOIN KMAP_SANITIZE "," kmap_sanitizers)
    add_compile_options(-fsanitize=${kmap_sanitizers} -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${kmap_sanitizers})
    if("thread" IN_LIST KMAP_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC warns that TSan does not model std::atomic_thread_fence; the camera reader's
        # fence orders plain copies made through a system call, which TSan does not see either.
        add_compile_options(-Wno-tsan)
    endif()
endif()

if(WIN32)
    # Test programs and the stand-in carry their runtime inside, so Wine needs no MinGW DLLs.
    set(KMAP_WIN_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
endif()

# One GoogleTest program per test folder: every *_test.cpp in it, with the test toolkit.
function(kmap_test_folder name dir)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE kmap kmap_test_support ${KMAP_GTEST_MAIN} ${ARGN})
    target_compile_definitions(${name} PRIVATE
        KMAP_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KMAP_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
    kmap_warnings(${name})
    if(WIN32)
        target_link_options(${name} PRIVATE ${KMAP_WIN_STATIC_RUNTIME})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "unit" TIMEOUT 600)
endfunction()
