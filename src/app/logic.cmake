# The pure logic behind the main window's commands and the category list, the program's files
# and its arguments; needs no toolkit.
add_library(tm_app_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/categories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/version.cpp)
target_link_libraries(tm_app_logic PUBLIC tm_text)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/version.cpp PROPERTIES
  COMPILE_DEFINITIONS "TM_VERSION=\"${PROJECT_VERSION}\";TM_APP_ID=\"${TM_APP_ID}\"")
