# The debugger-output capture of the end-to-end checks (standard error, or OutputDebugStringA).
set(extra_libs standin_check_support)
# The bridge tests start threads: the whole program also runs under ThreadSanitizer in CI.
cmake_language(DEFER CALL set_tests_properties unit_core PROPERTIES LABELS "unit;threads")
