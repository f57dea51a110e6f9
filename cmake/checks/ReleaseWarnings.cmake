# The release build's warnings, run by the test suite:
#   cmake -DCOMPILER=<c++> -DFLAGS=<project's warning options, separated by |> -DROOT=<source folder>
#         -DWORK=<scratch folder> -P ReleaseWarnings.cmake
#
# g++ runs some of its checks only on optimised code (-Wrestrict, -Wstringop-overflow and
# -Warray-bounds among them, fed by inlining): a source that compiles quietly in the suite's own
# tree (no optimisation, sanitizers) can warn in the release build of scripts/play.sh. The
# sources below warned there once; each is compiled as the release build compiles it (-O3), and
# any warning fails the check.
cmake_minimum_required(VERSION 3.25)

set(sources src/vorna/TypeAndValue.cpp)

string(REPLACE "|" ";" flags "${FLAGS}")
list(FILTER flags EXCLUDE REGEX "^-Werror$")
file(MAKE_DIRECTORY ${WORK})
set(failed "")
foreach(source IN LISTS sources)
  get_filename_component(name ${source} NAME_WE)
  execute_process(
    COMMAND ${COMPILER} -O3 -DNDEBUG -DBOOST_ALL_NO_LIB -std=c++20 -I${ROOT}/src ${flags}
            -c ${ROOT}/${source} -o ${WORK}/${name}.o
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR output MATCHES "warning:")
    string(APPEND failed "\n${source}:\n${output}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "release-warnings: the release build warns (or fails) on:${failed}")
endif()
