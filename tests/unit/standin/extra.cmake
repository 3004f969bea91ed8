# The stand-in's own tests link the world (and, once built, the game's portable parts).
set(extra_libs standin_world kmap_standin_memory)
if(TARGET standin_game_core)
    list(APPEND extra_libs standin_game_core)
endif()
# The tearing test runs the camera writer thread next to a reader: CI runs it under TSan too.
cmake_language(DEFER CALL set_tests_properties unit_standin PROPERTIES LABELS "unit;threads")
