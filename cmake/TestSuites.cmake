# vorna_add_test_suites(<test program> [WORKING_DIRECTORY <dir>] [ENVIRONMENT <VAR=value>...])
#
# Registers a GoogleTest program with CTest as one entry per test suite, named
# <program>.<suite> and running the program with --gtest_filter=<suite>.*. The suites are
# listed from the built program when CTest starts (the listing is kept beside the program and
# taken again once the program is rebuilt), so a new test or test file joins without an edit
# here. One process per suite instead of one per test saves the sanitizers' start-up for every
# test; a failing entry prints the program's output, which names each failing test.
function(vorna_add_test_suites target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(listing "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(vorna_suites_program [==[$<TARGET_FILE:${target}>]==])
set(vorna_suites_prefix [==[${target}]==])
set(vorna_suites_workdir [==[${ARG_WORKING_DIRECTORY}]==])
set(vorna_suites_environment [==[${ARG_ENVIRONMENT}]==])
set(vorna_suites_listing [==[${listing}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TestSuitesAdd.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
