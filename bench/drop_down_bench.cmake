# Opening a combo box's list of 1,500 and 100,000 rows, next to a GtkListBox (run under xvfb-run)
add_executable(drop_down_bench ${CMAKE_CURRENT_LIST_DIR}/drop_down_bench.cpp)
target_link_libraries(drop_down_bench PRIVATE tm_gtk benchmark::benchmark PkgConfig::GTK3)
