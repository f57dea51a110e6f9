# The layering check's own test, run by the test suite:
#   cmake -DROOT=<source folder> -DWORK=<scratch folder> -P LayersPlanted.cmake
#
# Plants an upward include into a copy of the layer map (src/petalis/board including a header of
# the view, then of the session; src/petalis/session including a header of the view, then of the
# game's screens) and runs the layering check over it: each run must fail and name the planted
# file. The same tree without the plant must pass, so that the failure is the plant's.
cmake_minimum_required(VERSION 3.25)

set(check ${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

function(run_check root out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${check}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

# A tree of the map with the board, the view, the screens and the session, each with one header;
# the plant goes into the folder given.
function(make_tree root planted folder)
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/src)
  configure_file(${ROOT}/src/layers.txt ${root}/src/layers.txt COPYONLY)
  file(WRITE ${root}/src/petalis/board/Board.h "#pragma once\n")
  file(WRITE ${root}/src/petalis/view/CellView.h "#pragma once\n#include \"petalis/board/Board.h\"\n")
  file(WRITE ${root}/src/petalis/session/Level.h "#pragma once\n#include \"petalis/board/Board.h\"\n")
  file(WRITE ${root}/src/petalis/screens/GameScreen.h
       "#pragma once\n#include \"petalis/session/Level.h\"\n#include \"petalis/view/CellView.h\"\n")
  set(text "#include \"petalis/board/Board.h\"\n")
  if(planted)
    string(APPEND text "#include \"${planted}\"\n")
  endif()
  file(WRITE ${root}/src/petalis/${folder}/Planted.cpp "${text}")
endfunction()

make_tree(${WORK}/clean "" board)
run_check(${WORK}/clean result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "layers-planted: the tree without a plant fails the check:\n${output}")
endif()

foreach(plant IN ITEMS board:petalis/view/CellView.h board:petalis/session/Level.h
                       session:petalis/view/CellView.h session:petalis/screens/GameScreen.h)
  string(REPLACE ":" ";" parts "${plant}")
  list(GET parts 0 folder)
  list(GET parts 1 planted)
  make_tree(${WORK}/planted ${planted} ${folder})
  run_check(${WORK}/planted result output)
  if(result EQUAL 0)
    message(FATAL_ERROR "layers-planted: the ${folder}'s include of ${planted} passes the check")
  endif()
  if(NOT output MATCHES "src/petalis/${folder}/Planted.cpp: includes \"${planted}\"")
    message(FATAL_ERROR "layers-planted: the check fails without naming the ${folder}'s include "
                        "of ${planted}:\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
message(STATUS "layers-planted: an include from the board or the session into the game above "
               "fails")
