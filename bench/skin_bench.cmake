# skin resources: reading the skin file, loading its pictures, copying them
add_executable(skin_bench ${CMAKE_CURRENT_LIST_DIR}/skin_bench.cpp)
target_link_libraries(skin_bench PRIVATE tm_skin benchmark::benchmark)
target_compile_definitions(skin_bench PRIVATE TM_DEFAULT_SKIN="${TM_DEFAULT_SKIN}")
add_dependencies(skin_bench default_skin)
