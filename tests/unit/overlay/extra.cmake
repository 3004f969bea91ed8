# The overlay thread tests start threads: the whole program also runs under ThreadSanitizer in CI.
cmake_language(DEFER CALL set_tests_properties unit_overlay PROPERTIES LABELS "unit;threads")
