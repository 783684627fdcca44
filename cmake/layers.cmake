# The layers of src/ and how a library shows its headers.
#
# Includes name a header from src/ ("platform/text/strings.h"), yet no target has src/ on its include
# path: each library links its folder's own headers into an include root of its own under the build
# folder and puts that root on the include path of whoever links it. A header is reachable only
# through a link, and tm_check_layers() refuses a link that points up, so a lower library cannot
# include a higher layer's header.

# Lowest first. A library may link one of a lower line, or one of its own folder.
set(TM_LAYER_ORDER
  "platform"
  "platform/text platform/files platform/runtime resources/app"
  "platform/address"
  "platform/gdi platform/http"
  "platform/bag"
  "platform/toolkit"
  "platform/toolkit/headless platform/toolkit/gtk"
  "net skin"
  "controls"
  "controls/caption controls/border"
  "app")

# The layer of the current folder: its path under src/ (or under the source folder, outside src/).
function(tm_current_layer out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^src/" "" folder "${folder}")
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# tm_headers(TARGET [HEADERS file...]): TARGET shows the named headers of the current folder (all of
# its .h files when none are named, those of subfolders never) to itself and to whoever links it.
function(tm_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS")
  if(NOT arg_HEADERS)
    file(GLOB arg_HEADERS CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  tm_current_layer(layer)
  list(FIND TM_LAYER_ORDER_FLAT ${layer} known)
  if(known EQUAL -1)
    message(FATAL_ERROR "${target}: the folder ${layer} has no place in TM_LAYER_ORDER (cmake/layers.cmake)")
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})  # a header moved to another library leaves no link behind
  file(MAKE_DIRECTORY ${root}/${layer})
  foreach(header IN LISTS arg_HEADERS)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "${target}: no header ${CMAKE_CURRENT_SOURCE_DIR}/${header}")
    endif()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${layer}/${header} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  set_property(TARGET ${target} PROPERTY TM_LAYER ${layer})
endfunction()

set(TM_LAYER_ORDER_FLAT "")
foreach(line IN LISTS TM_LAYER_ORDER)
  string(REPLACE " " ";" line "${line}")
  list(APPEND TM_LAYER_ORDER_FLAT ${line})
endforeach()

function(tm_layer_rank layer out)
  set(rank 0)
  foreach(line IN LISTS TM_LAYER_ORDER)
    string(REPLACE " " ";" line "${line}")
    if(layer IN_LIST line)
      set(${out} ${rank} PARENT_SCOPE)
      return()
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

function(tm_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tm_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Refuses, when the build is configured: a link from a library to one of a higher layer or of a
# sibling folder on its own line, and an include path that holds src/ (or the source folder) itself,
# which would show every header to everyone.
function(tm_check_layers)
  tm_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(faults "")
  foreach(target IN LISTS targets)
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(dirs ${target} ${property})
      foreach(dir IN LISTS dirs)
        cmake_path(NORMAL_PATH dir)
        string(REGEX REPLACE "/$" "" dir "${dir}")
        if(dir STREQUAL PROJECT_SOURCE_DIR OR dir STREQUAL "${PROJECT_SOURCE_DIR}/src")
          list(APPEND faults "${target} has ${dir} on its include path: every header would be in reach")
        endif()
      endforeach()
    endforeach()
    get_target_property(layer ${target} TM_LAYER)
    if(NOT layer)
      continue()
    endif()
    tm_layer_rank(${layer} rank)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interfaceLinks ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interfaceLinks)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT TARGET ${link})
        continue()
      endif()
      get_target_property(linkLayer ${link} TM_LAYER)
      if(NOT linkLayer OR linkLayer STREQUAL layer)
        continue()
      endif()
      tm_layer_rank(${linkLayer} linkRank)
      if(NOT linkRank LESS rank)
        list(APPEND faults "${target} (${layer}) links ${link} (${linkLayer}), which is not below it")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Layers (cmake/layers.cmake):\n  ${text}")
  endif()
endfunction()
