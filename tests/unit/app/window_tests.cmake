# The main window's own tests, on the headless backend.
add_executable(main_window_test
  ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_templates_test.cpp)
target_link_libraries(main_window_test tm_app tm_headless tm_test_support GTest::gtest_main)
gtest_discover_tests(main_window_test)
target_compile_definitions(main_window_test PRIVATE TM_DEFAULT_SKIN="${TM_DEFAULT_SKIN}")
add_dependencies(main_window_test default_skin)
