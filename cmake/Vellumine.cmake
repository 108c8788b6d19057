# Helpers shared by the subsystem, test and benchmark folders.
#
# Every folder globs its own sources, so adding a file never touches a
# CMakeLists.txt. A subsystem library is named vlm_<folder> and links only the
# libraries below it. It is static, but shared in the sanitizer build: there
# every test is an executable of its own, and a hundred executables that each
# carry every instrumented library take tens of gigabytes.

function(vlm_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  if(VLM_SANITIZE)
    add_library(vlm_${name} SHARED ${srcs})
  else()
    add_library(vlm_${name} STATIC ${srcs})
  endif()
  target_include_directories(vlm_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(vlm_${name} PUBLIC ${ARG_LINKS})
endfunction()

# One test executable (and one CTest test) per file tests/<folder>/<Name>_test.cpp. Its labels come
# from a line near the top of the file:   // labels: store platform
function(vlm_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
  file(GLOB helpers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_support.cpp")
  foreach(file ${tests})
    get_filename_component(stem "${file}" NAME_WE)
    set(target "${folder}_${stem}")
    add_executable(${target} ${file} ${helpers})
    target_link_libraries(${target} PRIVATE ${ARG_LINKS} vlm_testsupport GTest::gtest GTest::gmock)
    add_dependencies(${target} vlm)
    file(STRINGS "${file}" label_line REGEX "^// labels:" LIMIT_COUNT 1)
    string(REGEX REPLACE "^// labels:[ ]*" "" labels "${label_line}")
    separate_arguments(labels)
    list(APPEND labels ${folder})
    list(REMOVE_DUPLICATES labels)
    # One CTest test per file: its cases run in one process, which keeps the
    # sanitizer start-up cost to one per file.
    add_test(NAME ${target} COMMAND ${target} --gtest_color=no)
    set_tests_properties(${target} PROPERTIES
      LABELS "${labels}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT 600)
  endforeach()
endfunction()
