# Checks the include lines of the source tree against its layers; run as
#   cmake -DSOURCE_DIR=<folder holding src/> -DQT_INCLUDE_DIR=<qt6 include folder> -P LayerCheck.cmake
#
# The rules, one line each in what it prints when broken:
# - a file under src/<subsystem>/logic/ includes no QtWidgets header and no
#   views/ or window/ header (of any subsystem): logic runs without a window;
# - a file under src/<subsystem>/views/ includes no window/ header;
# - a subsystem includes only itself, the subsystems before it and platform,
#   in the order platform, archives, library, reader, librarywindow.
# A QtWidgets header is a name in Qt's QtWidgets folder that QtCore and QtGui
# do not also have (Qt 6 keeps forwarding copies of qaction.h and the like
# there), or any path beginning "QtWidgets".
# Exits non-zero after printing every offending include as file:line.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT QT_INCLUDE_DIR)
  message(FATAL_ERROR "LayerCheck needs SOURCE_DIR and QT_INCLUDE_DIR")
endif()

function(header_names folder out)
  file(GLOB entries RELATIVE "${folder}" "${folder}/*")
  set(${out} ${entries} PARENT_SCOPE)
endfunction()
header_names("${QT_INCLUDE_DIR}/QtWidgets" widget_headers)
header_names("${QT_INCLUDE_DIR}/QtGui" gui_headers)
header_names("${QT_INCLUDE_DIR}/QtCore" core_headers)
if(NOT widget_headers)
  message(FATAL_ERROR "LayerCheck: no QtWidgets headers under ${QT_INCLUDE_DIR}")
endif()
list(REMOVE_ITEM widget_headers ${gui_headers} ${core_headers})

set(subsystems platform archives library reader librarywindow)

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.c")
list(SORT files)
set(offences 0)
foreach(file IN LISTS files)
  string(REGEX MATCH "^src/([^/]+)/(([^/]+)/)?" _ "${file}")
  set(subsystem "${CMAKE_MATCH_1}")
  set(layer "${CMAKE_MATCH_3}")
  list(FIND subsystems "${subsystem}" rank)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
  # file(STRINGS) gives no line numbers; read the whole file once to find them.
  file(STRINGS "${SOURCE_DIR}/${file}" all_lines)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    if(quote STREQUAL "<")
      set(shown "<${target}>")
    else()
      set(shown "\"${target}\"")
    endif()
    set(reason "")
    if(quote STREQUAL "<")
      get_filename_component(name "${target}" NAME)
      if(layer STREQUAL "logic" AND (target MATCHES "^QtWidgets" OR name IN_LIST widget_headers))
        set(reason "logic includes the QtWidgets header")
      endif()
    else()
      string(REGEX MATCH "^([^/]+)/(([^/]+)/)?" _ "${target}")
      set(target_subsystem "${CMAKE_MATCH_1}")
      set(target_layer "${CMAKE_MATCH_3}")
      list(FIND subsystems "${target_subsystem}" target_rank)
      if(layer STREQUAL "logic" AND target_layer MATCHES "^(views|window)$")
        set(reason "logic includes the ${target_layer} header")
      elseif(layer STREQUAL "views" AND target_layer STREQUAL "window")
        set(reason "views includes the window header")
      elseif(rank GREATER_EQUAL 0 AND target_rank GREATER rank)
        set(reason "${subsystem} includes the later subsystem's header")
      endif()
    endif()
    if(reason)
      list(FIND all_lines "${line}" index)
      math(EXPR number "${index} + 1")
      message("${file}:${number}: ${reason} ${shown}")
      math(EXPR offences "${offences} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH files checked)
if(offences GREATER 0)
  message(FATAL_ERROR "${offences} include(s) break the layers (${checked} files checked)")
endif()
message("Layers hold: ${checked} files checked")
