# The stand-in host's own tests call its entry points directly; its script thread makes them a
# threads test.
set(extra_libs ViceHook)
if(WIN32)
    # Wine finds ViceHook.dll beside the host, not beside the test program.
    file(TO_NATIVE_PATH "${CMAKE_BINARY_DIR}/standin/host" host_folder)
    cmake_language(DEFER CALL set_tests_properties unit_standin_host PROPERTIES
                   LABELS "unit;threads" ENVIRONMENT "WINEPATH=Z:${host_folder}")
else()
    cmake_language(DEFER CALL set_tests_properties unit_standin_host PROPERTIES
                   LABELS "unit;threads")
endif()
