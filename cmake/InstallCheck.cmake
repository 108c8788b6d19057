# Installs the build (stripped, so the copy stays small) into a fresh prefix
# and checks the desktop entry there;
# run as
#   cmake -DBINARY_DIR=<build> -DWORK_DIR=<scratch> -DAPP_ID=<id> -DICON_SIZES="16;...;512" -P InstallCheck.cmake
# It fails when a file is missing or desktop-file-validate or appstreamcli
# rejects what was installed.
cmake_minimum_required(VERSION 3.25)

set(prefix "${WORK_DIR}/usr")
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix "${prefix}" --strip
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()

set(desktop "${prefix}/share/applications/${APP_ID}.desktop")
set(metainfo "${prefix}/share/metainfo/${APP_ID}.metainfo.xml")
set(expected
  "${prefix}/bin/vellumine" "${desktop}" "${metainfo}"
  "${prefix}/share/icons/hicolor/scalable/apps/${APP_ID}.svg"
  "${prefix}/share/vellumine/db_default_genres.txt"
  "${prefix}/share/vellumine/Vellumine Help.html")
foreach(size ${ICON_SIZES})
  list(APPEND expected "${prefix}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
endforeach()
set(missing 0)
foreach(file IN LISTS expected)
  if(NOT EXISTS "${file}")
    message("missing: ${file}")
    math(EXPR missing "${missing} + 1")
  endif()
endforeach()
if(missing GREATER 0)
  message(FATAL_ERROR "${missing} installed file(s) missing")
endif()

file(STRINGS "${desktop}" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=vellumine %F")
  message(FATAL_ERROR "the desktop entry runs '${exec}'")
endif()
file(STRINGS "${desktop}" mime REGEX "^MimeType=")
# file(STRINGS) keeps the semicolons of a line escaped.
string(REPLACE "\\;" "," mime "${mime}")
string(REPLACE "MimeType=" "," mime "${mime}")
foreach(type application/vnd.comicbook+zip application/vnd.comicbook-rar application/pdf)
  string(FIND "${mime}" ",${type}," at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry does not open ${type}")
  endif()
endforeach()

execute_process(COMMAND desktop-file-validate "${desktop}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "error")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net "${metainfo}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
# The PNGs are real images of their size.
foreach(size 16 512)
  file(READ "${prefix}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 8 width)
  math(EXPR width "0x${width}")
  if(NOT width EQUAL size)
    message(FATAL_ERROR "the ${size}x${size} icon is ${width} pixels wide")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
message("Desktop entry installed and valid")
