# Start-up to the page on screen and the memory after it, next to a plain WebKitGTK window (starts
# an Xvfb display of its own), and the edge's lag in a live resize under openbox
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(plain_webkit_window ${CMAKE_CURRENT_LIST_DIR}/plain_webkit_window.cpp)
target_link_libraries(plain_webkit_window PRIVATE PkgConfig::GTK3 PkgConfig::WEBKIT)
add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE tm_test_support benchmark::benchmark PkgConfig::X11)
target_compile_definitions(startup_bench PRIVATE
  TM_PROGRAM="$<TARGET_FILE:tmall-desktop>"
  TM_HTTP_MODULE="$<TARGET_FILE:tmall-desktop-http>"
  TM_WINDOW_MODULE="$<TARGET_FILE:tmall-desktop-window>"
  TM_PLAIN_WEBKIT="$<TARGET_FILE:plain_webkit_window>"
  TM_DEFAULT_SKIN="${TM_DEFAULT_SKIN}"
  TM_CAT_TXT="${CMAKE_SOURCE_DIR}/resources/app/cat.txt")
add_dependencies(startup_bench tmall-desktop plain_webkit_window default_skin)
