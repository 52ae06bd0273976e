# The in-process HTML view reads proxies and key codes as the browser
# program does.
target_link_libraries(stockpage PUBLIC brisel_catalogue)
