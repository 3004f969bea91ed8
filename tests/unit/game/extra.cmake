# The script-thread tests answer natives from the stand-in world.
set(extra_libs standin_world)
