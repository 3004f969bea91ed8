# The stand-in's own tests link the world (and, once built, the game's portable parts).
set(extra_libs standin_world)
if(TARGET standin_game_core)
    list(APPEND extra_libs standin_game_core)
endif()
