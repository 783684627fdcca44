# A 200 MB loopback download: our engine next to a plain WebKit view and curl (run under xvfb-run)
add_executable(download_bench ${CMAKE_CURRENT_LIST_DIR}/download_bench.cpp)
target_link_libraries(download_bench PRIVATE tm_gtk tm_test_support benchmark::benchmark PkgConfig::GTK3 PkgConfig::WEBKIT)
