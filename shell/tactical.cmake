# The quote view's tactical board page lives in the monitoring library.
target_link_libraries(shell PUBLIC monitor)
