# The home tab's native page (home/), made by the frame's factories.
target_link_libraries(shell PUBLIC home)
