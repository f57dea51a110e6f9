# Reads the layer map (src/layers.txt) for the build and for the checks run by the tests.
#
# vorna_read_layer_map(<file>) sets, in the caller's scope:
#   VORNA_LAYERS                 the libraries, lowest layer first
#   VORNA_LAYER_FOLDERS_<lib>    the source folders of a library (relative to src/)
#   VORNA_LAYER_OF_<folder>      the library a folder is built into
#   VORNA_LAYER_RANK_<lib>       the library's position in VORNA_LAYERS (0 = lowest)
# A folder listed twice, or a line that is not "<library> <folder>", stops with an error.
function(vorna_read_layer_map file)
  file(STRINGS "${file}" lines)
  set(layers "")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z0-9_]+)[ \t]+([A-Za-z0-9_/]+)$")
      message(FATAL_ERROR "${file}:${line_number}: expected \"<library> <folder>\", found \"${line}\"")
    endif()
    set(lib "${CMAKE_MATCH_1}")
    set(folder "${CMAKE_MATCH_2}")
    if(DEFINED VORNA_LAYER_OF_${folder})
      message(FATAL_ERROR "${file}:${line_number}: folder ${folder} is already built into "
                          "${VORNA_LAYER_OF_${folder}}; a folder belongs to one library")
    endif()
    set(VORNA_LAYER_OF_${folder} "${lib}")
    set(VORNA_LAYER_OF_${folder} "${lib}" PARENT_SCOPE)
    if(NOT lib IN_LIST layers)
      list(LENGTH layers rank)
      set(VORNA_LAYER_RANK_${lib} ${rank} PARENT_SCOPE)
      list(APPEND layers "${lib}")
    elseif(NOT last_lib STREQUAL lib)
      message(FATAL_ERROR "${file}:${line_number}: the folders of ${lib} must stand together")
    endif()
    set(last_lib "${lib}")
    list(APPEND folders_${lib} "${folder}")
    set(VORNA_LAYER_FOLDERS_${lib} "${folders_${lib}}" PARENT_SCOPE)
  endforeach()
  set(VORNA_LAYERS "${layers}" PARENT_SCOPE)
endfunction()

# vorna_layer_of_path(<out> <folder>): the library of a folder relative to src/ (or tests/,
# tests/support/, which mirror it), or empty when the folder is not in the map.
macro(vorna_layer_of_folder out folder)
  if(DEFINED VORNA_LAYER_OF_${folder})
    set(${out} "${VORNA_LAYER_OF_${folder}}")
  else()
    set(${out} "")
  endif()
endmacro()
