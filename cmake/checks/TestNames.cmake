# The test file name check, run by the test suite: cmake -DROOT=<source folder> -P TestNames.cmake
#
# Under tests/<folder>/ (the folders of src/layers.txt), a test file is named after the source it
# tests, <Source>_test.cpp, or <Source>_<aspect>_test.cpp when one source has several; <Source> is
# a file of src/<folder>/ (or of tests/support/<folder>/, for the tests of a test helper). Helpers
# shared by the tests of a folder are <subject>_fixture.h (and _fixture.cpp).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../LayerMap.cmake)
vorna_read_layer_map(${ROOT}/src/layers.txt)

set(failures "")
set(count 0)
foreach(lib IN LISTS VORNA_LAYERS)
  foreach(folder IN LISTS VORNA_LAYER_FOLDERS_${lib})
    file(GLOB tests RELATIVE ${ROOT}/tests/${folder}
      ${ROOT}/tests/${folder}/*.cpp ${ROOT}/tests/${folder}/*.h)
    if(NOT tests)
      continue()
    endif()
    file(GLOB sources RELATIVE ${ROOT}/src/${folder}
      ${ROOT}/src/${folder}/*.cpp ${ROOT}/src/${folder}/*.h)
    file(GLOB helpers RELATIVE ${ROOT}/tests/support/${folder} ${ROOT}/tests/support/${folder}/*.h)
    set(stems "")
    foreach(s IN LISTS sources helpers)
      get_filename_component(stem ${s} NAME_WE)
      list(APPEND stems ${stem})
    endforeach()
    foreach(t IN LISTS tests)
      math(EXPR count "${count} + 1")
      if(t MATCHES "_fixture\\.(h|cpp)$")
        continue()
      endif()
      # The program's own tests start the built game (src/main has no test program of its own).
      if(folder STREQUAL "petalis" AND t STREQUAL "program_test.cpp")
        continue()
      endif()
      set(named FALSE)
      if(t MATCHES "^(.+)_test\\.cpp$")
        set(prefix "${CMAKE_MATCH_1}")
        foreach(stem IN LISTS stems)
          string(LENGTH "${stem}_" stem_length)
          string(SUBSTRING "${prefix}_" 0 ${stem_length} head)
          if(head STREQUAL "${stem}_")
            set(named TRUE)
            break()
          endif()
        endforeach()
      endif()
      if(NOT named)
        string(APPEND failures "\n  tests/${folder}/${t}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "test-names: name a test <Source>_test.cpp or <Source>_<aspect>_test.cpp "
                      "after a source of the same folder under src/, and a shared test helper "
                      "<subject>_fixture.h:${failures}")
endif()
message(STATUS "test-names: ${count} test files are named after their sources")
