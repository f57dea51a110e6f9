# The clean-clone check, run by the test suite: cmake -DROOT=<source folder> -P SourceTreeClean.cmake
#
# A build and a test run write only into their build folders. Fails when the source tree holds
# what the tools make as they run: Python's compiled modules (__pycache__ folders, .pyc files),
# which git does not ignore. The build folders themselves (build/, build-*/) are not looked at.
cmake_minimum_required(VERSION 3.25)

file(GLOB tops RELATIVE ${ROOT} LIST_DIRECTORIES true ${ROOT}/*)
set(found_list "")
foreach(top IN LISTS tops)
  if(NOT IS_DIRECTORY ${ROOT}/${top} OR top MATCHES "^(build|build-.*|\\.git|\\.cache)$")
    continue()
  endif()
  file(GLOB_RECURSE compiled RELATIVE ${ROOT} ${ROOT}/${top}/*.pyc)
  foreach(entry IN LISTS compiled)
    string(REGEX REPLACE "/__pycache__/[^/]*$" "/__pycache__" entry "${entry}")
    if(NOT "\n  ${entry}" IN_LIST found_list)
      list(APPEND found_list "\n  ${entry}")
    endif()
  endforeach()
endforeach()

if(found_list)
  list(JOIN found_list "" found)
  message(FATAL_ERROR "source-tree: generated files in the source tree (a tool wrote beside its "
                      "sources; remove them, and keep its output in the build folder):${found}")
endif()
