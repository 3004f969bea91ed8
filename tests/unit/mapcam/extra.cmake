set(extra_libs kmap_standin_memory)
# The stress test runs a writer thread next to the reader: CI runs this program under TSan too.
cmake_language(DEFER CALL set_tests_properties unit_mapcam PROPERTIES LABELS "unit;threads")
