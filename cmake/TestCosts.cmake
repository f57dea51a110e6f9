# vorna_test_cost(<out> <entry> <fallback>): the CTest COST of a test entry, from the figures in
# tests/test_costs.txt ("<entry> <seconds>" per line, # starts a comment): the seconds an entry
# took there; else those of the first line whose name ends in * and begins the entry's name (a
# family of slow entries, new ones included); else <fallback>.
#
# CTest starts the entries of a parallel run in the order of their cost, highest first, and
# takes the cost from its own timings of earlier runs in the same build folder when it has them.
# A fresh build folder (CI's clone) has none: without these figures the long whole-game entries
# could start last and leave one core working alone at the end of the run.
function(vorna_test_cost out entry fallback)
  get_property(read GLOBAL PROPERTY VORNA_TEST_COSTS_READ)
  if(NOT read)
    file(STRINGS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/test_costs.txt" lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "#.*" "" line "${line}")
      if(line MATCHES "^[ \t]*([^ \t*]+)\\*[ \t]+([0-9.]+)[ \t]*$")
        set_property(GLOBAL APPEND PROPERTY VORNA_TEST_COST_PREFIXES "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
      elseif(line MATCHES "^[ \t]*([^ \t]+)[ \t]+([0-9.]+)[ \t]*$")
        set_property(GLOBAL PROPERTY "VORNA_TEST_COST_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY VORNA_TEST_COSTS_READ TRUE)
  endif()
  get_property(listed GLOBAL PROPERTY "VORNA_TEST_COST_${entry}" SET)
  set(cost "${fallback}")
  if(listed)
    get_property(cost GLOBAL PROPERTY "VORNA_TEST_COST_${entry}")
  else()
    get_property(prefixes GLOBAL PROPERTY VORNA_TEST_COST_PREFIXES)
    foreach(prefix IN LISTS prefixes)
      string(REGEX MATCH "^(.*)=([0-9.]+)$" pair "${prefix}")
      string(FIND "${entry}" "${CMAKE_MATCH_1}" at)
      if(at EQUAL 0)
        set(cost "${CMAKE_MATCH_2}")
        break()
      endif()
    endforeach()
  endif()
  set(${out} "${cost}" PARENT_SCOPE)
endfunction()
