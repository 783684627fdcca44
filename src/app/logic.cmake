# The pure logic behind the main window's commands and the category list; needs no toolkit.
add_library(tm_app_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/categories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commands.cpp)
target_link_libraries(tm_app_logic PUBLIC tm_text)
