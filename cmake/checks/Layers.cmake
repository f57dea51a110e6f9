# The layering check, run by the test suite: cmake -DROOT=<source folder> -P Layers.cmake
#
# Fails on any #include from a lower layer into a higher one (src/layers.txt gives the order),
# in the sources under src/ and in the tests and test helpers that mirror them under tests/.
# An include is resolved like the compiler does for quoted includes: beside the file, then in
# src/, then in tests/.

cmake_minimum_required(VERSION 3.25)

# The exceptions, each with its reason: "<file> <included header>".
set(allowed
  # The property updaters animate colours; the colour is a plain value type with no code of its
  # own that could call back into the framework.
  "src/vorna/properties/ValueUpdater.h lark/Color.h"
)

include(${CMAKE_CURRENT_LIST_DIR}/../LayerMap.cmake)
vorna_read_layer_map(${ROOT}/src/layers.txt)

# The library of a file under src/ or tests/, from its folder; empty for files outside the map
# (fuzz targets link everything).
function(layer_of_file out file)
  get_filename_component(folder "${file}" DIRECTORY)
  string(REGEX REPLACE "^src/" "" folder "${folder}")
  string(REGEX REPLACE "^tests/(support/)?" "" folder "${folder}")
  vorna_layer_of_folder(lib "${folder}")
  set(${out} "${lib}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${ROOT}
  ${ROOT}/src/*.cpp ${ROOT}/src/*.h ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h)
set(failures "")
set(used_allowances "")
foreach(file IN LISTS files)
  if(file MATCHES "^tests/fuzz/")
    continue()
  endif()
  layer_of_file(lib "${file}")
  if(NOT lib)
    continue()
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(EXISTS ${ROOT}/${dir}/${header})
      set(target "${dir}/${header}")
    elseif(EXISTS ${ROOT}/src/${header})
      set(target "src/${header}")
    elseif(EXISTS ${ROOT}/tests/${header})
      set(target "tests/${header}")
    else()
      continue()  # not ours
    endif()
    cmake_path(NORMAL_PATH target)
    layer_of_file(target_lib "${target}")
    if(NOT target_lib OR VORNA_LAYER_RANK_${target_lib} LESS_EQUAL VORNA_LAYER_RANK_${lib})
      continue()
    endif()
    if("${file} ${header}" IN_LIST allowed)
      list(APPEND used_allowances "${file} ${header}")
      continue()
    endif()
    string(APPEND failures
      "\n  ${file}: includes \"${header}\" of ${target_lib}, a higher layer than its own ${lib}")
  endforeach()
endforeach()

foreach(entry IN LISTS allowed)
  if(NOT entry IN_LIST used_allowances)
    message(STATUS "layers: the exception \"${entry}\" is no longer needed; remove it")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "layers: a layer may include only its own and lower layers "
                      "(order in src/layers.txt; upward calls go through virtual hooks):"
                      "${failures}")
endif()
list(LENGTH files count)
message(STATUS "layers: the includes of ${count} files respect src/layers.txt")
