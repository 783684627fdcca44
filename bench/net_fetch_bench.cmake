# CPU used by FetchUrlText while a silent server makes it wait
add_executable(net_fetch_bench ${CMAKE_CURRENT_LIST_DIR}/net_fetch_bench.cpp)
target_link_libraries(net_fetch_bench PRIVATE tm_net tm_http benchmark::benchmark)
